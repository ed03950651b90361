# The Windows release: one folder that runs as it is, laid out as Qt's deployment tool would lay
# it out (the programs, the Qt and MinGW runtime DLLs, the platform, style and SQL driver plugins),
# with PostgreSQL's client library, PROJ's database and the sample beside the programs; cpack -G ZIP zips it.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_bin ${qt_core_dll} DIRECTORY)
get_filename_component(qt_prefix ${qt_bin} DIRECTORY)

foreach(module Core Gui Widgets Sql)
  install(FILES ${qt_bin}/Qt6${module}.dll DESTINATION .)
endforeach()
install(FILES ${qt_bin}/libstdc++-6.dll ${qt_bin}/libgcc_s_seh-1.dll ${qt_bin}/libwinpthread-1.dll DESTINATION .)
install(FILES ${qt_prefix}/plugins/platforms/qwindows.dll ${qt_prefix}/plugins/platforms/qoffscreen.dll
        DESTINATION platforms)
install(FILES ${qt_prefix}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
install(FILES ${qt_prefix}/plugins/imageformats/qico.dll DESTINATION imageformats)
install(FILES ${qt_prefix}/plugins/sqldrivers/qsqlite.dll ${qt_prefix}/plugins/sqldrivers/qsqlodbc.dll
        DESTINATION sqldrivers)
# PostgreSQL: Qt's driver and the client library it loads, both cross-built beside the kit.
set(CARTOLIN_LIBPQ_DIR "" CACHE PATH "Prefix of libpq cross-built for Windows (scripts/windows-deps.sh)")
set(CARTOLIN_QPSQL_DIR "" CACHE PATH "Folder holding plugins/sqldrivers/qsqlpsql.dll (scripts/windows-deps.sh)")
find_file(CARTOLIN_LIBPQ_DLL libpq.dll PATHS ${CARTOLIN_LIBPQ_DIR}/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(CARTOLIN_QPSQL_DLL qsqlpsql.dll PATHS ${CARTOLIN_QPSQL_DIR}/plugins/sqldrivers NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${CARTOLIN_LIBPQ_DLL} DESTINATION .)
install(FILES ${CARTOLIN_QPSQL_DLL} DESTINATION sqldrivers)
# The build tree's programs and tests find it as the release's do, in sqldrivers/ beside them: Wine,
# which runs them here, passes no QT_* variable on, so QT_PLUGIN_PATH cannot point at it.
foreach(dir src/cli src/gui tests)
  file(COPY ${CARTOLIN_QPSQL_DLL} DESTINATION ${CMAKE_BINARY_DIR}/${dir}/sqldrivers)
endforeach()

# PROJ's database, read from the program's folder (PROJ is linked in statically).
find_file(CARTOLIN_PROJ_DB proj.db PATHS ${PROJ_DIR}/../../../share/proj NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
install(FILES ${CARTOLIN_PROJ_DB} DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Cartolin)
set(CPACK_PACKAGE_VENDOR "Cartolin")
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
