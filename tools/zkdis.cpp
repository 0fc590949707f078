// zkdis: lists a compiled macro file (header, description, key tables,
// publics and bytecode).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "output/disassembler.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zkdis FILE.mac\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zkdis: cannot open '%s'\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool ok = true;
  std::string listing = zk::output::ListMacroFile(file, ok);
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return ok ? 0 : 1;
}
