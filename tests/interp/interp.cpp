/*
 * Loads a compiled macro file into an image (entry points, publics, code) and runs its code on a
 * byte-addressed stack machine. The machine has an accumulator A, an evaluation stack S of 32-bit
 * values, and procedure frames in memory that grow down from the top. Call resets the run state,
 * enters one procedure and repeats Step until the outermost frame returns or HALT runs; every
 * fault throws Stop, which Call turns into an Outcome plus the pc. Step decodes one instruction
 * through the opcode table, checks its stack effect against that table and dispatches it; ids
 * outside the table go to CallBuiltin, which turns S values into stub arguments according to the
 * built-in's signature, records the call, runs the stub and writes changed variable arguments
 * back. Built-in results and setting strings live in a small ring of scratch strings.
 */
#include "interp.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "base/codes.h"
#include "format/builtin_table.h"
#include "format/compiled_file.h"
#include "format/opcodes.h"
#include "stubs.h"

namespace zk::interp {

namespace {

// The machine's memory: the code image at 0 (globals live in it), scratch
// strings for built-in results above it, and the frames at the top, growing
// down.
constexpr int kMemSize = 0x100000;
// The constructor copies at most this many code bytes, so the code (and the globals inside it)
// never reaches the scratch string ring that runs from here to kHeapEnd.
constexpr int kHeapBase = 0x10000;
constexpr int kHeapEnd = 0x40000;
// Frames may not start below this address, and it equals kHeapEnd, so frames and scratch strings
// never share bytes.
constexpr int kStackLimit = 0x40000;
constexpr int kStackTop = kMemSize;
// Enter writes the first argument it moves at fp + 12 and leaves these 12 bytes unwritten.
constexpr int kFrameLinkBytes = 12;  // frame bytes below the first parameter
// Push fails once S holds this many entries.
constexpr size_t kMaxStackDepth = 100000;
// OP_FRAME fills every reserved local byte with this value.
constexpr uint8_t kFreshFrameByte = 0xa5;  // what uninitialised locals hold


// At least four lower-case hex digits: 26 gives "001a".
std::string Hex(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04x", v);
  return buf;
}

// Little-endian and unsigned; the caller must keep at + 1 inside `b`. Bytes 0x34 0x12 give 0x1234.
int U16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

// Little-endian, built from the highest byte down; four 0xff bytes give -1.
int32_t I32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(k)]);
  return static_cast<int32_t>(v);
}

// One parameter of a built-in's signature.
struct Param {
  // The part of the signature word before the colon.
  std::string kind;
  // The part after the colon, with any trailing '?' removed.
  std::string passing;
  int values = 1;  // evaluation stack entries it takes
};

// Splits the signature into whitespace-separated words "kind:passing". For example, "str:strref"
// gives kind "str", passing "strref" and 2 values. Passing "A" takes no S entry because the value
// is in A; anyvar takes 3 entries and anything not named here takes 1. A null signature gives no
// parameters.
std::vector<Param> ParseSignature(const char* signature) {
  std::vector<Param> params;
  if (!signature) return params;
  std::istringstream words(signature);
  std::string word;
  while (words >> word) {
    Param p;
    size_t colon = word.find(':');
    p.kind = word.substr(0, colon);
    p.passing = word.substr(colon + 1);
    // With the '?' gone, an optional parameter takes the same number of S entries as a required
    // one.
    if (!p.passing.empty() && p.passing.back() == '?') p.passing.pop_back();
    if (p.passing == "A")
      p.values = 0;
    else if (p.passing == "strref" || p.passing == "strpair" || p.passing == "strptrref")
      p.values = 2;
    else if (p.passing == "anyvar")
      p.values = 3;
    params.push_back(p);
  }
  return params;
}

// The map is built once, on the first call. emplace keeps the first entry of a repeated positive
// id. Id 0 maps only to an entry named "Unknown". Any other id gives nullptr.
const format::BuiltinEntry* FindBuiltinById(int id) {
  static const std::map<int, const format::BuiltinEntry*> byId = [] {
    std::map<int, const format::BuiltinEntry*> m;
    for (const format::BuiltinEntry& e : format::kBuiltins) {
      if (e.id > 0) m.emplace(e.id, &e);
      if (e.id == 0 && std::string(e.name) == "Unknown") m[0] = &e;
    }
    return m;
  }();
  auto it = byId.find(id);
  return it == byId.end() ? nullptr : it->second;
}

// The cast to unsigned char keeps toupper defined for bytes above 127.
bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Returned: return "returned";
    case Outcome::Halted: return "halted";
    case Outcome::StackImbalance: return "stack imbalance";
    case Outcome::JumpOutside: return "jump outside the code";
    case Outcome::UnknownInstruction: return "unknown instruction";
    case Outcome::StepLimit: return "step limit";
    case Outcome::BadAccess: return "memory access outside the machine";
    case Outcome::BadArithmetic: return "bad arithmetic";
    case Outcome::CallDepth: return "calls nested too deep";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// Gives "name(a, b)", or "name()" when there are no arguments.
std::string RecordedCall::Text() const {
  std::string out = name + "(";
  for (size_t k = 0; k < args.size(); ++k) out += (k ? ", " : "") + args[k];
  return out + ")";
}

// Compares names without regard to case and returns the address of the first match, or -1 when no
// name matches.
int MacImage::FindPublic(const std::string& name) const {
  for (const PublicEntry& p : publics)
    if (SameNoCase(p.name, name)) return p.address;
  return -1;
}

// The image is reset first; after a later failure it may still hold what was read before the
// failure. The function checks the size, signature and image kind, reads the entry points and
// block table, bounds-checks the publics and code blocks, parses the publics and copies the code.
bool LoadMacro(const std::string& bytes, MacImage& image, std::string& error) {
  using namespace format;
  image = MacImage();
  if (bytes.size() < kMacroHeaderSize ||
      bytes.compare(0, kSignatureSize, reinterpret_cast<const char*>(kFileSignature), kSignatureSize) != 0) {
    error = "not a compiled macro file";
    return false;
  }
  if (bytes[kImageKindField] != IMAGE_MACRO) {
    error = "an interface image, not a compiled macro file";
    return false;
  }
  for (int k = 0; k < kEntryPointCount; ++k)
    image.entries[k] = I32(bytes, kEntryPointsField + 4 * static_cast<size_t>(k));
  // Each block table entry holds a 16-bit size, followed 2 bytes later by a 32-bit offset.
  int blockSize[kBlockCount], blockOffset[kBlockCount];
  for (int k = 0; k < kBlockCount; ++k) {
    blockSize[k] = U16(bytes, kBlockTableField + kBlockEntrySize * static_cast<size_t>(k));
    blockOffset[k] = I32(bytes, kBlockTableField + kBlockEntrySize * static_cast<size_t>(k) + 2);
  }
  // The description (its size in the fourth entry) lies between the header
  // and the key area, where the offsets are counted from.
  size_t keyStart = kMacroHeaderSize + static_cast<size_t>(blockSize[BLOCK_DESCRIPTION]);
  // Offsets count from keyStart. With description size 10 and a code offset of 0x40, the code
  // starts at kMacroHeaderSize + 10 + 0x40.
  size_t publicsStart = keyStart + static_cast<size_t>(blockOffset[BLOCK_PUBLICS]);
  size_t codeStart = keyStart + static_cast<size_t>(blockOffset[BLOCK_CODE]);
  // Negative offsets are rejected explicitly because the size_t casts above would wrap them to
  // huge positions.
  if (blockOffset[BLOCK_PUBLICS] < 0 || blockOffset[BLOCK_CODE] < 0 ||
      publicsStart + static_cast<size_t>(blockSize[BLOCK_PUBLICS]) > bytes.size() ||
      codeStart + static_cast<size_t>(blockSize[BLOCK_CODE]) > bytes.size()) {
    error = "block table points outside the file";
    return false;
  }
  // The publics are read only when the block holds at least its head; the entry count is the
  // 16-bit word at head + 2.
  if (blockSize[BLOCK_PUBLICS] >= kPublicsHeadSize) {
    int count = U16(bytes, publicsStart + 2);
    size_t at = publicsStart + kPublicsHeadSize, end = publicsStart + static_cast<size_t>(blockSize[BLOCK_PUBLICS]);
    for (int k = 0; k < count; ++k) {
      // This makes sure the fixed fields (address, kind, name length) are present before any of
      // them is read.
      if (at + kPublicNameAt > end) {
        error = "publics block cut short";
        return false;
      }
      PublicEntry p;
      p.address = U16(bytes, at + kPublicAddressAt);
      p.kind = static_cast<uint8_t>(bytes[at + kPublicKindAt]);
      size_t n = static_cast<uint8_t>(bytes[at + kPublicNameLengthAt]);
      if (at + kPublicNameAt + n > end) {
        error = "publics block cut short";
        return false;
      }
      p.name = bytes.substr(at + kPublicNameAt, n);
      image.publics.push_back(p);
      // Each entry starts with its own length word, so the next entry begins that many bytes after
      // the word, even when the entry holds more than the name.
      at += kPublicLengthWordSize + static_cast<size_t>(U16(bytes, at));
    }
  }
  image.code.assign(bytes.begin() + static_cast<std::ptrdiff_t>(codeStart),
                    bytes.begin() + static_cast<std::ptrdiff_t>(codeStart) + blockSize[BLOCK_CODE]);
  return true;
}

// Reads the whole file as bytes and leaves all checks to LoadMacro.
bool LoadMacroFile(const std::string& path, MacImage& image, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return LoadMacro(ss.str(), image, error);
}

// Returns the byte length of the instruction at `at`, or 0 when any of it would lie past codeSize.
// A byte at or above kFirstPrefix is a prefix: the opcode is (prefix - kExtPrefixBase) * 256 + the
// next byte. Opcodes below kFirstOwnOpcode, or not in the table, take only their opcode bytes. For
// an inline-bytes layout, the 16-bit value at the operand start is added as well; for example, a
// one-byte opcode with 2 operand bytes and an inline value of 5 is 8 bytes long.
int InstructionSize(const uint8_t* code, int codeSize, int at) {
  // Yields -1 outside the code, so a truncated instruction reads no memory beyond the buffer.
  auto byte = [&](int k) { return k >= 0 && k < codeSize ? code[k] : -1; };
  int op = byte(at);
  if (op < 0) return 0;
  int len = 1;
  if (op >= format::kFirstPrefix) {
    if (byte(at + 1) < 0) return 0;
    op = (op - format::kExtPrefixBase) * 256 + byte(at + 1);
    len = 2;
  }
  const format::OpcodeInfo* info = op >= format::kFirstOwnOpcode ? format::FindOpcode(op) : nullptr;
  int size = len;
  if (info) {
    size += format::OperandBytes(info->layout);
    if (format::HasInlineBytes(info->layout)) {
      if (byte(at + len + 1) < 0) return 0;
      size += byte(at + len) | byte(at + len + 1) << 8;
    }
  }
  return at + size <= codeSize ? size : 0;
}

// Memory starts zeroed. Code beyond kHeapBase is dropped. executed_ holds one flag per code byte,
// which Step sets when an instruction starts there.
Machine::Machine(const MacImage& image) : mem_(kMemSize, 0) {
  codeSize_ = static_cast<int>(std::min<size_t>(image.code.size(), kHeapBase));
  std::copy(image.code.begin(), image.code.begin() + codeSize_, mem_.begin());
  executed_.assign(static_cast<size_t>(codeSize_), false);
  sp_ = kStackTop;
  heapNext_ = kHeapBase;
}

// Only Call catches Stop, so any fault ends the whole run.
void Machine::Fail(Outcome outcome, const std::string& detail) {
  throw Stop{outcome, detail};
}

// Written as address > kMemSize - size so the test cannot overflow. Read32 at 0xffffd fails
// because 0xffffd > 0xffffc.
void Machine::Check(int address, int size) const {
  if (address < 0 || size < 0 || address > kMemSize - size)
    throw Stop{Outcome::BadAccess, "access of " + std::to_string(size) + " bytes at " +
                                       std::to_string(address)};
}

uint8_t Machine::Byte(int address) const {
  Check(address, 1);
  return mem_[static_cast<size_t>(address)];
}

int Machine::Read16(int address) const {
  Check(address, 2);
  return mem_[static_cast<size_t>(address)] | mem_[static_cast<size_t>(address) + 1] << 8;
}

int32_t Machine::Read32(int address) const {
  Check(address, 4);
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | mem_[static_cast<size_t>(address + k)];
  return static_cast<int32_t>(v);
}

void Machine::Write8(int address, uint8_t v) {
  Check(address, 1);
  mem_[static_cast<size_t>(address)] = v;
}

void Machine::Write16(int address, int v) {
  Check(address, 2);
  mem_[static_cast<size_t>(address)] = static_cast<uint8_t>(v);
  mem_[static_cast<size_t>(address) + 1] = static_cast<uint8_t>(v >> 8);
}

void Machine::Write32(int address, int32_t v) {
  Check(address, 4);
  for (int k = 0; k < 4; ++k)
    mem_[static_cast<size_t>(address + k)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}

// A string is a 16-bit length word followed by its bytes; string addresses point at the length
// word.
std::string Machine::Text(int address) const {
  int n = Read16(address);
  Check(address + 2, n);
  return std::string(mem_.begin() + address + 2, mem_.begin() + address + 2 + n);
}

// Stops at a zero byte or at 65536 characters; reading past the end of memory throws BadAccess.
std::string Machine::CText(int address) const {
  std::string out;
  for (int at = address; Byte(at) != 0 && out.size() < 65536; ++at) out += static_cast<char>(Byte(at));
  return out;
}

// The text is cut to the capacity, and a negative capacity counts as 0: "hello" with capacity 3
// stores length 3 and "hel". Bytes past the stored text keep their old values.
void Machine::WriteText(int address, const std::string& text, int capacity) {
  size_t n = std::min(text.size(), static_cast<size_t>(std::max(capacity, 0)));
  Check(address, static_cast<int>(n) + 2);
  Write16(address, static_cast<int>(n));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), mem_.begin() + address + 2);
}

// The text is cut to 255 bytes, and each slot is rounded up to 4 bytes: "abc" needs 5 bytes and
// advances heapNext_ by 8. When a slot would pass kHeapEnd, allocation restarts at kHeapBase and
// overwrites older results.
int Machine::NewString(const std::string& text) {
  int size = static_cast<int>(std::min<size_t>(text.size(), 255)) + 2;
  if (heapNext_ + size > kHeapEnd) heapNext_ = kHeapBase;  // a ring: results live briefly
  int at = heapNext_;
  heapNext_ += (size + 3) & ~3;
  WriteText(at, text, 255);
  return at;
}

int32_t Machine::ReadInt(int address) const { return Read32(address); }
std::string Machine::ReadString(int address) const { return Text(address); }

void Machine::Push(int32_t v) {
  if (stack_.size() >= kMaxStackDepth) Fail(Outcome::StackImbalance, "evaluation stack overflow");
  stack_.push_back(v);
}

// The current frame's stackBase is a floor: a procedure can take back only values it pushed
// itself. There must be a current frame.
int32_t Machine::Pop() {
  if (stack_.size() <= frames_.back().stackBase)
    Fail(Outcome::StackImbalance, "a value is taken from the evaluation stack that this "
                                  "procedure never pushed");
  int32_t v = stack_.back();
  stack_.pop_back();
  return v;
}

// The offset counts from the operand position, not the opcode: a short jump at 0x20 has its
// operand at 0x21, so offset -5 lands at 0x1c.
int Machine::JumpTarget(int operandPos, int offset) const {
  int target = operandPos + offset;
  if (target < 0 || target >= codeSize_)
    throw Stop{Outcome::JumpOutside, "jump from " + Hex(operandPos - 1) + " to " + std::to_string(target) +
                                         ", outside the code (0.." + Hex(codeSize_ - 1) + ")"};
  return target;
}

// Enters the procedure at `target`: it takes as many pushed values as its
// parameter area holds, the last pushed at frame offset 12.
void Machine::Enter(int target, int returnPc) {
  // The target must lie inside the code before its first byte is read.
  if (target < 0 || target >= codeSize_)
    Fail(Outcome::JumpOutside, "call of " + std::to_string(target) + ", outside the code");
  if (static_cast<int>(frames_.size()) >= maxCallDepth)
    Fail(Outcome::CallDepth, "more than " + std::to_string(maxCallDepth) + " nested calls");
  // The parameter area size is the 16-bit operand of a PARMS at the entry. Without PARMS the
  // procedure takes no arguments; each argument takes 4 bytes.
  int paramBytes = 0;
  if (Byte(target) == format::OP_PARMS) paramBytes = Read16(target + 1);
  size_t count = static_cast<size_t>(paramBytes / 4);
  // Arguments must lie above the caller's own floor; the outermost call has floor 0.
  size_t base = frames_.empty() ? 0 : frames_.back().stackBase;
  if (stack_.size() < base + count)
    Fail(Outcome::StackImbalance, "call of " + Hex(target) + " takes " + std::to_string(count) +
                                      " arguments but fewer were pushed");
  // With sp_ 0x100000 and 8 parameter bytes, fp is 0xfffec, and the arguments go to 0xffff8 and
  // 0xffffc.
  int fp = sp_ - paramBytes - kFrameLinkBytes;
  if (fp < kStackLimit) Fail(Outcome::BadAccess, "frame stack overflow");
  // k = 0 takes the top of S, so the last value pushed lands at fp + 12 and the first pushed lands
  // at the highest offset.
  for (size_t k = 0; k < count; ++k)
    Write32(fp + kFrameLinkBytes + 4 * static_cast<int>(k), stack_[stack_.size() - 1 - k]);
  stack_.resize(stack_.size() - count);
  // The new frame's floor is the S size after its arguments are removed; savedSp is restored by
  // RET.
  frames_.push_back(Frame{returnPc, fp, sp_, stack_.size(), target});
  sp_ = fp;
  pc_ = target;
}

// Resets S, the frames, the EXTARGS marks, halted_ and sp_. Memory, recorded calls, settings and
// the scratch ring carry over from earlier calls. The outermost frame gets return pc -1, and the
// loop ends when it returns.
RunResult Machine::Call(int address, const std::vector<int32_t>& args) {
  RunResult result;
  stack_.clear();
  frames_.clear();
  extMarks_.clear();
  halted_ = false;
  sp_ = kStackTop;
  long steps = 0;
  try {
    // The arguments are pushed in order, so the last one becomes frame offset 12.
    for (int32_t v : args) stack_.push_back(v);
    Enter(address, -1);
    while (!frames_.empty() && !halted_) {
      if (++steps > stepLimit)
        Fail(Outcome::StepLimit, "more than " + std::to_string(stepLimit) + " steps");
      Step();
    }
    // A Returned outcome is replaced by StackImbalance through the throw below when S is not
    // empty.
    result.outcome = halted_ ? Outcome::Halted : Outcome::Returned;
    if (!halted_ && !stack_.empty())
      Fail(Outcome::StackImbalance, std::to_string(stack_.size()) +
                                        " values left on the evaluation stack after the return");
  } catch (const Stop& stop) {
    result.outcome = stop.outcome;
    // pc_ is the address where the fault happened, because Step sets pc_ to the next instruction
    // only after decoding succeeds.
    result.detail = stop.detail + " (at " + Hex(pc_) + ")";
  }
  result.pc = pc_;
  result.a = a_;
  result.steps = steps;
  return result;
}

void Machine::Step() {
  const int at = pc_;
  if (at >= codeSize_) Fail(Outcome::JumpOutside, "the run went past the end of the code");
  executed_[static_cast<size_t>(at)] = true;
  int op = Byte(at);
  int len = 1;
  if (op >= format::kFirstPrefix) {
    op = (op - format::kExtPrefixBase) * 256 + Byte(at + 1);
    len = 2;
  }
  const format::OpcodeInfo* info = op >= format::kFirstOwnOpcode ? format::FindOpcode(op) : nullptr;
  // An unlisted number in the own-opcode range is an error; any other unlisted number is treated
  // as a built-in id. The pc moves past it before the call.
  if (!info) {
    if (op >= format::kFirstOwnOpcode && op < format::kFirstExtended)
      Fail(Outcome::UnknownInstruction, "byte " + std::to_string(op) + " is no instruction");
    if (!FindBuiltinById(op))
      Fail(Outcome::UnknownInstruction, "built-in id " + std::to_string(op) + " is not in the table");
    pc_ = at + len;
    CallBuiltin(op);
    return;
  }
  const int o = at + len;  // operand position
  // The size is 0 when the operands or the inline bytes run past the code.
  int size = InstructionSize(mem_.data(), codeSize_, at);
  if (size == 0) Fail(Outcome::JumpOutside, "instruction " + std::string(info->mnemonic) + " runs past the code");
  int next = at + size;
  // The values the instruction table says it takes must be there; what it
  // leaves is checked after it ran, so that the table and the behaviour
  // written here cannot drift apart.
  const size_t depth = stack_.size();
  // own is the number of values this procedure has on S; only these can be popped.
  const size_t own = depth - frames_.back().stackBase;
  if (info->pops != format::kVaries && own < static_cast<size_t>(info->pops))
    Fail(Outcome::StackImbalance, std::string(info->mnemonic) + " takes " + std::to_string(info->pops) +
                                      " values from the evaluation stack; this procedure never pushed " +
                                      std::to_string(static_cast<size_t>(info->pops) - own) + " of them");
  // Instructions whose table entry says kVaries skip the check at the end.
  const bool fixedEffect = info->pops != format::kVaries && info->pushes != format::kVaries;
  auto u8 = [&] { return static_cast<int>(Byte(o)); };
  auto s8 = [&] { return static_cast<int>(static_cast<int8_t>(Byte(o))); };
  auto u16 = [&] { return Read16(o); };
  auto s16 = [&] { return static_cast<int>(static_cast<int16_t>(Read16(o))); };
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  auto fp = [&] { return frames_.back().fp; };
  // pc_ is advanced before the instruction runs, so jumps and calls replace it and CALL passes
  // `next` as its return address.
  pc_ = next;
  switch (op) {
    case format::OP_PUSH0: Push(0); break;
    case format::OP_PUSH1: Push(1); break;
    // Sets the length word of the local string at fp + offset to 0, which makes it empty.
    case format::OP_INITLSTR: Write16(fp() + s16(), 0); break;
    case format::OP_CALLEXT: {
      // The latest EXTARGS mark must lie within this procedure's values; the values pushed since
      // that mark are the call's arguments.
      if (extMarks_.empty() || extMarks_.back() < frames_.back().stackBase || extMarks_.back() > stack_.size())
        Fail(Outcome::StackImbalance, "CALLEXT without its EXTARGS");
      RecordedCall call{"external@" + Hex(u16()), {}};
      for (size_t k = extMarks_.back(); k < stack_.size(); ++k) call.args.push_back(std::to_string(stack_[k]));
      stack_.resize(extMarks_.back());
      extMarks_.pop_back();
      calls_.push_back(call);
      a_ = 0;
      break;
    }
    case format::OP_PARMS:
      // Enter has already used the operand, so PARMS is allowed only as the procedure's first
      // instruction.
      if (at != frames_.back().entry) Fail(Outcome::UnknownInstruction, "PARMS inside a procedure");
      break;
    case format::OP_FRAME: {
      int frameSize = u16();
      if (fp() - frameSize < kStackLimit) Fail(Outcome::BadAccess, "frame stack overflow");
      sp_ = fp() - frameSize;
      // Filling the locals makes any read of an uninitialised local give the same fixed bytes on
      // every run.
      std::fill(mem_.begin() + sp_, mem_.begin() + fp(), kFreshFrameByte);
      break;
    }
    case format::OP_RET: {
      Frame f = frames_.back();
      // A procedure must leave exactly its floor on S when it returns.
      if (stack_.size() != f.stackBase)
        Fail(Outcome::StackImbalance,
             "return from the procedure at " + Hex(f.entry) + " with " +
                 std::to_string(static_cast<long>(stack_.size()) - static_cast<long>(f.stackBase)) +
                 " values of its own on the evaluation stack");
      frames_.pop_back();
      sp_ = f.savedSp;
      // For the outermost frame, pc_ stays at the RET, and the empty frame list ends Call's loop.
      if (!frames_.empty()) pc_ = f.returnPc;
      break;
    }
    // Call's loop stops with the frames still in place.
    case format::OP_HALT: halted_ = true; break;
    case format::OP_CALL: Enter(u16(), next); break;
    case format::OP_EXTARGS: extMarks_.push_back(stack_.size()); break;
    case format::OP_POP: a_ = Pop(); break;
    case format::OP_PUSH: Push(a_); break;
    // PUSHBYTE keeps the low 8 bits. PUSHINT sign-extends the low 16 bits, so A = 0x1ffff pushes
    // -1.
    case format::OP_PUSHBYTE: Push(a_ & 0xff); break;
    case format::OP_PUSHINT: Push(static_cast<int16_t>(a_ & 0xffff)); break;
    case format::OP_PUSHLONG: Push(a_); break;
    case format::OP_PUSHSTR: Push(a_); break;
    case format::OP_PUSHTMPSTR: {
      // Copies the string at A into a local temporary at fp + offset, cut to the capacity byte
      // that follows the offset, and pushes the temporary's address.
      int temp = fp() + s16();
      WriteText(temp, Text(a_), Byte(o + 2));
      Push(temp);
      break;
    }
    case format::OP_PUSHCSTR: {
      int temp = fp() + s16();
      // Same as PUSHTMPSTR, but the copy is zero-terminated and has no length word.
      std::string text = Text(a_).substr(0, Byte(o + 2));
      Check(temp, static_cast<int>(text.size()) + 1);
      std::copy(text.begin(), text.end(), mem_.begin() + temp);
      mem_[static_cast<size_t>(temp) + text.size()] = 0;
      Push(temp);
      break;
    }
    case format::OP_LDLIT0: a_ = 0; break;
    case format::OP_LDLIT1: a_ = 1; break;
    // Sign-extended, so operand 0xff loads -1.
    case format::OP_LDLITBYTE: a_ = s8(); break;
    case format::OP_LDLITINT: a_ = s16(); break;
    case format::OP_LDLITLONG: a_ = Read32(o); break;
    case format::OP_LDLOCW: a_ = Read32(fp() + s16()); break;
    case format::OP_LDLOCADDR: a_ = fp() + s16(); break;
    case format::OP_LDLOC: a_ = Read32(fp() + s8()); break;
    case format::OP_LDGLOBW: a_ = Read32(u16()); break;
    // The one-byte address reaches only the first 256 bytes of memory.
    case format::OP_LDGLOB: a_ = Read32(u8()); break;
    case format::OP_LDGLOBADDR: a_ = u16(); break;
    case format::OP_LDBYTEIND: a_ = Byte(a_); break;
    // Loads the length word of the string at A.
    case format::OP_STRLEN: a_ = Read16(a_); break;
    case format::OP_LDIND: a_ = Read32(a_); break;
    case format::OP_STLOCW: Write32(fp() + s16(), a_); break;
    case format::OP_STLOC: Write32(fp() + s8(), a_); break;
    case format::OP_STGLOBW: Write32(u16(), a_); break;
    case format::OP_STGLOB: Write32(u8(), a_); break;
    case format::OP_STIND: Write32(Pop(), a_); break;
    // A becomes the operand position, which is the length word of a string stored inline in the
    // code.
    case format::OP_LDSTR: a_ = o; break;
    case format::OP_STSTR: {
      int target = Pop();
      // The capacity comes from the operand byte. A becomes the target so the next store or
      // concatenation can use it.
      WriteText(target, Text(a_), u8());
      a_ = target;
      break;
    }
    case format::OP_STSTRN: {
      // The capacity is in A; the value is on top of S and the target below it.
      int capacity = a_;
      int value = Pop();
      int target = Pop();
      WriteText(target, Text(value), capacity);
      a_ = target;
      break;
    }
    case format::OP_CATSTR:
    case format::OP_CATCHR: {
      int target = Pop();
      std::string tail = op == format::OP_CATSTR ? Text(a_) : std::string(1, static_cast<char>(a_));
      // Appends and cuts to the capacity: "ab" + "cd" with capacity 3 gives "abc".
      WriteText(target, Text(target) + tail, u8());
      a_ = target;
      break;
    }
    case format::OP_STCHR: {
      int target = Pop();
      WriteText(target, std::string(1, static_cast<char>(a_)), u8());
      a_ = target;
      break;
    }
    case format::OP_STCHRN: {
      int capacity = a_;
      int ch = Pop();
      int target = Pop();
      WriteText(target, std::string(1, static_cast<char>(ch)), capacity);
      a_ = target;
      break;
    }
    case format::OP_SUBSTRING: {
      // S: string, start (1-based), count; A: the receiving temporary.
      int32_t count = Pop();
      int32_t start = Pop();
      // Examples with text "hello": start 0, count 3 gives from 0 and n = 3 + 0 - 1 = 2, so "he";
      // start 2, count 10 gives "ello"; start 9 gives from 5 and an empty result.
      std::string text = Text(Pop());
      int64_t from = std::max<int64_t>(start, 1) - 1;
      int64_t n = std::max<int64_t>(count, 0);
      if (start < 1) n = std::max<int64_t>(n + start - 1, 0);
      if (from > static_cast<int64_t>(text.size())) from = static_cast<int64_t>(text.size());
      n = std::min<int64_t>(n, static_cast<int64_t>(text.size()) - from);
      // The result goes into the temporary at A, and A is left unchanged.
      WriteText(a_, text.substr(static_cast<size_t>(from), static_cast<size_t>(n)), u8());
      break;
    }
    case format::OP_STSUB:
    case format::OP_STSUBN: {
      // S: start, count (negated for the i..j form), target [, value]; A:
      // the value, or for STSUBN the capacity.
      int capacity = op == format::OP_STSUB ? u8() : a_;
      int value = op == format::OP_STSUB ? a_ : Pop();
      int target = Pop();
      int64_t count = Pop();
      int64_t start = Pop();
      // Negative and positive counts give the same range. Target "hello", start 2, count 3, value
      // "XY" gives "hXYo", which is then cut to the capacity.
      if (count < 0) count = -count;
      std::string text = Text(target), piece = Text(value);
      int64_t from = std::clamp<int64_t>(start - 1, 0, static_cast<int64_t>(text.size()));
      count = std::min<int64_t>(count, static_cast<int64_t>(text.size()) - from);
      text.replace(static_cast<size_t>(from), static_cast<size_t>(count), piece);
      WriteText(target, text, capacity);
      a_ = target;
      break;
    }
    case format::OP_GETVARINT: a_ = intSettings_[u8()]; break;
    // Copies the setting into the scratch ring, so the address in A stays valid only until the
    // ring wraps.
    case format::OP_GETVARSTR: a_ = NewString(strSettings_[u8()]); break;
    case format::OP_SETVARINT: intSettings_[u8()] = a_; break;
    case format::OP_SETVARSTR: strSettings_[u8()] = Text(a_); break;
    // A nonzero setting becomes 0 and 0 becomes 1; A is not changed.
    case format::OP_TOGGLEVAR: intSettings_[u8()] = !intSettings_[u8()]; break;
    case format::OP_DUP: Push(stack_.back()); break;
    case format::OP_LOOPBACK:
      // The repeat count of a built-in command is on S.
      if (stack_.size() <= frames_.back().stackBase) Fail(Outcome::StackImbalance, "LOOPBACK without a count");
      // With a count of 3 and LOOPBACK after the body, the body runs 3 times, and the count is
      // removed when it reaches 0.
      if (--stack_.back() != 0)
        pc_ = JumpTarget(o, s8());
      else
        stack_.pop_back();
      break;
    case format::OP_SWAP: {
      // Exchanges the top of S with A.
      int32_t top = Pop();
      Push(a_);
      a_ = top;
      break;
    }
    case format::OP_JMP: pc_ = JumpTarget(o, s16()); break;
    // JT and JF test A. The S-suffixed forms take a signed 8-bit offset instead of a 16-bit one.
    case format::OP_JT: if (a_ != 0) pc_ = JumpTarget(o, s16()); break;
    case format::OP_JF: if (a_ == 0) pc_ = JumpTarget(o, s16()); break;
    case format::OP_JMPS: pc_ = JumpTarget(o, s8()); break;
    case format::OP_JTS: if (a_ != 0) pc_ = JumpTarget(o, s8()); break;
    case format::OP_JFS: if (a_ == 0) pc_ = JumpTarget(o, s8()); break;
    case format::OP_MIN: a_ = std::min(Pop(), a_); break;
    case format::OP_MAX: a_ = std::max(Pop(), a_); break;
    // Arithmetic is done on uint32_t so overflow wraps: INT32_MAX + 1 gives INT32_MIN, and ABS or
    // NEG of INT32_MIN gives INT32_MIN.
    case format::OP_INC: a_ = static_cast<int32_t>(u(a_) + 1); break;
    case format::OP_DEC: a_ = static_cast<int32_t>(u(a_) - 1); break;
    case format::OP_TOBOOL: a_ = a_ != 0; break;
    case format::OP_ABS: a_ = a_ < 0 ? static_cast<int32_t>(0 - u(a_)) : a_; break;
    case format::OP_BITNOT: a_ = ~a_; break;
    case format::OP_NOT: a_ = a_ == 0; break;
    case format::OP_NEG: a_ = static_cast<int32_t>(0 - u(a_)); break;
    case format::OP_MUL: a_ = static_cast<int32_t>(u(Pop()) * u(a_)); break;
    case format::OP_MOD:
    case format::OP_DIV: {
      int32_t left = Pop();
      if (a_ == 0) Fail(Outcome::BadArithmetic, "division by zero");
      if (left == INT32_MIN && a_ == -1) Fail(Outcome::BadArithmetic, "quotient out of range");
      // C++ division truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
      a_ = op == format::OP_DIV ? left / a_ : left % a_;
      break;
    }
    case format::OP_ADD: a_ = static_cast<int32_t>(u(Pop()) + u(a_)); break;
    case format::OP_SUB: a_ = static_cast<int32_t>(u(Pop()) - u(a_)); break;
    case format::OP_BITAND: a_ = Pop() & a_; break;
    case format::OP_BITXOR: a_ = Pop() ^ a_; break;
    case format::OP_BITOR: a_ = Pop() | a_; break;
    case format::OP_SHL:
    case format::OP_SHR: {
      // Counts of 32 and more (or negative) shift by 0, as constant folding does.
      int32_t left = Pop();
      uint32_t count = u(a_) >= 32 ? 0 : u(a_);
      // A count of 33 shifts by 0. SHR shifts the signed value, so -8 >> 1 gives -4 on
      // two's-complement targets.
      a_ = op == format::OP_SHL ? static_cast<int32_t>(u(left) << count) : left >> count;
      break;
    }
    // INDEX adds 4 * A to the base address on S.
    case format::OP_INDEX: a_ = static_cast<int32_t>(u(Pop()) + 4 * u(a_)); break;
    // The 1-based index A selects the byte at base + 2 + (A - 1), just past the string's length
    // word.
    case format::OP_INDEXSTR: a_ = static_cast<int32_t>(u(Pop()) + 1 + u(a_)); break;
    // Each comparison is signed and leaves 0 or 1 in A.
    case format::OP_LT: a_ = Pop() < a_; break;
    case format::OP_GT: a_ = Pop() > a_; break;
    case format::OP_GE: a_ = Pop() >= a_; break;
    case format::OP_LE: a_ = Pop() <= a_; break;
    case format::OP_EQ: a_ = Pop() == a_; break;
    case format::OP_NE: a_ = Pop() != a_; break;
    case format::OP_SLT:
    case format::OP_SGT:
    case format::OP_SLE:
    case format::OP_SGE:
    case format::OP_SEQ:
    case format::OP_SNE: {
      // Bytes over the shorter length, then the shorter text is the smaller.
      std::string left = Text(Pop()), right = Text(a_);
      int c = left.compare(right);
      // cmp is reduced to -1, 0 or 1 before the six tests below.
      int cmp = c < 0 ? -1 : c > 0;
      switch (op) {
        case format::OP_SLT: a_ = cmp < 0; break;
        case format::OP_SGT: a_ = cmp > 0; break;
        case format::OP_SLE: a_ = cmp <= 0; break;
        case format::OP_SGE: a_ = cmp >= 0; break;
        case format::OP_SEQ: a_ = cmp == 0; break;
        default: a_ = cmp != 0; break;
      }
      break;
    }
    case format::OP_SKIP: break;
    case format::OP_MENU:
    case format::OP_MENUARG: {
      // The address comes from the 16-bit operand, MENUARG also records the quoted string at A,
      // and A becomes 0.
      RecordedCall call{std::string(op == format::OP_MENU ? "menu@" : "menuarg@") + Hex(u16()), {}};
      if (op == format::OP_MENUARG) call.args.push_back(Quote(Text(a_)));
      calls_.push_back(call);
      a_ = 0;
      break;
    }
    // The key is popped from S. A string value goes through the scratch ring, and the toggle
    // leaves the new value in A.
    case format::OP_CFGQINT: a_ = cfgInts_[Pop()]; break;
    case format::OP_CFGQSTR: a_ = NewString(cfgStrs_[Pop()]); break;
    case format::OP_CFGSETINT: cfgInts_[Pop()] = a_; break;
    case format::OP_CFGSETSTR: cfgStrs_[Pop()] = Text(a_); break;
    case format::OP_CFGTOGINT: {
      int32_t& v = cfgInts_[Pop()];
      v = !v;
      a_ = v;
      break;
    }
    case format::OP_FMTSTR:
    case format::OP_FMTINT:
    case format::OP_FMTFIELD3:
    case format::OP_FMTFIELD4: Format(op); break;
    default: Fail(Outcome::UnknownInstruction, std::string(info->mnemonic) + " has no behaviour here");
  }
  // ADD takes 1 value and puts 0, so a depth of d must end at d - 1: (d - 1) + 1 == d + 0.
  if (fixedEffect && stack_.size() + static_cast<size_t>(info->pops) != depth + static_cast<size_t>(info->pushes))
    Fail(Outcome::StackImbalance, std::string(info->mnemonic) + " took and put values on the evaluation stack "
                                  "other than the instruction table says (" + std::to_string(info->pops) +
                                  " taken, " + std::to_string(info->pushes) + " put)");
}

// The format helpers: FMTFIELD4 and FMTFIELD3 note the base and the fill
// character of the item being formatted; FMTINT and FMTSTR take the item
// from S and the width from A and leave the formatted text in A.
void Machine::Format(int kind) {
  // FMTFIELD4 and FMTFIELD3 return before the reset below; FMTINT and FMTSTR reset the fill to ' '
  // and the base to 10, so these settings apply to one item only.
  switch (kind) {
    case format::OP_FMTFIELD4: base_ = a_; return;
    case format::OP_FMTFIELD3: fill_ = a_ & 0xff; return;
    case format::OP_FMTINT: a_ = NewString(FormatInt(Pop(), a_, fill_, base_)); break;
    default: a_ = NewString(FormatStr(Text(Pop()), a_, fill_)); break;
  }
  fill_ = ' ';
  base_ = 10;
}

void Machine::CallBuiltin(int id) {
  const format::BuiltinEntry& e = *FindBuiltinById(id);
  std::string name = e.name;
  // Format built-ins take no S values: the text is in A, and WriteLine is recorded without an
  // argument.
  if ((e.kind & format::BK_KIND_MASK) == format::BK_FORMAT) {
    // The list's text is in A; WriteLine follows the Write of its text.
    RecordedCall call{name, {}};
    if (name != "WriteLine") call.args.push_back(Quote(Text(a_)));
    calls_.push_back(call);
    if (e.resultType != 0) a_ = 1;  // Warn: the message was shown
    return;
  }
  std::vector<Param> params = ParseSignature(e.signature);
  size_t values = 0;
  for (const Param& p : params) values += static_cast<size_t>(p.values);
  // A string result of an id below BI_STRING_BY_POINTER goes into a receiving buffer, whose
  // address lies on S just below the arguments.
  bool buffer = e.resultType == TY_STRING && id < format::BI_STRING_BY_POINTER;
  size_t need = values + (buffer ? 1 : 0);
  if (stack_.size() < frames_.back().stackBase + need)
    Fail(Outcome::StackImbalance, name + " takes " + std::to_string(need) +
                                      " values but fewer were pushed");
  // Parameters map to pushed values in signature order, with the first parameter deepest on S.
  size_t at = stack_.size() - values;
  std::vector<StubArg> args;
  std::vector<int> outAddress;  // variable arguments: where the value lives
  RecordedCall call{name, {}};
  for (const Param& p : params) {
    StubArg arg;
    int address = -1;
    // A parameter that takes no S entry reads its value from A.
    int32_t v = p.values ? stack_[at] : a_;
    const std::string& k = p.kind;
    if (k == "str" || k == "cstr" || k == "varstr") {
      arg.isStr = true;
      // "cstrval" is zero-terminated text. "strptr" points 2 bytes past the length word. A
      // two-value parameter takes its capacity from the second entry.
      if (p.passing == "cstrval")
        arg.s = CText(v);
      else if (p.passing == "strptr")
        arg.s = Text(v - 2);
      else
        arg.s = Text(v);
      if (p.values == 2) arg.cap = stack_[at + 1];
      if (k == "varstr") address = p.passing == "strptr" ? v - 2 : v;
      call.args.push_back(Quote(arg.s));
    } else if (k == "varint" || k == "var") {
      // The S value is the variable's address, and its current value is passed to the stub.
      address = v;
      arg.i = Read32(v);
      call.args.push_back(std::to_string(arg.i));
    } else {
      arg.i = v;
      call.args.push_back(std::to_string(v));
    }
    args.push_back(arg);
    outAddress.push_back(address);
    at += static_cast<size_t>(p.values);
  }
  // The arguments are removed first, which leaves the buffer address on top of S.
  stack_.resize(stack_.size() - values);
  int bufferAddress = buffer ? stack_.back() : 0;
  if (buffer) stack_.pop_back();
  calls_.push_back(call);
  int32_t intResult = 0;
  std::string strResult;
  // The copy lets only the variable arguments the stub changed be written back to memory.
  std::vector<StubArg> before = args;
  RunStub(name, args, intResult, strResult);
  for (size_t k = 0; k < args.size(); ++k) {
    if (outAddress[k] < 0 || (args[k].s == before[k].s && args[k].i == before[k].i)) continue;
    if (args[k].isStr)
      WriteText(outAddress[k], args[k].s, args[k].cap);
    else
      Write32(outAddress[k], args[k].i);
  }
  // A string result goes into the buffer with the entry's capacity, or into the scratch ring.
  // Result type 0 leaves A unchanged; any other type stores the integer result in A.
  switch (e.resultType) {
    case TY_STRING:
      if (buffer) {
        WriteText(bufferAddress, strResult, e.resultCapacity);
        a_ = bufferAddress;
      } else {
        a_ = NewString(strResult);
      }
      break;
    case 0: break;
    default: a_ = intResult; break;
  }
}

}  // namespace zk::interp
