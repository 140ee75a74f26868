// Byte helpers of the device link: the frame checksum and hex text (the byte orders: ByteOrder).
#pragma once

#include "common/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ByteUtils {

// Sum of the bytes modulo 256 (the checksum of every frame, answer and data block).
uint8_t Checksum(const uint8_t *data, size_t count);
uint8_t Checksum(const std::vector<uint8_t> &bytes);

// The byte orders of frames and data live in common/ByteOrder.h; the link's code names them here.
using ByteOrder::GetU16LE;
using ByteOrder::GetU32BE;
using ByteOrder::GetU32LE;
using ByteOrder::PutU16LE;
using ByteOrder::PutU32BE;
using ByteOrder::PutU32LE;

// "5A F0 00 00 00 01 4B": upper-case pairs separated by blanks (traces and diagnostics).
std::string ToHex(const uint8_t *data, size_t count);
// Reads pairs of hexadecimal digits, blanks and line breaks allowed between them; false on anything else.
bool FromHex(const std::string &text, std::vector<uint8_t> &out);

}  // namespace ByteUtils
