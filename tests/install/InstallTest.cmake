# Run by the install test: cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECTED=a;b -DCONSOLE=bin/X -P this.
function(fail what)
  message(FATAL_ERROR "${what}")
endfunction()

function(install_into component)
  set(args --install ${BUILD_DIR} --prefix ${PREFIX})
  if(component)
    list(APPEND args --component ${component})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    fail("cmake ${args} failed (${status}):\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX})
install_into("")
foreach(file ${EXPECTED})
  if(NOT EXISTS ${PREFIX}/${file})
    fail("a plain install lacks ${file}")
  endif()
endforeach()
file(GLOB_RECURSE simulators ${PREFIX}/*libTavrin*)
file(GLOB_RECURSE test_variants ${PREFIX}/*-test)
if(simulators OR test_variants)
  fail("a plain install holds ${simulators} ${test_variants}")
endif()

# The installed console finds no scanner library and says so. It may wait for a window event
# after saying it, so it is stopped after a bound; the message is what counts.
if(CONSOLE)
  file(MAKE_DIRECTORY ${PREFIX}/home)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen HOME=${PREFIX}/home
                          ${PREFIX}/${CONSOLE} --auto-feed 1
                  TIMEOUT 5 OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT err MATCHES "the scanner library could not be loaded")
    fail("the installed console did not report the missing scanner library:\n${out}\n${err}")
  endif()
endif()

install_into(simulator)
if(NOT EXISTS ${PREFIX}/lib/libTavrin.so)
  fail("the simulator component did not install lib/libTavrin.so")
endif()
file(REMOVE_RECURSE ${PREFIX})
