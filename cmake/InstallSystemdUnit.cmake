# Included by an install(CODE) step: writes HVX_UNIT_TEMPLATE, with @CMAKE_INSTALL_FULL_BINDIR@
# the folder the programs are installed into now, below HVX_UNIT_STAGING and installs it into
# lib/systemd/system below the install prefix.
if(IS_ABSOLUTE "${HVX_UNIT_BINDIR}")
  set(CMAKE_INSTALL_FULL_BINDIR "${HVX_UNIT_BINDIR}")
else()
  set(CMAKE_INSTALL_FULL_BINDIR "${CMAKE_INSTALL_PREFIX}/${HVX_UNIT_BINDIR}")
endif()
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_FULL_BINDIR NORMALIZE)
# One staging folder per destination, so that installs into other prefixes at the same time
# (the tests do that) never hand each other their unit.
string(MD5 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
get_filename_component(unit_name "${HVX_UNIT_TEMPLATE}" NAME_WLE)
set(staged "${HVX_UNIT_STAGING}/${destination}/${unit_name}")
configure_file("${HVX_UNIT_TEMPLATE}" "${staged}" @ONLY)
file(INSTALL "${staged}" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
