// The ".sxp" codec checked against byte tables.
#include "store/SxpFile.h"

#include "tests/store/ExchangeSxpLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Turns pairs of hex digits into bytes. At a space, i steps back by one so that the following += 2
// lands just past it: in "04 c8", i goes 0, then 2 (the space), back to 1, then 3, which reads
// "c8". A lone trailing digit is dropped by the loop condition.
Bytes Hex(const std::string &hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    if (hex[i] == ' ') {
      --i;
      continue;
    }
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Takes a by value and appends b to it, so the table rows can chain files without changing either
// operand.
Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// at + n must not pass the end of b.
Bytes Slice(const Bytes &b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// A fixed "today" is passed to every reader and check, so the future-date rows give the same
// result on any day.
const TSxpDate kToday{2026, 12, 13};

// This header passes HeaderIsValid as it stands (the "sample" row). Its birthday is a leap day,
// and count is 2.
TSxpHeader SampleHeader() {
  TSxpHeader h;
  h.name = {"\xC8\xE2\xE0\xED", "", ""};  // "Иван" in Windows-1251
  h.email = "a@b.ru";
  h.sex = 1;
  h.count = 2;
  h.birthDay = {1980, 2, 29};
  return h;
}

TSxpRecord SampleRecord() {
  TSxpRecord r;
  r.num = 3;
  r.sem = 1;
  r.oT = 2;
  r.addOr = 30;
  r.addNo = 0;
  r.val = 4;
  r.tag = 5;
  // (i % 5) + 1 cycles 1, 2, 3, 4, 5, 1, …, which gives the run "0102030405 01" at offset 7 in
  // RecordBytes.
  for (size_t g = 0; g < 4; ++g)
    for (size_t i = 0; i < 21; ++i) r.res[g][i] = int8_t((i % 5) + 1);
  // The last grade is -1, which RecordCheck accepts and which is written as the byte 0xff.
  r.res[3][20] = -1;
  r.created = {2014, 10, 29, 13, 5, 9};
  r.comment = u"Да";
  return r;
}

// Runs of bytes expected at offsets of an encoded block.
struct ByteRun {
  size_t at;
  const char *hex;
};

template <size_t N>
void ExpectBytesAt(const Bytes &block, const ByteRun (&runs)[N]) {
  // Each run is decoded and compared with a slice of the same length taken at its offset; the
  // message names the offset of a failing run.
  for (const ByteRun &run : runs) {
    const Bytes want = Hex(run.hex);
    EXPECT_EQ(Slice(block, run.at, want.size()), want) << "at " << run.at;
  }
}

// A reader over a file held in memory (the bytes outlive the reader).
TSxpReader MemoryReader(const Bytes &file) {
  // The position lives in a shared_ptr so that every copy of the lambda held by the returned
  // reader advances one counter. Each read hands back min(n, bytes left), which is 0 at the end of
  // the file.
  auto pos = std::make_shared<size_t>(0);
  return TSxpReader(
      [&file, pos](uint8_t *buf, size_t n) {
        const size_t k = std::min(n, file.size() - *pos);
        std::copy(file.begin() + *pos, file.begin() + *pos + k, buf);
        *pos += k;
        return k;
      },
      file.size(), kToday);
}

// Compares the header fields one by one, since the reader fills each of them.
void ExpectSameHeader(const TSxpHeader &got, const TSxpHeader &want) {
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.email, want.email);
  EXPECT_EQ(got.sex, want.sex);
  EXPECT_EQ(got.count, want.count);
  EXPECT_EQ(got.birthDay, want.birthDay);
}

TEST(ExchangeSxpFile, HeaderBytes) {
  TSxpHeader h = SampleHeader();
  h.name[1] = std::string(100, 'x');
  h.name[2] = std::string(150, 'y');  // more than a field holds is cut to 100
  // The header is 413 bytes: a two-byte little-endian version word, three name parts of 101 bytes
  // each (a length byte plus 100 characters), an e-mail field of 101 bytes, one byte for sex, two
  // for count, two for the year, then the month and the day. 2 + 303 + 101 + 1 + 2 + 2 + 1 + 1 =
  // 413.
  const Bytes b = Sxp::EncodeHeader(h);
  ASSERT_EQ(b.size(), 413u);
  const ByteRun runs[] = {
      {0, "0300"},                           // version 3
      {2, "04 c8e2e0ed 00"},                 // length byte, text, zeros after it
      {2 + 101, "64 7878"},                  // 100 characters
      {2 + 201, "78 64 7979"},               // last byte of part 2, then part 3 cut to 100
      {2 + 303, "06 61 40 62 2e 72 75 00"},  // e-mail
      {2 + 404, "01 0200 bc07 02 1d"},       // sex, count, 1980-02-29
  };
  ExpectBytesAt(b, runs);
  // The first part's text fills bytes 3..6, so bytes 7..102 (96 bytes) must stay zero.
  EXPECT_EQ(Slice(b, 2 + 5, 96), Bytes(96, 0));  // the rest of the first part
  // The e-mail's six characters end at byte 311, and the rest of its 101-byte field, bytes
  // 312..405, must be zero.
  EXPECT_EQ(Slice(b, 2 + 303 + 7, 94), Bytes(94, 0));
}

TEST(ExchangeSxpFile, RecordBytes) {
  TSxpRecord r = SampleRecord();
  // The record is 2099 bytes: seven one-byte fields, four grade rows of 21 bytes at 7..90, an
  // eight-byte date-time at 91..98, and a comment area of 1000 UTF-16 units at 99..2098. 7 + 84 +
  // 8 + 2000 = 2099.
  const Bytes b = Sxp::EncodeRecord(r);
  ASSERT_EQ(b.size(), 2099u);
  const ByteRun runs[] = {
      {0, "03 01 02 1e 00 04 05"},     // NUM, SEM, O_T, ADD_OR, ADD_NO, VAL, TAG
      {7, "0102030405 01"},            // RES_0_0..
      {28, "01"},                      // RES_1_0
      {49, "01"},                      // RES_X_0
      {70 + 19, "05 ff"},              // RES_Y_19, RES_Y_20 = -1 as 255
      {91, "00 09 05 0d de07 0a 1d"},  // 2014-10-29 13:05:09
      {99, "1404 3004 0000"},          // "Да" in UTF-16LE, then zeros
  };
  // Offset 28 = 7 + 21 and offset 49 = 7 + 42 start the second and third grade rows. Offset 89 is
  // the fourth row's index 19, where (19 % 5) + 1 = 5, and index 20 holds 0xff.
  ExpectBytesAt(b, runs);
  // "Да" takes bytes 99..102, so the remaining 1996 bytes up to 2098 must be zero.
  EXPECT_EQ(Slice(b, 103, 1996), Bytes(1996, 0));

  // 1200 units is more than the 1000-unit area. The size stays 2099, and the area's last unit, at
  // bytes 2097..2098, still holds the repeated letter.
  r.comment = std::u16string(1200, u'я');  // more than the area holds is cut
  const Bytes cut = Sxp::EncodeRecord(r);
  ASSERT_EQ(cut.size(), 2099u);
  EXPECT_EQ(Slice(cut, 2097, 2), Hex("4f04"));
}

TEST(ExchangeSxpFile, Version3RoundTrip) {
  const TSxpHeader h = SampleHeader();
  Bytes file = Sxp::EncodeHeader(h);
  TSxpRecord r1 = SampleRecord();
  TSxpRecord r2 = SampleRecord();
  r1.comment = u"длинный комментарий";
  // r2's comment is shorter than r1's, so any bytes of r1 left in a buffer the reader reuses would
  // show up after "кор".
  r2.comment = u"кор";  // shorter than the previous one: nothing of it may show through
  r2.res[0][0] = -1;
  SxpTest::Append(file, Sxp::EncodeRecord(r1));
  SxpTest::Append(file, Sxp::EncodeRecord(r2));

  TSxpReader reader = MemoryReader(file);
  TSxpHeader h2;
  ASSERT_EQ(reader.ReadHeader(h2), TSxpStatus::Ok);
  EXPECT_EQ(reader.Layout(), TSxpLayout::V3);
  ExpectSameHeader(h2, h);
  for (const TSxpRecord *want : {&r1, &r2}) {
    TSxpRecord got;
    ASSERT_EQ(reader.ReadRecord(got), TSxpStatus::Ok);
    EXPECT_EQ(got.num, want->num);
    EXPECT_EQ(got.val, want->val);
    EXPECT_EQ(got.tag, want->tag);
    EXPECT_EQ(got.res, want->res);
    EXPECT_EQ(got.created, want->created);
    std::u16string area = want->comment;
    // The reader hands back the whole 1000-unit area, so the expected comment is padded with zeros
    // to that length.
    area.resize(1000, u'\0');
    EXPECT_EQ(got.comment, area);
  }
  TSxpRecord none;
  // After the last whole record, the next read reports End rather than an error.
  EXPECT_EQ(reader.ReadRecord(none), TSxpStatus::End);
}

// Files of the older writers: version 2 and the layout without a version word.
TEST(ExchangeSxpFile, OlderLayoutsAreRead) {
  const TSxpHeader h = SampleHeader();
  TSxpRecord r = SampleRecord();
  // These layouts carry no VAL or TAG, so both are set to 0 here to match what the reader yields.
  r.val = r.tag = 0;  // not in these layouts
  const struct {
    const char *what;
    Bytes header;
    TSxpLayout layout;
    std::string email;
  } cases[] = {
      {"version 2", SxpTest::V2Header(h), TSxpLayout::V2, h.email},
      {"no version", SxpTest::OldHeader(h), TSxpLayout::Old, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = c.header;
    SxpTest::Append(file, SxpTest::V2Record(r));
    TSxpReader reader = MemoryReader(file);
    TSxpHeader got;
    ASSERT_EQ(reader.ReadHeader(got), TSxpStatus::Ok);
    EXPECT_EQ(reader.Layout(), c.layout);
    TSxpHeader want = h;
    want.email = c.email;
    ExpectSameHeader(got, want);
    TSxpRecord rec;
    ASSERT_EQ(reader.ReadRecord(rec), TSxpStatus::Ok);
    EXPECT_EQ(rec.num, r.num);
    EXPECT_EQ(rec.addNo, r.addNo);
    EXPECT_EQ(rec.val, 0);
    EXPECT_EQ(rec.res, r.res);
    EXPECT_EQ(rec.created, r.created);
    // Only the first three units are compared: "Да" and the zero after it.
    EXPECT_EQ(rec.comment.substr(0, 3), std::u16string(u"Да\0", 3));
    EXPECT_EQ(reader.ReadRecord(rec), TSxpStatus::End);
  }
}

// The first two bytes are read as a little-endian word. 2 and 3 select versions 2 and 3, while 0,
// 1, 4 and 10 are refused. 11 and 0xC804 are read as the layout without a version word, whose
// first bytes are the name's length byte and its first character.
TEST(ExchangeSxpFile, FirstWordSelectsTheLayout) {
  const struct {
    uint16_t word;
    bool accepted;
    TSxpLayout layout;
  } rows[] = {{0, false, {}},
              {1, false, {}},
              {2, true, TSxpLayout::V2},
              {3, true, TSxpLayout::V3},
              {4, false, {}},
              {10, false, {}},
              {11, true, TSxpLayout::Old},
              {0xC804, true, TSxpLayout::Old}};  // length 4, first character 0xC8
  for (const auto &row : rows) {
    // l starts as V3 and is compared only for accepted words, so what a refused word does to l is
    // left unchecked.
    TSxpLayout l = TSxpLayout::V3;
    EXPECT_EQ(Sxp::LayoutFromFirstWord(row.word, l), row.accepted) << row.word;
    if (row.accepted) {
      EXPECT_EQ(l, row.layout) << row.word;
    }
  }
}

// Each row changes one field of the sample header. An empty first name part is refused even when
// the second part is set; sex 0 and 1 pass and 2 fails; a count of 0 fails.
TEST(ExchangeSxpFile, HeaderCheck) {
  const struct {
    const char *what;
    void (*change)(TSxpHeader &);
    bool valid;
  } rows[] = {
      {"sample", [](TSxpHeader &) {}, true},
      {"empty first name part",
       [](TSxpHeader &h) {
         h.name[0].clear();
         h.name[1] = "x";
       },
       false},
      {"sex 0", [](TSxpHeader &h) { h.sex = 0; }, true},
      {"sex 2", [](TSxpHeader &h) { h.sex = 2; }, false},
      {"no records", [](TSxpHeader &h) { h.count = 0; }, false},
  };
  for (const auto &row : rows) {
    TSxpHeader h = SampleHeader();
    row.change(h);
    EXPECT_EQ(Sxp::HeaderIsValid(h, kToday), row.valid) << row.what;
  }
}

// The rows bound the birthday between 1900-01-01 and the day after "today" inclusive. They require
// a real date under the Gregorian leap rule, with 1900 not a leap year and 2000 a leap year, and
// the upper bound crosses into the next year.
TEST(ExchangeSxpFile, HeaderBirthDayCheck) {
  const TSxpDate lastDayOfYear{2026, 12, 31};
  const struct {
    const char *what;
    TSxpDate birthDay;
    TSxpDate today;
    bool valid;
  } rows[] = {
      {"born 1899-12-31", {1899, 12, 31}, kToday, false},
      {"born 1900-01-01", {1900, 1, 1}, kToday, true},
      {"29 February 2001", {2001, 2, 29}, kToday, false},
      {"29 February 2000", {2000, 2, 29}, kToday, true},
      {"29 February 1900", {1900, 2, 29}, kToday, false},
      {"month 13", {2000, 13, 1}, kToday, false},
      {"day 0", {2000, 1, 0}, kToday, false},
      {"31 April", {2000, 4, 31}, kToday, false},
      {"tomorrow", {2026, 12, 14}, kToday, true},
      {"the day after tomorrow", {2026, 12, 15}, kToday, false},
      // the year's last day: tomorrow is in the next year
      {"tomorrow, in the next year", {2027, 1, 1}, lastDayOfYear, true},
      {"the day after tomorrow, in the next year", {2027, 1, 2}, lastDayOfYear, false},
  };
  for (const auto &row : rows) {
    TSxpHeader h = SampleHeader();
    h.birthDay = row.birthDay;
    EXPECT_EQ(Sxp::HeaderIsValid(h, row.today), row.valid) << row.what;
  }
}

// In the rows, NUM passes at 5 and fails at 6. SEM, O_T, ADD_OR, VAL and TAG fail at 31, TAG only
// in version 3, and ADD_NO fails at 255. Grades 6 fail at the checked positions shown, while -1,
// -128 and 100 at RES_0_1 pass. The creation moment must be a valid time from 2010-01-01 to
// tomorrow 00:00:00.
TEST(ExchangeSxpFile, RecordCheck) {
  const struct {
    const char *what;
    TSxpLayout layout;
    void (*change)(TSxpRecord &);
    bool valid;
  } rows[] = {
      {"sample", TSxpLayout::V3, [](TSxpRecord &) {}, true},
      {"NUM 5", TSxpLayout::V3, [](TSxpRecord &r) { r.num = 5; }, true},
      {"NUM 6", TSxpLayout::V3, [](TSxpRecord &r) { r.num = 6; }, false},
      {"SEM 31", TSxpLayout::V3, [](TSxpRecord &r) { r.sem = 31; }, false},
      {"O_T 31", TSxpLayout::V3, [](TSxpRecord &r) { r.oT = 31; }, false},
      {"ADD_OR 31", TSxpLayout::V3, [](TSxpRecord &r) { r.addOr = 31; }, false},
      {"ADD_NO 255", TSxpLayout::V3, [](TSxpRecord &r) { r.addNo = 255; }, false},
      {"VAL 31", TSxpLayout::V3, [](TSxpRecord &r) { r.val = 31; }, false},
      {"TAG 31", TSxpLayout::V3, [](TSxpRecord &r) { r.tag = 31; }, false},
      {"TAG 31 in version 2", TSxpLayout::V2, [](TSxpRecord &r) { r.tag = 31; }, true},
      {"RES_0_0 6", TSxpLayout::V3, [](TSxpRecord &r) { r.res[0][0] = 6; }, false},
      {"RES_1_7 6", TSxpLayout::V3, [](TSxpRecord &r) { r.res[1][7] = 6; }, false},
      {"RES_X_14 6", TSxpLayout::V3, [](TSxpRecord &r) { r.res[2][14] = 6; }, false},
      {"RES_Y_20 6", TSxpLayout::V2, [](TSxpRecord &r) { r.res[3][20] = 6; }, false},
      {"RES_Y_20 -1", TSxpLayout::V3, [](TSxpRecord &r) { r.res[3][20] = -1; }, true},
      {"RES_0_1 100 (not checked)", TSxpLayout::V3, [](TSxpRecord &r) { r.res[0][1] = 100; }, true},
      {"RES_0_0 -128", TSxpLayout::V3, [](TSxpRecord &r) { r.res[0][0] = -128; }, true},
      {"2009", TSxpLayout::V3, [](TSxpRecord &r) { r.created = {2009, 12, 31, 23, 59, 59}; }, false},
      {"2010", TSxpLayout::V3, [](TSxpRecord &r) { r.created = {2010, 1, 1, 0, 0, 0}; }, true},
      {"hour 24", TSxpLayout::V3, [](TSxpRecord &r) { r.created.hour = 24; }, false},
      {"minute 60", TSxpLayout::V3, [](TSxpRecord &r) { r.created.minute = 60; }, false},
      {"second 60", TSxpLayout::V3, [](TSxpRecord &r) { r.created.second = 60; }, false},
      {"31 June", TSxpLayout::V3,
       [](TSxpRecord &r) {
         r.created.month = 6;
         r.created.day = 31;
       },
       false},
      {"tomorrow 00:00:00", TSxpLayout::V3, [](TSxpRecord &r) { r.created = {2026, 12, 14, 0, 0, 0}; }, true},
      {"tomorrow 00:00:01", TSxpLayout::V3, [](TSxpRecord &r) { r.created = {2026, 12, 14, 0, 0, 1}; },
       false},
      {"today 23:59:59", TSxpLayout::V3, [](TSxpRecord &r) { r.created = {2026, 12, 13, 23, 59, 59}; }, true},
  };
  for (const auto &row : rows) {
    TSxpRecord r = SampleRecord();
    row.change(r);
    EXPECT_EQ(Sxp::RecordIsValid(row.layout, r, kToday), row.valid) << row.what;
  }
}

// Which check a refused record fails; the reader keeps it and can go on with the next record.
TEST(ExchangeSxpFile, ARefusedRecordTellsWhichCheckItFails) {
  const struct {
    const char *what;
    void (*change)(TSxpRecord &);
    TSxpRecordFault fault;
  } rows[] = {
      {"sample", [](TSxpRecord &) {}, TSxpRecordFault::None},
      {"NUM 6", [](TSxpRecord &r) { r.num = 6; }, TSxpRecordFault::Count},
      {"TAG 31", [](TSxpRecord &r) { r.tag = 31; }, TSxpRecordFault::Summary},
      {"RES_X_14 6", [](TSxpRecord &r) { r.res[2][14] = 6; }, TSxpRecordFault::Grade},
      {"2009", [](TSxpRecord &r) { r.created = {2009, 12, 31, 23, 59, 59}; }, TSxpRecordFault::Moment},
      {"hour 24", [](TSxpRecord &r) { r.created.hour = 24; }, TSxpRecordFault::Moment},
      {"tomorrow 00:00:01", [](TSxpRecord &r) { r.created = {2026, 12, 14, 0, 0, 1}; },
       TSxpRecordFault::Future},
      {"NUM 6 in 2009: the first check",
       [](TSxpRecord &r) {
         r.num = 6;
         r.created.year = 2009;
       },
       TSxpRecordFault::Count},
  };
  for (const auto &row : rows) {
    TSxpRecord r = SampleRecord();
    row.change(r);
    // The last row breaks both NUM and the year and still gets Count, so RecordFault reports the
    // first check that fails, with the count check ahead of the moment check.
    EXPECT_EQ(Sxp::RecordFault(TSxpLayout::V3, r, kToday), row.fault) << row.what;
  }

  TSxpRecord bad = SampleRecord();
  bad.created.year = 2009;
  Bytes file = Sxp::EncodeHeader(SampleHeader());
  SxpTest::Append(file, Sxp::EncodeRecord(bad));
  SxpTest::Append(file, Sxp::EncodeRecord(SampleRecord()));
  TSxpReader reader = MemoryReader(file);
  TSxpHeader h;
  ASSERT_EQ(reader.ReadHeader(h), TSxpStatus::Ok);
  TSxpRecord r;
  // A refused record gives RecordInvalid, and Refused and RefusedFault then expose it. The
  // following call reads the next good record, so one bad record does not end the import.
  EXPECT_EQ(reader.ReadRecord(r), TSxpStatus::RecordInvalid);
  EXPECT_EQ(reader.RefusedFault(), TSxpRecordFault::Moment);
  EXPECT_EQ(reader.Refused().created, bad.created);
  EXPECT_EQ(reader.ReadRecord(r), TSxpStatus::Ok);
  EXPECT_EQ(r.created, SampleRecord().created);
  EXPECT_EQ(reader.ReadRecord(r), TSxpStatus::End);
}

// Where reading stops for every kind of damaged file.
TEST(ExchangeSxpFile, DamagedFilesStopAtTheRightStep) {
  const Bytes good = [] {
    Bytes f = Sxp::EncodeHeader(SampleHeader());
    SxpTest::Append(f, Sxp::EncodeRecord(SampleRecord()));
    return f;
  }();
  TSxpRecord bad = SampleRecord();
  bad.created.year = 2009;
  TSxpHeader longName = SampleHeader();
  Bytes badLength = Sxp::EncodeHeader(longName);
  // Byte 2 is the first name part's length byte, and 101 is more than its 100-character field.
  badLength[2] = 101;  // a short-string longer than its field
  Bytes badSex = Sxp::EncodeHeader(longName);
  // Offset 2 + 404 is the sex byte, and 2 is refused, as in HeaderCheck.
  badSex[2 + 404] = 2;

  const struct {
    const char *what;
    Bytes file;
    TSxpStatus header;
    std::vector<TSxpStatus> records;  // statuses of the following ReadRecord calls
  } rows[] = {
      {"empty", {}, TSxpStatus::VersionUnreadable, {}},
      {"one byte", Hex("03"), TSxpStatus::VersionUnreadable, {}},
      {"version 0", Hex("0000"), TSxpStatus::VersionRefused, {}},
      {"version 1", Hex("0100") + Bytes(411, 0), TSxpStatus::VersionRefused, {}},
      {"version 4", Hex("0400") + Bytes(411, 0), TSxpStatus::VersionRefused, {}},
      {"version 10", Hex("0a00") + Bytes(411, 0), TSxpStatus::VersionRefused, {}},
      {"version 3, header cut", Slice(good, 0, 200), TSxpStatus::HeaderUnreadable, {}},
      {"older layout, header cut", Hex("0441") + Bytes(100, 0x41), TSxpStatus::HeaderUnreadable, {}},
      {"short-string length 101", badLength, TSxpStatus::HeaderInvalid, {}},
      {"sex 2", badSex, TSxpStatus::HeaderInvalid, {}},
      {"header only", Slice(good, 0, 413), TSxpStatus::Ok, {TSxpStatus::End}},
      {"record cut", Slice(good, 0, 413 + 2098), TSxpStatus::Ok, {TSxpStatus::RecordUnreadable}},
      {"good, then bad record",
       good + Sxp::EncodeRecord(bad),
       TSxpStatus::Ok,
       {TSxpStatus::Ok, TSxpStatus::RecordInvalid}},
      {"good, then one stray byte",
       good + Hex("00"),
       TSxpStatus::Ok,
       {TSxpStatus::Ok, TSxpStatus::RecordUnreadable}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    TSxpReader reader = MemoryReader(row.file);
    TSxpHeader h;
    ASSERT_EQ(reader.ReadHeader(h), row.header);
    // The statuses are checked in order on a single reader, so each row also tests what a read
    // returns after the one before it.
    for (TSxpStatus want : row.records) {
      TSxpRecord r;
      EXPECT_EQ(reader.ReadRecord(r), want);
    }
  }
}

}  // namespace
