/*
 * Tests of the byte emitters and the jump fixup table, each on a fresh CodeHarness whose empty
 * code buffer sits inside a procedure body. Literal, slot and extended-opcode cases compare
 * emitted bytes with the shortest encodings. Fixup cases emit jumps with placeholders, resolve
 * them, then call ResolveFixups, which shortens jumps and compacts the buffer. The look-back that
 * folds a literal into a push, or a NOT into a jump, is checked to reset at cuts and landing
 * points. Fatal messages are caught by Guard, which sets fatal and leaves the text readable
 * through out().
 */
#include "codegen/emit.h"

#include <gtest/gtest.h>

#include "codegen/fixups.h"
#include "codegen/scoped.h"
#include "decls/unit.h"
#include "test_util.h"

namespace zk {
namespace {

using namespace codegen;
using namespace format;
using test::Harness;

// A context with a code buffer, positioned inside a procedure body.
struct CodeHarness : Harness {
  // Opens a one-character source and reads its token, so messages carry a place such as (1,1). The
  // buffer is then sized by hand, so capacity tests can pass a small value.
  explicit CodeHarness(int32_t capacity = 0xffe0) {
    Open("x");
    Next();
    c->code.capacity = capacity;
    c->code.bytes = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity));
    c->unit.declContext = CTX_PROC;
  }
  // Reads the bytes from index from up to the current length, so Bytes(5) skips the first five.
  std::vector<int> Bytes(int32_t from = 0) const {
    std::vector<int> out;
    for (int32_t i = from; i < c->code.length; ++i) out.push_back(c->code.bytes[i]);
    return out;
  }
};

TEST(Emit, LiteralsTakeTheirShortestForm) {
  struct Case {
    int32_t value;
    int opcode;
    int size;
  };
  // Boundaries come in pairs: 127 and -128 still fit one signed byte after the opcode, 128 and
  // -129 need a 16-bit operand, and 32767 and -32768 are the last values of that form. 0 and 1
  // have one-byte opcodes of their own.
  const Case cases[] = {
      {0, OP_LDLIT0, 1},      {1, OP_LDLIT1, 1},       {2, OP_LDLITBYTE, 2},
      {-1, OP_LDLITBYTE, 2},  {127, OP_LDLITBYTE, 2},  {128, OP_LDLITINT, 3},
      {-128, OP_LDLITBYTE, 2}, {-129, OP_LDLITINT, 3}, {32767, OP_LDLITINT, 3},
      {32768, OP_LDLITLONG, 5}, {-32768, OP_LDLITINT, 3}, {-32769, OP_LDLITLONG, 5},
  };
  for (const Case& tc : cases) {
    CodeHarness h;
    LoadLiteral(*h.c, tc.value);
    ASSERT_EQ(h.c->code.length, tc.size) << tc.value;
    EXPECT_EQ(h.c->code.bytes[0], tc.opcode) << tc.value;
  }
  // Operands are little-endian: -2 is the byte 0xfe, and 0x12345678 is written low byte first, as
  // 0x78 0x56 0x34 0x12.
  CodeHarness h;
  LoadLiteral(*h.c, -2);
  LoadLiteral(*h.c, 0x12345678);
  EXPECT_EQ(h.Bytes(), (std::vector<int>{166, 0xfe, 168, 0x78, 0x56, 0x34, 0x12}));
}

TEST(Emit, PushAfterSmallLiteralsFolds) {
  CodeHarness h;
  // LDLIT0 then PUSH becomes one PUSH0, and LDLIT1 then PUSH becomes one PUSH1. 5 has no such
  // form, so its LDLITBYTE and its PUSH both stay.
  LoadLiteral(*h.c, 0);
  PushAccumulator(*h.c);
  LoadLiteral(*h.c, 1);
  PushAccumulator(*h.c);
  LoadLiteral(*h.c, 5);
  PushAccumulator(*h.c);
  EXPECT_EQ(h.Bytes(), (std::vector<int>{OP_PUSH0, OP_PUSH1, OP_LDLITBYTE, 5, OP_PUSH}));
  // No fold across a cut: the look-back is forgotten.
  LoadLiteral(*h.c, 0);
  // Setting the length to itself removes no byte but still forgets the previous instruction, so
  // the PUSH cannot replace the LDLIT0.
  SetCodeLength(*h.c, h.c->code.length);
  PushAccumulator(*h.c);
  EXPECT_EQ(h.Bytes(5), (std::vector<int>{OP_LDLIT0, OP_PUSH}));
}

TEST(Emit, SlotEncodings) {
  struct Case {
    int32_t offset;
    bool global;
    std::vector<int> load, store;
  };
  // Globals take an unsigned byte up to 255 and a word beyond it; locals take a signed byte from
  // -128 to 127. Wide forms are little-endian: -129 is 0xff7f, written 0x7f 0xff.
  const Case cases[] = {
      {255, true, {OP_LDGLOB, 255}, {OP_STGLOB, 255}},
      {256, true, {OP_LDGLOBW, 0, 1}, {OP_STGLOBW, 0, 1}},
      {-128, false, {OP_LDLOC, 0x80}, {OP_STLOC, 0x80}},
      {127, false, {OP_LDLOC, 127}, {OP_STLOC, 127}},
      {-129, false, {OP_LDLOCW, 0x7f, 0xff}, {OP_STLOCW, 0x7f, 0xff}},
      {12, false, {OP_LDLOC, 12}, {OP_STLOC, 12}},
  };
  for (const Case& tc : cases) {
    CodeHarness h;
    LoadSlot(*h.c, tc.offset, tc.global);
    EXPECT_EQ(h.Bytes(), tc.load) << tc.offset;
    CodeHarness s;
    StoreSlot(*s.c, tc.offset, tc.global);
    EXPECT_EQ(s.Bytes(), tc.store) << tc.offset;
  }
}

TEST(Emit, ExtendedOpcodes) {
  struct Case {
    int id;
    std::vector<int> bytes;
  };
  // Ids above 255 become two bytes, the second being the id's low byte (274 = 256 + 18, 1402 = 5 ×
  // 256 + 122). Smaller ids are written as they are, and -1 writes nothing.
  const Case cases[] = {{274, {248, 18}}, {1402, {252, 122}}, {217, {217}}, {5, {5}}, {-1, {}}};
  for (const Case& tc : cases) {
    CodeHarness h;
    EmitExtOpcode(*h.c, tc.id);
    EXPECT_EQ(h.Bytes(), tc.bytes) << tc.id;
  }
  CodeHarness h;
  EmitExtOpcode(*h.c, 345);
  EXPECT_EQ(PreviousInstruction(*h.c, Landing::Ignore), 248);  // the prefix stands for the instruction
  EXPECT_EQ(h.Bytes(), (std::vector<int>{248, 89}));
}

TEST(Emit, CapacityRule) {
  // With 8 bytes of room and 7 used, one byte fits exactly. A word does not fit, and the failed
  // EmitWord leaves the length at 7 rather than writing half of it.
  CodeHarness h(8);
  h.c->code.length = 7;
  EmitByte(*h.c, 1);
  EXPECT_EQ(h.c->code.length, 8);
  EXPECT_FALSE(h.fatal);
  CodeHarness w(8);
  w.c->code.length = 7;
  w.Guard([&] { EmitWord(*w.c, 1); });
  EXPECT_TRUE(w.fatal);
  EXPECT_EQ(w.c->code.length, 7);
  EXPECT_NE(w.out().find("Error   2332  (1,1)      Macro too long"), std::string::npos);
  CodeHarness checked;
  // 70000 is beyond 16 bits and is fatal; -4 is accepted and written as the word 0xfffc.
  checked.Guard([&] { EmitWordChecked(*checked.c, 70000); });
  EXPECT_TRUE(checked.fatal);
  CodeHarness negative;
  EmitWordChecked(*negative.c, -4);
  EXPECT_EQ(negative.Bytes(), (std::vector<int>{0xfc, 0xff}));
}

TEST(Emit, StringLiteralsCarryAnOpcodeOnlyInCode) {
  CodeHarness h;
  // Inside a procedure the length word and the text follow an OP_LDSTR. At top level and in help
  // data only the little-endian length and the characters are written, so an empty string is just
  // its zero length.
  EmitStringLiteral(*h.c, 2, "ab");
  EXPECT_EQ(h.Bytes(), (std::vector<int>{OP_LDSTR, 2, 0, 'a', 'b'}));
  CodeHarness top;
  top.c->unit.declContext = CTX_TOP;
  EmitStringLiteral(*top.c, 2, "ab");
  EXPECT_EQ(top.Bytes(), (std::vector<int>{2, 0, 'a', 'b'}));
  CodeHarness help;
  help.c->unit.declContext = CTX_HELPDATA;
  EmitStringLiteral(*help.c, 0, "");
  EXPECT_EQ(help.Bytes(), (std::vector<int>{0, 0}));
}

TEST(Emit, StringTemporaries) {
  CodeHarness h;
  TempAllocator& t = h.c->body.frame.temps;
  // With 10 bytes of locals, a 255-character temporary reserves 257 bytes at -(10 + 257). The
  // 32-character one adds 34 more, landing at -301, whose address load carries the word 0xfed3.
  h.c->body.frame.localBytes = 10;
  StatementStart(*h.c);
  EXPECT_EQ(AllocTemp(*h.c, 255), -(10 + 257));
  LoadTempAddress(*h.c, 32);
  EXPECT_EQ(t.lastTemp, -(10 + 257 + 34));
  EXPECT_TRUE(t.tempInA);
  EXPECT_EQ(h.Bytes(), (std::vector<int>{OP_LDLOCADDR, 0xd3, 0xfe}));
  // Dropping the last temporary brings both tempTop and tempMax back to 257.
  UndoTemp(*h.c);
  EXPECT_EQ(t.tempTop, 257);
  EXPECT_EQ(t.tempMax, 257);
  {
    // ScopedValue restores tempMark when the block ends. A loop slot takes 4 bytes below the 257
    // in use and raises the mark to 261, which StatementStart then keeps as the floor of tempTop.
    ScopedValue loop(t.tempMark);
    EXPECT_EQ(AllocLoopSlot(*h.c), -(10 + 257 + 4));
    EXPECT_EQ(t.tempMark, 261);
    EXPECT_EQ(h.c->code.length, 3);  // the address load is not kept
    StatementStart(*h.c);
    EXPECT_EQ(t.tempTop, 261);  // the loop slot stays reserved
    EXPECT_FALSE(t.tempInA);
  }
  // The loop's end gives its slot back.
  EXPECT_EQ(t.tempMark, 0);
  // Once the mark is back at 0, a new statement frees every temporary.
  StatementStart(*h.c);
  EXPECT_EQ(t.tempTop, 0);
}

// ---- jumps and fixups ---------------------------------------------------------

void Filler(CodeHarness& h, int n) {
  // Each OP_INC is one byte, so n fillers move the next target n bytes further.
  for (int i = 0; i < n; ++i) EmitOpcode(*h.c, OP_INC);
}

TEST(Fixups, NotBeforeAConditionalJumpIsFoldedIntoIt) {
  CodeHarness h;
  LoadSlot(*h.c, -4, false);
  EmitOpcode(*h.c, OP_NOT);
  // The NOT is dropped and the JF is written as a JT at 2. The call returns the placeholder -4,
  // and the table entry still records OP_JF.
  int32_t p = EmitJump(*h.c, true, -1, OP_JF);
  EXPECT_EQ(p, -4);
  EXPECT_EQ(h.Bytes(), (std::vector<int>{OP_LDLOC, 0xfc, OP_JT, 2, 0}));
  EXPECT_EQ(h.c->body.fixups.entries.back().kind, OP_JF);
  // With the optimisation off (assignments), the NOT stays.
  CodeHarness a;
  // jumpsAsWritten turns the fold off, so both the NOT and the JF are kept.
  a.c->body.lookBack.jumpsAsWritten = true;
  EmitOpcode(*a.c, OP_NOT);
  EmitJump(*a.c, true, -1, OP_JF);
  EXPECT_EQ(a.Bytes(), (std::vector<int>{OP_NOT, OP_JF, 2, 0}));
}

TEST(Fixups, JumpsToJumpsAreThreaded) {
  CodeHarness h;
  // Both jumps are later resolved to 6, where the next JF is written.
  int32_t a = EmitJump(*h.c, false, -1, OP_JF);  // JF at 0, operand 1
  int32_t b = EmitJump(*h.c, false, -1, OP_JT);  // JT at 3
  ResolvePlaceholder(h.c->body.fixups, a, 6);
  ResolvePlaceholder(h.c->body.fixups, b, 6);
  // A JF landing on a JF testing the same value goes on to its destination;
  // a JT landing on a JF goes past it.
  int32_t target = 40;
  // Placing a JF to 40 at 6 rethreads the entries landing there. The first JF goes straight to 40.
  // The JT goes to 9, just past the three-byte JF, since a taken JT means the JF would not jump.
  EmitJump(*h.c, false, target, OP_JF);  // at 6
  EXPECT_EQ(h.c->body.fixups.entries[0].dest, 40);
  EXPECT_EQ(h.c->body.fixups.entries[1].dest, 9);
  // Anything landing on an unconditional JMP goes where it goes.
  EmitJump(*h.c, false, -1, OP_JT);       // at 9, lands on 12
  // Entry 3 is the JT at 9; its placeholder is resolved to 12, where the JMP follows.
  ResolvePlaceholder(h.c->body.fixups, h.c->body.fixups.entries[3].dest, 12);
  EmitJump(*h.c, false, 50, OP_JMP);      // at 12
  EXPECT_EQ(h.c->body.fixups.entries[3].dest, 50);
}

TEST(Fixups, ShorteningIsJudgedOncePerEntryInTableOrder) {
  // Offsets count from the operand byte. For 127, near lands 10 ahead and far 127 ahead; both
  // shorten, two bytes go, and the offsets become 9 and 125. For 128, the far entry is judged
  // first and does not fit a byte, so it stays a word. Only near shortens, and far's offset ends
  // at 127 without being judged again.
  for (int distance : {127, 128}) {
    CodeHarness h;
    int32_t far = EmitJump(*h.c, false, -1, OP_JMP);  // operand at 1
    int32_t near = EmitJump(*h.c, false, -1, OP_JMP);  // operand at 4, jumps 10 ahead
    Filler(h, 8);
    ResolvePlaceholder(h.c->body.fixups, near, 14);
    // Pads to a length of distance + 1, so the far target lies distance bytes past its operand at
    // 1.
    Filler(h, distance + 1 - h.c->code.length);
    ResolvePlaceholder(h.c->body.fixups, far, h.c->code.length);
    EXPECT_EQ(h.c->body.fixups.entries[0].dest - 1, distance);
    int32_t before = h.c->code.length;
    ResolveFixups(*h.c, false);
    std::vector<int> code = h.Bytes();
    if (distance == 127) {
      EXPECT_EQ(h.c->code.length, before - 2);
      EXPECT_EQ(code[0], OP_JMPS);
      EXPECT_EQ(code[1], 125);  // 127 minus the two bytes dropped behind it
      EXPECT_EQ(code[2], OP_JMPS);
      EXPECT_EQ(code[3], 9);
    } else {
      EXPECT_EQ(h.c->code.length, before - 1);
      EXPECT_EQ(code[0], OP_JMP);
      EXPECT_EQ(code[1] | (code[2] << 8), 127);
      EXPECT_EQ(code[3], OP_JMPS);
      EXPECT_EQ(code[4], 9);
    }
    // Every filler byte survived the compaction.
    for (size_t i = distance == 127 ? 4 : 5; i < code.size(); ++i) EXPECT_EQ(code[i], OP_INC);
  }
}

TEST(Fixups, BackwardJumpsAndMarkers) {
  CodeHarness h;
  // Offset 0 is marked as a jump target before any code, for the backward JMP after three INCs.
  int32_t head = MarkTarget(*h.c, FIX_MARK);
  Filler(h, 3);
  EmitJump(*h.c, false, head, OP_JMP);
  EXPECT_TRUE(IsJumpTarget(*h.c, 0));
  // The JMP at 3 is shortened: its byte 0xfc is -4, from the operand at 4 back to 0.
  ResolveFixups(*h.c, false);
  EXPECT_EQ(h.Bytes(), (std::vector<int>{OP_INC, OP_INC, OP_INC, OP_JMPS, 0xfc}));
}

TEST(Fixups, UnplacedLabelIsAnUndefinedFixup) {
  CodeHarness h;
  Filler(h, 2);
  // The placeholder is never resolved. ResolveFixups therefore reports origin 3 (two fillers, then
  // the opcode) and the placeholder -4 as the destination.
  EmitJump(*h.c, false, -1, OP_JMP);
  ResolveFixups(*h.c, false);
  EXPECT_NE(h.out().find("Error   2225  (0,0)      Undefined Fixup  Origin: 3   Destination: -4"),
            std::string::npos)
      << h.out();
}

TEST(Fixups, NothingIsResolvedAfterAnError) {
  CodeHarness h;
  // With an error already counted, ResolveFixups leaves the placeholder bytes 2, 0 unpatched.
  h.c->diag.errorCount = 1;
  int32_t p = EmitJump(*h.c, false, -1, OP_JMP);
  ResolvePlaceholder(h.c->body.fixups, p, 3);
  ResolveFixups(*h.c, false);
  EXPECT_EQ(h.Bytes(), (std::vector<int>{OP_JMP, 2, 0}));
}

TEST(Fixups, GlobalReferencesArePatchedWithAbsoluteAddresses) {
  CodeHarness h;
  EmitOpcode(*h.c, OP_CALL);
  // The entry goes into the global table and records the operand's position just after OP_CALL.
  // Its returned placeholder is written as the word to patch, and resolving with true writes
  // 0x1234 low byte first.
  int32_t p = AddFixup(*h.c, h.c->globalFixups, -1, h.c->code.length, FIX_ABSOLUTE);
  EmitWord(*h.c, p);
  ResolvePlaceholder(h.c->globalFixups, p, 0x1234);
  ResolveFixups(*h.c, true);
  EXPECT_EQ(h.Bytes(), (std::vector<int>{OP_CALL, 0x34, 0x12}));
}

TEST(Fixups, RemoveLastFixupOnAnEmptyTable) {
  CodeHarness h;
  h.Guard([&] { RemoveLastFixup(*h.c); });
  EXPECT_TRUE(h.fatal);
  EXPECT_NE(h.out().find("Fixup error"), std::string::npos);
}

TEST(Fixups, AJumpEmittedShortIsPatchedButNeverThreaded) {
  CodeHarness h;
  // The skip's entry stays at 5 when the JMP at 5 is placed. Its byte 4 is the distance from the
  // operand at 1 to 5, and the JMP's 0xfa is -6, back to 0.
  int32_t skip = EmitJumpAsWritten(*h.c, kNewPlaceholder, OP_JFS);  // operand at 1
  Filler(h, 3);
  PatchToHere(*h.c, skip);
  // An unconditional jump where the skip lands leaves the skip there.
  EmitJump(*h.c, false, 0, OP_JMP);
  EXPECT_EQ(h.c->body.fixups.entries[0].dest, 5);
  ResolveFixups(*h.c, false);
  EXPECT_EQ(h.Bytes(), (std::vector<int>{OP_JFS, 4, OP_INC, OP_INC, OP_INC, OP_JMPS, 0xfa}));
}

TEST(Fixups, PatchedJumpsLandBehindAnInstructionThatStays) {
  CodeHarness h;
  int32_t p = EmitJump(*h.c, false, kNewPlaceholder, OP_JT);
  LoadLiteral(*h.c, 0);
  PatchToHere(*h.c, p);
  // The JT's path does not run the LDLIT0: it may not become a PUSH0.
  PushAccumulator(*h.c);
  EXPECT_EQ(h.Bytes(3), (std::vector<int>{OP_LDLIT0, OP_PUSH}));
}

// A fatal message deep in an assignment's value, inside an iif and an
// argument list, unwinds them: the modes they set are as they were before.
TEST(Fixups, ModesComeBackWhenAFatalMessageUnwinds) {
  Harness h;
  h.c->code.capacity = 0xffe0;
  h.c->code.bytes = std::make_unique<uint8_t[]>(0xffe0);
  // kMaxNesting opening brackets inside the iif's argument list exceed the nesting limit. This is
  // fatal while the assignment, iif and argument-list modes are all set.
  h.Open("integer x\nproc Main()\n  x = iif(x, AdjPtr(" + std::string(kMaxNesting, '(') + "x");
  h.Guard([&] { decls::CompileUnit(*h.c); });
  ASSERT_TRUE(h.fatal);
  EXPECT_NE(h.out().find("Nesting exceeds 500 levels"), std::string::npos) << h.out();
  EXPECT_FALSE(h.c->body.lookBack.jumpsAsWritten);
  EXPECT_FALSE(h.c->inArgumentList);
  EXPECT_EQ(h.c->nesting, 0);
}

TEST(Fixups, ShortKindOfANonJump) {
  CodeHarness h;
  // A conditional jump maps to its short kind. A fixup kind that is not a jump is reported as
  // error 2348.
  EXPECT_EQ(ShortKind(*h.c, OP_JT), OP_JTS);
  h.Guard([&] { ShortKind(*h.c, FIX_ABSOLUTE); });
  EXPECT_NE(h.out().find("Error   2348  (0,0)      Invalid jump"), std::string::npos);
}

TEST(Labels, PlacedTwiceAndForwardGotos) {
  CodeHarness h;
  // Reopening on the text L makes L the current token, which becomes the name of the label
  // GotoLabel creates.
  h.Open("L");
  h.Next();
  GotoLabel(*h.c, OP_JMP);  // forward goto creates the label
  Filler(h, 1);
  // Defined as l, the label is found as L, so label names match without regard to case. It takes
  // address 4, after the three-byte JMP and one INC, and the forward goto's entry is resolved to
  // it.
  DefineLabel(*h.c, "l", {0, 5, 1});
  Symbol* s = frontend::FindSymbol(*h.c, h.c->sym.local, "L");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->address, 4);
  EXPECT_EQ(h.c->body.fixups.entries[0].dest, 4);
  // A second definition is error 2214 at its own place and keeps the first address.
  h.Guard([&] { DefineLabel(*h.c, "L", {0, 9, 3}); });
  EXPECT_NE(h.out().find("Error   2214  (9,3)      duplicate label 'L'"), std::string::npos)
      << h.out();
  EXPECT_EQ(s->address, 4);
}

}  // namespace
}  // namespace zk
