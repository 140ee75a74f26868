// The device's frame layouts: building command frames and classifying received chunks (pure functions).
//
// Command frame, PC to device (one write):
//   offset 0      1 byte   0x5A, frame start
//   offset 1      4 bytes  address: F0 00 00 00 for command 1, otherwise the identified serial
//                          (FSNData, most significant byte first; 00 00 00 00 before any identity)
//   offset 5      1 byte   command code (1 identity, 17 measuring control, 19 device function)
//   offset 6      n bytes  data, n = 0 .. 494
//   offset 6 + n  1 byte   checksum: sum of bytes 0 .. 5 + n modulo 256
//
// Answers, device to PC: the same head (start byte, four address bytes, command at byte 5).
// Neither start byte, address nor checksum of an answer is tested; a chunk is told apart by its byte 5:
//   1   identity, at least 11 bytes: bytes 1..4 serial (big-endian), 7 IAP, 8 scheme, 9 main version
//   17  measuring control, at least 17 bytes: byte 6 status (2 data follows, 5 start request),
//       bytes 6..15 the ten parameter bytes echoed
//   19  device function, at least 8 bytes: byte 6 ResNos, byte 7 ResOrgan
//   any other byte 5, or any chunk while a measurement's data are collected: data
// While the data of a measurement arrive, the device may still report its start button between two
// blocks (the person presses it mid-test). The link then looks, at every block boundary of the
// stream (after 0, 4107, 8214, ... 131424 data bytes), for a whole start-request frame: 17 bytes,
// 5A, the device's address, 11 (17), status 5, eight more bytes and a checksum over the sixteen
// before it. Such a frame is taken out of the data; anything else there is data.
//
// Measuring-control data (command 17, ten bytes): byte 0 mode (0 read parameters, 1 write parameters,
// 2 start), bytes 1..5 zero, bytes 6..7 period (low byte first), bytes 8..9 points (low byte first);
// both values are cut to their low 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PriborProtocol {

constexpr uint8_t FrameStart = 0x5A;
constexpr uint8_t CmdIdentity = 1;
constexpr uint8_t CmdMeasControl = 17;
constexpr uint8_t CmdDeviceFunction = 19;
constexpr uint32_t IdentityAddress = 0xF0000000u;
constexpr size_t FrameBufferSize = 501;
constexpr size_t MaxFrameData = FrameBufferSize - 7;  // 494

constexpr uint8_t ModeReadParams = 0;
constexpr uint8_t ModeWriteParams = 1;
constexpr uint8_t ModeStart = 2;

constexpr uint8_t StatusDataFollows = 2;
constexpr uint8_t StatusStartRequest = 5;

constexpr size_t IdentityAnswerMin = 11;
constexpr size_t MeasControlAnswerMin = 17;
constexpr size_t DeviceFunctionAnswerMin = 8;  // bytes 6 and 7 must be there

// Data stream of one measurement: 32 blocks of 4107 bytes (10-byte head, 2048 samples, 1-byte tail).
constexpr size_t BlockCount = 32;
constexpr size_t BlockSize = 4107;
constexpr size_t BlockHead = 10;
constexpr size_t SamplesPerBlock = 2048;
constexpr size_t MeasDataBytes = BlockCount * BlockSize;      // 131424
constexpr size_t MeasSamples = BlockCount * SamplesPerBlock;  // 65536

// Chunks longer than this report measuring progress.
constexpr size_t ProgressChunk = 1024;

// The address a frame for this command carries.
uint32_t FrameAddress(uint8_t command, uint32_t snData);

// One command frame. Data beyond MaxFrameData are not sent (the frame buffer has 501 bytes):
// returns an empty frame then.
std::vector<uint8_t> BuildFrame(uint8_t command, uint32_t snData, const std::vector<uint8_t> &data);

// The ten data bytes of command 17.
std::vector<uint8_t> MeasControlData(uint8_t mode, int32_t period, int32_t points);

enum class TAnswerKind { Ignored, Identity, MeasStatus, DeviceFunction, Data };

struct TAnswer {
  TAnswerKind kind = TAnswerKind::Ignored;
  // Identity
  uint32_t snData = 0;
  uint8_t id = 0;
  uint32_t sn = 0;
  uint8_t iapVers = 0;
  uint8_t schemeVers = 0;
  uint8_t mainVers = 0;
  // Measuring control
  uint8_t status = 0;
  // Device function
  uint8_t res1 = 0;  // ResOrgan, byte 7
  uint8_t res2 = 0;  // ResNos, byte 6
};

// A whole start-request frame at bytes (count may be longer; only the first 17 bytes are looked at).
constexpr size_t StartRequestFrameSize = MeasControlAnswerMin;
bool IsStartRequestFrame(const uint8_t *bytes, size_t count, uint32_t snData);
// True when the count bytes (fewer than 17) agree with the beginning of a start-request frame, so
// that the next chunk must be seen to tell.
bool MayBeStartRequestFrame(const uint8_t *bytes, size_t count, uint32_t snData);

// Classifies one received chunk. While a measurement's data are collected (collectingData) every
// chunk is data, whatever its byte 5 holds. Too short answers are Ignored (a device-function answer
// must hold its bytes 6 and 7). A chunk of fewer than 6 bytes has no byte 5 and counts as data.
TAnswer ParseAnswer(const uint8_t *chunk, size_t count, bool collectingData);
inline TAnswer ParseAnswer(const std::vector<uint8_t> &chunk, bool collectingData) {
  return ParseAnswer(chunk.data(), chunk.size(), collectingData);
}

}  // namespace PriborProtocol
