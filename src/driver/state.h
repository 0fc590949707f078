// The state of one run of the zk32 command: the command line, the
// interactive menu, child runs for several sources, writing what the
// compile made, and the finish step. The compile itself has a state of
// its own (made by Compile()); the two share the message log, so that the
// numbering, the exit level and the "File: " headers run on from one to
// the other.
//
// The command is a frontend state of its own: it reads @list files with the
// source reader, and it judges -d definitions against the predefined
// names, where their messages have always come.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/predefined.h"
#include "frontend/state.h"
#include "output/state.h"

namespace zk::driver {

// The log is made before the states that report into it.
struct OwnLog {
  explicit OwnLog(Console& out) : ownLog(out) {}
  MessageLog ownLog;
};

struct CommandState : OwnLog, frontend::FrontState {
  explicit CommandState(Console& out) : OwnLog(out), FrontState(ownLog) {}

  bool IsBuiltinCommand(const frontend::NameKey& key) const override;

  std::string selfPath;  // the compiler's own program, for child runs
  std::vector<frontend::Define> defines;  // -d, as judged
  bool sourceOpened = false;
  bool macroFileOpened = false;  // the writing of the compiled macro file began
  bool mapWritten = false;       // this run's map is complete
  // Tests look into the state of the compile the run made.
  bool keepCompile = false;
  std::unique_ptr<output::OutputState> compiled;
};

}  // namespace zk::driver
