#include "decls/unit.h"

#include <optional>

#include "base/text.h"
#include "codegen/charsets.h"
#include "codegen/directives.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/fixups.h"
#include "codegen/statements.h"
#include "decls/config.h"
#include "decls/data.h"
#include "decls/helpdata.h"
#include "decls/keydefs.h"
#include "decls/menus.h"
#include "decls/state.h"
#include "frontend/directives.h"

namespace zk::decls {

using namespace base;
using namespace frontend;
using base::EqualsNoCase;
using codegen::EmitByte;
using codegen::EmitDword;
using codegen::EmitOpcode;
using codegen::EmitWord;
using base::ReportAt;
using frontend::ReportAtToken;

namespace {

// The passing modifiers after `:` in the parameters of external functions.
const char* const kModifierNames[] = {"byte", "word", "long", "strval", "strptr",
                                      "strptrref", "strref", "cstrval", nullptr};
const int32_t kModifierCodes[] = {PASS_BYTE,   PASS_WORD,      PASS_LONG,   PASS_STRVAL,
                                  PASS_STRPTR, PASS_STRPTRREF, PASS_STRREF, PASS_CSTRVAL};

// The frame offset of the last parameter; each earlier one lies a slot
// higher, and a var string takes two slots (its capacity, then its address).
constexpr int32_t kLastParamOffset = 12;

// An import block: a flags byte, then the offset of the library's name.
constexpr uint8_t kImportBlock = 0x80;
constexpr uint8_t kImportSystemLibrary = 0x40;  // the name was written <name>
// The convention byte of an import entry.
constexpr uint8_t kConventionPascal = 0x00;
constexpr uint8_t kConventionC = 0x20;
constexpr size_t kExportNameMax = 254;

// A binary block starts on a paragraph, the gap filled with NOPs.
constexpr int32_t kBinaryAlign = 16;
constexpr uint8_t kBinaryFill = 0x90;
constexpr size_t kBinaryChunk = 4096;  // bytes read from a binary file at a time

struct ParamSlot {
  Symbol* symbol;
  int32_t typeWord;
  int32_t passing;
};

// A parameter's type, from its words (`integer`, `var string`, ...; in
// internal mode also the named code objects); returns the type word and
// sets the symbol kind the parameter takes. Stops at the name.
int32_t ReadParameterType(DeclState& c, int32_t& kind) {
  int32_t typeWord = TY_NONE;
  kind = SK_DATA;
  int tk = c.lex.token.kind;
  if (tk == TK_VAR) {
    NextToken(c);
    if (c.lex.token.kind == TK_INTEGER)
      typeWord = TY_VAR_INTEGER;
    else if (c.lex.token.kind == TK_KW_STRING)
      typeWord = TY_VAR_STRING;
    else
      ReportAtToken(c, msg::kInvalidParameterType);
  } else if (tk == TK_INTEGER) {
    typeWord = TY_INTEGER;
  } else if (tk == TK_KW_STRING) {
    typeWord = TY_STRING_PARAM;
  } else if (c.internalMode && tk == TK_KEYDEF) {
    typeWord = ARG_KEYDEF_PARAM;
    kind = SK_KEYDEF;
  } else if (c.internalMode && tk == TK_CMDMAP) {
    typeWord = ARG_CMDMAP_PARAM;
    kind = SK_CMDMAP;
  } else if (c.internalMode && tk == TK_DATADEF) {
    typeWord = ARG_DATADEF_PARAM;
    kind = SK_DATADEF;
  } else if (c.internalMode && tk == TK_HELPDEF) {
    typeWord = ARG_HELPDEF_PARAM;
    kind = SK_HELPDEF;
  } else {
    ReportAtToken(c, msg::kInvalidParameterType);
  }
  NextToken(c);
  return typeWord;
}

// How a parameter is passed unless a modifier says otherwise: external
// functions take longs (a var string its reference), user procedures the
// codes of their own calls.
int32_t DefaultPassing(int32_t typeWord, int32_t kind, bool external) {
  if (kind != SK_DATA) return PASS_INT;
  if (typeWord == TY_VAR_STRING) return external ? PASS_STRREF : PASS_STR_REF;
  if (external) return PASS_LONG;
  if (typeWord == TY_INTEGER) return PASS_INT;
  return typeWord == TY_VAR_INTEGER ? PASS_INT_REF : PASS_STR;
}

// `: modifier` after a parameter name; the references are refused.
int32_t ReadPassingModifier(DeclState& c) {
  NextToken(c);
  int index = FindWord(c, kModifierNames);
  int32_t code = kModifierCodes[index < 0 ? 0 : index];
  if (code == PASS_STRREF || code == PASS_STRPTRREF) {
    ReportAtToken(c, msg::kIncompatibleModifier, {std::string(c.lex.token.text)});
    code = PASS_STRPTR;
  }
  ExpectWord(c, kModifierNames);
  return code;
}

// One parameter: its type, its name (declared in the local table) and its
// passing code.
ParamSlot ReadParameter(DeclState& c) {
  bool external = c.unit.externalMode;
  int32_t kind = SK_DATA;
  int32_t typeWord = ReadParameterType(c, kind);
  int32_t passing = DefaultPassing(typeWord, kind, external);
  Symbol* p = DeclareFromToken(c, 0);
  if (c.lex.token.kind != TK_IDENT) ReportExpected(c, "variable identifier");
  NextToken(c);
  p->kind = kind;
  p->type = typeWord;
  p->flags = SF_SET | (external ? SF_USED : 0);
  if (c.lex.token.kind == TK_COLON) passing = ReadPassingModifier(c);
  return {p, typeWord, passing};
}

// The parameter list `( ... )`; returns the descriptor (null when empty) and
// the size of the parameter area.
std::shared_ptr<ParamDescriptor> ParseParameters(DeclState& c, int32_t& paramBytes) {
  // Room for the usual few parameters at once, rather than growing step
  // by step.
  constexpr size_t kUsualParams = 8;
  std::vector<ParamSlot> list;
  ExpectToken(c, TK_LPAREN);
  if (c.lex.token.kind != TK_RPAREN) {
    list.reserve(kUsualParams);
    for (;;) {
      list.push_back(ReadParameter(c));
      if (c.lex.token.kind != TK_COMMA) break;
      NextToken(c);
      if (c.lex.token.kind == TK_RPAREN) ReportAtToken(c, msg::kSyntaxError);
    }
  }

  int32_t next = kLastParamOffset;
  for (size_t i = list.size(); i-- > 0;) {
    list[i].symbol->address = next;
    next += kIntSize;
    if (list[i].typeWord == TY_VAR_STRING) {
      list[i].symbol->address = next;
      next += kIntSize;
    }
  }
  // The first parameter must stay within a word's reach, or it would be
  // addressed at a wrapped, wrong offset.
  if (next - kIntSize > codegen::kMaxFrameData) ReportAtToken(c, msg::kLocalDataTooLarge);
  ExpectToken(c, TK_RPAREN);
  paramBytes = next - kLastParamOffset;
  if (list.empty()) return nullptr;
  auto desc = std::make_shared<ParamDescriptor>();
  desc->params.reserve(list.size());
  for (const ParamSlot& p : list) desc->params.push_back({p.typeWord, p.passing});
  return desc;
}

bool SameDescriptor(const std::shared_ptr<ParamDescriptor>& a,
                    const std::shared_ptr<ParamDescriptor>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

std::string ReadStringConstant(DeclState& c) {
  std::string text;
  codegen::ReadConstantStringInto(c, text);
  return text;
}

int32_t ReadEntryOffset(DeclState& c) { return codegen::ParseConstant(c); }

// `integer`/`string` at the top level: data, or a typed procedure. Returns
// the procedure's symbol when it was one.
Symbol* CompileTyped(DeclState& c) {
  if (c.lex.token.kind == TK_INTEGER) return DeclareIntegers(c, true);
  return DeclareStrings(c, true);
}

void CompilePublic(DeclState& c) {
  Position keyword = TokenPosition(c);
  bool isProtected = c.lex.token.kind == TK_PROTECTED;
  // The mode of the file the declaration stands in: by the time the
  // procedure is read, its file may have ended.
  bool internal = c.internalMode;
  c.unit.publicMode = true;
  NextToken(c);
  Symbol* s = CompileProcedureHeaderStart(c);
  if (!internal && s->params && s->params->Count() > 0)
    ReportAt(c, msg::kPublicParams, keyword);
  // A procedure declared forward before is made public here as well.
  s->flags |= SF_USED | SF_PUBLIC;
  c.unit.publicMode = false;
  if (isProtected) s->flags |= SF_PROTECTED;
}

void CompileForward(DeclState& c) {
  int32_t mark = c.code.length;
  c.unit.forwardMode = true;
  NextToken(c);
  switch (c.lex.token.kind) {
    case TK_PROC:
    case TK_INTEGER:
    case TK_KW_STRING:
      CompileProcedureHeaderStart(c);
      break;
    case TK_PUBLIC:
      if (c.options.bindingSource) {
        ReportAtToken(c, msg::kRoutineExpected);
        break;
      }
      c.unit.publicMode = true;
      NextToken(c);
      CompileProcedureHeaderStart(c);
      c.unit.publicMode = false;
      break;
    case TK_MENU:
    case TK_MENUBAR:
      NextToken(c);
      DeclareMenu(c);
      break;
    case TK_KEYDEF:
      NextToken(c);
      DeclareRoutine(c, TY_NONE, SK_KEYDEF);
      break;
    case TK_DATADEF:
      NextToken(c);
      DeclareRoutine(c, TY_NONE, SK_DATADEF);
      break;
    case TK_HELPDEF:
      NextToken(c);
      DeclareRoutine(c, TY_NONE, SK_HELPDEF);
      break;
    default:
      ReportAtToken(c, msg::kRoutineExpected);
      break;
  }
  codegen::SetCodeLength(c, mark);
  c.unit.forwardMode = false;
}

struct ImportEntry {
  Symbol* symbol;
  int32_t offset;
  std::string exportName;
};

void CompileDll(DeclState& c) {
  c.unit.externalMode = true;
  NextToken(c);
  std::string library = ReadStringConstant(c);
  uint8_t flags = kImportBlock;
  if (!library.empty() && library[0] == '<') {
    library.erase(0, 1);
    if (!library.empty() && library.back() == '>') library.pop_back();
    flags = kImportBlock | kImportSystemLibrary;
  }
  int32_t block = c.code.length;
  EmitByte(c, flags);
  EmitDword(c, 0);
  std::vector<ImportEntry> entries;
  while (c.lex.token.kind != TK_END) {
    int32_t mark = c.code.length;
    Symbol* s = CompileProcedureHeaderStart(c);
    codegen::SetCodeLength(c, mark);
    std::string exportName = s->name;
    if (c.lex.token.kind == TK_COLON) {
      NextToken(c);
      exportName = ReadStringConstant(c);
      if (exportName.size() > kExportNameMax) exportName.resize(kExportNameMax);
    }
    s->flags |= SF_IMPORTED;
    s->address = c.code.length;
    entries.push_back({s, c.code.length, exportName});
    EmitByte(c, kConventionPascal);
    EmitDword(c, 0);
  }
  ExpectKeyword(c, TK_END);
  if (!entries.empty()) {
    c.code.PatchDword(block + 1, c.code.length);
    codegen::EmitBytes(c, static_cast<int32_t>(library.size()) + 1, library.c_str());
    for (const ImportEntry& e : entries) {
      c.code.PatchDword(e.offset + 1, c.code.length);
      if (e.symbol->flags & SF_NOT_PASCAL) c.code.At(e.offset) = kConventionC;
      codegen::EmitBytes(c, static_cast<int32_t>(e.exportName.size()) + 1, e.exportName.c_str());
    }
  }
  c.unit.externalMode = false;
}

void CompileBinary(DeclState& c) {
  ReportAtToken(c, msg::kNotSupportedWin32, {"Binary", ""});
  c.unit.externalMode = true;
  NextToken(c);
  int32_t start = c.code.length;
  while (c.code.length % kBinaryAlign != 0 && c.code.length < c.code.capacity)
    EmitByte(c, kBinaryFill);
  int32_t base = c.code.length;
  std::string fileName;
  if (ReadFileName(c, false, fileName)) {
    NextToken(c);
    int slot = base::OpenFile(c, 'r', fileName);
    if (slot >= 0) {
      uint8_t buffer[kBinaryChunk];
      for (;;) {
        int64_t n = base::ReadFile(c, sizeof buffer, buffer, slot);
        if (n <= 0) break;
        codegen::EmitBytes(c, static_cast<int32_t>(n), buffer);
      }
      base::CloseFile(c, slot);
      c.files.top = slot - 1;
    }
    while (c.lex.token.kind != TK_END) {
      int32_t mark = c.code.length;
      Symbol* s = CompileProcedureHeaderStart(c);
      codegen::SetCodeLength(c, mark);
      ExpectToken(c, TK_COLON);
      int32_t offset = ReadEntryOffset(c);
      s->aux = base;
      s->address = base + offset;
      s->flags |= SF_IMPORTED;
    }
    ExpectKeyword(c, TK_END);
  } else {
    while (c.lex.token.kind != TK_END) {
      int k = c.lex.token.kind;
      if (k == TK_CARET) {
        NextToken(c);
        if (c.lex.token.kind != TK_NUMBER) frontend::ReportUnexpected(c);
        EmitByte(c, c.lex.token.value);
        NextToken(c);
        continue;
      }
      if (k != TK_PROC && k != TK_INTEGER && k != TK_KW_STRING) {
        frontend::ReportUnexpected(c);
        continue;
      }
      int32_t mark = c.code.length;
      Symbol* s = k == TK_PROC ? CompileProcedure(c, TY_NONE) : CompileTyped(c);
      if (!s) continue;
      codegen::SetCodeLength(c, mark);
      s->aux = base;
      if (c.lex.token.kind == TK_COLON) {
        NextToken(c);
        s->address = base + ReadEntryOffset(c);
      } else {
        s->address = c.code.length;
      }
      s->flags |= SF_IMPORTED;
    }
    ExpectKeyword(c, TK_END);
  }
  codegen::AddMapLine(c, MAP_BINARY, fileName, c.code.length - start,
                      c.body.frame.paramBytes + c.body.frame.localBytes);
  c.unit.externalMode = false;
}

// The first description line is kept in a field of 256 bytes; the later
// ones are packed, whose length field holds 255.
constexpr size_t kFirstDescriptionMax = 256;
constexpr size_t kPackedDescriptionMax = 255;

// At a top-level `$`: the rest of the line is a description line. A line
// longer than its field is cut there, with a warning.
void HandleDollarLine(DeclState& c) {
  Position at = TokenPosition(c);
  ReadRestOfLine(c);
  UnitResults& u = c.results;
  std::string line(c.lex.token.text);
  size_t limit = u.descriptionTaken ? kPackedDescriptionMax : kFirstDescriptionMax;
  if (line.size() > limit) {
    ReportAt(c, msg::kStringTruncated, at);
    line.resize(limit);
  }
  if (!u.descriptionTaken) {
    u.firstDescription = line;
    u.descriptionTaken = true;
  } else {
    u.descriptionLines.push_back(line);
  }
  NextToken(c);
}

}  // namespace

void CompileUnit(DeclState& c) {
  c.diag.linePending = true;
  NextToken(c);
  for (;;) {
    c.unit.declContext = CTX_TOP;
    switch (c.lex.token.kind) {
      case TK_EOF:
        if (c.lex.conditionalDepth != 0) ReportAtToken(c, msg::kUnmatchedIf);
        return;
      case TK_PROC: CompileProcedure(c, TY_NONE); break;
      case TK_INTEGER:
      case TK_KW_STRING: CompileTyped(c); break;
      case TK_CONSTANT: DeclareConstants(c, false); break;
      case TK_REGISTER: DeclareRegister(c); break;
      case TK_HASH: codegen::CompileDirective(c); break;
      case TK_PUBLIC:
      case TK_PROTECTED: CompilePublic(c); break;
      case TK_FORWARD: CompileForward(c); break;
      case TK_DLL: CompileDll(c); break;
      case TK_BINARY: CompileBinary(c); break;
      case TK_DOLLAR: HandleDollarLine(c); break;
      case TK_KEY: CompileKeyAssignment(c); break;
      case TK_KEYDEF: CompileKeydef(c); break;
      case TK_CMDMAP: CompileCmdMap(c); break;
      case TK_MENU:
      case TK_MENUBAR: CompileMenu(c); break;
      case TK_HELPDEF: CompileHelpDef(c); break;
      case TK_DATADEF: CompileDataDef(c); break;
      case TK_CONFIG: CompileConfig(c); break;
      default: frontend::ReportUnexpected(c); break;
    }
  }
}

Symbol* CompileProcedureHeaderStart(DeclState& c) {
  switch (c.lex.token.kind) {
    case TK_PROC:
      return CompileProcedure(c, TY_NONE);
    case TK_INTEGER:
      NextToken(c);
      return CompileProcedure(c, TY_INTEGER);
    case TK_KW_STRING:
      NextToken(c);
      return CompileProcedure(c, TY_STRING);
    default:
      ReportAtToken(c, msg::kProcHeaderExpected);
      return nullptr;
  }
}

Symbol* CompileProcedure(DeclState& c, int32_t resultType) {
  UnitState& u = c.unit;
  // Only a body that is compiled is code: a forward declaration and the
  // functions of dll and binary blocks leave nothing to show in the map
  // or the debugger.
  bool body = !u.forwardMode && !u.externalMode;
  if (body) codegen::AddLineRecord(c);
  Position keyword = TokenPosition(c);
  ExpectKeyword(c, TK_PROC);
  bool pascal = false;
  if (u.externalMode &&
      (EqualsNoCase(c.lex.token.text, "pascal") || EqualsNoCase(c.lex.token.text, "_pascal"))) {
    pascal = true;
    NextToken(c);
  }
  std::string name(c.lex.token.text);
  Position namePos = TokenPosition(c);
  int32_t nameSource = c.lex.token.sourceIndex;
  std::optional<frontend::OpenBlock> open;
  if (body) open.emplace(c, "proc " + name, keyword);
  bool existed = false;
  Symbol* s = DeclareRoutine(c, resultType, SK_PROC, &existed);
  if (!pascal) s->flags |= SF_NOT_PASCAL;

  int32_t paramBytes = 0;
  // The local names from here on are this procedure's, its parameters first.
  if (c.sym.index.collecting) c.sym.index.scope = name;
  std::shared_ptr<ParamDescriptor> desc = ParseParameters(c, paramBytes);
  if (c.sym.index.collecting) c.sym.index.scopeParameters = desc ? desc->Count() : 0;
  BeginProcedureCode(c, paramBytes);
  if (existed && (u.externalMode || !SameDescriptor(s->params, desc)))
    ReportAt(c, msg::kRedeclaration, namePos, {name});
  s->params = desc;
  s->size = paramBytes;

  if (body) {
    if (c.options.debugInfo) {
      s->debugScope = c.debug.procedureNumber;
      s->debugSource = nameSource;
    }
    codegen::CountParameters(c, desc ? desc->Count() : 0);
    u.declContext = CTX_PROC;
    u.currentProc = s;
    s->flags |= SF_DEFINED | SF_ASSIGNED;
    s->address = c.body.frame.codeStart;
    base::ProgressDot(c);
    CompileLocalDeclarations(c);
    codegen::CompileStatements(c);
    codegen::AddLineRecord(c);
  }
  EndProcedure(c, resultType, name);
  if (body) {
    const FrameState& f = c.body.frame;
    codegen::AddMapLine(c, MAP_PROC, s->name, f.codeLength,
                        f.paramBytes + f.localBytes + f.temps.tempMax);
    if (c.options.debugInfo) {
      s->debugEnd = s->address + f.codeLength - 1;
      ++c.debug.procedureNumber;
    }
  }
  u.currentProc = nullptr;
  return s;
}

void BeginProcedureCode(DeclState& c, int32_t paramBytes) {
  // A fresh body: no look-back, jump or frame of the one before reaches it.
  c.body.Begin(c.code.length, paramBytes);
  c.code.bodyStarted = true;
  if (paramBytes > 0) {
    EmitOpcode(c, format::OP_PARMS);
    EmitWord(c, paramBytes);
  }
  EmitOpcode(c, format::OP_FRAME);
  EmitWord(c, 0);
}

namespace {

using codegen::Landing;
using codegen::PreviousInstruction;

// PARMS and FRAME at a procedure's entry: an opcode and a word each.
constexpr int32_t kEntryInstructionSize = 3;

// At `end`: a typed procedure must end in a `return` that no jump passes.
void CheckReturnValue(DeclState& c, int32_t resultType, const std::string& name) {
  Position endPos = TokenPosition(c);
  ExpectEnd(c, name);
  if (resultType == TY_NONE) return;
  if (PreviousInstruction(c, Landing::Ignore) == format::OP_RET &&
      !codegen::IsJumpTarget(c, c.code.length))
    return;
  ReportAt(c, msg::kReturnValueExpected, endPos);
  if (resultType == TY_STRING) codegen::EmitStringLiteral(c, 0, "");
}

// The end-of-body rule: a body whose last instruction is a RET needs no
// second one. The jumps to the end of the body (dest = the code length)
// land on that RET instead, which returns as well.
void EndBody(DeclState& c) {
  if (PreviousInstruction(c, Landing::Ignore) == format::OP_RET)
    codegen::ShiftRoutine(c, -1, c.code.length - 1);
  else
    EmitOpcode(c, format::OP_RET);
}

// FRAME's operand becomes the size of the locals and temporaries; a
// procedure without any loses the instruction.
void SizeFrame(DeclState& c) {
  const FrameState& f = c.body.frame;
  int32_t frame = f.codeStart + (f.paramBytes > 0 ? kEntryInstructionSize : 0);
  int32_t size = f.localBytes + f.temps.tempMax;
  // The offsets of such temporaries have wrapped round to other slots.
  if (f.temps.beyondFrame) ReportAt(c, msg::kLocalDataTooLarge, f.temps.beyondAt);
  if (size == 0)
    codegen::RemoveCode(c, frame, kEntryInstructionSize);
  else
    c.code.PatchWord(frame + 1, size);
}

}  // namespace

void EndProcedure(DeclState& c, int32_t resultType, const std::string& name) {
  if (c.unit.declContext == CTX_PROC) CheckReturnValue(c, resultType, name);
  EndBody(c);
  if (!c.unit.forwardMode && !c.unit.externalMode)
    codegen::RecordVariables(c, c.sym.local, c.debug.procedureNumber);
  ReleaseScope(c, false, !c.unit.forwardMode);
  codegen::ResolveFixups(c, false);
  SizeFrame(c);
  c.body.frame.codeLength = c.code.length - c.body.frame.codeStart;
}

int32_t BeginRoutine(DeclState& c) {
  BeginProcedureCode(c, 0);
  return c.body.frame.codeStart;
}

int32_t EndRoutine(DeclState& c) {
  EndProcedure(c, TY_INTEGER, "");
  return c.body.frame.codeLength;
}

void ExpectEnd(DeclState& c, const std::string& name) {
  int line = c.lex.token.line;
  int file = c.lex.token.file;
  if (!ExpectKeyword(c, TK_END)) return;
  const Token& t = c.lex.token;
  if (t.kind == TK_IDENT && t.line == line && t.file == file) {
    if (!EqualsNoCase(t.text, name))
      ReportAtToken(c, msg::kIdentifierExpected, {name});
    else
      frontend::NoteNameToken(c, c.sym.global);
    NextToken(c);
  }
}

Symbol* DeclareRoutine(DeclState& c, int32_t type, int32_t kind, bool* found) {
  const Token& t = c.lex.token;
  if (t.kind != TK_IDENT) ReportAtToken(c, msg::kReservedKeyword, {std::string(t.text)});
  bool existed = false;
  Symbol* s = InsertSymbol(c, existed, t.At(), kInsertGlobal | kExpectExisting,
                           c.sym.global, t.text);
  if (existed) {
    if (s->kind != kind || s->type != type)
      ReportAtToken(c, msg::kRedeclaration, {std::string(t.text)});
    if (!c.unit.forwardMode) {
      if (s->flags & (SF_DEFINED | SF_ASSIGNED))
        ReportAtToken(c, msg::kDuplicateIdentifier, {std::string(t.text)});
      // Keydefs, menus and command maps are placed when they are complete;
      // the references to them are resolved then.
      int ctx = c.unit.declContext;
      if (ctx != CTX_KEYS && ctx != CTX_MENU && ctx != CTX_CMDMAP)
        codegen::ResolvePlaceholder(c.globalFixups, s->address, c.code.length);
      s->file = t.file;
      s->line = t.line;
      s->column = t.column;
    }
  } else {
    s->kind = kind;
    s->type = type;
    s->flags = c.unit.publicMode ? SF_PUBLIC : 0;
  }
  if (found) *found = existed;
  NextToken(c);
  return s;
}

}  // namespace zk::decls
