// zkdis: lists a compiled macro file (header, description, key tables,
// publics, bytecode and the debugger information), or with --ops one procedure's instructions by
// mnemonic, jump targets as labels, or with --record one menu, help, data
// or command-map record.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/disassembler.h"

int main(int argc, char** argv) {
  std::string option = argc == 4 ? argv[1] : "";
  bool ops = option == "--ops";
  bool record = option == "--record";
  if (argc != 2 && !ops && !record) {
    std::fprintf(stderr,
                 "usage: zkdis FILE.mac\n"
                 "       zkdis --ops PROCEDURE FILE.mac\n"
                 "       zkdis --record MENU|KIND@OFFSET FILE.mac\n");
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
                                 : zk::output::ListMacroFile(file, ok);
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return ok ? 0 : 1;
}
