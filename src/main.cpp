// The zk32 command: compiles editor macro sources.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  zk::StdConsole console;
  auto context = std::make_unique<zk::Context>(console);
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
