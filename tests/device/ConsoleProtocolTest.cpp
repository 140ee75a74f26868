// The older protocol variant of the engineering console: frames, answers and the data stream, as tables
// of byte vectors.
#include "device/ByteUtils.h"
#include "device/ConsoleProtocol.h"
#include "device/MeasData.h"

#include <gtest/gtest.h>
#include <memory>

using namespace ConsoleProtocol;
using Bytes = std::vector<uint8_t>;

// Each row's frame is compared whole. The last byte is also checked against ByteUtils::Checksum of
// all bytes before it, so the checksum rule is tested independently of the table. The identity
// rows show it is addressed F0 00 whatever snH and snL are passed, and the last rows show
// NoSubByte emits no sub-byte while 7 is emitted.
TEST(ConsoleFrames, AddressRuleSubByteAndChecksum) {
  struct Row {
    const char *what;
    uint8_t command;
    uint8_t snH, snL, subByte;
    Bytes data;
    Bytes frame;
  };
  const Bytes zero10(10, 0);
  // The write-parameters data come from PriborProtocol::MeasControlData, so this row tests the
  // console frame over that encoding, including points of 65536 going out as 00 00.
  const Bytes write1526 = PriborProtocol::MeasControlData(PriborProtocol::ModeWriteParams, 1526, 65536);
  const Row rows[] = {
      {"identity before any answer", 1, 0, 0, NoSubByte, {}, {0x5A, 0xF0, 0x00, 0x01, 0x4B}},
      {"identity keeps F0 00 after an answer", 1, 0x30, 0x39, NoSubByte, {}, {0x5A, 0xF0, 0x00, 0x01, 0x4B}},
      {"read parameters before any identity",
       17,
       0,
       0,
       NoSubByte,
       zero10,
       {0x5A, 0, 0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x6B}},
      {"write parameters: period 1526, points 65536 sent as 00 00",
       17,
       0x30,
       0x39,
       NoSubByte,
       write1526,
       {0x5A, 0x30, 0x39, 0x11, 0x01, 0, 0, 0, 0, 0, 0xF6, 0x05, 0x00, 0x00, 0xD0}},
      {"a sub-byte other than 255 is sent", 17, 0x30, 0x39, 7, {}, {0x5A, 0x30, 0x39, 0x11, 0x07, 0xDB}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(BuildFrame(r.command, r.snH, r.snL, r.subByte, r.data), r.frame);
    EXPECT_EQ(ByteUtils::Checksum(r.frame.data(), r.frame.size() - 1), r.frame.back());
  }
}

TEST(ConsoleAnswers, KindsAndMinimumLengths) {
  // Builds a 15-byte parameters answer: ten head bytes with the status at index 4, then a tail
  // that defaults to five bytes. Passing a four-byte tail gives the 14-byte chunk that must be
  // ignored.
  auto params = [](uint8_t status, Bytes tail = {0xF6, 0x05, 0xFF, 0xFF, 0x00}) {
    Bytes a{0x5A, 0x30, 0x39, 0x11, status, 0, 0, 0, 0, 0};
    a.insert(a.end(), tail.begin(), tail.end());
    return a;
  };
  struct Row {
    const char *what;
    Bytes chunk;
    TAnswerKind kind;
  };
  // The status byte alone picks the kind among Params, DataFollows, Progress, DataMarker,
  // StartRequest and OtherStatus. Chunks shorter than their kind's minimum, or without the 0x5A
  // start, are Ignored.
  const Row rows[] = {
      {"identity of 6 bytes", {0x5A, 0x30, 0x39, 0x01, 0x27, 0xEB}, TAnswerKind::Identity},
      {"identity of 5 bytes is too short", {0x5A, 0x30, 0x39, 0x01, 0x27}, TAnswerKind::Ignored},
      {"no frame start", {0x00, 0x30, 0x39, 0x01, 0x27, 0xEB}, TAnswerKind::Ignored},
      {"four bytes", {0x5A, 0x30, 0x39, 0x01}, TAnswerKind::Ignored},
      {"parameters written", params(1), TAnswerKind::Params},
      {"parameters read", params(0), TAnswerKind::Params},
      {"parameters of 14 bytes are too short", params(1, {0xF6, 0x05, 0xFF, 0xFF}), TAnswerKind::Ignored},
      {"data follow", params(2), TAnswerKind::DataFollows},
      {"progress", params(3), TAnswerKind::Progress},
      {"data marker", params(4), TAnswerKind::DataMarker},
      {"start request", params(5), TAnswerKind::StartRequest},
      {"another status", params(9), TAnswerKind::OtherStatus},
      {"a data block head is no answer", {0x5A, 0x30, 0x39, 0x12, 0, 0, 0, 0, 1, 2}, TAnswerKind::Ignored},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(int(ParseAnswer(r.chunk).kind), int(r.kind));
  }
  const TAnswer id = ParseAnswer(Bytes{0x5A, 0x30, 0x39, 0x01, 0x27, 0xEB});
  EXPECT_EQ(id.snH, 0x30);
  EXPECT_EQ(id.snL, 0x39);
  EXPECT_EQ(id.vSoft, 7);
  EXPECT_EQ(id.vScheme, 2);
  // A device that reports its points as 65535 is read as 65536.
  const TAnswer p = ParseAnswer(params(1));
  EXPECT_EQ(p.period, 1526);
  EXPECT_EQ(p.points, 65536);
}

// Builds BlockCount blocks. Each has a four-byte head, the 32-bit little-endian head value k*2048
// + 0x01000000, SamplesPerBlock 12-bit samples as little-endian 16-bit words, and a trailing
// checksum. Every block must come out at BlockSize and the stream at MeasDataBytes.
TEST(ConsoleData, BlocksDecodeIntoSamplesAndHeadValues) {
  Bytes stream;
  auto expected = std::make_unique<TSignalArray>();
  for (size_t k = 0; k < BlockCount; ++k) {
    Bytes block{0x5A, 0x30, 0x39, 0x12};
    ByteUtils::PutU32LE(block, uint32_t(k * 2048 + 0x01000000));
    for (size_t i = 0; i < SamplesPerBlock; ++i) {
      const uint16_t v = uint16_t((k * 131 + i * 7) & 0x0FFF);
      (*expected)[k * SamplesPerBlock + i] = v;
      ByteUtils::PutU16LE(block, v);
    }
    block.push_back(ByteUtils::Checksum(block));
    ASSERT_EQ(block.size(), BlockSize);
    stream.insert(stream.end(), block.begin(), block.end());
  }
  ASSERT_EQ(stream.size(), MeasDataBytes);
  auto got = std::make_unique<TSignalArray>();
  std::vector<uint32_t> values;
  ASSERT_TRUE(DecodeMeasData(stream, *got, &values));
  EXPECT_TRUE(*got == *expected);
  ASSERT_EQ(values.size(), BlockCount);
  for (size_t k = 0; k < BlockCount; ++k) EXPECT_EQ(values[k], uint32_t(k * 2048 + 0x01000000));

  // One byte short of MeasDataBytes, decoding must fail.
  stream.pop_back();
  EXPECT_FALSE(DecodeMeasData(stream, *got));
}

// Samples 2000 to 2010 span a range of 10. The signal counts as artifacted only when that range
// falls below the threshold: not at 10, but yes at 20.
TEST(ConsoleData, FluctuationThresholdDecidesTheRange) {
  auto s = std::make_unique<TSignalArray>();
  for (size_t i = 0; i < s->size(); ++i) s->at(i) = uint16_t(2000 + i % 11);  // range 10
  EXPECT_FALSE(MeasData::CheckArtifacts(*s).artifacts);                       // the session's 5
  EXPECT_FALSE(MeasData::CheckArtifacts(*s, 10).artifacts);                   // at least the threshold
  EXPECT_TRUE(MeasData::CheckArtifacts(*s, 20).artifacts);                    // the console's default
}

TEST(ConsoleAnswers, LengthLetsAChunkHoldSeveralAnswers) {
  // length lets a caller step through a chunk that holds several answers. Parsing again at offset
  // first.length yields the second answer, and a chunk without the frame start reports length 0.
  EXPECT_EQ(ParseAnswer(Bytes{0x5A, 0x30, 0x39, 0x01, 0x27, 0xEB}).length, IdentityAnswerSize);
  Bytes two{0x5A, 0x30, 0x39, 0x11, 1, 0, 0, 0, 0, 0, 0xF6, 0x05, 0xFF, 0xFF, 0x00};
  two.insert(two.end(), two.begin(), two.end());
  const TAnswer first = ParseAnswer(two);
  EXPECT_EQ(first.length, MeasControlAnswerSize);
  EXPECT_EQ(int(ParseAnswer(two.data() + first.length, two.size() - first.length).kind),
            int(TAnswerKind::Params));
  EXPECT_EQ(ParseAnswer(Bytes{0x00, 1, 2, 3, 4, 5}).length, 0u);
}
