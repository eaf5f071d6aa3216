# Warnings and sanitizers for every target of the project.
set(HVX_SANITIZE_FLAGS "")
if(HVX_SANITIZE STREQUAL "address")
  set(HVX_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(HVX_SANITIZE STREQUAL "thread")
  set(HVX_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(HVX_BUILD_FUZZ)
  list(APPEND HVX_SANITIZE_FLAGS -fsanitize=fuzzer-no-link)
endif()
if(HVX_SANITIZE_FLAGS)
  add_compile_options(${HVX_SANITIZE_FLAGS})
  add_link_options(${HVX_SANITIZE_FLAGS})
endif()

function(hvx_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast)
  if(HVX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt: each test, benchmark
# or fuzz area brings its own.
function(hvx_add_area_subdirectories)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
