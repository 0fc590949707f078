/*
 * Compiles `helpdef` and `datadef` blocks into the code buffer. Each block declares a routine
 * symbol whose address is where its record starts, then appends its constant text lines, packed by
 * PackText. A help screen first gets a zeroed menu-style header and its title, read with the menu
 * options allowed for help. Once the lines are known, a width or height still at 0 defaults to the
 * longest line or the line count, and WriteRecordHeader fills the header in place. Data blocks
 * have no header, only the packed lines.
 */
#include "decls/helpdata.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "codegen/directives.h"
#include "codegen/emit.h"
#include "codegen/map_records.h"
#include "decls/menus.h"
#include "decls/state.h"
#include "decls/unit.h"
#include "format/text_pack.h"

namespace zk::decls {

using namespace format;
using namespace frontend;

namespace {

// A help screen is as high as its text, up to what its count byte holds.
constexpr int32_t kHelpHeightMax = 255;
constexpr int32_t kHelpWidthMask = 0xFF;

void CompileLines(DeclState& c, bool help) {
  int32_t start = c.code.length;
  base::ProgressDot(c);
  c.unit.declContext = CTX_HELPDATA;
  Position keyword = TokenPosition(c);
  NextToken(c);
  std::string name(c.lex.token.text);
  frontend::OpenBlock open(c, (help ? "helpdef " : "datadef ") + name, keyword);
  Symbol* s = DeclareRoutine(c, TY_NONE, help ? SK_HELPDEF : SK_DATADEF);
  s->flags |= SF_SET;
  // WriteRecordHeader later patches the header at this offset, so it must be taken before anything
  // is emitted.
  s->address = c.code.length;
  MenuOptions o;
  if (help) {
    ParseMenuOptions(c, MASK_HELPDEF, o);
    for (int32_t i = 0; i < kMenuHeaderSize; ++i) codegen::EmitByte(c, 0);
    codegen::EmitByte(c, static_cast<int32_t>(o.title.size()));
    codegen::EmitBytes(c, static_cast<int32_t>(o.title.size()), o.title.data());
    // The editor's help on the keys: the interface header keeps where its
    // text begins.
    if (base::EqualsNoCase(name, "KeyAssignments")) {
      c.results.keyAssignmentsOffset = c.code.length;
      s->flags |= SF_USED;
    }
  }
  int32_t lines = 0;
  int32_t longest = CollectLines(c, lines);
  if (help) {
    // Options given a nonzero value win; otherwise, for example, 300 lines and no `height` store a
    // count of 255.
    if (o.width == 0) o.width = longest & kHelpWidthMask;
    if (o.count == 0) o.count = std::min(lines, kHelpHeightMax);
    WriteRecordHeader(c, s->address, kHelpMarker, o);
  }
  ExpectEnd(c, name);
  codegen::AddMapLine(c, help ? MAP_HELP : MAP_DATA, name, c.code.length - start, 0);
}

}  // namespace

void CompileHelpDef(DeclState& c) { CompileLines(c, true); }

void CompileDataDef(DeclState& c) { CompileLines(c, false); }

int32_t CollectLines(DeclState& c, int32_t& lineCount) {
  std::vector<std::string> lines;
  while (c.lex.token.kind != TK_END) {
    if (c.lex.token.kind == TK_HASH) {
      codegen::CompileDirective(c);
      continue;
    }
    // A line holds 255 characters at most: a longer one is cut there.
    bool constant = false;
    std::string line = ReadRecordText(c, &constant);
    // A string that is not constant ends the block's text and is not stored.
    if (!constant) break;
    lines.push_back(std::move(line));
  }
  PackedText packed = PackText(lines);
  codegen::EmitBytes(c, static_cast<int32_t>(packed.bytes.size()), packed.bytes.data());
  lineCount = static_cast<int32_t>(lines.size());
  return packed.maxLength;
}

}  // namespace zk::decls
