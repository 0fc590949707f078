/*
 * Converts text between the protocol's UTF-8 and the sources' 8-bit bytes, and converts between
 * file URIs and paths. A 32-entry table for bytes 0x80 to 0x9f is where the code page differs from
 * the byte's own number. CodePointOf reads the table forward and ByteOf searches it backward.
 * Utf8FromBytes sends each byte through CodePointOf and PutUtf8, and BytesFromUtf8 decodes each
 * sequence and maps it back through ByteOf.
 */
#include "lsp/encoding.h"

#include <cstdint>

namespace zk::lsp {

namespace {

// Code page 1252 from 0x80 to 0x9f; the undefined bytes keep their numbers.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t CodePointOf(unsigned char byte) {
  // Any other byte is its own code point. For example, 0x93 reads kHigh[0x13], which is 0x201C.
  if (byte >= 0x80 && byte < 0xa0) return kHigh[byte - 0x80];
  return byte;
}

// The byte of a code point, or -1 when the code page has none.
int ByteOf(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xa0 && cp <= 0xff)) return static_cast<int>(cp);
  // The undefined bytes sit in the table under their own numbers, so a code point such as 0x81
  // still finds its byte here.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    // CodePointOf never gives more than 0xFFFF, so three bytes are enough. For example, 0x20AC
    // becomes E2 82 AC.
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

std::string BytesFromUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A lead byte from 0x80 to 0xc1, or from 0xf8 up, gets -1. That byte, like a sequence cut
    // short by the end of the text, becomes one '?', and decoding resumes at the next byte.
    int extra = b >= 0xf0 && b < 0xf8 ? 3 : b >= 0xe0 ? 2 : b >= 0xc2 && b < 0xe0 ? 1 : -1;
    uint32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0f : b & 0x1f;
    bool valid = extra > 0 && i + static_cast<size_t>(extra) < s.size();
    for (int k = 1; valid && k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xc0) != 0x80) valid = false;
      cp = (cp << 6) | (c & 0x3f);
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    int byte = ByteOf(cp);
    if (byte >= 0)
      out += static_cast<char>(byte);
    else
      out += cp > 0xffff ? "??" : "?";
  }
  return out;
}

std::string Utf8FromBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) PutUtf8(out, CodePointOf(static_cast<unsigned char>(ch)));
  return out;
}

std::string PathFromUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return "";
  for (size_t i = 0; i < kScheme.size(); ++i)
    if ((uri[i] | (i < 4 ? 0x20 : 0)) != kScheme[i]) return "";
  uri.remove_prefix(kScheme.size());
  size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return "";
  uri.remove_prefix(slash);  // a host name means nothing here
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '?' || uri[i] == '#') break;
    if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
      char ch = static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
      // A %00 would put a NUL into the path, so the whole URI gives "".
      if (ch == '\0') return "";
      path += ch;
    } else {
      path += uri[i];
    }
  }
  return path;
}

std::string UriFromPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char ch : path) {
    unsigned char u = static_cast<unsigned char>(ch);
    bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                 u == '/' || u == '-' || u == '.' || u == '_' || u == '~';
    if (plain) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 15];
    }
  }
  return uri;
}

}  // namespace zk::lsp
