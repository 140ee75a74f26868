// Numbers as bytes, as tables of byte vectors: reads, writes in place, appends.
#include "common/ByteOrder.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

struct U16Case {
  Bytes bytes;
  uint16_t value;
};

const U16Case kU16Cases[] = {
    {{0x00, 0x00}, 0x0000}, {{0x34, 0x12}, 0x1234},
    {{0x05, 0xF6}, 0xF605}, {{0x03, 0x00}, 3},  // the version word of an ".sxp" file
    {{0xDE, 0x07}, 2014},   {{0xFF, 0x00}, 0x00FF},
    {{0x00, 0x80}, 0x8000}, {{0xFF, 0xFF}, 0xFFFF},
};

TEST(ByteOrder, U16LowByteFirst) {
  for (const U16Case &c : kU16Cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ByteOrder::GetU16LE(c.bytes.data()), c.value);
    Bytes written{0xAA, 0xAA, 0xAA, 0xAA};
    ByteOrder::SetU16LE(written.data() + 1, c.value);
    EXPECT_EQ(written, (Bytes{0xAA, c.bytes[0], c.bytes[1], 0xAA}));  // only its two bytes change
    Bytes appended{0x77};
    ByteOrder::PutU16LE(appended, c.value);
    EXPECT_EQ(appended, (Bytes{0x77, c.bytes[0], c.bytes[1]}));
  }
}

struct U32Case {
  Bytes bigEndian;
  uint32_t value;
};

const U32Case kU32Cases[] = {
    {{0x00, 0x00, 0x00, 0x00}, 0},
    {{0x21, 0x00, 0x30, 0x39}, 0x21003039u},  // a device serial number
    {{0x01, 0x02, 0x03, 0x04}, 0x01020304u},
    {{0xFF, 0xFF, 0xFF, 0xFE}, 0xFFFFFFFEu},
};

TEST(ByteOrder, U32BothOrders) {
  for (const U32Case &c : kU32Cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ByteOrder::GetU32BE(c.bigEndian.data()), c.value);
    Bytes big;
    ByteOrder::PutU32BE(big, c.value);
    EXPECT_EQ(big, c.bigEndian);
    Bytes little;
    ByteOrder::PutU32LE(little, c.value);
    EXPECT_EQ(little, Bytes(c.bigEndian.rbegin(), c.bigEndian.rend()));
    EXPECT_EQ(ByteOrder::GetU32LE(little.data()), c.value);
  }
}

}  // namespace
