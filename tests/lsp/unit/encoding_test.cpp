// The protocol's UTF-8 and UTF-16 columns against the sources' 8-bit text:
// one byte for each UTF-16 code unit, so that columns agree.
#include <gtest/gtest.h>

#include "lsp/encoding.h"

namespace zk::lsp {
namespace {

TEST(LspEncoding, OneByteForEachUtf16CodeUnit) {
  struct Case {
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xe9"},                // U+00E9: its Latin-1 byte
      {"\xe2\x82\xac", "\x80"},                   // the euro sign of code page 1252
      {"\xc2\x81", "\x81"},                       // a byte 1252 leaves undefined
      {"\xe4\xb8\xad", "?"},                      // U+4E2D: one code unit, no byte
      {"\xf0\x9f\x98\x80.", "??."},               // U+1F600: two code units
      {"a\xff" "b\xc3", "a?b?"},                  // not UTF-8 at all
      {"\xe2\x82", "??"},                         // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(BytesFromUtf8(c.utf8), c.bytes) << c.utf8;
  // Every byte comes back as itself.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(BytesFromUtf8(Utf8FromBytes(all)), all);
  EXPECT_EQ(Utf8FromBytes("\x80\xe9"), "\xe2\x82\xac\xc3\xa9");
}

TEST(LspEncoding, FileUris) {
  EXPECT_EQ(PathFromUri("file:///home/me/my%20macros/Main.s"), "/home/me/my macros/Main.s");
  EXPECT_EQ(PathFromUri("FILE://host/x/y.s"), "/x/y.s");
  EXPECT_EQ(PathFromUri("file:///a%2fb"), "/a/b");
  EXPECT_EQ(PathFromUri("untitled:Untitled-1"), "");
  EXPECT_EQ(PathFromUri("file:///a%00b"), "");
  EXPECT_EQ(PathFromUri("file:"), "");
  EXPECT_EQ(UriFromPath("/home/me/my macros/a+b.s"), "file:///home/me/my%20macros/a%2Bb.s");
  EXPECT_EQ(PathFromUri(UriFromPath("/x/\xc3\xa9t\xc3\xa9 #1.s")), "/x/\xc3\xa9t\xc3\xa9 #1.s");
}

}  // namespace
}  // namespace zk::lsp
