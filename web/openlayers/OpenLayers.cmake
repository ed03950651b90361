# OpenLayers, pinned in package-lock.json and installed by npm ci (from npm's cache when it holds the
# packages), goes into the core library as Qt resources: a run writes ol.js and ol.css beside the
# folder page, so the page works with no network and every build (install, .deb, Windows zip)
# carries them. Included from the core library's folder, so that its outputs are this folder's.
find_program(CARTOLIN_NPM npm REQUIRED)
set(CARTOLIN_OL_SOURCE ${PROJECT_SOURCE_DIR}/web/openlayers)
set(CARTOLIN_OL_DIR ${CMAKE_CURRENT_BINARY_DIR}/openlayers)
set(CARTOLIN_OL_FILES ${CARTOLIN_OL_DIR}/node_modules/ol/dist/ol.js ${CARTOLIN_OL_DIR}/node_modules/ol/ol.css
                      ${CARTOLIN_OL_DIR}/node_modules/ol/LICENSE.md)
set(CARTOLIN_OL_LICENSE ${CARTOLIN_OL_DIR}/node_modules/ol/LICENSE.md PARENT_SCOPE)
add_custom_command(
  OUTPUT ${CARTOLIN_OL_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CARTOLIN_OL_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CARTOLIN_OL_SOURCE}/package.json ${CARTOLIN_OL_SOURCE}/package-lock.json
          ${CARTOLIN_OL_DIR}
  COMMAND ${CARTOLIN_NPM} ci --ignore-scripts --prefer-offline --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${CARTOLIN_OL_FILES}
  WORKING_DIRECTORY ${CARTOLIN_OL_DIR}
  DEPENDS ${CARTOLIN_OL_SOURCE}/package.json ${CARTOLIN_OL_SOURCE}/package-lock.json
  COMMENT "OpenLayers from npm (package-lock.json)"
  VERBATIM)
configure_file(${CARTOLIN_OL_SOURCE}/openlayers.qrc.in ${CARTOLIN_OL_DIR}/openlayers.qrc @ONLY)
set_source_files_properties(${CARTOLIN_OL_DIR}/openlayers.qrc PROPERTIES SKIP_AUTORCC ON)
qt6_add_resources(CARTOLIN_OL_RESOURCES ${CARTOLIN_OL_DIR}/openlayers.qrc)
set_source_files_properties(${CARTOLIN_OL_RESOURCES} PROPERTIES OBJECT_DEPENDS "${CARTOLIN_OL_FILES}")
