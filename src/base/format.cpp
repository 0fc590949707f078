/*
 * Builds a string from a printf-like pattern and a list of one-word arguments. Plain characters
 * are copied as they are. Each conversion takes the next argument and may be padded to a width, or
 * turned into asterisks when the field is too wide for it.
 */
#include "base/format.h"

#include <cstdio>

namespace zk {

namespace {

std::string Hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

std::string Dec32(int32_t v) { return std::to_string(v); }

}  // namespace

std::string Format(const char* pattern, FmtArgs args) {
  std::string out;
  auto next = args.begin();
  auto take = [&]() -> FmtArg {
    // Arguments run out quietly: a missing one reads as the number 0 with no text, so %s then
    // gives an empty field.
    if (next == args.end()) return FmtArg(int32_t{0});
    return *next++;
  };
  const char* p = pattern;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* percent = p++;
    bool hasWidth = false;
    int width = 0;
    char fill = ' ';
    // A leading '-' pads on the right and a leading '0' pads with zeros: "%05d" of 42 gives
    // "00042", and "%-4d" of 7 gives "7   ".
    if ((*p >= '0' && *p <= '9') || *p == '-') {
      hasWidth = true;
      bool negative = false;
      if (*p == '-') {
        negative = true;
        ++p;
      }
      if (*p == '0') fill = '0';
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
      if (negative) width = -width;
    }
    std::string field;
    bool converted = true;
    switch (*p) {
      case 'c':
        field = std::string(1, static_cast<char>(take().number & 0xff));
        ++p;
        break;
      case 's': {
        const char* s = take().text;
        field = s ? s : "";
        ++p;
        break;
      }
      case 'f':
        if (p[1] == 's') {
          const char* s = take().text;
          field = s ? s : "";
          p += 2;
        } else {
          // Not a conversion: keep the percent sign, go on with the 'f'.
          out += '%';
          (void)percent;
          converted = false;
        }
        break;
      case 'd':
      case 'i':
        // Only the low 16 bits count, read as signed, so 0xffff shows as -1.
        field = Dec32(static_cast<int16_t>(take().number & 0xffff));
        ++p;
        break;
      case 'x':
        // The 16 bits are sign-extended before printing, so 0x8000 shows as ffff8000.
        field = Hex32(static_cast<uint32_t>(static_cast<int32_t>(
            static_cast<int16_t>(take().number & 0xffff))));
        ++p;
        break;
      case 'l':
        ++p;
        if (*p == 'd' || *p == 'i') {
          field = Dec32(take().number);
          ++p;
        } else if (*p == 'x') {
          field = Hex32(static_cast<uint32_t>(take().number));
          ++p;
        } else {
          if (*p) out += *p++;
          converted = false;
        }
        break;
      case '\0':
        converted = false;
        break;
      // Any other character is copied without its percent sign, so "%%" gives one '%'.
      default:
        out += *p++;
        converted = false;
        break;
    }
    if (!converted) continue;
    if (hasWidth) {
      size_t w = static_cast<size_t>(width < 0 ? -width : width);
      // A field wider than the width becomes that many asterisks: "%3d" of 12345 gives "***".
      if (w < field.size()) {
        field.assign(w, '*');
      } else if (width > 0) {
        field.insert(0, w - field.size(), fill);
      } else {
        field.append(w - field.size(), fill);
      }
    }
    out += field;
  }
  return out;
}

}  // namespace zk
