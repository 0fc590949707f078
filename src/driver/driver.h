// The spine of a run: the command line or the interactive menu, the fixed
// order of one compile, child runs for several sources, and the single
// finish step every run ends in.
#pragma once

#include <string>
#include <vector>

namespace zk::driver {

struct DriverState;

enum class RunMode {
  Interactive = 0,
  CompileOne = 1,
  CompileMany = 2,
  ShowDefines = 3,
  ShowVersion = 4,  // --version: the banner, exit status 0
  ShowHelp = 5,     // --help: the usage text, exit status 0
  Stop = 201,
};

// Runs the compiler on `args` (args[0] is the program's own path) and
// returns the exit status.
int Run(DriverState& c, const std::vector<std::string>& args);

// The pieces of a run, in the order Run uses them.
void StartUp(DriverState& c);
RunMode ParseCommandLine(DriverState& c, const std::vector<std::string>& args);
void CompileOne(DriverState& c);
// One child run per source of the command line, of its lists and patterns
// (driver/list_files.h).
void CompileMany(DriverState& c, const std::vector<std::string>& args);
int Finish(DriverState& c);

// Prompt helpers: a line of at most n - 1 characters; a file name into
// `name` (false when the reply is empty and the name stays).
std::string AskLine(DriverState& c, const std::string& prompt, int n);
bool AskFileName(DriverState& c, std::string& name, const std::string& prompt);

}  // namespace zk::driver
