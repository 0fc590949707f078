# The playground (web/): the target that builds it and its tests.
#
#   cmake --build build --target web     builds the page into build-web/site
#
# The page is built by web/build.sh, with Emscripten, into one directory
# that every native build shares: the module is the same whichever way the
# native compiler is built, so the second build of the tests finds it made.
set(ZK_WEB_DIR ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "Where web/build.sh builds the playground")

add_custom_target(web
  COMMAND sh ${CMAKE_SOURCE_DIR}/web/build.sh ${ZK_WEB_DIR}
  USES_TERMINAL VERBATIM)

# Builds the page (or finds it up to date) before the tests that use it;
# skipped when Emscripten or node is missing.
add_test(NAME web.page_builds COMMAND sh ${CMAKE_SOURCE_DIR}/web/build.sh ${ZK_WEB_DIR})
set_tests_properties(web.page_builds PROPERTIES
  SKIP_RETURN_CODE 77 FIXTURES_SETUP web_page TIMEOUT 1800)

find_program(ZK_NODE node)
if(NOT ZK_NODE)
  return()
endif()
add_test(NAME web.links_and_requests
         COMMAND ${ZK_NODE} --test ${CMAKE_SOURCE_DIR}/web/test/share_test.mjs)
add_test(NAME web.wasm_matches_native
         COMMAND ${ZK_NODE} ${CMAKE_SOURCE_DIR}/web/test/wasm_matches_native.mjs
                 $<TARGET_FILE:zk32> $<TARGET_FILE_DIR:zk32>/zkdis ${ZK_WEB_DIR}/site
                 ${CMAKE_SOURCE_DIR}/tests/e2e/cases)
add_test(NAME web.browser
         COMMAND ${ZK_NODE} ${CMAKE_SOURCE_DIR}/web/test/browser_test.mjs ${ZK_WEB_DIR}/site)
set_tests_properties(web.wasm_matches_native web.browser PROPERTIES
  SKIP_RETURN_CODE 77 FIXTURES_REQUIRED web_page)
