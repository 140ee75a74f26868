#include "common/Cp1251.h"

#include <gtest/gtest.h>

namespace {
struct ByteCase {
  const char *text;  // UTF-8
  QByteArray bytes;
};

const ByteCase kCases[] = {
    {"", QByteArray()},
    {"abc 123", QByteArray("abc 123")},
    {"АБВ", QByteArray("\xC0\xC1\xC2")},
    {"Яя", QByteArray("\xDF\xFF")},
    {"Ёё", QByteArray("\xA8\xB8")},
    {"№€", QByteArray("\xB9\x88")},
    {"«»", QByteArray("\xAB\xBB")},
    {"\r\n", QByteArray("\r\n")},
    {"ΩЖ", QByteArray("?\xC6")},  // Greek has no 1251 form
    {"a中b", QByteArray("a?b")},
    {"x😀y", QByteArray("x?y")},  // one '?' for a character outside the BMP
    {"中", QByteArray("?")},
};
}  // namespace

TEST(Cp1251, EncodesByTable) {
  for (const ByteCase &c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToCp1251(QString::fromUtf8(c.text)), c.bytes);
  }
}

TEST(Cp1251, DecodesByTable) {
  for (const ByteCase &c : kCases) {
    if (QByteArray(c.bytes).contains('?')) continue;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FromCp1251(c.bytes), QString::fromUtf8(c.text));
  }
}

TEST(Cp1251, EveryAssignedByteRoundTrips) {
  QByteArray all;
  for (int b = 1; b < 256; ++b)
    if (b != 0x98) all.append(char(b));
  const QString text = FromCp1251(all);
  EXPECT_EQ(text.size(), all.size());
  EXPECT_EQ(ToCp1251(text), all);
  EXPECT_EQ(FromCp1251(QByteArray("a\x98z")), QString("a?z"));
  EXPECT_EQ(ToCp1251(QString(QChar(0xD800))), QByteArray("?"));  // a lone surrogate
}
