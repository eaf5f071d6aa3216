# Included by an install(CODE) step: writes HVX_UNIT_TEMPLATE, with @CMAKE_INSTALL_FULL_BINDIR@
# the folder the programs are installed into now, to HVX_UNIT_STAGED and installs that file
# into lib/systemd/system below the install prefix.
if(IS_ABSOLUTE "${HVX_UNIT_BINDIR}")
  set(CMAKE_INSTALL_FULL_BINDIR "${HVX_UNIT_BINDIR}")
else()
  set(CMAKE_INSTALL_FULL_BINDIR "${CMAKE_INSTALL_PREFIX}/${HVX_UNIT_BINDIR}")
endif()
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_FULL_BINDIR NORMALIZE)
configure_file("${HVX_UNIT_TEMPLATE}" "${HVX_UNIT_STAGED}" @ONLY)
file(INSTALL "${HVX_UNIT_STAGED}" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
