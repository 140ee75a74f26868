// A measurement's raw data stream → samples, its text and the artifact check (pure functions).
//
// Data stream of one measurement (131424 bytes after the data-follows answer): 32 blocks of 4107 bytes.
// Block k starts at stream offset k * 4107:
//   bytes 0 .. 9       block head (not examined)
//   bytes 10 .. 4105   2048 samples, each 16 bits, low byte first (a low byte lies at an even
//                      distance from the block's byte 10, i.e. at a stream offset of the parity of k)
//   byte 4106          block tail (not examined)
// The blocks give the 65536 samples in order.
#pragma once

#include "engine/AnalysisTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MeasData {

// The message of a measurement with artifacts (caption "Ошибка!", error kind, OK).
extern const char *const MsgArtifacts;

// Decodes the 32 blocks; false (samples untouched) when data does not hold exactly 131424 bytes.
bool DecodeMeasData(const std::vector<uint8_t> &data, TSignalArray &samples);
// The block rule both protocol variants share: 32 blocks of blockSize bytes, each with 2048 samples
// (16 bits, low byte first) after a head of headSize bytes. False (samples untouched) when data does
// not hold exactly 32 blocks.
bool DecodeBlocks(const std::vector<uint8_t> &data, size_t blockSize, size_t headSize, TSignalArray &samples);
// The stream as the device sends it (test and benchmark input): each block's head is 5A, the
// address (big-endian), 12 and the block's first sample index (32-bit little-endian); its tail the
// checksum of the block.
std::vector<uint8_t> EncodeMeasData(const TSignalArray &samples, uint32_t address);

// The stored text of one measurement: "h%04X" per sample, CR LF after every 16th.
std::string MeasurementText(const TSignalArray &samples);

// The smallest range (maximum - minimum) of a measurement without artifacts in a measuring session.
constexpr int SessionMinRange = 5;

struct TArtifactCheck {
  double mean = 0;       // over all 65536 samples
  uint16_t minimum = 0;  // over samples 5 .. 65535 (sample 5 is the start value)
  uint16_t maximum = 0;
  bool artifacts = false;  // mean >= 4090 (saturated) or maximum - minimum < minRange (flat)
};
// minRange: the session's 5, or the engineering console's "Порог флюктуаций".
TArtifactCheck CheckArtifacts(const TSignalArray &samples, int minRange = SessionMinRange);
inline bool HasArtifacts(const TSignalArray &samples) { return CheckArtifacts(samples).artifacts; }

}  // namespace MeasData
