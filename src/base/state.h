// The ground of a run: what every layer uses. Each layer above keeps its
// own state in a struct derived from the one below (frontend::FrontState,
// codegen::ParseState, decls::DeclState, output::OutputState), and
// zk::Context in src/context.h is the whole run. A function takes the
// lowest of these that holds what it touches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/files.h"
#include "base/messages.h"
#include "base/options.h"
#include "base/sources.h"

namespace zk {

// Seams for tests that need failures the machine does not produce.
struct TestHooks {
  int64_t allocationLimit = -1;  // largest block an allocation obtains
  int64_t diskSpace = -1;        // bytes the disk still takes (then a write is short)
  int64_t writeErrorAfter = -1;  // bytes written before a write fails outright
  // Bytes of output (work files) after which the process stops itself
  // (SIGSTOP), so that a test can signal it in the middle of a write.
  int64_t stopAfter = -1;
  bool failOpens = false;         // every open fails
  bool failCreates = false;       // no file can be created (an unwritable directory)
  bool failOutputCloses = false;  // closing an output fails
  bool failRenames = false;       // every rename fails
  int removeError = 0;            // when not 0, every removal fails with this system error
  // Runs before each open with the path (a test removes the file there).
  std::function<void(const std::string&)> beforeOpen;
};

namespace base {

struct BaseState {
  // `log` takes the messages; `sources` is where files are read from (the
  // disk when null); `test` the seams of the caller's run, when it shares
  // them. All three outlive the state.
  explicit BaseState(MessageLog& messages, const SourceProvider* provider = nullptr,
                     TestHooks* hooks = nullptr)
      : log(messages), console(messages.console), diag(messages.diag),
        sources(provider ? provider : &DiskSourceProvider()), test(hooks ? *hooks : ownTest) {}
  BaseState(const BaseState&) = delete;
  BaseState& operator=(const BaseState&) = delete;
  virtual ~BaseState() = default;

  // Where a message without a position of its own stands. The ground knows
  // no tokens: the frontend answers with the current token's position.
  virtual Position CurrentPosition() const { return {diag.headerFile, 0, 0}; }
  // Adds to a new message the notes the state knows of its place (an
  // unclosed block, the signature of a call, a name meant): the layers
  // above answer. Called before the message is shown; must not report.
  virtual void AddNotes(MessageRecord&) {}
  // Line `line` of source `file` as read, without its line end; empty
  // when unknown.
  virtual std::string SourceLine(int /*file*/, int /*line*/) const { return {}; }

  MessageLog& log;
  Console* console;
  Diagnostics& diag;
  const SourceProvider* sources;
  CompileOptions options;
  FileNames names;
  FileTable files;
  TestHooks ownTest;
  TestHooks& test;
  std::vector<RelatedNote> contextNotes;  // see NoteContext
  bool finished = false;  // the finish step has begun
};

}  // namespace base
}  // namespace zk
