# The language server's tests: unit tests of its pieces, one transcript test
# per case file (a session of requests in, the answers compared), a session
# with neovim's own client, and the replay of the saved fuzz inputs.

file(GLOB ZK_LSP_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/lsp/unit/*.cpp)
add_executable(lsp_tests ${ZK_LSP_UNIT_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/lsp_target.cpp)
target_include_directories(lsp_tests PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
target_compile_definitions(lsp_tests PRIVATE ZK_FUZZ_DIR="${CMAKE_SOURCE_DIR}/fuzz")
target_link_libraries(lsp_tests PRIVATE zklsp nlohmann_json::nlohmann_json GTest::gtest
                      GTest::gtest_main)
target_compile_options(lsp_tests PRIVATE ${ZK_TEST_OPTIONS})
gtest_discover_tests(lsp_tests DISCOVERY_TIMEOUT 60)

file(GLOB ZK_LSP_CASES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/lsp/cases/*.lsp)
foreach(case ${ZK_LSP_CASES})
  get_filename_component(name ${case} NAME_WE)
  add_test(NAME lsp.transcript.${name}
           COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/lsp/run_transcript.py
                   $<TARGET_FILE:zkls> ${case})
endforeach()

# neovim's built-in client opens a unit with an error and asks for a hover
# and a definition (skipped without nvim).
add_test(NAME lsp.neovim_headless
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/lsp/nvim_test.sh $<TARGET_FILE:zkls>
                 ${CMAKE_SOURCE_DIR}/tests/lsp/nvim_client.lua)
set_tests_properties(lsp.neovim_headless PROPERTIES SKIP_RETURN_CODE 77)

# 10,000 edits of one unit: the server's memory must settle (nothing is
# timed). The sanitizers keep freed memory aside on purpose, so only the
# plain build checks it.
if(NOT ZK_SANITIZE)
  add_test(NAME lsp.memory_settles_over_10000_edits
           COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/bench/lsp_memory.py
                   $<TARGET_FILE:zkls>)
endif()
