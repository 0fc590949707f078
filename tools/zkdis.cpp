// zkdis: lists a file that zk32 writes: a compiled macro file (header,
// description, key tables, publics, bytecode and the debugger
// information), an interface or settings file, or an editor's executable
// with the interface burned into it; with --changed only the settings that
// differ from the defaults; with --ops one procedure's instructions by
// mnemonic, jump targets as labels; with --record one menu, help, data or
// command-map record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/disassembler.h"
#include "output/macro_file.h"
#include "platform/platform.h"

namespace {

constexpr int kRefused = 2;

int Refuse(const std::string& text) {
  std::fprintf(stderr, "zkdis: %s\n", text.c_str());
  return kRefused;
}

// Reads the whole file into `file`; an empty string, or why it cannot be
// listed. Anything that is not a file zk32 writes (beginning with the
// signature) or an editor's executable (holding its configuration area
// further on) is refused before a line of listing is printed.
std::string Load(const std::string& path, std::vector<uint8_t>& file) {
  if (zk::platform::IsDirectory(path)) return "'" + path + "' is a directory, not a compiled macro file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open '" + path + "'";
  file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return "cannot read '" + path + "'";
  if (std::search(file.begin(), file.end(), std::begin(zk::kFileSignature),
                  std::end(zk::kFileSignature)) == file.end())
    return "'" + path + "' is not a compiled macro file, settings file or editor (it holds no FF FF \"Quorx\")";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string option = argc >= 3 ? argv[1] : "";
  bool ops = option == "--ops" && argc == 4;
  bool record = option == "--record" && argc == 4;
  bool changed = option == "--changed" && argc == 3;
  if (argc != 2 && !ops && !record && !changed) {
    std::fprintf(stderr,
                 "usage: zkdis FILE\n"
                 "       zkdis --changed FILE\n"
                 "       zkdis --ops PROCEDURE FILE\n"
                 "       zkdis --record MENU|KIND@OFFSET FILE\n");
    return kRefused;
  }
  try {
    std::vector<uint8_t> file;
    std::string refusal = Load(argv[argc - 1], file);
    if (!refusal.empty()) return Refuse(refusal);
    bool ok = true;
    std::string listing = ops      ? zk::output::ListProcedureOps(file, argv[2], ok)
                          : record ? zk::output::ListRecord(file, argv[2], ok)
                                   : zk::output::ListFile(file, changed, ok);
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    return Refuse(std::string(argv[argc - 1]) + ": " + e.what());
  }
}
