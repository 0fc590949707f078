/*
 * Turns one fuzz input into calls on the compiler, the layout, the key-text and number converters
 * and the disassembler, and aborts through Broken when a checked property fails. SplitCompileInput
 * cuts a compile input into the main source, an optional include text and a filtered option list.
 * RunCompile and RunLayout both start from that split. RunLayout hands the pieces to CheckLayout,
 * which compiles each main twice through CompileFrom and compares the two Made records. Every
 * compile reads from a MemorySources rooted at a directory that exists only in memory; the
 * remaining targets decode their own byte layouts and share no state.
 */
#include "fuzz_targets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"
#include "driver/compile.h"
#include "format/keys.h"
#include "layout/layout.h"
#include "reader/disassembler.h"

namespace zk::fuzz {

namespace {

// A broken property is a finding: stop the way a sanitizer would, with the
// reason on standard error, so libFuzzer saves the input.
[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "zk fuzz: property broken: %s\n", what);
  std::abort();
}

// Letters, digits, underscore and '=' are the only characters accepted after -d, so "-dNAME=1"
// passes while any word holding punctuation or a slash is dropped.
bool IsOptionWordChar(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || ch == '=';
}

// Only options whose outputs stay beside the source: no burn-in, no
// settings files, no list files.
bool IsAllowedOption(const std::string& w) {
  // These are exact matches: "-M" or "-mx" are refused.
  if (w == "-m" || w == "-v" || w == "-i" || w == "-a" || w == "-c" || w == "-q") return true;
  // A bare "-d" fails the size test and falls through to false.
  if (w.size() > 2 && w.compare(0, 2, "-d") == 0)
    return std::all_of(w.begin() + 2, w.end(), IsOptionWordChar);
  return false;
}

}  // namespace

CompileInput SplitCompileInput(std::string_view data) {
  CompileInput in;
  std::string_view main = data;
  // The marker counts only as a whole line.
  for (size_t from = 0;;) {
    // When no whole-line marker exists, main stays the whole input and hasInclude stays false.
    size_t at = data.find(kIncludeMarker, from);
    if (at == std::string_view::npos) break;
    size_t end = at + kIncludeMarker.size();
    bool lineStart = at == 0 || data[at - 1] == '\n';
    // '\r' also ends the marker line, so inputs with CR LF line endings split the same way.
    bool lineEnd = end == data.size() || data[end] == '\n' || data[end] == '\r';
    if (lineStart && lineEnd) {
      // Main ends just before the marker, so the newline ending its last line stays in main.
      main = data.substr(0, at);
      size_t body = end;
      // One line ending after the marker is skipped, CR LF or LF. Example:
      // "a\n//zkfuzz-include\r\nb" gives main "a\n" and include "b".
      if (body < data.size() && data[body] == '\r') ++body;
      if (body < data.size() && data[body] == '\n') ++body;
      // Only the first whole-line marker splits; a later marker line stays as text inside the
      // include.
      in.include.assign(data.substr(body));
      in.hasInclude = true;
      break;
    }
    // A marker found inside a line, such as "x//zkfuzz-include", is passed over by searching again
    // from one byte further on.
    from = at + 1;
  }
  in.main.assign(main);
  // Options come only from the first line of main, the part before any marker.
  if (main.substr(0, kOptionsPrefix.size()) == kOptionsPrefix) {
    std::string_view line = main.substr(kOptionsPrefix.size());
    // find returns npos when there is no newline; the min turns that into the rest of the text.
    line = line.substr(0, std::min(line.find('\n'), line.size()));
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      std::string word(line.substr(start, i - start));
      // A word that fails IsAllowedOption is dropped silently; the kept words stay in input order.
      if (!word.empty() && IsAllowedOption(word)) in.options.push_back(word);
    }
  }
  return in;
}

CompileOutcome RunCompile(std::string_view data) {
  CompileInput in = SplitCompileInput(data);
  // Relative names start in this directory, which exists only in memory.
  MemorySources sources("/fuzz");
  sources.Add(kMainName, in.main);
  if (in.hasInclude) sources.Add(kIncludeName, in.include);
  CompileRequest request;
  request.sources = &sources;
  request.names.sourceName = kMainName;
  request.options.noPrompt = true;
  // Without the collected symbols, the name-index check below would have nothing to test.
  request.collectSymbols = true;
  // Every word has already passed IsAllowedOption, so a refusal means the split and the option
  // parser disagree about a word.
  if (!ApplyOptionWords(request, in.options)) Broken("an option the input split allowed was refused");
  CompileResult r = Compile(request);
  if (r.exitLevel < 0 || r.exitLevel > 2) Broken("exit status outside 0..2");
  for (const MessageRecord& m : r.messages)
    if (m.file >= static_cast<int>(r.sources.size())) Broken("a message names a file never read");
  for (const frontend::NameUse& u : r.symbols.uses)
    if (u.name < 0 || u.name >= static_cast<int>(r.symbols.names.size()))
      Broken("a use of a name the index does not hold");
  CompileOutcome out;
  out.status = r.exitLevel;
  // r is not used after this point, so its text can be moved out.
  out.output = std::move(r.text);
  for (const OutputFile& f : r.outputs) out.files.push_back(f.path);
  return out;
}

namespace {

bool IsLaidOut(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  // The extension is compared in lower case: "A.INC" qualifies, "a.s.bak" does not, and a path
  // with no dot never does.
  for (char& ch : ext) ch = static_cast<char>(base::ToLower(static_cast<unsigned char>(ch)));
  return ext == "s" || ext == "si" || ext == "ui" || ext == "inc";
}

// What a compile gave that the layout must not change.
struct Made {
  // Message numbers in the order they were reported; the texts are not kept, so two messages that
  // differ only in text count as equal.
  std::vector<int> numbers;
  std::vector<std::pair<int, std::vector<uint8_t>>> files;  // kind, bytes
};

Made CompileFrom(const std::vector<std::pair<std::string, std::string>>& files,
                 const std::string& main, const std::vector<std::string>& options,
                 const std::string& directory) {
  MemorySources sources(directory);
  for (const auto& [path, text] : files) sources.Add(path, text);
  CompileRequest request;
  request.sources = &sources;
  request.names.sourceName = main;
  request.options.noPrompt = true;
  // Each word is applied on its own and its result ignored, so a refused word is skipped instead
  // of stopping the proof.
  for (const std::string& word : options) ApplyOptionWords(request, {word});
  // Set after the options, so no option word can turn debug information back on.
  request.options.debugInfo = false;
  CompileResult r = Compile(request);
  Made made;
  for (const MessageRecord& m : r.messages) made.numbers.push_back(m.number);
  // Map and debugger-only outputs are left out because their line numbers move when the layout
  // changes the text.
  for (const OutputFile& f : r.outputs)
    if (f.kind != OutputKind::Map && f.kind != OutputKind::DebugOnly)
      made.files.emplace_back(static_cast<int>(f.kind), f.bytes);
  return made;
}

}  // namespace

LayoutCheck CheckLayout(const std::vector<std::pair<std::string, std::string>>& files,
                        const std::vector<std::string>& mains,
                        const std::vector<std::string>& options, const std::string& directory) {
  LayoutCheck check;
  // A copy: `files` stays as read and feeds the "before" compile, and laidOut feeds the "after"
  // compile.
  std::vector<std::pair<std::string, std::string>> laidOut = files;
  for (auto& [path, text] : laidOut) {
    if (!IsLaidOut(path)) continue;
    layout::LayoutResult r = layout::Layout(text, {}, path);
    if (r.refused) {
      ++check.refused;
      // A refused source must come back unchanged; it keeps its original text in laidOut because
      // the loop continues before the assignment below.
      if (r.text != text) check.problem = path + ": refused, but its text changed";
      continue;
    }
    if (r.text != text) ++check.laidOut;
    // The layout must be idempotent: laying out its own output must neither refuse nor change it.
    layout::LayoutResult again = layout::Layout(r.text, {}, path);
    if (again.refused || again.text != r.text)
      check.problem = path + ": a second layout changes it again";
    text = r.text;
    // This returns as soon as the second layout of a laid-out source records a problem, so the
    // compiles run only when no such problem stopped the loop.
    if (!check.problem.empty()) return check;
  }
  for (const std::string& main : mains) {
    // Both compiles use the same options and directory; only the source texts differ.
    Made before = CompileFrom(files, main, options, directory);
    Made after = CompileFrom(laidOut, main, options, directory);
    // Numbers are compared before files, so only the first kind of difference is reported.
    if (before.numbers != after.numbers)
      check.problem = main + ": the messages of its compile are not the same after the layout";
    else if (before.files != after.files)
      check.problem = main + ": the files its compile makes are not the same after the layout";
    if (!check.problem.empty()) return check;
  }
  return check;
}

void RunLayout(std::string_view data) {
  CompileInput in = SplitCompileInput(data);
  std::vector<std::pair<std::string, std::string>> files = {{kMainName, in.main}};
  if (in.hasInclude) files.emplace_back(kIncludeName, in.include);
  // "/fuzz" replaces the default "/proof" so names resolve from the same directory as in
  // RunCompile.
  LayoutCheck check = CheckLayout(files, {kMainName}, in.options, "/fuzz");
  if (!check.problem.empty()) {
    std::fprintf(stderr, "zk fuzz: %s\n", check.problem.c_str());
    Broken("the layout changed what the source means, or is not stable");
  }
}

void RunKeyText(const uint8_t* data, size_t size) {
  if (size < 4) return;
  // Little-endian: bytes 0x01 0x02 give the code 0x0201.
  uint16_t start = static_cast<uint16_t>(data[0] | data[1] << 8);
  uint16_t other = static_cast<uint16_t>(data[2] | data[3] << 8);
  std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);

  format::KeyParse p = format::ParseKeyText(text, start);
  // When kKeyBlameValid is set, the low byte of status indexes a byte of the text, so it must stay
  // below the text length.
  if ((p.status & format::kKeyBlameValid) && static_cast<size_t>(p.status & 0xff) >= text.size())
    Broken("ParseKeyText blames a word beyond the text");

  // The reverse mappings, on the parsed code and on raw codes from the input.
  for (uint16_t code : {p.code, start, other}) {
    std::string name;
    bool named = format::KeyNameOf(code, name);
    if (name.empty()) Broken("KeyNameOf gave no text");
    // When KeyNameOf returns false, it must still have written a hexadecimal form starting "0x".
    if (!named && name.compare(0, 2, "0x") != 0) Broken("KeyNameOf failed without a number");
    std::string compact;
    int shown = format::CompactKeyText(code, compact);
    if (shown == 0 && !compact.empty()) Broken("CompactKeyText wrote text for no key");
    std::string sequence;
    int shownPair = format::KeySequenceText(code, other, sequence);
    if (shownPair == 0 && !sequence.empty()) Broken("KeySequenceText wrote text for no keys");
  }
  // Both results are discarded; these calls are exercised only so that a crash or sanitizer report
  // inside them shows up. ShiftStateName gets the full range 0..255.
  format::IsHelpLineKey(p.code);
  format::ShiftStateName(data[0]);
}

void RunNumber(const uint8_t* data, size_t size) {
  if (size < 2) return;
  int base = data[0] % 40;  // 0 automatic, 1 and 37..39 out of range
  int width = data[1] % 40;
  std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  int used = -1;
  // used starts at -1, so a call that never sets it fails the check below.
  base::StrToInt(base, text, &used, width);
  if (used < 0 || static_cast<size_t>(used) > text.size()) Broken("StrToInt used beyond its text");

  // Every number's text reads back as the number.
  if (size < 6) return;
  // data[5] is widened to unsigned before the shift by 24, so a byte of 0x80 or more never shifts
  // into the sign bit of int.
  int32_t value = static_cast<int32_t>(static_cast<uint32_t>(data[2]) | data[3] << 8 |
                                       data[4] << 16 | static_cast<uint32_t>(data[5]) << 24);
  auto roundTrip = [&](int readBase, const std::string& s) {
    int n = -1;
    if (base::StrToInt(readBase, s, &n) != value) Broken("StrToInt(IntToStr(v)) != v");
    // The whole written string must be consumed: a reader that stopped early at, say, a trailing
    // "h" would leave n short.
    if (n != static_cast<int>(s.size())) Broken("StrToInt left part of a whole number");
  };
  // Gives bases 2 through 36.
  int writeBase = 2 + data[0] % 35;
  roundTrip(writeBase, base::IntToStr(value, writeBase));
  // Base 0 lets the reader choose the base from the form: plain decimal, a "0x" prefix, an "h"
  // suffix or a "b" suffix.
  roundTrip(0, base::IntToStr(value));
  roundTrip(0, "0x" + base::IntToStr(value, 16));
  roundTrip(0, base::IntToStr(value, 16) + "h");
  roundTrip(0, base::IntToStr(value, 2) + "b");
}

void RunDisassembler(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  bool ok = true;
  // ok is not checked: a damaged file may fail, but it must still produce some listing text.
  std::string listing = reader::ListMacroFile(file, ok);
  if (listing.empty()) Broken("no listing at all");
  // Bytecode alone, at a code offset such as a compiled file can hold.
  if (size >= 2) reader::ListCode(data + 2, size - 2, data[0] | data[1] << 8);
}

}  // namespace zk::fuzz
