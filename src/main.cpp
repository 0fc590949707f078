// The zk32 command: compiles editor macro sources.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "driver/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  zk::platform::RemoveWorkFilesOnInterrupt();
  zk::StdConsole console;
  auto context = std::make_unique<zk::Context>(console);
  // For the tests that interrupt a real run in the middle of writing.
  if (auto stop = zk::platform::GetEnv("ZK32_TEST_STOP_AFTER"))
    context->test.stopAfter = std::strtoll(stop->c_str(), nullptr, 10);
  std::vector<std::string> args(argv, argv + argc);
  return zk::driver::Run(*context, args);
}
