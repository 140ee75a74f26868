// Byte helpers of the device link: the frame checksum and the byte orders of frames and data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ByteUtils {

// Sum of the bytes modulo 256 (the checksum of every frame, answer and data block).
uint8_t Checksum(const uint8_t *data, size_t count);
uint8_t Checksum(const std::vector<uint8_t> &bytes);

// 16-bit value, low byte first.
uint16_t GetU16LE(const uint8_t *p);
void PutU16LE(std::vector<uint8_t> &out, uint16_t value);

// 32-bit value, most significant byte first (the serial number and address of a frame).
uint32_t GetU32BE(const uint8_t *p);
void PutU32BE(std::vector<uint8_t> &out, uint32_t value);

// 32-bit value, low byte first (the value in a data block's head).
void PutU32LE(std::vector<uint8_t> &out, uint32_t value);

// "5A F0 00 00 00 01 4B": upper-case pairs separated by blanks (traces and diagnostics).
std::string ToHex(const uint8_t *data, size_t count);
// Reads pairs of hexadecimal digits, blanks and line breaks allowed between them; false on anything else.
bool FromHex(const std::string &text, std::vector<uint8_t> &out);

}  // namespace ByteUtils
