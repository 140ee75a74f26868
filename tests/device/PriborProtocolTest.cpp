// Frame building and answer parsing, as tables of byte vectors.
#include "device/ByteUtils.h"
#include "device/PriborProtocol.h"

#include <gtest/gtest.h>
#include <algorithm>

using namespace PriborProtocol;
using Bytes = std::vector<uint8_t>;

TEST(ByteUtils, ChecksumAndByteOrders) {
  // The checksum is the byte sum mod 256: FF + 02 = 0x101 keeps 0x01, and an empty input gives 0.
  EXPECT_EQ(ByteUtils::Checksum(Bytes{}), 0);
  EXPECT_EQ(ByteUtils::Checksum(Bytes{0xFF, 0x02}), 0x01);
  const uint8_t le[] = {0x34, 0x12};
  EXPECT_EQ(ByteUtils::GetU16LE(le), 0x1234);
  const uint8_t be[] = {0x21, 0x00, 0x30, 0x39};
  EXPECT_EQ(ByteUtils::GetU32BE(be), 0x21003039u);
  Bytes out;
  ByteUtils::PutU16LE(out, 0xF605);
  ByteUtils::PutU32BE(out, 0x01020304);
  ByteUtils::PutU32LE(out, 0x01020304);
  // PutU16LE writes 05 F6 for 0xF605, and PutU32BE and PutU32LE write the same value in opposite
  // orders. Each Put appends to what out already holds.
  EXPECT_EQ(out, (Bytes{0x05, 0xF6, 1, 2, 3, 4, 4, 3, 2, 1}));
}

TEST(ByteUtils, HexBothWays) {
  const Bytes b{0x5A, 0x00, 0xAB};
  // ToHex writes upper-case pairs separated by single blanks, with none at either end.
  EXPECT_EQ(ByteUtils::ToHex(b.data(), b.size()), "5A 00 AB");
  struct Row {
    const char *text;
    bool ok;
    Bytes bytes;
  };
  // FromHex takes either case and blanks or line breaks between pairs. It refuses an odd number of
  // digits, a blank inside a pair and non-hex letters. An empty text succeeds with no bytes.
  const Row rows[] = {
      {"5A00ab", true, {0x5A, 0x00, 0xAB}},
      {"5A 00\nAB", true, {0x5A, 0x00, 0xAB}},
      {"", true, {}},
      {"5", false, {}},
      {"5 A", false, {}},
      {"zz", false, {}},
  };
  for (const Row &r : rows) {
    Bytes out;
    EXPECT_EQ(ByteUtils::FromHex(r.text, out), r.ok) << r.text;
    // out is compared only on success, so nothing is assumed about what a refused text leaves in
    // it.
    if (r.ok) {
      EXPECT_EQ(out, r.bytes) << r.text;
    }
  }
}

TEST(PriborFrames, AddressRuleAndChecksum) {
  struct Row {
    const char *what;
    uint8_t command;
    uint32_t snData;
    Bytes data;
    Bytes frame;
  };
  // A frame is 5A, four address bytes big-endian, the command, the data and a checksum over every
  // byte before it. Command 1 is always addressed F0 00 00 00 whatever snData holds: 5A + F0 + 01
  // = 0x14B gives 4B, and 5A + 11 + 01 + F6 + 05 = 0x167 gives 67.
  const Row rows[] = {
      {"identity before any answer", 1, 0, {}, {0x5A, 0xF0, 0, 0, 0, 0x01, 0x4B}},
      {"identity after an answer keeps F0 00 00 00", 1, 0x21003039, {}, {0x5A, 0xF0, 0, 0, 0, 0x01, 0x4B}},
      {"measuring control before any identity: address 0, checksum 0x67",
       17,
       0,
       MeasControlData(ModeWriteParams, 1526, 65536),
       {0x5A, 0, 0, 0, 0, 0x11, 0x01, 0, 0, 0, 0, 0, 0xF6, 0x05, 0x00, 0x00, 0x67}},
      {"measuring control carries the identified serial",
       17,
       0x21003039,
       MeasControlData(ModeStart, 1526, 65536),
       {0x5A, 0x21, 0x00, 0x30, 0x39, 0x11, 0x02, 0, 0, 0, 0, 0, 0xF6, 0x05, 0x00, 0x00, 0xF2}},
      {"device function with data",
       19,
       0x01020304,
       {0xFF, 0x01},
       {0x5A, 0x01, 0x02, 0x03, 0x04, 0x13, 0xFF, 0x01,
        uint8_t((0x5A + 1 + 2 + 3 + 4 + 0x13 + 0xFF + 1) & 0xFF)}},
  };
  for (const Row &r : rows) EXPECT_EQ(BuildFrame(r.command, r.snData, r.data), r.frame) << r.what;
}

TEST(PriborFrames, FrameBufferLimit) {
  // Framing adds seven bytes around the data, so 494 data bytes give the largest frame, 501 bytes.
  // One more data byte makes BuildFrame return an empty vector.
  EXPECT_EQ(BuildFrame(19, 1, Bytes(494, 0)).size(), 501u);
  EXPECT_TRUE(BuildFrame(19, 1, Bytes(495, 0)).empty());
}

TEST(PriborFrames, MeasControlValuesAreCutTo16Bits) {
  // The mode comes first, then five zero bytes, then the second and third arguments, each as
  // 16-bit little-endian. 65536 and 0x12345 lose their upper bits and become 00 00 and 45 23.
  EXPECT_EQ(MeasControlData(1, 1526, 65536), (Bytes{1, 0, 0, 0, 0, 0, 0xF6, 0x05, 0x00, 0x00}));
  EXPECT_EQ(MeasControlData(2, 0x12345, 65535), (Bytes{2, 0, 0, 0, 0, 0, 0x45, 0x23, 0xFF, 0xFF}));
}

namespace {
Bytes Answer(uint8_t command, Bytes payload, size_t totalLength) {
  // The vector is first sized to hold the whole head and payload so that both copies stay in
  // range. The resize then cuts it to totalLength, which can drop payload bytes, or pads it with
  // zeros.
  Bytes a(std::max(totalLength, 6 + payload.size()), 0);
  const uint8_t head[] = {0x5A, 0x21, 0x00, 0x30, 0x39, command};
  for (size_t i = 0; i < 6; ++i) a[i] = head[i];
  for (size_t i = 0; i < payload.size(); ++i) a[6 + i] = payload[i];
  a.resize(totalLength);
  return a;
}
}  // namespace

TEST(PriborAnswers, KindsAndLengths) {
  struct Row {
    const char *what;
    Bytes chunk;
    bool collecting;
    TAnswerKind kind;
  };
  // An identity needs at least 11 bytes and a status 17; a device-function answer of 7 bytes is
  // ignored while one of 9 is taken. Any other command byte, a chunk under 6 bytes or an empty
  // chunk is data. With collecting set, every chunk is data whatever it looks like.
  const Row rows[] = {
      {"identity of 11 bytes", Answer(1, {0, 3, 2, 7}, 11), false, TAnswerKind::Identity},
      {"identity of 10 bytes is ignored", Answer(1, {0, 3, 2, 7}, 10), false, TAnswerKind::Ignored},
      {"identity of 12 bytes", Answer(1, {0, 3, 2, 7}, 12), false, TAnswerKind::Identity},
      {"status of 17 bytes", Answer(17, {2}, 17), false, TAnswerKind::MeasStatus},
      {"status of 16 bytes is ignored", Answer(17, {2}, 16), false, TAnswerKind::Ignored},
      {"device function of 9 bytes", Answer(19, {1, 2}, 9), false, TAnswerKind::DeviceFunction},
      {"device function without byte 7 is ignored", Answer(19, {1}, 7), false, TAnswerKind::Ignored},
      {"other byte 5 is data", Answer(0x12, {}, 4107), false, TAnswerKind::Data},
      {"a chunk without byte 5 is data", Bytes{0x5A, 1, 2}, false, TAnswerKind::Data},
      {"empty chunk", Bytes{}, false, TAnswerKind::Data},
      {"while collecting an identity-like chunk is data", Answer(1, {0, 3, 2, 7}, 11), true,
       TAnswerKind::Data},
      {"while collecting a start request is data", Answer(17, {5}, 17), true, TAnswerKind::Data},
      {"while collecting a function-like chunk is data", Answer(19, {1, 2}, 9), true, TAnswerKind::Data},
  };
  for (const Row &r : rows) EXPECT_EQ(ParseAnswer(r.chunk, r.collecting).kind, r.kind) << r.what;
}

TEST(PriborAnswers, FieldsOfTheAnswers) {
  // snData is bytes 1..4 big-endian; id is its top nibble (A) and sn the rest with that nibble
  // cleared. The three versions come from bytes 7, 8 and 9.
  const TAnswer id =
      ParseAnswer(Bytes{0x5A, 0xA1, 0x23, 0x45, 0x67, 0x01, 0x99, 0x03, 0x02, 0x07, 0x00}, false);
  EXPECT_EQ(id.snData, 0xA1234567u);
  EXPECT_EQ(id.id, 0x0A);
  EXPECT_EQ(id.sn, 0x01234567u);
  EXPECT_EQ(id.iapVers, 3);
  EXPECT_EQ(id.schemeVers, 2);
  EXPECT_EQ(id.mainVers, 7);

  // The status is byte 6 of a 17-byte answer; the bytes after it do not affect it.
  const TAnswer st = ParseAnswer(Answer(17, {5, 0, 0, 0, 0, 0, 0xF6, 0x05}, 17), false);
  EXPECT_EQ(st.status, 5);

  const TAnswer fn = ParseAnswer(Answer(19, {0x0B, 0x0C}, 9), false);
  EXPECT_EQ(fn.res2, 0x0B);  // ResNos, byte 6
  EXPECT_EQ(fn.res1, 0x0C);  // ResOrgan, byte 7
}

TEST(PriborAnswers, StartRequestFrameInsideTheDataStream) {
  const std::vector<uint8_t> frame{0x5A, 0x21, 0x00, 0x30, 0x39, 0x11, 0x05, 0,   0,
                                   0,    0,    0,    0xF6, 0x05, 0,    0,    0xF5};
  // IsStartRequestFrame demands all 17 bytes, the given serial as address, 5 at byte 6 and a last
  // byte equal to the sum of the first 16 mod 256. Each altered case below breaks exactly one of
  // these.
  ASSERT_EQ(ByteUtils::Checksum(frame.data(), 16), 0xF5);
  const uint32_t sn = 0x21003039;
  EXPECT_TRUE(IsStartRequestFrame(frame.data(), frame.size(), sn));
  EXPECT_FALSE(IsStartRequestFrame(frame.data(), 16, sn));                    // too short
  EXPECT_FALSE(IsStartRequestFrame(frame.data(), frame.size(), 0x21003038));  // another address
  std::vector<uint8_t> other = frame;
  other[6] = 2;  // data follows: no start request
  EXPECT_FALSE(IsStartRequestFrame(other.data(), other.size(), sn));
  other = frame;
  other[16] ^= 1;  // checksum
  EXPECT_FALSE(IsStartRequestFrame(other.data(), other.size(), sn));
  // A beginning that agrees with the frame needs the next chunk; a data block's head does not
  // agree from its command byte on.
  for (size_t n = 1; n < 17; ++n) EXPECT_TRUE(MayBeStartRequestFrame(frame.data(), n, sn)) << n;
  // With all 17 bytes present the frame is whole rather than a possible beginning, so
  // MayBeStartRequestFrame answers false and IsStartRequestFrame decides.
  EXPECT_FALSE(MayBeStartRequestFrame(frame.data(), 17, sn));
  const std::vector<uint8_t> block{0x5A, 0x21, 0x00, 0x30, 0x39, 0x12, 0, 8};
  EXPECT_TRUE(MayBeStartRequestFrame(block.data(), 5, sn));
  // The block head agrees with a start request through the address, so 5 bytes may still begin
  // one. Its command byte 12 differs from 11, so 6 or more bytes rule it out.
  EXPECT_FALSE(MayBeStartRequestFrame(block.data(), 6, sn));
  EXPECT_FALSE(MayBeStartRequestFrame(block.data(), 8, sn));
}
