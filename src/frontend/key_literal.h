// Key literals such as <CtrlAlt F1> read into key codes, with the messages
// of a key that has no name. A named integer constant stands for the code
// it holds.
#pragma once

#include <cstdint>
#include <string_view>

namespace zk::frontend {

struct FrontState;

// The checked conversion of a key literal's text; false when it failed.
// After a reported failure the token after the key has been read
// (`skipped`).
bool KeyFromLiteral(FrontState& c, std::string_view text, uint16_t& code, bool* skipped = nullptr);

}  // namespace zk::frontend
