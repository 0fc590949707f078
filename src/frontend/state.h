// The frontend's share of a run: the lexer with its current token, the
// reading state of the source files, and the symbol tables.
#pragma once

#include "base/state.h"
#include "frontend/lexer.h"
#include "frontend/predefined.h"
#include "frontend/source.h"
#include "frontend/symbols.h"

namespace zk::frontend {

struct FrontState : base::BaseState {
  using BaseState::BaseState;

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
};

}  // namespace zk::frontend
