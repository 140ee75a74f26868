/*
 * Turns a measurement's raw byte stream into its samples and back, and judges decoded samples for
 * artifacts. DecodeMeasData passes the protocol's block size and head size to DecodeBlocks, which
 * checks the length and copies each block's little-endian samples in order. EncodeMeasData lays
 * out the same blocks with their head and checksum, so its output decodes back to the samples it
 * was given.
 */
#include "device/MeasData.h"

#include "device/ByteUtils.h"
#include "device/PriborProtocol.h"
#include "engine/MeasText.h"

namespace MeasData {

const char *const MsgArtifacts = "Тестирование проведено некорректно, имеются артефакты.";

namespace {
constexpr double SaturatedMean = 4090.0;
constexpr size_t FirstRangeSample = 5;
}  // namespace

bool DecodeBlocks(const std::vector<uint8_t> &data, size_t blockSize, size_t headSize,
                  TSignalArray &samples) {
  using PriborProtocol::BlockCount;
  using PriborProtocol::SamplesPerBlock;
  // Both checks run before any sample is written, so a false result leaves samples as they were;
  // the second check keeps each block's samples inside that block.
  if (data.size() != BlockCount * blockSize || headSize + 2 * SamplesPerBlock > blockSize) return false;
  size_t j = 0;
  for (size_t k = 0; k < BlockCount; ++k) {
    // Block k's samples begin headSize bytes into it: with 4107-byte blocks and a 10-byte head,
    // block 1's samples begin at stream offset 4117.
    const uint8_t *block = data.data() + k * blockSize + headSize;
    for (size_t i = 0; i < SamplesPerBlock; ++i) samples[j++] = ByteUtils::GetU16LE(block + 2 * i);
  }
  return true;
}

bool DecodeMeasData(const std::vector<uint8_t> &data, TSignalArray &samples) {
  return DecodeBlocks(data, PriborProtocol::BlockSize, PriborProtocol::BlockHead, samples);
}

std::vector<uint8_t> EncodeMeasData(const TSignalArray &samples, uint32_t address) {
  using namespace PriborProtocol;
  constexpr uint8_t kDataBlock = 0x12;
  std::vector<uint8_t> data;
  data.reserve(MeasDataBytes);
  for (size_t k = 0; k < BlockCount; ++k) {
    const size_t start = data.size();
    data.push_back(FrameStart);
    ByteUtils::PutU32BE(data, address);
    data.push_back(kDataBlock);
    ByteUtils::PutU32LE(data, uint32_t(k * SamplesPerBlock));
    for (size_t i = 0; i < SamplesPerBlock; ++i) ByteUtils::PutU16LE(data, samples[k * SamplesPerBlock + i]);
    data.push_back(ByteUtils::Checksum(data.data() + start, data.size() - start));
  }
  return data;
}

std::string MeasurementText(const TSignalArray &samples) { return MakeStoredText(TSignalArrays{samples}); }

TArtifactCheck CheckArtifacts(const TSignalArray &samples, int minRange) {
  TArtifactCheck c;
  uint64_t sum = 0;
  for (uint16_t s : samples) sum += s;
  c.mean = double(sum) / double(samples.size());
  c.minimum = c.maximum = samples[FirstRangeSample];
  for (size_t i = FirstRangeSample; i < samples.size(); ++i) {
    if (samples[i] < c.minimum) c.minimum = samples[i];
    if (samples[i] > c.maximum) c.maximum = samples[i];
  }
  // The int casts keep the difference signed. With minRange 5, a minimum of 2000 and a maximum of
  // 2003 give a range of 3, which flags artifacts.
  c.artifacts = c.mean >= SaturatedMean || int(c.maximum) - int(c.minimum) < minRange;
  return c;
}

}  // namespace MeasData
