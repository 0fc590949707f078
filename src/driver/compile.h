// The one way to compile: a request in, a result out. zk32, zkls, zkfmt,
// the fuzz targets, the tests and the page in the browser all compile
// through Compile().
//
// A compile reads its sources only through the request's provider, reports
// only into a message log (its own unless the request lends one), reads no
// environment and writes nothing: the files it makes come back as bytes.
// A fatal message ends the compile and comes back as a record like any
// other; no exception leaves Compile(). Compiles share nothing, so any
// number may run one after another or at once on several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/options.h"
#include "base/sources.h"
#include "base/state.h"
#include "frontend/index.h"
#include "frontend/predefined.h"
#include "output/outputs.h"

namespace zk {

namespace output {
struct OutputState;
}

struct CompileRequest {
  // The options as zk32's command line sets them, or set field by field.
  // noPrompt and quiet matter for the path an interface records; nothing in
  // a compile prompts.
  CompileOptions options;
  // names.sourceName: the main source; names.mapName: the map's name when
  // -m gave one. The other names are made from the source's.
  FileNames names;
  std::vector<frontend::Define> defines;
  // Where files are read; null for the disk.
  const SourceProvider* sources = nullptr;
  // Written `~` in the source path an interface records.
  std::string homeDirectory;
  // Fill the result's symbol index.
  bool collectSymbols = false;
  // Where the messages go; null: a log of the compile's own, whose text
  // comes back in the result.
  MessageLog* log = nullptr;
  // Seams for tests (allocation limits, failing opens); null for none.
  TestHooks* test = nullptr;
  // Called once the main source is open and the outputs are named, before
  // the unit is compiled, with a state that reports into the compile's
  // log: zk32 refuses outputs that would overwrite the source and makes
  // the map's work file here, so that those messages come where they
  // always have. A fatal message there ends the compile.
  std::function<void(base::BaseState& compile)> outputsNamed;
  // For tests that look into the compile's state afterwards: it is kept
  // here instead of being taken apart.
  std::unique_ptr<output::OutputState>* keepState = nullptr;
};

struct CompileResult {
  // The numbered messages of this compile, in order.
  std::vector<MessageRecord> messages;
  // The text zk32 shows for them, when the compile used its own log.
  std::string text;
  int exitLevel = 0;
  bool fatal = false;         // stopped by a fatal message
  bool sourceOpened = false;  // the main source was found and opened
  // The names as the compile completed them (source spelled as stored,
  // the output, declaration and map files).
  FileNames names;
  // Every file read, as the messages name them (index = MessageRecord::file).
  std::vector<std::string> sources;
  // The files made, in the order they were complete. A compile with errors
  // makes at most the map; one stopped by a fatal message keeps only what
  // was complete before it.
  std::vector<OutputFile> outputs;
  // For installing an interface: whether the unit has a configuration
  // section, and the editor's settings as the unit leaves them.
  bool interfaceMode = false;
  std::vector<uint8_t> settingsImage;
  frontend::SymbolIndex symbols;
};

CompileResult Compile(const CompileRequest& request);

// Sets a request's options from option words as zk32's command line writes
// them: -m[map], -v, -i, -a, -c, -q, -~ and -dName[=Value], in any letter
// case. Returns false with the word in `bad` for a word it does not take
// (what installs an interface or prompts belongs to zk32) or a -d value
// that is no number; the words before it are applied.
bool ApplyOptionWords(CompileRequest& request, const std::vector<std::string>& words,
                      std::string* bad = nullptr);

}  // namespace zk
