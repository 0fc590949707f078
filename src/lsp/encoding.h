// Text as the protocol carries it and as the sources hold it. The
// protocol's strings are UTF-8 and its columns count UTF-16 code units; a
// source is 8-bit text. A byte above 127 is read as the character Windows
// code page 1252 gives it (the five bytes that page leaves undefined as the
// C1 controls of the same numbers), so every byte is one character of the
// Basic Multilingual Plane: one UTF-16 code unit. A character of the
// editor's text that no byte stands for is read as '?', twice for one above
// U+FFFF (two code units). So each UTF-16 code unit of the editor's text is
// one byte of the server's, and a column is the same number on both sides.
//
// Part of the protocol's side of the server, with the JSON: the analysis
// sees bytes and byte columns only.
#pragma once

#include <string>
#include <string_view>

namespace zk::lsp {

// The protocol's UTF-8 to the sources' bytes (invalid UTF-8 reads as '?').
std::string BytesFromUtf8(std::string_view utf8);
// The sources' bytes to UTF-8.
std::string Utf8FromBytes(std::string_view bytes);

// The path of a file: URI ("" for a URI of another scheme), and back.
std::string PathFromUri(std::string_view uri);
std::string UriFromPath(std::string_view path);

}  // namespace zk::lsp
