# Run by CPack on its staging tree before it packs it: the Debian files of the package, as Debian's
# build installs them (debian/copyright; debian/changelog gzipped, a native package's
# changelog.gz), in place of the upstream install's LICENSE, whose text the copyright file carries.
set(docdir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_DQ_DOCDIR}")
if(NOT CPACK_TEMPORARY_INSTALL_DIRECTORY OR NOT EXISTS "${docdir}/LICENSE")
  message(FATAL_ERROR "debian_docs.cmake: no LICENSE in '${docdir}' of CPack's staging tree")
endif()
file(REMOVE "${docdir}/LICENSE")
# file(COPY), not file(INSTALL): CPack has DESTDIR set, which the latter would put before docdir.
file(COPY "${CPACK_DQ_COPYRIGHT}" "${CPACK_DQ_CHANGELOG}" DESTINATION "${docdir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
