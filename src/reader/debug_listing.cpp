/*
 * Decodes the debug block that follows a compiled macro's code and turns it into a text listing.
 * ParseDebugBlock checks the head with IsDebugBlock and cuts the rest into length-prefixed
 * records. It then fills a DebugInfo in a fixed order: one summary, then as many source records
 * and procedure records as the summary counts, then variable records, and finally line records.
 * SplitRecord turns each record's fixed-width hexadecimal fields into DebugFields, keeping
 * asterisk fields as unknown. ListDebugInfo and DebugSourceName only read a filled DebugInfo, and
 * the helpers in the unnamed namespace format single fields for them.
 */
#include "reader/debug_listing.h"

#include <array>
#include <cstdio>

#include "base/codes.h"
#include "format/debug_block.h"
#include "reader/records.h"

namespace zk::reader {

using namespace format;

namespace {

// Field widths of the records, in the order written.
template <const char* kPattern>
constexpr auto kWidths = DebugFieldWidths<DebugFieldCount(kPattern)>(kPattern);
// Each table's length is its record's field count, which fixes the size N of the DebugField
// pointer array handed to SplitRecord with it.
constexpr auto kSummaryWidths = kWidths<kDebugSummaryFields>;
constexpr auto kSourceWidths = kWidths<kDebugSourceFields>;
constexpr auto kProcedureWidths = kWidths<kDebugProcedureFields>;
constexpr auto kVariableWidths = kWidths<kDebugVariableFields>;
constexpr auto kLineWidths = kWidths<kDebugLineFields>;

// A record's fixed fields and its trailing name; false when the text is
// too short or a field is not hexadecimal.
template <size_t N>
bool SplitRecord(const std::string& text, const std::array<int, N>& widths, DebugField* (&fields)[N],
                 std::string* name) {
  // Fields are right-aligned in fixed widths: with widths {4, 4} the text "  1f****ab" gives a
  // first field "1f" known as 31, a second field "****" left unknown, and the name "ab".
  size_t at = 0;
  for (size_t i = 0; i < N; ++i) {
    size_t w = static_cast<size_t>(widths[i]);
    if (at + w > text.size()) return false;
    std::string f = text.substr(at, w);
    at += w;
    size_t begin = f.find_first_not_of(' ');
    // An all-blank field counts as damage, not as an unknown value.
    if (begin == std::string::npos) return false;
    f = f.substr(begin);
    DebugField& out = *fields[i];
    out.text = f;
    // All asterisks: the text is kept, but known stays false and value is left untouched.
    if (f.find_first_not_of('*') == std::string::npos) continue;
    // Only lowercase hex digits are accepted; an uppercase digit or a sign fails the whole record.
    if (f.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    out.known = true;
    out.value = static_cast<int32_t>(std::stoul(f, nullptr, 16));
  }
  // Without a name slot the fields must use up the text exactly; with one, whatever remains, even
  // nothing, is the name.
  if (name) *name = text.substr(at);
  return name != nullptr || at == text.size();
}

std::string Decimal(const DebugField& f) { return f.known ? std::to_string(f.value) : "****"; }

// A 16-bit field holds a negative value as 8 digits: read it back as one.
int32_t Signed16(const DebugField& f) { return static_cast<int16_t>(f.value & 0xffff); }

// Date and time are packed DOS words; for example, time 0x6b2f splits into hour 13, minute 25 and
// a 2-second count of 15, so it shows as 13:25:30.
std::string DosDateTime(const DebugSource& s) {
  if (!s.date.known || !s.time.known) return "date ****";
  uint32_t d = static_cast<uint32_t>(s.date.value);
  uint32_t t = static_cast<uint32_t>(s.time.value);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (d >> 9), (d >> 5) & 0xf,
                d & 0x1f, t >> 11, (t >> 5) & 0x3f, (t & 0x1f) * 2);
  return buf;
}

// A type code in words: "var string", "integer array", ...
std::string TypeName(const DebugField& f) {
  if (!f.known) return "type ****";
  int32_t t = f.value;
  std::string base;
  // The low byte picks the base type; an unknown base gives the whole code in hex with no
  // modifiers.
  switch (t & 0xff) {
    case TY_NONE: base = "none"; break;
    case TY_FLAG: base = "flag"; break;
    case TY_INTEGER: base = "integer"; break;
    case TY_CHAR: base = "char"; break;
    case TY_STRING: base = "string"; break;
    default: return "type " + Hex(static_cast<uint32_t>(t), 4);
  }
  std::string name = (t & TYM_VAR) ? "var " + base : base;
  if (t & TYM_ARRAY) name += " array";
  // TYM_INDIRECT is accepted without being shown; any other bit above the low byte appends the raw
  // code.
  if (t & ~(0xff | TYM_VAR | TYM_ARRAY | TYM_INDIRECT)) name += " (type " + Hex(static_cast<uint32_t>(t), 4) + ")";
  return name;
}

// Locals print their address as a signed frame offset ("frame +4", "frame -2"), globals as a
// 16-bit hex address; the source number is shown only when it is unknown or not 1.
std::string VariableLine(const DebugVariable& v, bool local) {
  std::string where;
  if (!v.address.known)
    where = "address ****";
  else if (local)
    where = "frame " + std::string(v.address.value >= 0 ? "+" : "") + std::to_string(v.address.value);
  else
    where = "at " + Hex(static_cast<uint32_t>(v.address.value) & 0xffff, 4);
  std::string line = "    " + v.name + "  " + TypeName(v.type) + "  " + where + "  size " +
                     (v.size.known ? std::to_string(v.size.value) : "****");
  if (!v.source.known || v.source.value != 1) line += "  (source " + Decimal(v.source) + ")";
  return line + "\n";
}

// Going through Signed16 makes a 16-bit offset written as eight digits print as four: fffffff0
// becomes fff0.
std::string Offset(const DebugField& f) {
  return f.known ? Hex(static_cast<uint32_t>(Signed16(f)) & 0xffff, 4) : "****";
}

}  // namespace

bool IsDebugBlock(const uint8_t* data, size_t size) {
  // The size check comes first so that the signature and kind bytes read below lie inside the
  // data.
  if (size < kDebugHeadSize) return false;
  for (size_t i = 0; i < kSignatureSize; ++i)
    if (data[i] != kFileSignature[i]) return false;
  return data[kImageKindField] == IMAGE_DEBUG;
}

bool ParseDebugBlock(const uint8_t* data, size_t size, DebugInfo& info, std::string& why) {
  if (!IsDebugBlock(data, size)) {
    why = "no debug head (FF FF \"Quorx\", kind 4)";
    return false;
  }
  std::vector<std::string> records;
  // Each record is one length byte followed by that many characters; data[at] is readable because
  // at < size, and a record whose length reaches past the end counts as damage.
  for (size_t at = kDebugHeadSize; at < size;) {
    size_t n = data[at];
    if (at + 1 + n > size) {
      why = "record " + std::to_string(records.size()) + " runs past the end";
      return false;
    }
    records.emplace_back(reinterpret_cast<const char*>(data) + at + 1, n);
    at += 1 + n;
  }
  size_t next = 0;
  // Captures next by reference, so each message names the index of the record reached when the
  // damage was found.
  auto bad = [&](const char* what) {
    why = std::string("damaged ") + what + " record (record " + std::to_string(next) + ")";
    return false;
  };
  if (records.empty()) return bad("summary");
  {
    DebugField* f[] = {&info.procedures, &info.localDeclarations, &info.globalDeclarations,
                       &info.lineCount, &info.sourceCount};
    if (!SplitRecord(records[next], kSummaryWidths, f, nullptr)) return bad("summary");
    ++next;
  }
  // Both counts drive the loops below and must be known; a negative count reads no records. An
  // unknown line count is tolerated and only skips the check at the end.
  if (!info.sourceCount.known || !info.procedures.known) return bad("summary");
  for (int32_t i = 0; i < info.sourceCount.value; ++i, ++next) {
    DebugSource s;
    DebugField* f[] = {&s.number, &s.date, &s.time};
    if (next >= records.size() || !SplitRecord(records[next], kSourceWidths, f, &s.name))
      return bad("source file");
    info.sources.push_back(s);
  }
  for (int32_t i = 0; i < info.procedures.value; ++i, ++next) {
    DebugProcedure p;
    DebugField* f[] = {&p.source, &p.number, &p.start, &p.end, &p.count, &p.first, &p.type, &p.kind};
    if (next >= records.size() || !SplitRecord(records[next], kProcedureWidths, f, &p.name))
      return bad("procedure");
    info.procs.push_back(p);
  }
  // Variables, then lines: a line record is the only one of 10 characters.
  for (; next < records.size(); ++next) {
    const std::string& r = records[next];
    // A line record is told apart from a variable record by its length alone, and once a line
    // record has been read, every later record must be one.
    if (r.size() == kDebugLineRecordSize) {
      DebugLine l;
      DebugField* f[] = {&l.source, &l.offset, &l.line};
      if (!SplitRecord(r, kLineWidths, f, nullptr)) return bad("line");
      info.lines.push_back(l);
      continue;
    }
    if (!info.lines.empty()) return bad("line");
    DebugVariable v;
    DebugField* f[] = {&v.source, &v.address, &v.type, &v.size};
    if (!SplitRecord(r, kVariableWidths, f, &v.name)) return bad("variable");
    info.variables.push_back(v);
  }
  // A negative known count, cast to size_t, never equals a list size and so always fails here.
  if (info.lineCount.known && static_cast<size_t>(info.lineCount.value) != info.lines.size()) {
    why = "the summary counts " + std::to_string(info.lineCount.value) + " lines, the block holds " +
          std::to_string(info.lines.size());
    return false;
  }
  return true;
}

std::string DebugSourceName(const DebugInfo& info, int32_t source) {
  // Sources are numbered from 1, so 0, negatives and numbers past the list give "#n". The cut
  // keeps what follows the last slash, backslash or colon: C:\m\t.s gives t.s.
  if (source < 1 || static_cast<size_t>(source) > info.sources.size())
    return "#" + std::to_string(source);
  const std::string& name = info.sources[static_cast<size_t>(source) - 1].name;
  size_t cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string ListDebugInfo(const DebugInfo& info) {
  std::string out = "  summary  procedures " + Decimal(info.procedures) + ", declarations " +
                    Decimal(info.localDeclarations) + " local and " +
                    Decimal(info.globalDeclarations) + " global, lines " +
                    Decimal(info.lineCount) + ", sources " + Decimal(info.sourceCount) + "\n";
  for (const DebugSource& s : info.sources)
    out += "  source " + Decimal(s.number) + "  " + DosDateTime(s) + "  " + s.name + "\n";
  // Marks the variables that some procedure claims through its first/count range; unmarked ones
  // are listed afterwards as globals, and overlapping ranges list a variable under each procedure.
  std::vector<bool> inProcedure(info.variables.size(), false);
  for (const DebugProcedure& p : info.procs) {
    // The kind is shown only when it is unknown or differs from SK_PROC.
    out += "  proc " + Decimal(p.number) + " " + p.name + "  " + Offset(p.start) + "-" +
           Offset(p.end) + "  source " + Decimal(p.source) + "  result " + TypeName(p.type) +
           (p.kind.known && p.kind.value == SK_PROC ? "" : "  kind " + Decimal(p.kind)) + "\n";
    if (!p.count.known || !p.first.known) continue;
    for (int32_t i = 0; i < p.count.value; ++i) {
      // A negative first wraps to a huge index and so reaches the missing-variable note, which
      // ends that procedure's list; a negative count lists nothing.
      size_t k = static_cast<size_t>(p.first.value) + static_cast<size_t>(i);
      if (k >= info.variables.size()) {
        out += "    (variable " + std::to_string(k) + " is missing)\n";
        break;
      }
      inProcedure[k] = true;
      out += VariableLine(info.variables[k], true);
    }
  }
  bool anyGlobal = false;
  for (size_t k = 0; k < info.variables.size(); ++k) {
    if (inProcedure[k]) continue;
    if (!anyGlobal) out += "  globals\n";
    anyGlobal = true;
    out += VariableLine(info.variables[k], false);
  }
  out += "  lines\n";
  for (const DebugLine& l : info.lines)
    out += "    " + Offset(l.offset) + "  " +
           (l.source.known ? DebugSourceName(info, l.source.value) : "****") + ":" +
           (l.line.known ? std::to_string(l.line.value) : "****") + "\n";
  return out;
}

}  // namespace zk::reader
