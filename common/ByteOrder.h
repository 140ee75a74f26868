// Numbers as bytes in a fixed order: the device's frames and data blocks, the ".sxp" export files.
// Plain C++ without Qt, so the ".sxp" codec that uses it still compiles on its own (the fuzzer).
#pragma once

#include <cstdint>
#include <vector>

namespace ByteOrder {

// 16-bit value, low byte first.
uint16_t GetU16LE(const uint8_t *p);
void SetU16LE(uint8_t *p, uint16_t value);                 // writes the two bytes at p
void PutU16LE(std::vector<uint8_t> &out, uint16_t value);  // appends them

// 32-bit value, most significant byte first (the serial number and address of a device frame).
uint32_t GetU32BE(const uint8_t *p);
void PutU32BE(std::vector<uint8_t> &out, uint32_t value);

// 32-bit value, low byte first (the value in the head of a device data block).
void PutU32LE(std::vector<uint8_t> &out, uint32_t value);

}  // namespace ByteOrder
