# The served shape folder: lighttpd started by scripts/serve-folder.sh on loopback, with mapserv as
# CGI, over runs of the sample and the fixture; and the folder's page in Debian's Chromium, driven
# by puppeteer-core (pinned in package-lock.json, installed by npm ci beside the script that drives
# it). Linux only; each test skips where a tool is missing.
cartolin_add_test_folder(web test_web cartolin_test_core_main Qt6::Gui)
find_program(CARTOLIN_NPM npm)
set(CARTOLIN_WEB_PACKAGES ${CMAKE_CURRENT_BINARY_DIR}/web-packages)
if(CARTOLIN_NPM)
  add_custom_command(
    OUTPUT ${CARTOLIN_WEB_PACKAGES}/node_modules/puppeteer-core/package.json
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CARTOLIN_WEB_PACKAGES}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/package.json
            ${CMAKE_CURRENT_SOURCE_DIR}/web/package-lock.json ${CARTOLIN_WEB_PACKAGES}
    COMMAND ${CARTOLIN_NPM} ci --ignore-scripts --prefer-offline --no-audit --no-fund --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E touch ${CARTOLIN_WEB_PACKAGES}/node_modules/puppeteer-core/package.json
    WORKING_DIRECTORY ${CARTOLIN_WEB_PACKAGES}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/package.json ${CMAKE_CURRENT_SOURCE_DIR}/web/package-lock.json
    COMMENT "puppeteer-core from npm (package-lock.json), for the page test"
    VERBATIM)
  # The script beside its packages: a module finds them from its own folder.
  add_custom_command(
    OUTPUT ${CARTOLIN_WEB_PACKAGES}/page-test.mjs
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/page-test.mjs ${CARTOLIN_WEB_PACKAGES}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/page-test.mjs ${CARTOLIN_WEB_PACKAGES}/node_modules/puppeteer-core/package.json
    VERBATIM)
  add_custom_target(web-test-packages DEPENDS ${CARTOLIN_WEB_PACKAGES}/page-test.mjs)
  add_dependencies(test_web web-test-packages)
endif()
target_compile_definitions(test_web PRIVATE
  CARTOLIN_SERVE_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/serve-folder.sh"
  CARTOLIN_PAGE_TEST="${CARTOLIN_WEB_PACKAGES}/page-test.mjs"
  CARTOLIN_WEB_OUTPUT="${CMAKE_BINARY_DIR}/web-test")
