// The frontend's share of a run: the lexer with its current token, the
// reading state of the source files, and the symbol tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/state.h"
#include "frontend/lexer.h"
#include "frontend/predefined.h"
#include "frontend/source.h"
#include "frontend/symbols.h"

namespace zk::frontend {

// A block of the source that its closing word has not ended yet: a
// procedure, an `if`, a menu... (what, e.g. "proc Main", and where it began).
struct OpenConstruct {
  std::string what;
  Position at;
};

struct FrontState : base::BaseState {
  using BaseState::BaseState;

  // Hints: the blocks still open, the token before a message found late,
  // and the line a message stands on.
  void AddNotes(MessageRecord& m) override;
  std::string SourceLine(int file, int line) const override;
  // What a name is when the layers above know it (a built-in command, a
  // setting...): a sentence for a note, or empty.
  virtual std::string DescribeName(std::string_view) const { return {}; }

  // Messages without a position of their own stand at the current token.
  Position CurrentPosition() const override { return TokenPosition(*this); }
  // Whether a name is that of a built-in command known in the current mode:
  // the parsers, which own the command table, answer.
  virtual bool IsBuiltinCommand(const NameKey&) const { return false; }

  LexerState lex;
  SourceState source;
  SymbolState sym;
  // Internal mode: on for `.si` sources and with -i; kept per open source.
  bool internalMode = true;
  Symbol* specials[kSpecialCount] = {};  // Main, WhenLoaded, WhenPurged, MainMenu
  std::vector<OpenConstruct> open;  // innermost last
};

// Marks a block open for as long as it is compiled (and while a fatal
// message unwinds it): a message at the end of the file names it.
class OpenBlock {
 public:
  // Begins at the current token, or at `at`.
  OpenBlock(FrontState& c, std::string what);
  OpenBlock(FrontState& c, std::string what, const Position& at);
  ~OpenBlock() { c_.open.pop_back(); }
  OpenBlock(const OpenBlock&) = delete;
  OpenBlock& operator=(const OpenBlock&) = delete;

 private:
  FrontState& c_;
};

// A note at a place of the sources.
RelatedNote NoteAt(const FrontState& c, const Position& at, std::string text);

}  // namespace zk::frontend
