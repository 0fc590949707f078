/*
 * Turns compiled macro bytes into a text listing. ListMacroFile reads the file front to back with
 * a bounds-checked Reader: the 50-byte header, then the description, key area, publics and code in
 * that sequence, without using the block table's offsets. ListCode prints one instruction per
 * line, named from the opcode or builtin tables. Reads past the end never fault; they set a flag
 * that ends the listing with a note.
 */
#include "output/disassembler.h"

#include <cstdio>

#include "codegen/builtins.h"
#include "codegen/opcodes.h"
#include "decls/text_pack.h"

namespace zk::output {

namespace {

using codegen::OperandLayout;

std::string Hex(uint32_t v, int width) {
  char buf[16];
  // Lowercase, zero-padded to at least `width` digits and never cut: Hex(0x12345, 4) gives 12345.
  std::snprintf(buf, sizeof buf, "%0*x", width, v);
  return buf;
}

// Quote and backslash get a backslash, and bytes outside 32 to 126 become \xNN, so the bytes a,
// newline, quote print as "a\x0a\"" with the outer quotes added.
std::string Printable(const uint8_t* p, size_t n) {
  std::string out = "\"";
  for (size_t i = 0; i < n; ++i) {
    uint8_t ch = p[i];
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch >= 32 && ch < 127) {
      out += static_cast<char>(ch);
    } else {
      out += "\\x" + Hex(ch, 2);
    }
  }
  return out + "\"";
}

const char* BuiltinName(int id) {
  for (const codegen::BuiltinEntry& e : codegen::kBuiltins)
    if (e.id == id) return e.name;
  return nullptr;
}

// Reads little-endian values inside a byte range, noting when it runs out.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Has(size_t n) const { return pos_ + n <= size_; }
  size_t pos() const { return pos_; }
  void Seek(size_t p) { pos_ = p; }
  uint32_t U8() { return Has(1) ? data_[pos_++] : (fail_ = true, 0u); }
  uint32_t U16() {
    if (!Has(2)) return fail_ = true, 0u;
    uint32_t v = data_[pos_] | (data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    // The low half is read into its own variable so that it is taken first; with both calls in one
    // expression their order would be unspecified.
    uint32_t lo = U16();
    return lo | (U16() << 16);
  }
  const uint8_t* Bytes(size_t n) {
    if (!Has(n)) {
      fail_ = true;
      pos_ = size_;
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool failed() const { return fail_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool fail_ = false;
};

std::string Signed(int32_t v) { return (v >= 0 ? "+" : "") + std::to_string(v); }

}  // namespace

std::string ListCode(const uint8_t* code, size_t size, int32_t base) {
  std::string out;
  Reader r(code, size);
  while (r.pos() < size) {
    size_t start = r.pos();
    int op = static_cast<int>(r.U8());
    int id = op;
    std::string text;
    if (op >= codegen::kFirstPrefix) {
      if (!r.Has(1)) {
        text = "truncated extended opcode";
      } else {
        // Extended opcodes take a second byte: id = (op - kExtPrefixBase) * 256 + that byte, so
        // each prefix selects a page of 256 ids.
        id = (op - codegen::kExtPrefixBase) * 256 + static_cast<int>(r.U8());
      }
    }
    const codegen::OpcodeInfo* info = codegen::FindOpcode(id);
    if (!text.empty()) {
      // already described
    } else if (info) {
      text = info->mnemonic;
      size_t operand = r.pos();
      // Jump targets are counted from the first operand byte, not from the end of the instruction,
      // and wrapped to 16 bits: with base 0x100, an opcode at offset 0x10 and Rel8 -5, the target
      // is 0x100 + 0x11 - 5 = 0x10c.
      auto target = [&](int32_t rel) {
        return " " + Signed(rel) + " -> " + Hex(static_cast<uint32_t>(base + static_cast<int32_t>(operand) + rel) & 0xffff, 4);
      };
      switch (info->layout) {
        case OperandLayout::None: break;
        case OperandLayout::U8: text += " " + std::to_string(r.U8()); break;
        case OperandLayout::S8: text += " " + std::to_string(static_cast<int8_t>(r.U8())); break;
        case OperandLayout::U16: text += " " + std::to_string(r.U16()); break;
        case OperandLayout::S16: text += " " + std::to_string(static_cast<int16_t>(r.U16())); break;
        case OperandLayout::U32: text += " " + std::to_string(static_cast<int32_t>(r.U32())); break;
        case OperandLayout::Addr16: text += " " + Hex(r.U16(), 4); break;
        case OperandLayout::Rel16: text += target(static_cast<int16_t>(r.U16())); break;
        case OperandLayout::Rel8: text += target(static_cast<int8_t>(r.U8())); break;
        case OperandLayout::S16U8: {
          int32_t frame = static_cast<int16_t>(r.U16());
          text += " " + std::to_string(frame) + ", " + std::to_string(r.U8());
          break;
        }
        // A 16-bit length, then that many bytes: Str shows them quoted, Skip only their count.
        case OperandLayout::Str:
        case OperandLayout::Skip: {
          uint32_t n = r.U16();
          const uint8_t* p = r.Bytes(n);
          if (p)
            text += " " + (info->layout == OperandLayout::Str ? Printable(p, n)
                                                        : std::to_string(n) + " bytes");
          break;
        }
      }
      if (r.failed()) text += "  ; truncated operand";
    } else if (const char* name = BuiltinName(id)) {
      text = name;
    } else if (op >= codegen::kFirstPrefix) {
      text = "ext " + std::to_string(id);
    } else if (op < codegen::kFirstOwnOpcode) {
      text = "cmd " + std::to_string(id);
    } else {
      text = "db " + Hex(static_cast<uint32_t>(op), 2);
    }
    std::string bytes;
    size_t end = r.pos();
    // At most six bytes are shown, then two dots; six bytes take 18 characters plus the dots, so
    // padding to 20 keeps the text column aligned.
    for (size_t i = start; i < end && i < start + 6; ++i) bytes += Hex(code[i], 2) + " ";
    if (end > start + 6) bytes += "..";
    while (bytes.size() < 20) bytes += ' ';
    out += "  " + Hex(static_cast<uint32_t>(base + static_cast<int32_t>(start)), 4) + "  " + bytes +
           text + "\n";
    // Stops after the first truncated read instead of decoding the leftover bytes as instructions.
    if (r.failed()) break;
  }
  return out;
}

std::string ListMacroFile(const std::vector<uint8_t>& file, bool& ok) {
  ok = true;
  std::string out;
  // Adds the error line, marks the file damaged and returns everything listed so far, so a damaged
  // file still shows what came before the fault.
  auto fail = [&](const std::string& why) {
    out += "error: " + why + "\n";
    ok = false;
    return out;
  };
  Reader r(file.data(), file.size());
  // The header is 2 mark bytes, 5 magic, 2 version, 1 kind, four 4-byte entry points and four
  // 6-byte block entries: 2+5+2+1+16+24 = 50.
  if (!r.Has(50)) return fail("file too short for the 50-byte header (" +
                              std::to_string(file.size()) + " bytes)");
  const uint8_t* mark = r.Bytes(2);
  const uint8_t* magic = r.Bytes(5);
  uint32_t version = r.U16();
  uint32_t kind = r.U8();
  // The header is listed before the mark and kind are checked, so a file of another kind still
  // shows what its first bytes would mean.
  out += "header\n";
  out += "  mark     " + Hex(mark[0], 2) + Hex(mark[1], 2) + "\n";
  out += "  magic    " + Printable(magic, 5) + "\n";
  out += "  version  " + std::to_string(version) + "\n";
  out += "  kind     " + std::to_string(kind) + "\n";
  static const char* const kEntries[] = {"Main", "WhenLoaded", "WhenPurged", "MainMenu"};
  out += "  entries ";
  for (const char* e : kEntries) {
    int32_t a = static_cast<int32_t>(r.U32());
    out += std::string(" ") + e + " " + (a < 0 ? std::to_string(a) : Hex(static_cast<uint32_t>(a), 4));
  }
  out += "\n";
  uint32_t sizes[4];
  int32_t offsets[4];
  static const char* const kBlocks[] = {"keys", "publics", "code", "description"};
  for (int i = 0; i < 4; ++i) {
    sizes[i] = r.U16();
    offsets[i] = static_cast<int32_t>(r.U32());
  }
  for (int i = 0; i < 3; ++i)
    out += std::string("  block    ") + kBlocks[i] + " size " + std::to_string(sizes[i]) +
           " offset " + std::to_string(offsets[i]) + "\n";
  // The description's offset field holds, in its low 16 bits, the length of its plain first line;
  // the rest of the description is packed text. With size 40 and a first line of 12, 28 packed
  // bytes follow.
  uint32_t firstLength = static_cast<uint32_t>(offsets[3]) & 0xffff;
  out += "  block    description size " + std::to_string(sizes[3]) + " first line " +
         std::to_string(firstLength) + "\n";
  if (mark[0] != 0xff || mark[1] != 0xff || std::string(reinterpret_cast<const char*>(magic), 5) != "Quorx")
    return fail("not a compiled macro file (no FF FF \"Quorx\" mark)");
  if (kind != 0) return fail("image kind " + std::to_string(kind) + " is not a compiled macro file");

  if (sizes[3] < firstLength) return fail("description size below its first line's length");
  const uint8_t* first = r.Bytes(firstLength);
  if (!first) return fail("truncated in the description");
  out += "description\n";
  if (firstLength > 0) out += "  " + Printable(first, firstLength) + "\n";
  size_t packedSize = sizes[3] - firstLength;
  const uint8_t* packed = r.Bytes(packedSize);
  if (!packed) return fail("truncated in the description");
  if (packedSize > 0) {
    std::vector<std::string> lines;
    size_t used = 0;
    if (!decls::UnpackText(packed, packedSize, lines, used)) return fail("damaged packed description");
    for (const std::string& line : lines)
      out += "  " + Printable(reinterpret_cast<const uint8_t*>(line.data()), line.size()) + "\n";
  }

  const uint8_t* keys = r.Bytes(sizes[0]);
  if (!keys) return fail("truncated in the key area");
  out += "keys (" + std::to_string(sizes[0]) + " bytes)\n";
  for (uint32_t i = 0; i < sizes[0]; i += 16) {
    out += "  " + Hex(i, 4) + " ";
    for (uint32_t k = i; k < i + 16 && k < sizes[0]; ++k) out += " " + Hex(keys[k], 2);
    out += "\n";
  }

  size_t publicsStart = r.pos();
  const uint8_t* pub = r.Bytes(sizes[1]);
  if (!pub) return fail("truncated in the publics block");
  Reader pr(pub, sizes[1]);
  uint32_t blockSize = pr.U16();
  uint32_t count = pr.U16();
  out += "publics (" + std::to_string(blockSize) + " bytes, " + std::to_string(count) + " records)\n";
  if (blockSize != sizes[1]) return fail("publics block size differs from the block table");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = pr.U16();
    uint32_t address = pr.U16();
    uint32_t pkind = pr.U8();
    pr.Bytes(8);
    uint32_t nameLength = pr.U8();
    const uint8_t* name = pr.Bytes(nameLength);
    if (pr.failed() || !name) return fail("publics record " + std::to_string(i) + " runs past the block");
    // The length counts the 12 bytes after the length field (address 2, kind 1, eight skipped
    // bytes, name length 1) plus the name.
    if (length != nameLength + 12) return fail("publics record " + std::to_string(i) + " has a bad length");
    out += "  " + std::string(reinterpret_cast<const char*>(name), nameLength) + "  kind " +
           std::to_string(pkind) + "  address " + Hex(address, 4) + "\n";
  }
  (void)publicsStart;

  const uint8_t* code = r.Bytes(sizes[2]);
  if (!code) return fail("truncated in the bytecode");
  out += "code (" + std::to_string(sizes[2]) + " bytes)\n";
  out += ListCode(code, sizes[2]);
  // Bytes after the code, such as an appended debug block, are counted but not listed.
  if (r.pos() < file.size())
    out += "trailer (" + std::to_string(file.size() - r.pos()) + " bytes after the code)\n";
  return out;
}

}  // namespace zk::output
