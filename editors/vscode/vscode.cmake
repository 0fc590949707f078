# The VS Code extension (editors/vscode), built with npm.
#
#   cmake --build build --target vscode-extension
# writes editors/vscode/zk32-VERSION.vsix; the test vscode.extension type
# checks it, runs its unit and grammar tests and packages it. Both install
# the npm packages from the lock file first when needed.

set(ZK_VSCODE_DIR ${CMAKE_SOURCE_DIR}/editors/vscode)

add_custom_target(vscode-extension
  COMMAND sh ${ZK_VSCODE_DIR}/scripts/run.sh package
  WORKING_DIRECTORY ${ZK_VSCODE_DIR}
  COMMENT "Packaging the VS Code extension"
  VERBATIM)

# Nothing of the extension is compiled, so the sanitizer build leaves its
# test to the plain one.
if(ZK_TESTS AND NOT ZK_SANITIZE)
  enable_testing()
  add_test(NAME vscode.extension
           COMMAND sh ${ZK_VSCODE_DIR}/scripts/run.sh test)
  set_tests_properties(vscode.extension PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
