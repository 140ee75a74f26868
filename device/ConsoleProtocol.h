// The older variant of the device protocol that the engineering window's console speaks: building its
// frames, classifying its answers and decoding its data stream (pure functions over byte vectors).
//
// It differs from the current variant (PriborProtocol.h) only in the address: two bytes instead of
// four, so every answer and every data block is two bytes shorter and the command sits at byte 3.
//
// Command frame, PC to device (one write):
//   offset 0      1 byte   0x5A, frame start
//   offset 1      2 bytes  address: F0 00 for command 1, otherwise SN_H, SN_L of the identity answer
//                          (00 00 before any identity)
//   offset 3      1 byte   command code (1 identity, 17 measuring control)
//   offset 4      0/1 byte a sub-byte, present only when it is not 255 (the console never sends one)
//   then          n bytes  data (command 17: the ten bytes of PriborProtocol::MeasControlData:
//                          mode 0 read parameters, 1 write parameters, 2 start; period and points)
//   last          1 byte   checksum: sum of all previous bytes modulo 256
//
// Answers, device to PC: 5A, two address bytes, command at byte 3. Only a chunk of at least 5 bytes
// that starts with 5A is an answer; neither address nor checksum is tested.
//   1   identity, at least 6 bytes: byte 1 SN_H, byte 2 SN_L (also the serial number shown),
//       byte 4 versions (low four bits software, high four bits scheme)
//   17  measuring control, at least 15 bytes: byte 4 status, bytes 10..11 period, 12..13 points less
//       one (both low byte first). Status 0/1 parameters read/written, 2 data follow, 3 progress,
//       4 data marker, 5 start request (the device's button)
//
// Data stream of one measurement (after status 2): 32 blocks of 4105 bytes, 131360 bytes in all.
// Block k starts at stream offset k * 4105:
//   bytes 0 .. 3       frame head (start byte, two address bytes, command)
//   bytes 4 .. 7       a 32-bit value, low byte first (only shown)
//   bytes 8 .. 4103    2048 samples, 16 bits, low byte first
//   byte 4104          tail
#pragma once

#include "device/PriborProtocol.h"
#include "engine/AnalysisTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ConsoleProtocol {

constexpr uint8_t FrameStart = PriborProtocol::FrameStart;
constexpr uint8_t CmdIdentity = PriborProtocol::CmdIdentity;
constexpr uint8_t CmdMeasControl = PriborProtocol::CmdMeasControl;
constexpr uint8_t IdentityAddressH = 0xF0;
constexpr uint8_t IdentityAddressL = 0x00;
constexpr uint8_t NoSubByte = 255;

constexpr uint8_t StatusParamsRead = 0;
constexpr uint8_t StatusParamsWritten = 1;
constexpr uint8_t StatusDataFollows = 2;
constexpr uint8_t StatusProgress = 3;
constexpr uint8_t StatusDataMarker = 4;
constexpr uint8_t StatusStartRequest = 5;

constexpr size_t AnswerMin = 5;
constexpr size_t IdentityAnswerMin = 6;
constexpr size_t MeasControlAnswerMin = 15;
constexpr size_t IdentityAnswerSize = 6;
constexpr size_t MeasControlAnswerSize = 15;

constexpr size_t BlockCount = 32;
constexpr size_t BlockSize = 4105;
constexpr size_t BlockValueOffset = 4;
constexpr size_t BlockHead = 8;
constexpr size_t SamplesPerBlock = PriborProtocol::SamplesPerBlock;
constexpr size_t MeasDataBytes = BlockCount * BlockSize;  // 131360

// The receive buffer holds 16385 bytes: a receive event takes at most 16384 bytes at once.
constexpr size_t MaxChunk = 16384;

// One frame of the older layout.
std::vector<uint8_t> BuildFrame(uint8_t command, uint8_t snH, uint8_t snL, uint8_t subByte,
                                const std::vector<uint8_t> &data);

enum class TAnswerKind {
  Ignored,
  Identity,
  Params,
  DataFollows,
  Progress,
  DataMarker,
  StartRequest,
  OtherStatus
};

struct TAnswer {
  TAnswerKind kind = TAnswerKind::Ignored;
  // Identity
  uint8_t snH = 0;
  uint8_t snL = 0;
  uint8_t vSoft = 0;
  uint8_t vScheme = 0;
  // Measuring control
  uint8_t status = 0;
  int period = 0;  // status 0 and 1
  int points = 0;  // status 0 and 1: the reported number plus one
  // Bytes the answer takes at the start of its chunk (0 when Ignored): a chunk may hold several answers
  // one after the other, and after a data-follows answer the first data.
  size_t length = 0;
};

// Classifies one received chunk (not while a measurement's data are collected: then every byte is data).
TAnswer ParseAnswer(const uint8_t *chunk, size_t count);
inline TAnswer ParseAnswer(const std::vector<uint8_t> &chunk) {
  return ParseAnswer(chunk.data(), chunk.size());
}

// Decodes the 32 blocks into 65536 samples; blockValues (when given) receives the 32 values of the
// block heads. False (nothing changed) when data does not hold exactly 131360 bytes.
bool DecodeMeasData(const std::vector<uint8_t> &data, TSignalArray &samples,
                    std::vector<uint32_t> *blockValues = nullptr);

}  // namespace ConsoleProtocol
