// zkdis: lists a compiled macro file (header, description, key tables,
// publics and bytecode), or with --ops one procedure's instructions by
// mnemonic, jump targets as labels.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/disassembler.h"

int main(int argc, char** argv) {
  bool ops = argc == 4 && std::strcmp(argv[1], "--ops") == 0;
  if (argc != 2 && !ops) {
    std::fprintf(stderr, "usage: zkdis FILE.mac\n       zkdis --ops PROCEDURE FILE.mac\n");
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
  std::string listing = ops ? zk::output::ListProcedureOps(file, argv[2], ok)
                            : zk::output::ListMacroFile(file, ok);
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return ok ? 0 : 1;
}
