# Run by the install test: cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECTED=a;b -DCONSOLE=bin/X
# [-DSYSTEMD_ANALYZE=path] [-DDESKTOP_FILE_VALIDATE=path] [-DAPPSTREAMCLI=path] -P this.
function(fail what)
  message(FATAL_ERROR "${what}")
endfunction()

# install_into(COMPONENT [DESTDIR]): an empty COMPONENT installs the default one.
function(install_into component)
  set(args --install ${BUILD_DIR} --prefix ${PREFIX})
  if(component)
    list(APPEND args --component ${component})
  endif()
  set(env "")
  if(ARGV1)
    set(env ${CMAKE_COMMAND} -E env DESTDIR=${ARGV1})
  endif()
  execute_process(COMMAND ${env} ${CMAKE_COMMAND} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    fail("cmake ${args} failed (${status}):\n${out}")
  endif()
endfunction()

# The forwarder's unit under ROOT must start the program where this install put it: PREFIX,
# never a DESTDIR staging folder nor the prefix the build was configured with.
function(check_forward_unit root)
  set(unit ${root}${PREFIX}/lib/systemd/system/hvx-log-forward.service)
  file(STRINGS ${unit} exec REGEX "^ExecStart=")
  if(NOT exec STREQUAL "ExecStart=${PREFIX}/bin/hvx-log-forward")
    fail("${unit} has \"${exec}\", not ExecStart=${PREFIX}/bin/hvx-log-forward")
  endif()
  if(NOT EXISTS ${root}${PREFIX}/bin/hvx-log-forward)
    fail("${root}${PREFIX}/bin/hvx-log-forward, which the unit starts, was not installed")
  endif()
  if(SYSTEMD_ANALYZE AND NOT root)
    execute_process(COMMAND ${SYSTEMD_ANALYZE} verify --man=no ${unit}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
      fail("systemd-analyze verify ${unit} failed (${status}):\n${out}")
    endif()
    # The forwarder reads logs and talks to one collector: its exposure stays at 4.0 or below.
    execute_process(COMMAND ${SYSTEMD_ANALYZE} security --offline=true --threshold=40 --no-pager ${unit}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
      fail("systemd-analyze security ${unit} rates it above 4.0 (${status}):\n${out}")
    endif()
  endif()
endfunction()

# The viewer's desktop file and AppStream metadata pass the desktop's own checkers, and the icon
# both name is installed into the hicolor theme.
function(check_desktop_files)
  set(desktop ${PREFIX}/share/applications/HVX-Log-Viewer.desktop)
  if(NOT EXISTS ${desktop})
    return()
  endif()
  file(STRINGS ${desktop} icon REGEX "^Icon=")
  string(REPLACE "Icon=" "" icon "${icon}")
  if(NOT EXISTS ${PREFIX}/share/icons/hicolor/scalable/apps/${icon}.svg)
    fail("${desktop} names the icon \"${icon}\", which is not installed")
  endif()
  if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR out)
      fail("desktop-file-validate ${desktop} (${status}):\n${out}")
    endif()
  endif()
  if(APPSTREAMCLI)
    file(GLOB metainfo ${PREFIX}/share/metainfo/*.metainfo.xml)
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${metainfo}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR out MATCHES "\n[EWIP]: ")
      fail("appstreamcli validate ${metainfo} (${status}):\n${out}")
    endif()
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
check_forward_unit("")
check_desktop_files()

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
# The build tree's console has the test variant beside it; the installed library must be the
# one that no environment variable redirects.
file(STRINGS ${PREFIX}/lib/libTavrin.so test_variables REGEX "HVX_TEST_")
if(test_variables)
  fail("the installed lib/libTavrin.so is the test variant (${test_variables})")
endif()
file(REMOVE_RECURSE ${PREFIX})

# A package build stages the files under DESTDIR; they still name PREFIX.
set(staging ${PREFIX}-staging)
file(REMOVE_RECURSE ${staging})
install_into("" ${staging})
check_forward_unit(${staging})
if(EXISTS ${PREFIX})
  fail("an install with DESTDIR wrote into ${PREFIX} itself")
endif()
file(REMOVE_RECURSE ${staging})
