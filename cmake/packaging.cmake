# Installation and packages (CPack). scripts/package builds and packs them:
#   Windows trees  a ZIP: x64/LWBUILD.EXE and x86/LWBUILD.EXE (the two Windows
#                  builds, the x86 one taken from LW_WINDOWS_X86_BUILD_DIR),
#                  and the documents;
#                  and one MSI per tree (target lwbuild_msi, made by
#                  packaging/windows/make-msi with wixl): LWBUILD.EXE and the
#                  documents in Program Files\Linkwright
#   native tree    a .deb named lwbuild: /usr/bin/lwbuild, the manual page
#                  lwbuild.1 and /usr/share/doc/lwbuild (the documents, the
#                  licence as copyright)
# The documents every package holds, in the same places below its top:
# README.md, LICENSE, docs/job-files.md, docs/tokens.md, docs/deployment.md
# and examples/example.ini.
# Installing never builds the test programs: build the "lwbuild" target, then
# `cmake --install build/<preset> --prefix DIR`.

set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME Linkwright)
set(CPACK_PACKAGE_VENDOR "The Linkwright authors")
set(CPACK_PACKAGE_CONTACT "The Linkwright authors <linkwright@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${CMAKE_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_SOURCE_DIR}/build/packages")

set(LW_REFERENCE_DOCS docs/job-files.md docs/tokens.md docs/deployment.md docs/json-report.md)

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

  # The Windows Installer package of this tree, beside the ZIP. Not part of
  # "all": only scripts/package asks for it (wixl is needed then only).
  set(LW_MSI "${CPACK_PACKAGE_DIRECTORY}/Linkwright-${PROJECT_VERSION}-windows-${LW_WINDOWS_ARCH}.msi")
  find_program(LW_PYTHON3 python3)
  set(LW_MSI_SOURCES packaging/windows/make-msi packaging/windows/lwbuild.wxs
    README.md LICENSE ${LW_REFERENCE_DOCS} examples/example.ini)
  list(TRANSFORM LW_MSI_SOURCES PREPEND "${CMAKE_SOURCE_DIR}/")
  add_custom_command(OUTPUT ${LW_MSI}
    COMMAND ${LW_PYTHON3} ${CMAKE_SOURCE_DIR}/packaging/windows/make-msi
      --arch ${LW_WINDOWS_ARCH} --version ${PROJECT_VERSION}
      --program $<TARGET_FILE:lwbuild> --strip ${CMAKE_STRIP} --output ${LW_MSI}
    DEPENDS lwbuild ${LW_MSI_SOURCES}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Making the Windows Installer package Linkwright-${PROJECT_VERSION}-windows-${LW_WINDOWS_ARCH}.msi"
    VERBATIM)
  add_custom_target(lwbuild_msi DEPENDS ${LW_MSI})

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Linkwright-${PROJECT_VERSION}-windows")
  if(LW_WINDOWS_ARCH STREQUAL "x64")
    # One ZIP with both programs: everything of this tree, and the x86 tree's
    # program (its own install rule puts it under x86/).
    set(LW_WINDOWS_X86_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/windows-x86" CACHE PATH
      "The 32-bit Windows build tree whose LWBUILD.EXE the ZIP also holds")
    set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CMAKE_BINARY_DIR};Linkwright;ALL;/"
      "${LW_WINDOWS_X86_BUILD_DIR};Linkwright;program;/")
  endif()
else()
  include(GNUInstallDirs)
  set(LW_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lwbuild)
  install(TARGETS lwbuild RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md DESTINATION ${LW_DOC_DIR})
  install(FILES ${LW_REFERENCE_DOCS} DESTINATION ${LW_DOC_DIR}/docs)
  install(FILES LICENSE DESTINATION ${LW_DOC_DIR} RENAME copyright)
  install(FILES examples/example.ini DESTINATION ${LW_DOC_DIR}/examples)

  # The manual page, compressed as Debian keeps them; made with the program.
  set(LW_MAN_PAGE ${CMAKE_BINARY_DIR}/lwbuild.1.gz)
  add_custom_command(OUTPUT ${LW_MAN_PAGE}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/docs/lwbuild.1 ${LW_MAN_PAGE}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/lwbuild.1
    COMMENT "Compressing the manual page lwbuild.1"
    VERBATIM)
  add_custom_target(lwbuild_man DEPENDS ${LW_MAN_PAGE})
  add_dependencies(lwbuild lwbuild_man)
  install(FILES ${LW_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
endif()

include(CPack)
