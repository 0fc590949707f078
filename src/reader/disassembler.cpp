#include "reader/disassembler.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "base/text.h"
#include "format/builtins.h"
#include "format/bytes.h"
#include "format/compiled_file.h"
#include "format/interface_header.h"
#include "format/opcodes.h"
#include "format/records.h"
#include "format/settings.h"
#include "format/text_pack.h"
#include "reader/byte_reader.h"
#include "reader/debug_listing.h"
#include "reader/interface_listing.h"
#include "reader/records.h"

namespace zk::reader {

using namespace format;

namespace {

const char* BuiltinName(int id) {
  const BuiltinEntry* e = BuiltinById(id);
  return e ? e->name : nullptr;
}

std::string Signed(int32_t v) { return (v >= 0 ? "+" : "") + std::to_string(v); }

// One instruction as it stands in the code.
struct Instruction {
  size_t start = 0;
  size_t end = 0;
  int id = -1;        // opcode, extended opcode or built-in command id
  int64_t value = 0;  // a numeric or address operand
  std::string mnemonic;  // or what the byte is: a command, "db 9a", ...
  std::string operands;  // as listed, each after a blank; a jump's target apart
  bool jump = false;     // a relative target: rel, at target
  int32_t rel = 0;
  int64_t target = 0;
  bool call = false;  // CALL: the procedure at callee
  uint32_t callee = 0;
  bool endsPath = false;  // the next instruction is not reached from this one
  bool truncated = false;
  size_t skipped = SIZE_MAX;  // where the inline data that SKIP steps over begins
};

// The operands of one of the compiler's own instructions, read from `r`.
void DecodeOperands(const OpcodeInfo& info, ByteReader& r, Instruction& ins) {
  size_t operand = r.pos();
  auto relative = [&](int32_t rel) {
    ins.jump = true;
    ins.rel = rel;
    ins.target = static_cast<int64_t>(operand) + rel;
  };
  switch (info.layout) {
    case OperandLayout::None: break;
    case OperandLayout::U8: ins.value = r.U8(); break;
    case OperandLayout::S8: ins.value = static_cast<int8_t>(r.U8()); break;
    case OperandLayout::U16: ins.value = r.U16(); break;
    case OperandLayout::S16: ins.value = static_cast<int16_t>(r.U16()); break;
    case OperandLayout::U32: ins.value = static_cast<int32_t>(r.U32()); break;
    case OperandLayout::Addr16:
      ins.callee = r.U16();
      ins.value = ins.callee;
      ins.call = info.code == OP_CALL;
      ins.operands = " " + Hex(ins.callee, 4);
      break;
    case OperandLayout::Rel16: relative(static_cast<int16_t>(r.U16())); break;
    case OperandLayout::Rel8: relative(static_cast<int8_t>(r.U8())); break;
    case OperandLayout::S16U8: {
      int32_t frame = static_cast<int16_t>(r.U16());
      ins.operands = " " + std::to_string(frame) + ", " + std::to_string(r.U8());
      break;
    }
    case OperandLayout::Str:
    case OperandLayout::Skip: {
      uint32_t n = r.U16();
      if (info.layout == OperandLayout::Skip) ins.skipped = r.pos();
      const uint8_t* p = r.Bytes(n);
      if (p)
        ins.operands = " " + (info.layout == OperandLayout::Str ? Printable(p, n)
                                                                : std::to_string(n) + " bytes");
      break;
    }
  }
  switch (info.layout) {
    case OperandLayout::U8:
    case OperandLayout::S8:
    case OperandLayout::U16:
    case OperandLayout::S16:
    case OperandLayout::U32: ins.operands = " " + std::to_string(ins.value); break;
    default: break;
  }
}

// Decodes the instruction at `at` (below `size`).
Instruction Decode(const uint8_t* code, size_t size, size_t at) {
  Instruction ins;
  ins.start = at;
  ByteReader r(code, size);
  r.Seek(at);
  int op = static_cast<int>(r.U8());
  int id = op;
  if (op >= kFirstPrefix) {
    if (!r.Has(1)) {
      ins.mnemonic = "truncated extended opcode";
      ins.end = r.pos();
      ins.endsPath = true;
      return ins;
    }
    id = (op - kExtPrefixBase) * 256 + static_cast<int>(r.U8());
  }
  ins.id = id;
  const OpcodeInfo* info = FindOpcode(id);
  if (info) {
    ins.mnemonic = info->mnemonic;
    DecodeOperands(*info, r, ins);
    ins.truncated = r.failed();
    ins.endsPath = ins.truncated || info->path == Path::Ends;
  } else if (const char* name = BuiltinName(id)) {
    ins.mnemonic = name;
  } else if (op >= kFirstPrefix) {
    ins.mnemonic = "ext " + std::to_string(id);
  } else if (op < kFirstOwnOpcode) {
    ins.mnemonic = "cmd " + std::to_string(id);
  } else {
    ins.mnemonic = "db " + Hex(static_cast<uint32_t>(op), 2);
  }
  ins.end = r.pos();
  return ins;
}

// The bytes column holds six bytes; a longer instruction shows its first
// five and "..", so that a blank always stands before the mnemonic.
constexpr size_t kBytesShown = 6;
constexpr size_t kBytesColumn = 20;

// An instruction's line of the listing: offset, bytes and text. `callee`
// is the name of the procedure or menu the instruction runs, when known.
std::string ListingLine(const uint8_t* code, const Instruction& ins, int32_t base,
                        const std::string& callee = "") {
  std::string text = ins.mnemonic + ins.operands;
  if (!callee.empty()) text += " " + callee;
  if (ins.jump)
    text += " " + Signed(ins.rel) + " -> " +
            Hex(static_cast<uint32_t>(base + static_cast<int32_t>(ins.target)) & 0xffff, 4);
  if (ins.truncated) text += "  ; truncated operand";
  size_t length = std::min(ins.end, ins.skipped) - ins.start;
  size_t shown = length > kBytesShown ? kBytesShown - 1 : length;
  std::string bytes;
  for (size_t i = ins.start; i < ins.start + shown; ++i) bytes += Hex(code[i], 2) + " ";
  if (length > shown) bytes += ".. ";
  bytes.resize(std::max(bytes.size(), kBytesColumn), ' ');
  return "  " + Hex(static_cast<uint32_t>(base + static_cast<int32_t>(ins.start)), 4) + "  " + bytes +
         text + "\n";
}

// Lines of data: up to 16 bytes each, in hex and as text.
std::string DataLines(const uint8_t* code, size_t from, size_t to, int32_t base = 0) {
  constexpr size_t kPerLine = 16;
  std::string out;
  for (size_t at = from; at < to; at += kPerLine) {
    size_t end = std::min(to, at + kPerLine);
    std::string hex;
    std::string text;
    for (size_t i = at; i < end; ++i) {
      hex += " " + Hex(code[i], 2);
      text += code[i] >= 32 && code[i] < 127 ? static_cast<char>(code[i]) : '.';
    }
    hex.resize(3 * kPerLine, ' ');
    out += "  " + Hex(static_cast<uint32_t>(base + static_cast<int32_t>(at)), 4) + "  data" + hex + "  " + text + "\n";
  }
  return out;
}

// A procedure of the code block as the file shows it.
struct Procedure {
  size_t start = 0;
  size_t end = 0;    // behind the last instruction reached from the start
  std::string name;  // from the header or the publics; else "#n" in code order
  // Named by the file (an entry point, the publics, the debugger
  // information, a key table, a menu or a command map): the listing shows
  // the name as a label above its first instruction and beside its calls.
  bool labeled = false;
};

const Procedure* ProcedureAt(const std::vector<Procedure>& procedures, size_t start) {
  for (const Procedure& p : procedures)
    if (p.start == start) return &p;
  return nullptr;
}


// Where the code is. A procedure starts at an entry point of the header, at
// a public procedure's address, at a routine that a key table, menu or
// command map names, or at the target of a CALL in another procedure; it
// extends to the end of the last instruction reached from its start by
// going on and by following jumps (RET, HALT and JMP end a path). Every
// other byte is data: global variables and constants, import blocks,
// records placed inline, and code that nothing reaches.
// The end of the code reached from `start`; the targets of its calls are
// added to `procedures` (unnamed) when they are not there yet.
size_t ReachFrom(const uint8_t* code, size_t size, size_t start,
                 std::vector<Procedure>& procedures) {
  size_t end = start;
  std::vector<bool> seen(size, false);
  std::vector<size_t> work{start};
  while (!work.empty()) {
    size_t at = work.back();
    work.pop_back();
    if (at >= size || seen[at]) continue;
    seen[at] = true;
    Instruction ins = Decode(code, size, at);
    end = std::max(end, ins.end);
    if (!ins.endsPath) work.push_back(ins.end);
    if (ins.jump && ins.target >= 0 && ins.target < static_cast<int64_t>(size))
      work.push_back(static_cast<size_t>(ins.target));
    if (ins.call && ins.callee < size &&
        std::none_of(procedures.begin(), procedures.end(),
                     [&](const Procedure& p) { return p.start == ins.callee; }))
      procedures.push_back({ins.callee, 0, "", false});
  }
  return end;
}

std::vector<Procedure> MapProcedures(const uint8_t* code, size_t size,
                                     const std::vector<Procedure>& known) {
  std::vector<Procedure> procedures;
  for (const Procedure& p : known) {
    if (p.start >= size) continue;
    auto same = std::find_if(procedures.begin(), procedures.end(),
                             [&](const Procedure& q) { return q.start == p.start; });
    if (same == procedures.end()) {
      procedures.push_back(p);
    } else if (same->name.empty()) {
      same->name = p.name;
    }
  }
  // Reaching a procedure may find new ones behind the last.
  for (size_t i = 0; i < procedures.size(); ++i) {
    size_t end = ReachFrom(code, size, procedures[i].start, procedures);
    procedures[i].end = end;
  }
  std::sort(procedures.begin(), procedures.end(),
            [](const Procedure& a, const Procedure& b) { return a.start < b.start; });
  for (size_t i = 0; i < procedures.size(); ++i) {
    procedures[i].labeled = !procedures[i].name.empty();
    if (!procedures[i].labeled) procedures[i].name = "#" + std::to_string(i + 1);
  }
  return procedures;
}

// The instructions reached from some starts by going on and following
// jumps: where each begins, and the bytes they take. Bytes a jump steps
// over are not reached: they are data, whatever they would decode to.
struct Reach {
  std::vector<bool> starts;
  std::vector<bool> bytes;
};

Reach ReachOf(const uint8_t* code, size_t size, std::vector<size_t> work) {
  Reach reach{std::vector<bool>(size, false), std::vector<bool>(size, false)};
  while (!work.empty()) {
    size_t at = work.back();
    work.pop_back();
    if (at >= size || reach.starts[at]) continue;
    reach.starts[at] = true;
    Instruction ins = Decode(code, size, at);
    for (size_t i = at; i < ins.end; ++i) reach.bytes[i] = true;
    if (!ins.endsPath) work.push_back(ins.end);
    if (ins.jump && ins.target >= 0 && ins.target < static_cast<int64_t>(size))
      work.push_back(static_cast<size_t>(ins.target));
  }
  return reach;
}

bool AnyIn(const std::vector<bool>& marks, size_t from, size_t to) {
  to = std::min(to, marks.size());
  return from < to && std::any_of(marks.begin() + static_cast<long>(from), marks.begin() + static_cast<long>(to),
                                  [](bool b) { return b; });
}

// The instructions of a procedure that its start reaches, in code order.
std::vector<Instruction> Instructions(const uint8_t* code, size_t size, const Procedure& proc) {
  Reach reach = ReachOf(code, size, {proc.start});
  std::vector<Instruction> list;
  for (size_t at = proc.start; at < proc.end && at < size; ++at) {
    if (!reach.starts[at]) continue;
    list.push_back(Decode(code, size, at));
    if (list.back().truncated) break;
  }
  return list;
}

// Every instruction of a procedure's span, in code order, whether its start
// reaches it or not: the code the compiler emitted for it, dead code
// included.
std::vector<Instruction> SpanInstructions(const uint8_t* code, const Procedure& proc) {
  std::vector<Instruction> list;
  for (size_t at = proc.start; at < proc.end;) {
    list.push_back(Decode(code, proc.end, at));
    if (list.back().truncated) break;
    at = list.back().end;
  }
  return list;
}

// The kind of record a built-in command's first argument names, if any.
bool NamedRecordArgument(int id, RecordKind& kind) {
  const BuiltinEntry* e = BuiltinById(id);
  if (!e || !e->signature) return false;
  std::string first = e->signature;
  first = first.substr(0, first.find(':'));
  if (first == "menu" || first == "menuint") kind = RecordKind::Menu;
  else if (first == "helpdef") kind = RecordKind::Help;
  else if (first == "datadef") kind = RecordKind::Data;
  else if (first == "cmdmap") kind = RecordKind::CmdMap;
  else return false;
  return true;
}

// A built-in command takes an argument naming a record (a menu, help,
// data or command map) as its first one: LDLITINT with the record's offset,
// pushed, and the other arguments before the command itself.
constexpr size_t kArgumentLookAhead = 32;

struct RecordRef {
  RecordKind kind;
  size_t at;
};

// The records the procedures refer to: the menus they call, and the
// records they pass to built-in commands.
std::vector<RecordRef> RecordReferences(const uint8_t* code, size_t size,
                                        const std::vector<Procedure>& procedures) {
  std::vector<RecordRef> refs;
  for (const Procedure& p : procedures) {
    std::vector<Instruction> list = Instructions(code, size, p);
    for (size_t i = 0; i < list.size(); ++i) {
      const Instruction& ins = list[i];
      if (ins.id == OP_MENU || ins.id == OP_MENUARG) {
        refs.push_back({RecordKind::Menu, ins.callee});
        continue;
      }
      if (ins.id != OP_LDLITINT || ins.value < 0 || ins.value >= static_cast<int64_t>(size))
        continue;
      for (size_t k = i + 1; k < list.size() && k <= i + kArgumentLookAhead; ++k) {
        RecordKind kind;
        if (list[k].id >= kFirstOwnOpcode && list[k].id < kFirstPrefix) continue;
        if (NamedRecordArgument(list[k].id, kind)) refs.push_back({kind, static_cast<size_t>(ins.value)});
        break;
      }
    }
  }
  return refs;
}

// The code block as the listing shows it: procedures, and the records and
// texts that the key tables, menus and command maps lead to.
struct CodeLayout {
  std::vector<Procedure> procedures;
  std::vector<DecodedRecord> records;
  Reach reach;  // the instructions of all the procedures
};

// Procedures and records lead to each other (a menu's items run routines,
// a routine calls a menu): both are searched until nothing new is found.
CodeLayout LayOut(const uint8_t* code, size_t size, std::vector<Procedure> known,
                  std::vector<RecordRef> refs, const ActionNamer& namer) {
  CodeLayout layout;
  for (;;) {
    layout.procedures = MapProcedures(code, size, known);
    std::vector<RecordRef> found = RecordReferences(code, size, layout.procedures);
    refs.insert(refs.end(), found.begin(), found.end());
    bool grown = false;
    for (const RecordRef& ref : refs) {
      bool seen = std::any_of(layout.records.begin(), layout.records.end(), [&](const DecodedRecord& r) {
        return r.start == ref.at && r.kind == ref.kind;
      });
      if (seen) continue;
      DecodedRecord r = DecodeRecord(ref.kind, code, size, ref.at, namer);
      if (!r.ok) continue;
      for (const RoutineRef& routine : r.routines) known.push_back({routine.offset, 0, routine.name, true});
      layout.records.push_back(std::move(r));
      grown = true;
    }
    refs.clear();
    if (!grown) break;
  }
  std::vector<size_t> starts;
  for (const Procedure& p : layout.procedures) starts.push_back(p.start);
  layout.reach = ReachOf(code, size, starts);
  // A record that overlaps code was a misreading of the bytes.
  std::erase_if(layout.records,
                [&](const DecodedRecord& r) { return AnyIn(layout.reach.bytes, r.start, r.end); });
  std::sort(layout.records.begin(), layout.records.end(),
            [](const DecodedRecord& a, const DecodedRecord& b) { return a.start < b.start; });
  return layout;
}

// The name a CALL shows: the procedure's, when the file names it; the name
// a MENU or MENUARG shows: the menu record's.
std::string CalleeName(const CodeLayout& layout, const Instruction& ins) {
  if (ins.call) {
    const Procedure* p = ProcedureAt(layout.procedures, ins.callee);
    return p && p->labeled ? p->name : "";
  }
  if (ins.id != OP_MENU && ins.id != OP_MENUARG) return "";
  for (const DecodedRecord& r : layout.records)
    if (r.kind == RecordKind::Menu && r.start == ins.callee) return r.name;
  return "";
}

// What the debugger information says of code offsets: the source lines
// that begin there ("t.s:12"), shown beside the instruction.
using LineNotes = std::map<size_t, std::string>;

// The code block from `from` to `to`: instructions where procedures are,
// records and their texts where the layout found them, data elsewhere.
std::string ListCodeBlock(const uint8_t* code, size_t size, const CodeLayout& layout,
                          const LineNotes& notes, size_t from, size_t to) {
  const std::vector<bool>& inCode = layout.reach.bytes;
  const std::vector<bool>& starts = layout.reach.starts;
  // What stands at an offset outside the code: a record or a text.
  struct Item {
    size_t start;
    size_t end;
    std::string text;
  };
  std::vector<Item> items;
  for (const DecodedRecord& r : layout.records) {
    items.push_back({r.start, r.end, r.text});
    for (const DecodedRecord::Text& t : r.texts) {
      if (t.end <= size && !AnyIn(inCode, t.start, t.end)) items.push_back({t.start, t.end, t.text + "\n"});
    }
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
  items.erase(std::unique(items.begin(), items.end(),
                          [](const Item& a, const Item& b) { return a.start == b.start; }),
              items.end());
  std::string out;
  to = std::min(to, size);
  size_t at = from;
  size_t next = 0;  // the next item
  while (at < to) {
    while (next < items.size() && items[next].start < at) ++next;
    if (next < items.size() && items[next].start == at && !inCode[at]) {
      out += "  " + Hex(static_cast<uint32_t>(at), 4) + "  " + items[next].text;
      at = std::max(at + 1, items[next].end);
      continue;
    }
    if (starts[at]) {
      const Procedure* p = ProcedureAt(layout.procedures, at);
      if (p && p->labeled) out += p->name + ":\n";
      Instruction ins = Decode(code, size, at);
      std::string line = ListingLine(code, ins, 0, CalleeName(layout, ins));
      auto note = notes.find(at);
      if (note != notes.end()) line.insert(line.size() - 1, "  ; " + note->second);
      out += line;
      if (ins.skipped < ins.end) out += DataLines(code, ins.skipped, ins.end);
      if (ins.truncated) break;
      at = ins.end;
      continue;
    }
    size_t end = at + 1;
    size_t stop = std::min(to, next < items.size() ? items[next].start : size);
    while (end < stop && !starts[end]) ++end;
    out += DataLines(code, at, end);
    at = end;
  }
  return out;
}

// One procedure's instructions by mnemonic, jump targets as labels L1, L2,
// ... in the order of their offsets, calls by the procedure's name and
// menus by the menu's.
std::string ListOps(const uint8_t* code, const Procedure& proc, const CodeLayout& layout) {
  std::vector<Instruction> list = SpanInstructions(code, proc);
  // The jump targets inside the procedure, in code order: label n + 1 is
  // targets[n].
  std::vector<int64_t> targets;
  for (const Instruction& ins : list)
    if (ins.jump && ins.target >= static_cast<int64_t>(proc.start) &&
        ins.target <= static_cast<int64_t>(proc.end))
      targets.push_back(ins.target);
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  auto label = [&](int64_t at) {
    auto found = std::lower_bound(targets.begin(), targets.end(), at);
    if (found == targets.end() || *found != at) return std::string();
    return "L" + std::to_string(found - targets.begin() + 1);
  };
  std::string out;
  for (const Instruction& ins : list) {
    std::string here = label(static_cast<int64_t>(ins.start));
    if (!here.empty()) out += here + ":\n";
    std::string text = ins.mnemonic + ins.operands;
    if (ins.call) {
      for (const Procedure& p : layout.procedures)
        if (p.start == ins.callee) text = ins.mnemonic + " " + p.name;
    } else if (std::string menu = CalleeName(layout, ins); !menu.empty()) {
      text = ins.mnemonic + " " + menu;
    }
    if (ins.jump) {
      std::string there = label(ins.target);
      text += there.empty() ? " " + Signed(ins.rel) : " " + there;
    }
    if (ins.truncated) text += "  ; truncated operand";
    out += "  " + text + "\n";
  }
  std::string end = label(static_cast<int64_t>(proc.end));
  if (!end.empty()) out += end + ":\n";
  return out;
}

}  // namespace

std::string ListCode(const uint8_t* code, size_t size, int32_t base) {
  std::string out;
  size_t at = 0;
  while (at < size) {
    Instruction ins = Decode(code, size, at);
    out += ListingLine(code, ins, base);
    if (ins.skipped < ins.end) out += DataLines(code, ins.skipped, ins.end, base);
    if (ins.truncated) break;
    at = ins.end;
  }
  return out;
}

namespace {

// Reads a compiled macro file block by block, listing each; stops at the
// first damage with a line saying what is wrong.
class FileLister {
 public:
  // Reads the file from `start` on, where a compiled file, a settings file
  // or an interface begins. With `areaOnly` only an interface image (the
  // editor's configuration area) stands there.
  explicit FileLister(const std::vector<uint8_t>& file, size_t start = 0, bool areaOnly = false,
                      bool onlyChanged = false)
      : file_(file), r_(file.data(), file.size()), areaOnly_(areaOnly), onlyChanged_(onlyChanged) {
    r_.Seek(start);
  }

  // Lists everything before the code; false when the file is damaged.
  bool ListUpToCode() {
    if (!Header()) return false;
    bool interface = kind_ != IMAGE_MACRO;
    if (interface && !InterfaceFields()) return false;
    // A settings file, or the editor's configuration area, ends with the
    // settings; a compiled interface goes on with its description, key
    // area and code (it stores no publics).
    bool image = areaOnly_ || kind_ == IMAGE_SETTINGS;
    if (image) {
      if (!Settings()) return false;
      if (areaOnly_ || r_.pos() == file_.size()) {
        noCode_ = true;
        return true;
      }
      if (!CompiledDescription()) return false;
    } else if (!interface && !Description()) {
      return false;
    }
    if (!ReadKeys()) return false;
    size_t keysAt = out_.size();
    bool rest = (image ? NoPublics() : Publics()) && Code();
    // The key tables name the procedures their keys call: listed once the
    // publics and the debugger's procedures are known.
    std::string why;
    if (rest) ReadDebug(why);
    std::string keys = "keys (" + std::to_string(sizes_[BLOCK_KEYS]) + " bytes)\n";
    KeyAreaListing listing = ListKeyArea(keys_, sizes_[BLOCK_KEYS], Namer());
    if (!listing.ok) {
      out_.resize(keysAt);
      out_ += keys + listing.text;
      return false;
    }
    out_.insert(keysAt, keys + listing.text);
    for (const RoutineRef& r : listing.routines) keyRoutines_.push_back({r.offset, 0, r.name, true});
    return rest;
  }
  std::string& out() { return out_; }
  bool noCode() const { return noCode_; }
  const uint8_t* code() const { return code_; }
  size_t codeSize() const { return sizes_[BLOCK_CODE]; }
  size_t trailer() const { return file_.size() - r_.pos(); }

  // The debugger information after the code, when the file has it: its
  // procedures name the code. False when it is there but damaged (`why`).
  bool ReadDebug(std::string& why) {
    if (!debugRead_) {
      debugRead_ = true;
      const uint8_t* rest = file_.data() + r_.pos();
      if (!IsDebugBlock(rest, trailer())) return debugOk_ = true;
      hasDebug_ = true;
      debugOk_ = ParseDebugBlock(rest, trailer(), debug_, debugWhy_);
      if (debugOk_)
        for (const DebugProcedure& p : debug_.procs)
          if (p.start.known) debugProcs_.push_back({static_cast<size_t>(p.start.value), 0, p.name, true});
    }
    why = debugWhy_;
    return debugOk_;
  }
  bool hasDebug() const { return hasDebug_; }
  const DebugInfo& debug() const { return debug_; }

  // The source lines beside the code offsets where they begin.
  LineNotes Notes() const {
    LineNotes notes;
    std::map<size_t, std::string> lastFile;
    for (const DebugLine& l : debug_.lines) {
      if (!l.offset.known || !l.line.known) continue;
      size_t at = static_cast<size_t>(l.offset.value);
      std::string file = l.source.known ? DebugSourceName(debug_, l.source.value) : "****";
      std::string& note = notes[at];
      if (note.empty())
        note = file + ":" + std::to_string(l.line.value);
      else if (lastFile[at] == file)
        note += "," + std::to_string(l.line.value);
      else
        note += " " + file + ":" + std::to_string(l.line.value);
      lastFile[at] = file;
    }
    return notes;
  }

  // Procedures and records of the code block.
  CodeLayout Layout() const {
    // The debugger's procedures first: their names win.
    std::vector<Procedure> known = debugProcs_;
    known.insert(known.end(), known_.begin(), known_.end());
    known.insert(known.end(), keyRoutines_.begin(), keyRoutines_.end());
    std::vector<RecordRef> refs;
    if (mainMenu_ >= 0) refs.push_back({RecordKind::Menu, static_cast<size_t>(mainMenu_)});
    if (keyHelp_ >= 0) {
      size_t help = 0;
      if (FindHelpOfText(static_cast<size_t>(keyHelp_), help)) refs.push_back({RecordKind::Help, help});
    }
    return LayOut(code_, codeSize(), known, refs, Namer());
  }

  // How an action reads: a command's name, a named procedure, or a code
  // offset.
  ActionNamer Namer() const {
    return [this](int32_t action) -> std::string {
      if (action < kFirstOwnOpcode) {
        const char* name = BuiltinName(action);
        return name ? name : "cmd " + std::to_string(action);
      }
      if (action < kCodeActionBase) return "action " + std::to_string(action);
      uint32_t offset = static_cast<uint32_t>(action - kCodeActionBase);
      for (const std::vector<Procedure>* named : {&debugProcs_, &known_})
        for (const Procedure& p : *named)
          if (p.start == offset) return p.name;
      return "code " + Hex(offset, 4);
    };
  }

 private:
  bool Fail(const std::string& why) {
    out_ += "error: " + why + "\n";
    return false;
  }

  bool Header() {
    if (!r_.Has(kMacroHeaderSize))
      return Fail("file too short for the " + std::to_string(kMacroHeaderSize) + "-byte header (" +
                  std::to_string(file_.size() - r_.pos()) + " bytes)");
    const uint8_t* mark = r_.Bytes(kMarkSize);
    const uint8_t* magic = r_.Bytes(kSignatureSize - kMarkSize);
    uint32_t version = r_.U16();
    kind_ = r_.U8();
    bool interface = kind_ != IMAGE_MACRO;
    out_ += areaOnly_ ? "configuration area\n" : interface ? "interface header\n" : "header\n";
    out_ += "  mark     " + Hex(mark[0], 2) + Hex(mark[1], 2) + "\n";
    out_ += "  magic    " + Printable(magic, kSignatureSize - kMarkSize) + "\n";
    out_ += "  version  " + std::to_string(version) + "\n";
    out_ += "  kind     " + std::to_string(kind_) + "\n";
    Entries();
    static const char* const kBlocks[] = {"keys", "publics", "code", "description"};
    int32_t offsets[kBlockCount];
    for (int i = 0; i < kBlockCount; ++i) {
      sizes_[i] = r_.U16();
      offsets[i] = static_cast<int32_t>(r_.U32());
    }
    for (int i = 0; i < BLOCK_DESCRIPTION; ++i)
      out_ += std::string("  block    ") + kBlocks[i] + " size " + std::to_string(sizes_[i]) +
              " offset " + std::to_string(offsets[i]) + "\n";
    if (!interface) {
      firstLength_ = static_cast<uint32_t>(offsets[BLOCK_DESCRIPTION]) & 0xffff;
      out_ += "  block    description size " + std::to_string(sizes_[BLOCK_DESCRIPTION]) + " first line " +
              std::to_string(firstLength_) + "\n";
    }
    if (!std::equal(std::begin(kFileSignature), std::begin(kFileSignature) + kMarkSize, mark) ||
        !std::equal(std::begin(kFileSignature) + kMarkSize, std::end(kFileSignature), magic))
      return Fail("not a compiled macro file (no FF FF \"Quorx\" mark)");
    if (kind_ != IMAGE_MACRO && kind_ != IMAGE_SETTINGS && kind_ != IMAGE_INTERFACE &&
        kind_ != IMAGE_INTERFACE_ALT)
      return Fail("image kind " + std::to_string(kind_) + " is not a compiled file");
    return true;
  }

  // The interface header's fields behind the common 50 bytes.
  bool InterfaceFields() {
    size_t start = r_.pos() - kMacroHeaderSize;
    InterfaceHeader h;
    if (!DecodeInterfaceHeader(file_.data() + start, file_.size() - start, h))
      return Fail("truncated in the interface header");
    r_.Seek(start + kInterfaceHeaderSize);
    out_ += ListInterfaceFields(h);
    keyHelp_ = h.keyAssignmentsAddress;
    return true;
  }

  // The help record whose text begins at `text` (the interface header
  // records where the text of the help on the keys begins): the record
  // header and the counted title stand before it.
  bool FindHelpOfText(size_t text, size_t& start) const {
    if (text > codeSize()) return false;
    for (size_t title = 0; title <= 0xFF && title + 1 + kMenuHeaderSize <= text; ++title) {
      size_t at = text - title - 1 - static_cast<size_t>(kMenuHeaderSize);
      if (code_[text - title - 1] != title) continue;
      if (DecodeRecord(RecordKind::Help, code_, codeSize(), at, Namer()).ok) {
        start = at;
        return true;
      }
    }
    return false;
  }

  bool Settings() {
    const uint8_t* image = r_.Bytes(kSettingsImageSize);
    if (!image) return Fail("truncated in the settings image");
    out_ += std::string("settings (") + std::to_string(kSettingsImageSize) + " bytes" +
            (onlyChanged_ ? ", only those that differ from the defaults" : "; * differs from the default") +
            ")\n";
    out_ += ListSettings(image, onlyChanged_);
    return true;
  }

  // A compiled interface keeps its description between the image and the
  // key area without recording its lengths: what the blocks leave of the
  // file.
  bool CompiledDescription() {
    size_t rest = file_.size() - r_.pos();
    size_t blocks = static_cast<size_t>(sizes_[BLOCK_KEYS]) + sizes_[BLOCK_CODE];
    if (rest < blocks) return Fail("file shorter than its key area and code");
    size_t length = rest - blocks;
    out_ += "description (" + std::to_string(length) + " bytes)\n";
    const uint8_t* text = r_.Bytes(length);
    if (length > 0) out_ += "  " + Printable(text, length) + "\n";
    return true;
  }

  bool NoPublics() {
    out_ += "publics (not stored)\n";
    return true;
  }

  // The entry points; all but MainMenu (a menu) start procedures.
  void Entries() {
    static const char* const kEntries[kEntryPointCount] = {"Main", "WhenLoaded", "WhenPurged", "MainMenu"};
    out_ += "  entries ";
    for (int i = 0; i < kEntryPointCount; ++i) {
      int32_t a = static_cast<int32_t>(r_.U32());
      out_ += std::string(" ") + kEntries[i] + " " +
              (a < 0 ? std::to_string(a) : Hex(static_cast<uint32_t>(a), 4));
      if (a < 0) continue;
      if (i == ENTRY_MAIN_MENU)
        mainMenu_ = a;
      else
        known_.push_back({static_cast<size_t>(a), 0, kEntries[i], true});
    }
    out_ += "\n";
  }

  bool Description() {
    if (sizes_[BLOCK_DESCRIPTION] < firstLength_) return Fail("description size below its first line's length");
    const uint8_t* first = r_.Bytes(firstLength_);
    if (!first) return Fail("truncated in the description");
    out_ += "description\n";
    if (firstLength_ > 0) out_ += "  " + Printable(first, firstLength_) + "\n";
    size_t packedSize = sizes_[BLOCK_DESCRIPTION] - firstLength_;
    const uint8_t* packed = r_.Bytes(packedSize);
    if (!packed) return Fail("truncated in the description");
    if (packedSize == 0) return true;
    std::vector<std::string> lines;
    size_t used = 0;
    if (!UnpackText(packed, packedSize, lines, used)) return Fail("damaged packed description");
    for (const std::string& line : lines)
      out_ += "  " + Printable(reinterpret_cast<const uint8_t*>(line.data()), line.size()) + "\n";
    return true;
  }

  bool ReadKeys() {
    keys_ = r_.Bytes(sizes_[BLOCK_KEYS]);
    if (!keys_) return Fail("truncated in the key area");
    return true;
  }

  // The publics; a public or protected procedure, and the main code, start code.
  bool Publics() {
    const uint8_t* pub = r_.Bytes(sizes_[BLOCK_PUBLICS]);
    if (!pub) return Fail("truncated in the publics block");
    ByteReader pr(pub, sizes_[BLOCK_PUBLICS]);
    uint32_t blockSize = pr.U16();
    uint32_t count = pr.U16();
    out_ += "publics (" + std::to_string(blockSize) + " bytes, " + std::to_string(count) + " records)\n";
    if (blockSize != sizes_[BLOCK_PUBLICS]) return Fail("publics block size differs from the block table");
    for (uint32_t i = 0; i < count; ++i) {
      size_t record = pr.pos();
      auto at = [&](size_t field) -> ByteReader& {
        pr.Seek(record + field);
        return pr;
      };
      uint32_t length = at(0).U16();
      uint32_t address = at(kPublicAddressAt).U16();
      uint32_t kind = at(kPublicKindAt).U8();
      uint32_t nameLength = at(kPublicNameLengthAt).U8();
      const uint8_t* name = at(kPublicNameAt).Bytes(nameLength);
      if (pr.failed() || !name)
        return Fail("publics record " + std::to_string(i) + " runs past the block");
      if (length != kPublicNameAt - kPublicLengthWordSize + nameLength)
        return Fail("publics record " + std::to_string(i) + " has a bad length");
      std::string text(reinterpret_cast<const char*>(name), nameLength);
      out_ += "  " + text + "  kind " + std::to_string(kind) + "  address " + Hex(address, 4) + "\n";
      if (kind == PUBLIC_PROCEDURE || kind == PUBLIC_PROTECTED || kind == PUBLIC_MAIN)
        known_.push_back({address, 0, text, true});
    }
    return true;
  }

  bool Code() {
    code_ = r_.Bytes(sizes_[BLOCK_CODE]);
    if (!code_) return Fail("truncated in the bytecode");
    return true;
  }

  const std::vector<uint8_t>& file_;
  ByteReader r_;
  bool areaOnly_ = false;
  bool onlyChanged_ = false;
  bool noCode_ = false;
  uint32_t kind_ = 0;
  int32_t keyHelp_ = -1;  // where the text of the help on the keys begins
  std::string out_;
  uint32_t sizes_[kBlockCount] = {};
  uint32_t firstLength_ = 0;
  const uint8_t* keys_ = nullptr;
  const uint8_t* code_ = nullptr;
  int32_t mainMenu_ = -1;
  std::vector<Procedure> known_;
  std::vector<Procedure> keyRoutines_;
  bool hasDebug_ = false;
  bool debugRead_ = false;
  bool debugOk_ = false;
  std::string debugWhy_;
  DebugInfo debug_;
  std::vector<Procedure> debugProcs_;
};

// "kind@offset" (menu@0040, help@0, data@3f, cmdmap@6a).
bool ParseRecordAddress(const std::string& what, RecordKind& kind, size_t& at) {
  size_t sign = what.find('@');
  if (sign == std::string::npos) return false;
  std::string name = what.substr(0, sign);
  std::string number = what.substr(sign + 1);
  if (number.empty() || number.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
      number.size() > 8)
    return false;
  for (RecordKind k : {RecordKind::Menu, RecordKind::Help, RecordKind::Data, RecordKind::CmdMap}) {
    if (name == RecordKindName(k)) {
      kind = k;
      at = static_cast<size_t>(std::stoul(number, nullptr, 16));
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

bool SignatureAt(const std::vector<uint8_t>& file, size_t at) {
  return at + kSignatureSize <= file.size() &&
         std::equal(std::begin(kFileSignature), std::end(kFileSignature), file.begin() + static_cast<long>(at));
}

// An editor's executable: no signature at its start, a configuration area
// further on.
struct EditorLayout {
  bool isEditor = false;
  size_t area = 0;
  size_t appended = 0;  // where an appended interface starts; 0: none
};

EditorLayout FindEditorLayout(const std::vector<uint8_t>& file) {
  EditorLayout e;
  if (SignatureAt(file, 0)) return e;
  auto at = std::search(file.begin(), file.end(), std::begin(kFileSignature), std::end(kFileSignature));
  if (at == file.end()) return e;
  e.isEditor = true;
  e.area = static_cast<size_t>(at - file.begin());
  if (e.area + kInterfaceHeaderSize <= file.size()) {
    int32_t original = GetI32(file.data() + e.area + kOriginalSizeField);
    if (original > 0 && static_cast<size_t>(original) < file.size() &&
        SignatureAt(file, static_cast<size_t>(original)))
      e.appended = static_cast<size_t>(original);
  }
  return e;
}

// Where the compiled code of a file begins: its start, or the interface
// appended to an editor.
size_t CompiledStart(const std::vector<uint8_t>& file) {
  EditorLayout e = FindEditorLayout(file);
  return e.isEditor ? e.appended : 0;
}

std::string ListFrom(const std::vector<uint8_t>& file, size_t start, bool onlyChanged, bool& ok) {
  FileLister lister(file, start, false, onlyChanged);
  ok = lister.ListUpToCode();
  std::string& out = lister.out();
  if (!ok || lister.noCode()) return out;
  std::string why;
  bool debugOk = lister.ReadDebug(why);
  out += "code (" + std::to_string(lister.codeSize()) + " bytes)\n";
  out += ListCodeBlock(lister.code(), lister.codeSize(), lister.Layout(), lister.Notes(), 0,
                       lister.codeSize());
  if (lister.hasDebug()) {
    out += "debug information (" + std::to_string(lister.trailer()) + " bytes)\n";
    if (!debugOk) {
      ok = false;
      return out + "error: " + why + "\n";
    }
    out += ListDebugInfo(lister.debug());
  } else if (lister.trailer() > 0) {
    out += "trailer (" + std::to_string(lister.trailer()) + " bytes after the code)\n";
  }
  return out;
}

}  // namespace

std::string ListFile(const std::vector<uint8_t>& file, bool onlyChanged, bool& ok) {
  // A file of debugger information alone (option -a in internal mode).
  if (IsDebugBlock(file.data(), file.size())) {
    std::string out = "debug information only (" + std::to_string(file.size()) + " bytes)\n";
    DebugInfo info;
    std::string why;
    ok = ParseDebugBlock(file.data(), file.size(), info, why);
    return out + (ok ? ListDebugInfo(info) : "error: " + why + "\n");
  }
  EditorLayout e = FindEditorLayout(file);
  if (!e.isEditor) return ListFrom(file, 0, onlyChanged, ok);
  std::string out = "editor executable (" + std::to_string(file.size()) + " bytes), configuration area at " +
                    std::to_string(e.area) + "\n";
  FileLister area(file, e.area, true, onlyChanged);
  ok = area.ListUpToCode();
  out += area.out();
  if (!ok || e.appended == 0) return out;
  out += "appended interface at " + std::to_string(e.appended) + "\n";
  return out + ListFrom(file, e.appended, onlyChanged, ok);
}

std::string ListMacroFile(const std::vector<uint8_t>& file, bool& ok) { return ListFile(file, false, ok); }

namespace {

// Whether a name the file shows is the one asked for. Names are asked for
// as the language finds them, whatever their letter case; one spelled
// exactly so is looked for first (the file may show names that differ in
// case alone, such as the routines of the keys a and A).
bool SameName(const std::string& shown, const std::string& asked, bool anyCase) {
  return anyCase ? base::EqualsNoCase(shown, asked) : shown == asked;
}

// The code of a file read up to its end, for the views of one part of it;
// `error` is what to show instead when the file is damaged or holds no
// code.
struct CodeView {
  explicit CodeView(const std::vector<uint8_t>& file) : lister(file, CompiledStart(file)) {
    ok = lister.ListUpToCode() && !lister.noCode();
    if (!ok) {
      // A damaged file is listed up to the damage; a settings file or an
      // editor without an interface simply has nothing to show.
      error = lister.noCode() ? "error: the file holds no code\n" : lister.out();
      return;
    }
    std::string why;
    lister.ReadDebug(why);  // names the procedures when the file has it
    layout = lister.Layout();
  }
  // The procedure called `name`, or the n-th for "#n"; null when there is
  // none, and `error` says which there are.
  const Procedure* Find(const std::string& name) {
    for (bool anyCase : {false, true})
      for (size_t i = 0; i < layout.procedures.size(); ++i)
        if (SameName(layout.procedures[i].name, name, anyCase) || name == "#" + std::to_string(i + 1))
          return &layout.procedures[i];
    error = "error: no procedure '" + name + "'; the file shows";
    for (const Procedure& p : layout.procedures) error += " " + p.name;
    error += "\n";
    return nullptr;
  }
  FileLister lister;
  bool ok = false;
  std::string error;
  CodeLayout layout;
};

}  // namespace

std::string ListProcedureOps(const std::vector<uint8_t>& file, const std::string& name, bool& ok) {
  CodeView view(file);
  ok = view.ok;
  if (!ok) return view.error;
  const Procedure* p = view.Find(name);
  ok = p != nullptr;
  return p ? ListOps(view.lister.code(), *p, view.layout) : view.error;
}

std::string ListProcedure(const std::vector<uint8_t>& file, const std::string& name, bool& ok) {
  CodeView view(file);
  ok = view.ok;
  if (!ok) return view.error;
  const Procedure* p = view.Find(name);
  ok = p != nullptr;
  if (!p) return view.error;
  std::string out = ListCodeBlock(view.lister.code(), view.lister.codeSize(), view.layout,
                                  view.lister.Notes(), p->start, p->end);
  // A procedure without a name of its own still gets a label: the one the
  // command line chose it by.
  return p->labeled ? out : p->name + ":\n" + out;
}

std::string ListSizes(const std::vector<uint8_t>& file, bool& ok) {
  CodeView view(file);
  ok = view.ok;
  if (!ok) return view.error;
  size_t size = view.lister.codeSize();
  const std::vector<bool>& inCode = view.layout.reach.bytes;
  size_t code = static_cast<size_t>(std::count(inCode.begin(), inCode.end(), true));
  size_t records = 0;
  for (const DecodedRecord& r : view.layout.records) records += std::min(r.end, size) - r.start;
  records = std::min(records, size - code);
  std::string out = "code " + std::to_string(size) + " bytes: procedures " + std::to_string(code) +
                    ", records " + std::to_string(records) + ", data " + std::to_string(size - code - records) +
                    "\n  offset  bytes  procedure\n";
  for (const Procedure& p : view.layout.procedures) {
    std::string bytes = std::to_string(p.end - p.start);
    bytes.insert(0, bytes.size() < 5 ? 5 - bytes.size() : 0, ' ');
    out += "  " + Hex(static_cast<uint32_t>(p.start), 4) + "    " + bytes + "  " + p.name + "\n";
  }
  return out;
}

std::string ListHex(const std::vector<uint8_t>& file) {
  constexpr size_t kPerLine = 16;
  std::string out;
  for (size_t at = 0; at < file.size(); at += kPerLine) {
    size_t end = std::min(file.size(), at + kPerLine);
    std::string hex;
    std::string text;
    for (size_t i = at; i < end; ++i) {
      hex += (i - at == kPerLine / 2 ? "  " : " ") + Hex(file[i], 2);
      text += file[i] >= 32 && file[i] < 127 ? static_cast<char>(file[i]) : '.';
    }
    hex.resize(3 * kPerLine + 1, ' ');
    out += Hex(static_cast<uint32_t>(at), 8) + " " + hex + "  " + text + "\n";
  }
  return out;
}

std::string ListRecord(const std::vector<uint8_t>& file, const std::string& what, bool& ok) {
  CodeView view(file);
  ok = view.ok;
  if (!ok) return view.error;
  FileLister& lister = view.lister;
  RecordKind kind;
  size_t at = 0;
  if (ParseRecordAddress(what, kind, at)) {
    DecodedRecord r = DecodeRecord(kind, lister.code(), lister.codeSize(), at, lister.Namer());
    ok = r.ok;
    if (!r.ok) return "error: no " + std::string(RecordKindName(kind)) + " record at " +
                      Hex(static_cast<uint32_t>(at), 4) + ": " + r.why + "\n";
    return "  " + Hex(static_cast<uint32_t>(at), 4) + "  " + r.text;
  }
  // A menu by the name its record carries: among the records the code
  // leads to, else wherever a menu record of that name stands.
  const uint8_t* code = lister.code();
  size_t size = lister.codeSize();
  const CodeLayout& layout = view.layout;
  for (bool anyCase : {false, true}) {
    for (const DecodedRecord& r : layout.records)
      if (r.kind == RecordKind::Menu && SameName(r.name, what, anyCase))
        return "  " + Hex(static_cast<uint32_t>(r.start), 4) + "  " + r.text;
    for (size_t i = 0; i < size; ++i) {
      if (code[i] != kMenuMarker) continue;
      DecodedRecord r = DecodeRecord(RecordKind::Menu, code, size, i, lister.Namer());
      if (r.ok && SameName(r.name, what, anyCase)) return "  " + Hex(static_cast<uint32_t>(i), 4) + "  " + r.text;
    }
  }
  ok = false;
  std::string out = "error: no menu named '" + what + "'; the code leads to";
  for (const DecodedRecord& r : layout.records)
    out += " " + std::string(RecordKindName(r.kind)) + "@" + Hex(static_cast<uint32_t>(r.start), 4);
  return out + "\n";
}

}  // namespace zk::reader
