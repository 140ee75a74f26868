// Decoding of the data stream, the measurement text and the artifact check.
#include "device/MeasData.h"
#include "device/PriborProtocol.h"

#include <gtest/gtest.h>
#include <memory>

using namespace PriborProtocol;

namespace {
// A stream whose sample j is f(j); heads and tails hold bytes that must be skipped.
std::vector<uint8_t> Stream(uint16_t (*f)(size_t)) {
  // Each block is BlockHead bytes of 0xEE, then SamplesPerBlock samples as low byte then high
  // byte, then one 0xDD tail, so decoding must take samples only from the middle of each block.
  std::vector<uint8_t> s;
  for (size_t k = 0; k < BlockCount; ++k) {
    for (size_t i = 0; i < BlockHead; ++i) s.push_back(0xEE);
    for (size_t i = 0; i < SamplesPerBlock; ++i) {
      const uint16_t v = f(k * SamplesPerBlock + i);
      s.push_back(uint8_t(v & 0xFF));
      s.push_back(uint8_t(v >> 8));
    }
    s.push_back(0xDD);
  }
  return s;
}
// Multiplying by 7 and masking to 12 bits gives neighbouring samples different values, so a sample
// read from a wrong offset shows at once.
uint16_t Ramp(size_t j) { return uint16_t((j * 7) & 0x0FFF); }
}  // namespace

TEST(MeasData, DecodesTheThirtyTwoBlocks) {
  const auto stream = Stream(Ramp);
  // There are 32 blocks of 4107 bytes: 10 head bytes, 2048 samples of 2 bytes and 1 tail byte, and
  // 32 × 4107 = 131424.
  ASSERT_EQ(stream.size(), 131424u);
  auto samples = std::make_unique<TSignalArray>();
  ASSERT_TRUE(MeasData::DecodeMeasData(stream, *samples));
  // The index streamed on failure names the first sample that came out wrong.
  for (size_t j = 0; j < samples->size(); ++j) ASSERT_EQ((*samples)[j], Ramp(j)) << j;
  // Block 1 starts at an odd offset: its first sample's low byte is at 4107 + 10.
  EXPECT_EQ(stream[4107 + 10], uint8_t(Ramp(2048) & 0xFF));
}

TEST(MeasData, RefusesAStreamOfTheWrongLength) {
  auto samples = std::make_unique<TSignalArray>();
  (*samples)[0] = 77;
  auto stream = Stream(Ramp);
  // Dropping the last tail byte leaves the stream one byte short, which DecodeMeasData must refuse
  // just as it refuses an empty stream.
  stream.pop_back();
  EXPECT_FALSE(MeasData::DecodeMeasData(stream, *samples));
  EXPECT_FALSE(MeasData::DecodeMeasData({}, *samples));
  // The 77 set before the calls shows that a refused stream leaves the output array as it was.
  EXPECT_EQ((*samples)[0], 77);
}

TEST(MeasData, TextOfAMeasurement) {
  auto samples = std::make_unique<TSignalArray>();
  samples->fill(0x07FF);
  (*samples)[0] = 0x0123;
  (*samples)[1] = 0x0FFF;
  const std::string text = MeasData::MeasurementText(*samples);
  // Each sample is written as h and four upper-case hex digits, 5 characters, with CR LF after
  // every 16 samples. So the text is 65536 × 5 + 4096 × 2 characters, and the 17th field is
  // preceded by a line end at offset 80.
  EXPECT_EQ(text.rfind("h0123h0FFFh07FF", 0), 0u);
  EXPECT_EQ(text.size(), 65536u * 5 + 4096u * 2);
  EXPECT_EQ(text.substr(16 * 5, 2), "\r\n");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(MeasData, ArtifactRules) {
  struct Row {
    const char *what;
    uint16_t base;
    uint16_t range;
    uint16_t first5;
    bool artifacts;
  };
  // A range of 4 counts as flat while 5 does not. The fourth row shows that samples 0..4 are left
  // out of the range. The last two rows, with means 4092.5 and 4087.5, fall on either side of the
  // saturation limit.
  const Row rows[] = {
      {"ordinary signal", 2048, 200, 2048, false},
      {"range 5 is enough", 2048, 5, 2048, false},
      {"range 4 is flat", 2048, 4, 2048, true},
      {"flat but for samples 0..4 is still flat", 2048, 0, 100, true},
      {"mean 4090 is saturated", 4090, 5, 4090, true},
      {"mean just below 4090", 4085, 5, 4085, false},
  };
  for (const Row &r : rows) {
    auto s = std::make_unique<TSignalArray>();
    // Odd samples get base + range and even ones base, so maximum minus minimum is range and the
    // mean is near base + range / 2. For example 4090 + 2.5 = 4092.5. Samples 0..4 are then
    // overwritten by first5.
    for (size_t i = 0; i < s->size(); ++i) (*s)[i] = uint16_t(r.base + (i % 2 ? r.range : 0));
    for (size_t i = 0; i < 5; ++i) (*s)[i] = r.first5;
    EXPECT_EQ(MeasData::HasArtifacts(*s), r.artifacts) << r.what;
  }
}

TEST(MeasData, FirstSamplesCountInTheMeanOnly) {
  auto s = std::make_unique<TSignalArray>();
  s->fill(4095);
  // Samples 0..4 at 0 are left out of minimum and maximum, as the expected minimum of 4000 shows.
  // The mean still divides by all 65536 samples, zeros included, and stays near 4094.6.
  for (size_t i = 0; i < 5; ++i) (*s)[i] = 0;
  (*s)[6] = 4000;
  const auto c = MeasData::CheckArtifacts(*s);
  EXPECT_EQ(c.minimum, 4000);
  EXPECT_EQ(c.maximum, 4095);
  EXPECT_NEAR(c.mean, (4095.0 * 65530 + 4000) / 65536, 1e-9);
  EXPECT_TRUE(c.artifacts);  // mean above 4090
}

TEST(MeasData, EncodedStreamDecodesBackAndCarriesTheBlockHeads) {
  auto samples = std::make_unique<TSignalArray>();
  for (size_t j = 0; j < samples->size(); ++j) (*samples)[j] = Ramp(j);
  // The second argument becomes the address bytes 21 00 30 39 in each block head, in big-endian
  // order.
  const std::vector<uint8_t> stream = MeasData::EncodeMeasData(*samples, 0x21003039);
  ASSERT_EQ(stream.size(), 131424u);
  auto back = std::make_unique<TSignalArray>();
  ASSERT_TRUE(MeasData::DecodeMeasData(stream, *back));
  EXPECT_TRUE(*back == *samples);
  // Block 2: 5A, the address, 12, first index 4096 little-endian; its tail the block's checksum.
  const size_t b2 = 2 * 4107;
  EXPECT_EQ(std::vector<uint8_t>(stream.begin() + b2, stream.begin() + b2 + 10),
            (std::vector<uint8_t>{0x5A, 0x21, 0x00, 0x30, 0x39, 0x12, 0x00, 0x10, 0x00, 0x00}));
  uint8_t sum = 0;
  // The tail is the low 8 bits of the sum of the block's 4106 earlier bytes, its head included.
  for (size_t i = b2; i < b2 + 4106; ++i) sum = uint8_t(sum + stream[i]);
  EXPECT_EQ(stream[b2 + 4106], sum);
}
