#include "common/ByteOrder.h"

namespace ByteOrder {

void PutU16LE(std::vector<uint8_t> &out, uint16_t value) {
  out.resize(out.size() + 2);
  SetU16LE(out.data() + out.size() - 2, value);
}

uint32_t GetU32BE(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void PutU32BE(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t((value >> shift) & 0xFF));
}

uint32_t GetU32LE(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutU32LE(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 0; shift <= 24; shift += 8) out.push_back(uint8_t((value >> shift) & 0xFF));
}

}  // namespace ByteOrder
