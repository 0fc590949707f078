# Documents made from the compiler's tables, and the checks that keep the
# documentation and the editor integration true to the compiler.
#
#   cmake --build build --target update-docs
# rewrites the generated references in docs/, editors/vim/syntax/zk.vim,
# the VS Code extension's grammar and the playground's word lists
# web/src/words.json from the tables.

set(ZK_VIM_SYNTAX ${CMAKE_SOURCE_DIR}/editors/vim/syntax/zk.vim)
set(ZK_TM_GRAMMAR ${CMAKE_SOURCE_DIR}/editors/vscode/syntaxes/zk.tmLanguage.json)
set(ZK_WEB_WORDS ${CMAKE_SOURCE_DIR}/web/src/words.json)
# The references zkdoc makes, each docs/NAME.md.
set(ZK_GENERATED_DOCS builtins settings constants instructions)
# The message catalogue, wherever the source tree keeps it.
file(GLOB_RECURSE ZK_CATALOGUE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/catalogue.h)
if(NOT ZK_CATALOGUE)
  set(ZK_CATALOGUE ${CMAKE_SOURCE_DIR}/src/catalogue.h)  # the test then says it is missing
endif()

set(ZK_WRITE_DOCS)
foreach(doc ${ZK_GENERATED_DOCS})
  list(APPEND ZK_WRITE_DOCS COMMAND zkdoc write ${doc} ${CMAKE_SOURCE_DIR}/docs/${doc}.md)
  add_test(NAME docs.${doc}_md_matches_table
           COMMAND zkdoc check ${doc} ${CMAKE_SOURCE_DIR}/docs/${doc}.md)
endforeach()

add_custom_target(update-docs
  ${ZK_WRITE_DOCS}
  COMMAND zkdoc write vim ${ZK_VIM_SYNTAX}
  COMMAND zkdoc write tmgrammar ${ZK_TM_GRAMMAR}
  COMMAND zkdoc write weblang ${ZK_WEB_WORDS}
  DEPENDS zkdoc
  COMMENT "Writing the documents made from the tables")

add_test(NAME docs.vim_syntax_matches_tables
         COMMAND zkdoc check vim ${ZK_VIM_SYNTAX})
add_test(NAME docs.tmgrammar_matches_tables
         COMMAND zkdoc check tmgrammar ${ZK_TM_GRAMMAR})
add_test(NAME docs.web_words_match_tables
         COMMAND zkdoc check weblang ${ZK_WEB_WORDS})
add_test(NAME docs.messages_md_covers_catalogue
         COMMAND zkdoc messages ${ZK_CATALOGUE} ${CMAKE_SOURCE_DIR}/docs/messages.md)
add_test(NAME docs.guide_examples_compile
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/docs/guide_examples.sh
                 $<TARGET_FILE:zk32> ${CMAKE_SOURCE_DIR}/docs/guide.md)
add_test(NAME docs.man_pages_format_cleanly
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/docs/man_pages.sh
                 ${CMAKE_SOURCE_DIR}/docs/zk32.1 ${CMAKE_SOURCE_DIR}/docs/zkdis.1
                 ${CMAKE_SOURCE_DIR}/docs/zkls.1 ${CMAKE_SOURCE_DIR}/docs/zkfmt.1)
set_tests_properties(docs.man_pages_format_cleanly PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME tools.zk32_gnu_rewrites_messages
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/docs/zk32_gnu.sh
                 $<TARGET_FILE:zk32> ${CMAKE_SOURCE_DIR}/tools/zk32-gnu)
find_program(ZK_PYTHON3 python3)
if(ZK_PYTHON3)
  add_test(NAME docs.problem_matchers_match_output
           COMMAND ${ZK_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/docs/problem_matchers.py
                   $<TARGET_FILE:zk32> ${CMAKE_SOURCE_DIR}/tools/zk32-gnu
                   ${CMAKE_SOURCE_DIR}/docs/guide.md ${CMAKE_SOURCE_DIR}/editors/vscode/package.json)
  add_test(NAME docs.vscode_snippets_compile
           COMMAND ${ZK_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/docs/vscode_snippets.py
                   $<TARGET_FILE:zk32> ${CMAKE_SOURCE_DIR}/editors/vscode/snippets/zk.json)
endif()
