# Installation and the Debian package.
#
#   <prefix>/libexec/qxupdater/
#                             qxupdater, lang_*.DLL, QXServiceControl.exe: the updater and
#                             what travels with it; the plugin manager looks for the
#                             plugins in the program's own folder, so they sit beside it.
#                             Not below lib/: the plugins are no libraries of the
#                             linker's search path, and there the package tools would
#                             add a useless ldconfig run to the package's scripts
#   <prefix>/bin/             qxconfig, and qxupdater as a link to the program above
#   <prefix>/share/man/man1/  qxupdater.1.gz, qxconfig.1.gz
#   <prefix>/share/doc/qxupdater/
#                             copyright, changelog, examples/HalvrenZAV.service
#
# Installed programs carry no RPATH: every library they need is a system library.
include(GNUInstallDirs)

set(QX_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/qxupdater)
set(QX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/qxupdater)

foreach(shipped qxupdater QXServiceControl lang_de lang_en)
    if(TARGET ${shipped})
        install(TARGETS ${shipped}
            RUNTIME DESTINATION ${QX_PROGRAM_DIR}
            LIBRARY DESTINATION ${QX_PROGRAM_DIR}
                PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
endforeach()
if(TARGET qxconfig)
    install(TARGETS qxconfig RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The marker that tells the program it runs from its installation, not from a staging
# folder (see README: how a host starts the updater).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/qxupdater.installed DESTINATION ${QX_PROGRAM_DIR})

# bin/qxupdater: a relative link, so the installation can move as a whole.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ../${QX_PROGRAM_DIR}/qxupdater ${CMAKE_BINARY_DIR}/packaging/qxupdater SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/qxupdater DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, compressed without a time stamp so that two builds give the same bytes.
find_program(QX_GZIP gzip REQUIRED)
set(QX_MAN_PAGES)
foreach(page qxupdater.1 qxconfig.1)
    set(compressed ${CMAKE_BINARY_DIR}/packaging/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${QX_GZIP} -9nc ${CMAKE_SOURCE_DIR}/docs/man/${page} > ${compressed}
        DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}
        COMMENT "Compressing the manual page ${page}")
    list(APPEND QX_MAN_PAGES ${compressed})
endforeach()
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${QX_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/debian/changelog > ${changelog}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
    COMMENT "Compressing the package change log")
add_custom_target(qx_install_files ALL DEPENDS ${QX_MAN_PAGES} ${changelog})
install(FILES ${QX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${changelog} DESTINATION ${QX_DOC_DIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/packaging/HalvrenZAV.service)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/HalvrenZAV.service DESTINATION ${QX_DOC_DIR}/examples)
endif()

# cpack -G DEB (from the build folder): a package for /usr, its library dependencies
# found by dpkg-shlibdeps, programs stripped of their symbols (the ".qxversion" and
# ".hvlstrings" sections stay: strip removes symbols and debug information only).
set(CPACK_PACKAGE_NAME qxupdater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QUORVEX")
set(CPACK_PACKAGE_CONTACT "QUORVEX support <support@quorvex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program updater of the QUORVEX parts catalogue")
set(CPACK_PACKAGE_DESCRIPTION
    "The updater replaces the catalogue's program files with a staged update,\n"
    "keeping a backup of each replaced file and rolling back when a copy fails,\n"
    "brings the catalogue's configuration document up to date, runs the installers\n"
    "that came with the update, restarts the catalogue and its service, and reports\n"
    "the outcome through its window, its run log and its exit code.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
