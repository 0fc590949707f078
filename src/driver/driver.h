// The spine of a run: the command line or the interactive menu, the fixed
// order of one compile, child runs for several sources, and the single
// finish step every run ends in.
#pragma once

#include <string>
#include <vector>

#include "driver/options.h"

namespace zk {
struct Context;
}

namespace zk::driver {

// Runs the compiler on `args` (args[0] is the program's own path) and
// returns the exit status.
int Run(Context& c, const std::vector<std::string>& args);

// The pieces of a run, in the order Run uses them.
void StartUp(Context& c);
RunMode ParseCommandLine(Context& c, const std::vector<std::string>& args);
void CompileOne(Context& c);
void CompileMany(Context& c, const std::vector<std::string>& args);
// Entries of an `@list` argument or a wildcard pattern.
std::vector<std::string> ExpandListArgument(Context& c, const std::string& arg);
int Finish(Context& c);

// Prompt helpers: a line of at most n - 1 characters; a file name into
// `name` (false when the reply is empty and the name stays).
std::string AskLine(Context& c, const std::string& prompt, int n);
bool AskFileName(Context& c, std::string& name, const std::string& prompt);

}  // namespace zk::driver
