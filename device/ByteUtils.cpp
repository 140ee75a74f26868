#include "device/ByteUtils.h"

#include <cctype>

namespace ByteUtils {

uint8_t Checksum(const uint8_t *data, size_t count) {
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) sum += data[i];
  return uint8_t(sum & 0xFF);
}

uint8_t Checksum(const std::vector<uint8_t> &bytes) { return Checksum(bytes.data(), bytes.size()); }

uint16_t GetU16LE(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

void PutU16LE(std::vector<uint8_t> &out, uint16_t value) {
  out.push_back(uint8_t(value & 0xFF));
  out.push_back(uint8_t(value >> 8));
}

uint32_t GetU32BE(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void PutU32BE(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t((value >> shift) & 0xFF));
}

void PutU32LE(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 0; shift <= 24; shift += 8) out.push_back(uint8_t((value >> shift) & 0xFF));
}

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
