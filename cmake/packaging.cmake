# Installation, and the Debian package (CPack). scripts/package builds the
# packages; the Windows ones (the ZIP and the MSIs) it makes itself, from the
# programs it has stripped and signed (packaging/windows/make-zip, make-msi).
#   Windows trees  `cmake --install` puts the program under x64/ or x86/ and
#                  the documents beside it, as the ZIP holds them
#   native tree    a .deb named lwbuild: /usr/bin/lwbuild, the manual page
#                  lwbuild.1 and /usr/share/doc/lwbuild (the documents, the
#                  changelog and the licence in Debian's machine-readable
#                  copyright format, from packaging/debian)
# The documents every package holds, in the same places below its top:
# README.md, LICENSE, docs/job-files.md, docs/tokens.md, docs/deployment.md,
# docs/json-report.md, docs/json-report.schema.json and examples/example.ini.
# Installing never builds the test programs: build the "lwbuild" target, then
# `cmake --install build/<preset> --prefix DIR`.

set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Folders the install makes get these, whatever the umask of whoever builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME Linkwright)
set(CPACK_PACKAGE_VENDOR "The Linkwright authors")
set(CPACK_PACKAGE_CONTACT "The Linkwright authors <linkwright@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${CMAKE_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_SOURCE_DIR}/build/packages")

set(LW_REFERENCE_DOCS docs/job-files.md docs/tokens.md docs/deployment.md docs/json-report.md
  docs/json-report.schema.json)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(LW_WINDOWS_ARCH x64)
  else()
    set(LW_WINDOWS_ARCH x86)
  endif()
  install(TARGETS lwbuild RUNTIME DESTINATION ${LW_WINDOWS_ARCH} COMPONENT program)
  install(FILES README.md LICENSE DESTINATION . COMPONENT docs)
  install(FILES ${LW_REFERENCE_DOCS} DESTINATION docs COMPONENT docs)
  install(FILES examples/example.ini DESTINATION examples COMPONENT docs)
else()
  include(GNUInstallDirs)
  set(LW_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lwbuild)
  install(TARGETS lwbuild RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md DESTINATION ${LW_DOC_DIR})
  install(FILES ${LW_REFERENCE_DOCS} DESTINATION ${LW_DOC_DIR}/docs)
  # The licence as Debian's machine-readable copyright file: LICENSE's
  # permission text as the Expat licence's paragraph (indented, its empty
  # lines as "."), so that LICENSE stays the one copy of it.
  file(READ LICENSE LW_LICENSE_TEXT)
  string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" LW_LICENSE_TEXT "${LW_LICENSE_TEXT}")
  string(STRIP "${LW_LICENSE_TEXT}" LW_LICENSE_TEXT)
  string(REPLACE "\n\n" "\n.\n" LW_LICENSE_TEXT "${LW_LICENSE_TEXT}")
  string(REPLACE "\n" "\n " LW_LICENSE_TEXT " ${LW_LICENSE_TEXT}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  configure_file(packaging/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${LW_DOC_DIR})
  install(FILES examples/example.ini DESTINATION ${LW_DOC_DIR}/examples)

  # The manual page, compressed as Debian keeps them; made with the program.
  set(LW_MAN_PAGE ${CMAKE_BINARY_DIR}/lwbuild.1.gz)
  add_custom_command(OUTPUT ${LW_MAN_PAGE}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/docs/lwbuild.1 ${LW_MAN_PAGE}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/lwbuild.1
    COMMENT "Compressing the manual page lwbuild.1"
    VERBATIM)
  # The changelog, compressed the same way, named as a native package's.
  set(LW_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  add_custom_command(OUTPUT ${LW_CHANGELOG}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${LW_CHANGELOG}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(lwbuild_man DEPENDS ${LW_MAN_PAGE} ${LW_CHANGELOG})
  add_dependencies(lwbuild lwbuild_man)
  install(FILES ${LW_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${LW_CHANGELOG} DESTINATION ${LW_DOC_DIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME lwbuild)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Linkwright (lwbuild) writes Windows shortcut files (.lnk) in bulk from\na plain-text INI job file, with tokens for folders, dates, user and machine\nfacts. This is the Linux build: it makes links for Windows machines from\nLinux (image builds, Samba shares, CI).")
  # The library dependencies (libc, libstdc++, CUPS when built with it) from
  # the program itself, through dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  include(CPack)
endif()
