#include "device/ByteUtils.h"

#include <cctype>

namespace ByteUtils {

uint8_t Checksum(const uint8_t *data, size_t count) {
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) sum += data[i];
  return uint8_t(sum & 0xFF);
}

uint8_t Checksum(const std::vector<uint8_t> &bytes) { return Checksum(bytes.data(), bytes.size()); }

std::string ToHex(const uint8_t *data, size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    if (i) s.push_back(' ');
    s.push_back(digits[data[i] >> 4]);
    s.push_back(digits[data[i] & 0x0F]);
  }
  return s;
}

bool FromHex(const std::string &text, std::vector<uint8_t> &out) {
  out.clear();
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (high >= 0) return false;  // a digit pair must not be split
      continue;
    }
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      return false;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(uint8_t(high * 16 + v));
      high = -1;
    }
  }
  return high < 0;
}

}  // namespace ByteUtils
