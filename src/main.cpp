// The zk32 command: compiles editor macro sources.
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  zk::StdConsole console;
  auto context = std::make_unique<zk::Context>(console);
  std::vector<std::string> args(argv, argv + argc);
  return zk::driver::Run(*context, args);
}
