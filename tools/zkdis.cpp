// zkdis: lists a file that zk32 writes: a compiled macro file (header,
// description, key tables, publics and bytecode), an interface or settings
// file, or an editor's executable with the interface burned into it; with
// --changed only the settings that differ from the defaults; with --ops
// one procedure's instructions by mnemonic, jump targets as labels; with
// --record one menu, help, data or command-map record.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/disassembler.h"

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
    return 2;
  }
  const char* path = argv[argc - 1];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zkdis: cannot open '%s'\n", path);
    return 2;
  }
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool ok = true;
  std::string listing = ops      ? zk::output::ListProcedureOps(file, argv[2], ok)
                        : record ? zk::output::ListRecord(file, argv[2], ok)
                                 : zk::output::ListFile(file, changed, ok);
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return ok ? 0 : 1;
}
