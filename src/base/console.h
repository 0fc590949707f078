// Where the compiler's text goes and where prompt replies come from. The
// program uses the process's standard streams; tests capture the text.
#pragma once

#include <cstddef>
#include <string>

namespace zk {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(const char* text, size_t length) = 0;
  virtual void Flush() = 0;
  // One line without its line end; false at the end of input.
  virtual bool ReadLine(std::string& line) = 0;
  virtual bool IsConsole() = 0;
};

// Standard output and standard input of the process.
class StdConsole : public Console {
 public:
  void Write(const char* text, size_t length) override;
  void Flush() override;
  bool ReadLine(std::string& line) override;
  bool IsConsole() override;
};

// Collects the output in memory and answers prompts from a fixed text.
class StringConsole : public Console {
 public:
  explicit StringConsole(std::string input = {}, bool console = false)
      : input_(std::move(input)), console_(console) {}
  void Write(const char* text, size_t length) override { output.append(text, length); }
  void Flush() override {}
  bool ReadLine(std::string& line) override;
  bool IsConsole() override { return console_; }
  std::string output;

 private:
  std::string input_;
  size_t read_ = 0;
  bool console_ = false;
};

}  // namespace zk
