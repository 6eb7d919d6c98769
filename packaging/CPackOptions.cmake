# Per-generator settings: the Debian package installs the program folder at
# /opt/quorvel; the tarball is the program folder itself.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/opt/quorvel")
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
endif()
