// The arguments that stand for several sources: `@list` files, whose lines
// are written like command lines, and wildcard patterns. Both are turned into
// the child runs of the parent, one run for each source they yield.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zk::driver {

struct CommandState;

// Options begin with '-' or '/'; an argument holding a second '/' is a path.
bool IsOption(const std::string& arg);
// `-b` or `-s` in any letter case: a burn-in, which takes one source only.
bool IsBurnInOption(const std::string& arg);
// A name holding '*' or '?' that is not the name of an existing file.
bool IsPattern(const std::string& arg);

// One word of a list line. A word that begins with a double quote is a name,
// never an option or a further list.
struct ListWord {
  std::string text;  // without its quotes
  bool quoted = false;
};
using ListLine = std::vector<ListWord>;

// The lines of the list file `path` that hold any words, each split into its
// words. A word keeps at most so many characters that one too long for a name
// stays too long; a NUL byte refuses the file (2354).
std::vector<ListLine> ReadListFile(CommandState& c, const std::string& path);

// The words of one child run after its fixed ones: options, then the source.
using RunWords = std::vector<std::string>;

// The runs of an `@list` argument or a wildcard pattern, every list it names
// read before any run starts. `options` are the options written before the
// argument and reach each of its runs. std::nullopt when a burn-in option on
// a list line stands before a further list or pattern (the text has been
// shown and the exit status raised).
std::optional<std::vector<RunWords>> ExpandListArgument(CommandState& c, const std::string& arg,
                                                        const RunWords& options = {});

}  // namespace zk::driver
