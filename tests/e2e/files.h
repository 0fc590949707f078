// Whole-file reading and writing for the tests that run the real programs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace zk::e2e {

// The file's bytes; `ok` (when given) tells whether it could be opened.
inline std::string ReadAll(const std::string& path, bool* ok = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (ok) *ok = static_cast<bool>(in);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace zk::e2e
