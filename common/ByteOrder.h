// Numbers as bytes in a fixed order: the device's frames and data blocks, the ".sxp" export files.
// Plain C++ without Qt, so the ".sxp" codec that uses it still compiles on its own (the fuzzer).
#pragma once

#include <cstdint>
#include <vector>

namespace ByteOrder {

// 16-bit value, low byte first (the two inline: the codec reads a record's 1000 comment units
// with them).
inline uint16_t GetU16LE(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void SetU16LE(uint8_t *p, uint16_t value) {  // writes the two bytes at p
  p[0] = uint8_t(value & 0xFF);
  p[1] = uint8_t(value >> 8);
}
void PutU16LE(std::vector<uint8_t> &out, uint16_t value);  // appends them

// 32-bit value, most significant byte first (the serial number and address of a device frame).
uint32_t GetU32BE(const uint8_t *p);
void PutU32BE(std::vector<uint8_t> &out, uint32_t value);

// 32-bit value, low byte first (the value in the head of a device data block).
uint32_t GetU32LE(const uint8_t *p);
void PutU32LE(std::vector<uint8_t> &out, uint32_t value);

}  // namespace ByteOrder
