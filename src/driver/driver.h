// The zk32 command: the command line or the interactive menu, one compile
// through Compile() and the writing of what it made, child runs for several
// sources, and the single finish step every run ends in.
#pragma once

#include <string>
#include <vector>

namespace zk::driver {

struct CommandState;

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
int Run(CommandState& c, const std::vector<std::string>& args);

// The pieces of a run, in the order Run uses them.
void StartUp(CommandState& c);
RunMode ParseCommandLine(CommandState& c, const std::vector<std::string>& args);
void CompileOne(CommandState& c);
// One child run per source of the command line, of its lists and patterns
// (driver/list_files.h).
void CompileMany(CommandState& c, const std::vector<std::string>& args);
int Finish(CommandState& c);

// Prompt helpers: a line of at most n - 1 characters; a file name into
// `name` (false when the reply is empty and the name stays).
std::string AskLine(CommandState& c, const std::string& prompt, int n);
bool AskFileName(CommandState& c, std::string& name, const std::string& prompt);

}  // namespace zk::driver
