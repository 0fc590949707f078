// A reference interpreter of the compiled macro code, for tests: it loads a
// compiled macro file and runs its procedures on a model of the editor's
// machine (accumulator, evaluation stack, frames, strings with their length
// words), and stops with a clear report on anything a correct compilation
// never does: a stack imbalance, a jump outside the code, an instruction it
// does not know, a memory access outside the machine, or too many steps.
//
// It shares only the format headers with the compiler: the instruction
// table (codes, mnemonics, operand layouts, stack effects), the built-in
// command table (ids, signatures, result types) and the layout of the
// compiled file. How each instruction behaves is written here, from the
// effects the instruction set promises, and checked against the stack
// effects of the table at every step.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zk::interp {

struct PublicEntry {
  std::string name;
  int kind = 0;
  int address = 0;
};

// The parts of a compiled macro file that the interpreter needs.
struct MacImage {
  std::vector<uint8_t> code;  // the bytecode block: offset 0 is code offset 0
  int32_t entries[4] = {-1, -1, -1, -1};  // Main, WhenLoaded, WhenPurged, MainMenu
  std::vector<PublicEntry> publics;

  // Code offset of the public procedure `name` (letter case ignored), or -1.
  int FindPublic(const std::string& name) const;
};

// Reads the bytes of a compiled macro file; false with a reason when they do
// not hold one.
bool LoadMacro(const std::string& bytes, MacImage& image, std::string& error);
bool LoadMacroFile(const std::string& path, MacImage& image, std::string& error);

// Size in bytes of the instruction at `at` (operands and inline data
// included), or 0 when it runs past the end of the code.
int InstructionSize(const uint8_t* code, int size, int at);
inline int InstructionSize(const std::vector<uint8_t>& code, int at) {
  return InstructionSize(code.data(), static_cast<int>(code.size()), at);
}

enum class Outcome {
  Returned,            // the called procedure returned
  Halted,              // a HALT instruction ended the run
  StackImbalance,      // values left over at a return, or taken that were never pushed
  JumpOutside,         // a jump or call whose target lies outside the code
  UnknownInstruction,  // a byte that is no instruction and no known built-in id
  StepLimit,           // more instructions than the step limit allows
  BadAccess,           // a memory access outside the machine
  BadArithmetic,       // division by zero or a quotient that does not fit
  CallDepth,           // calls nested deeper than the limit
};
const char* OutcomeName(Outcome outcome);

// One call of a built-in command: its name as the table writes it and its
// arguments as text (numbers in decimal, strings in double quotes).
struct RecordedCall {
  std::string name;
  std::vector<std::string> args;
  std::string Text() const;
  bool operator==(const RecordedCall&) const = default;
};

struct RunResult {
  Outcome outcome = Outcome::Returned;
  std::string detail;  // what stopped the run, with the code offset
  int pc = 0;          // offset of the instruction that stopped the run
  int32_t a = 0;       // the accumulator at the end
  long steps = 0;
  bool ok() const { return outcome == Outcome::Returned || outcome == Outcome::Halted; }
};

class Machine {
 public:
  explicit Machine(const MacImage& image);

  long stepLimit = 2000000;
  int maxCallDepth = 200;

  // Calls the procedure at code offset `address`, first pushing `args` left
  // to right as a caller does, and runs until it returns or the run stops.
  RunResult Call(int address, const std::vector<int32_t>& args = {});

  // Every built-in call made since the machine was made, in order.
  const std::vector<RecordedCall>& calls() const { return calls_; }
  // Per code offset: whether an instruction starting there ran.
  const std::vector<bool>& executed() const { return executed_; }
  int32_t ReadInt(int address) const;
  std::string ReadString(int address) const;
  int codeSize() const { return codeSize_; }

 private:
  struct Frame {
    int returnPc;
    int fp;
    int savedSp;
    size_t stackBase;  // evaluation stack depth the procedure must return with
    int entry;
  };
  struct Stop {
    Outcome outcome;
    std::string detail;
  };

  [[noreturn]] void Fail(Outcome outcome, const std::string& detail);
  void Check(int address, int size) const;
  uint8_t Byte(int address) const;
  int32_t Read32(int address) const;
  int Read16(int address) const;
  void Write8(int address, uint8_t v);
  void Write16(int address, int v);
  void Write32(int address, int32_t v);
  std::string Text(int address) const;  // a string at `address`
  std::string CText(int address) const;  // a NUL-terminated text
  void WriteText(int address, const std::string& text, int capacity);
  int NewString(const std::string& text);  // scratch storage for built-in results

  void Push(int32_t v);
  int32_t Pop();
  void Enter(int target, int returnPc);
  int JumpTarget(int operandPos, int offset) const;
  void Step();
  void CallBuiltin(int id);
  void Format(int kind);

  std::vector<uint8_t> mem_;
  int codeSize_ = 0;
  std::vector<int32_t> stack_;
  std::vector<Frame> frames_;
  std::vector<size_t> extMarks_;
  std::vector<RecordedCall> calls_;
  std::vector<bool> executed_;
  std::map<int, int32_t> intSettings_;  // editor settings by number
  std::map<int, std::string> strSettings_;
  std::map<int32_t, int32_t> cfgInts_;  // configuration values by index
  std::map<int32_t, std::string> cfgStrs_;
  int32_t a_ = 0;
  int pc_ = 0;
  int sp_ = 0;
  int heapNext_ = 0;
  int fill_ = ' ';
  int base_ = 10;
  bool halted_ = false;
};

}  // namespace zk::interp
