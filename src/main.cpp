// The zk32 command: compiles editor macro sources.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "driver/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  zk::platform::OpenStandardStreams();
  zk::platform::RemoveWorkFilesOnInterrupt();
  zk::StdConsole console;
  auto context = std::make_unique<zk::Context>(console);
  // For the tests that interrupt a real run in the middle of writing.
  if (auto stop = zk::platform::GetEnv("ZK32_TEST_STOP_AFTER"))
    context->test.stopAfter = std::strtoll(stop->c_str(), nullptr, 10);
  std::vector<std::string> args(argv, argv + argc);
  int status = zk::driver::Run(*context, args);
#ifdef ZK_SANITIZED_BUILD
  // The leak check wants every block given back.
  return status;
#else
  // The finish step has closed every file; what the run holds goes back to
  // the system with the process, without taking it apart first.
  std::fflush(stdout);
  std::_Exit(status);
#endif
}
