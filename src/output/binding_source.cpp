#include "output/binding_source.h"

#include <algorithm>

#include "output/state.h"

namespace zk::output {

namespace {

constexpr const char* kLineEnd = "\r\n";
// A line of bytes ends once its text is longer than this: after 12 bytes.
constexpr size_t kByteLineMax = 70;

// The lines of one stretch's bytes: "  0x4e, 0x00, ..." with ", " at the
// end of every full line, except behind the very last byte of the code.
std::string ByteLines(const std::vector<uint8_t>& area, int32_t from, int32_t to, bool isCode) {
  std::string out;
  std::string line;
  for (int32_t i = from; i < to; ++i) {
    line += line.empty() ? "  " : ", ";
    line += Format("0x%02x", {static_cast<int32_t>(area[static_cast<size_t>(i)])});
    if (line.size() > kByteLineMax) {
      bool lastOfCode = isCode && i + 1 == static_cast<int32_t>(area.size());
      if (!lastOfCode) line += ", ";
      out += line + kLineEnd;
      line.clear();
    }
  }
  if (!line.empty()) out += line + kLineEnd;
  return out;
}

struct Stretch {
  std::string name;
  int32_t from;
  int32_t to;
};

// The stretches of an area: the first named `baseName` from 0, then one
// from each start on. A start behind the previous one or outside the area
// begins none; one at the very end closes the walk.
std::vector<Stretch> Stretches(const std::string& baseName, std::vector<StretchStart> starts,
                               int32_t size) {
  std::stable_sort(starts.begin(), starts.end(),
                   [](const StretchStart& a, const StretchStart& b) { return a.offset < b.offset; });
  std::vector<Stretch> list;
  Stretch current{baseName, 0, 0};
  for (const StretchStart& s : starts) {
    if (s.offset < current.from || s.offset > size) continue;
    current.to = s.offset;
    list.push_back(current);
    if (s.offset == size) return list;
    current = {s.name, s.offset, 0};
  }
  current.to = size;
  list.push_back(current);
  return list;
}

std::string Declaration(const Stretch& s) {
  return "    unsigned char " + s.name + "[" + std::to_string(s.to - s.from) + "];" + kLineEnd;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

BindingTexts MakeBindingSource(const std::vector<uint8_t>& code,
                               const std::vector<StretchStart>& publics,
                               const std::vector<uint8_t>& keyArea,
                               const std::vector<StretchStart>& keydefs) {
  BindingTexts t;
  std::string& def = t.definitions;
  std::string& decl = t.declarations;
  def = std::string("#include \"../local.h\"") + kLineEnd + "#include \"bind.h\"" + kLineEnd +
        kLineEnd + "BindStuff bind_stuff = {" + kLineEnd;
  decl = std::string("typedef struct {") + kLineEnd;
  for (const Stretch& s :
       Stretches("BuiltInMacroBase", publics, static_cast<int32_t>(code.size()))) {
    decl += Declaration(s);
    def += std::string("{") + kLineEnd + ByteLines(code, s.from, s.to, true) + "}," + kLineEnd;
  }
  std::vector<Stretch> keys =
      Stretches("KeyDefBase", keydefs, static_cast<int32_t>(keyArea.size()));
  for (const Stretch& s : keys) {
    decl += Declaration(s);
    def += std::string("{") + kLineEnd + ByteLines(keyArea, s.from, s.to, false) + "}," + kLineEnd;
  }
  def += std::string("};") + kLineEnd;
  decl += std::string("} BindStuff;") + kLineEnd + kLineEnd + "extern BindStuff bind_stuff;" +
          kLineEnd;
  return t;
}

void WriteBindingSource(OutputState& c) {
  if (c.diag.errorCount != 0) return;
  std::vector<StretchStart> publics;
  std::vector<StretchStart> keydefs;
  for (const Symbol* s = c.sym.global.first; s; s = s->next) {
    if ((s->flags & SF_PUBLIC) && s->address >= 0) publics.push_back({s->name, s->address});
    if (s->kind == SK_KEYDEF && s->address >= 0) keydefs.push_back({s->name, s->address});
  }
  std::vector<uint8_t> code(c.code.bytes.get(), c.code.bytes.get() + c.code.length);
  BindingTexts texts = MakeBindingSource(code, publics, c.results.keyArea, keydefs);

  // The two files belong together: they take their places both or neither.
  Deliver(c, OutputKind::BindingDefinitions, c.names.outputName, Bytes(texts.definitions));
  Deliver(c, OutputKind::BindingDeclarations, c.names.headerName, Bytes(texts.declarations));
}

}  // namespace zk::output
