// The ".sxp" export file codec: writes version 3, reads versions 3, 2 and the older layout.
// Plain C++ (no Qt, no database), so the reader can be fuzzed on its own.
#pragma once

/*
  All multi-byte numbers are little-endian. Names and e-mail are 8-bit text (Windows-1251),
  the comment is UTF-16LE; the codec keeps them as bytes / code units, callers convert.

  short-string (101 bytes): [0] length 0..100, [1..100] text, bytes after the text 0.
  date (4 bytes):           [0..1] year u16, [2] month, [3] day.
  date-time (8 bytes):      [0] 0, [1] seconds, [2] minutes, [3] hours, [4..5] year u16,
                            [6] month, [7] day.

  Version 3 file:  [0..1] version u16 = 3, [2..412] user header, then 2099-byte records to the end.
  Version 2 file:  [0..1] version u16 = 2, [2..412] user header, then 2097-byte records to the end.
  Older layout:    no version word; recognised by a first u16 above 10 (the name's length byte and
                   first character); [0..309] older user header, then 2097-byte records.
  First u16 values 0, 1 and 4..10 are not accepted.

  User header, versions 2 and 3 (411 bytes):
    0 name chars 1-100 (short-string)   101 name chars 101-200   202 name chars 201-300
    303 e-mail (short-string)   404 sex u8 (1 male, 0 female)   405 record count u16
    407 date of birth (date)
  Older user header (310 bytes from file offset 0):
    0, 101, 202 the three name short-strings   303 sex   304 record count u16   306 date of birth

  Result record, version 3 (2099 bytes):
    0 NUM   1 SEM   2 O_T   3 ADD_OR   4 ADD_NO   5 VAL   6 TAG   (unsigned bytes)
    7 RES_0_0..20   28 RES_1_0..20   49 RES_X_0..20   70 RES_Y_0..20   (signed bytes, -1 = 255)
    91 DT_CREATE (date-time)   99 COMMENT, 1000 UTF-16 code units, 0 after the comment's own ones
  Result record, version 2 and older (2097 bytes): no VAL and TAG:
    0 NUM   1 SEM   2 O_T   3 ADD_OR   4 ADD_NO   5, 26, 47, 68 the four RES_ groups
    89 DT_CREATE   97 COMMENT (2000 bytes)
*/

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TSxpLayout : uint8_t { Old, V2, V3 };

struct TSxpDate {
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  bool operator==(const TSxpDate &o) const { return year == o.year && month == o.month && day == o.day; }
};

struct TSxpDateTime {
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  TSxpDate date() const { return {year, month, day}; }
  bool operator==(const TSxpDateTime &o) const {
    return date() == o.date() && hour == o.hour && minute == o.minute && second == o.second;
  }
};

namespace Sxp {
constexpr uint16_t kVersion = 3;  // the version written
constexpr size_t kShortStringSize = 101;
constexpr size_t kShortStringMax = 100;
constexpr size_t kHeaderSize = 411;     // versions 2 and 3, after the version word
constexpr size_t kOldHeaderSize = 310;  // older layout, from offset 0
constexpr size_t kRecordSizeV3 = 2099;
constexpr size_t kRecordSizeV2 = 2097;  // version 2 and the older layout
constexpr size_t kCommentUnits = 1000;
constexpr size_t kItems = 21;
constexpr size_t kGroups = 4;  // RES_0, RES_1, RES_X, RES_Y
constexpr uint16_t kMinBirthYear = 1900;
constexpr uint16_t kMinResultYear = 2010;

size_t RecordSize(TSxpLayout layout);
// The layout a file's first 16-bit word announces; false for the values not accepted.
bool LayoutFromFirstWord(uint16_t word, TSxpLayout &layout);

bool IsValidDate(const TSxpDate &d);
TSxpDate NextDay(const TSxpDate &d);  // d must be valid
}  // namespace Sxp

// The user header of a file.
struct TSxpHeader {
  std::array<std::string, 3> name;  // 8-bit text, at most 100 bytes each
  std::string email;                // 8-bit text, at most 100 bytes; none in the older layout
  uint8_t sex = 0;                  // 1 male, 0 female
  uint16_t count = 0;               // number of result records announced
  TSxpDate birthDay;
};

// One result record. VAL and TAG are 0 when read from a version 2 or older file.
struct TSxpRecord {
  uint8_t num = 0;
  uint8_t sem = 0;
  uint8_t oT = 0;
  uint8_t addOr = 0;
  uint8_t addNo = 0;
  uint8_t val = 0;
  uint8_t tag = 0;
  std::array<std::array<int8_t, Sxp::kItems>, Sxp::kGroups> res{};  // RES_0, RES_1, RES_X, RES_Y
  TSxpDateTime created;
  std::u16string comment;  // written: the comment (more than 1000 units are cut);
                           // read: the whole area, 1000 units, trailing zeros included
};

namespace Sxp {
// The version word and the user header of a version 3 file (2 + 411 bytes). Name parts and the
// e-mail longer than 100 bytes are cut.
std::vector<uint8_t> EncodeHeader(const TSxpHeader &header);
// One version 3 record (2099 bytes).
std::vector<uint8_t> EncodeRecord(const TSxpRecord &record);

// Decoders of one complete block; false when a short-string announces more than 100 bytes.
// The header block is the 411 bytes after the version word (V2, V3) or the 310 bytes from offset
// 0 (older layout).
bool DecodeHeader(TSxpLayout layout, const uint8_t *block, TSxpHeader &header);
void DecodeRecord(TSxpLayout layout, const uint8_t *block, TSxpRecord &record);

// The checks of an import; today is the local date, "after the start of tomorrow" is refused.
bool HeaderIsValid(const TSxpHeader &header, const TSxpDate &today);
bool RecordIsValid(TSxpLayout layout, const TSxpRecord &record, const TSxpDate &today);
}  // namespace Sxp

// The first check of an import that a record fails, in the order they are made.
enum class TSxpRecordFault : uint8_t {
  None,
  Count,    // NUM above 5
  Summary,  // SEM, O_T, ADD_OR, ADD_NO (VAL, TAG in version 3) above 30
  Grade,    // an item 0, 7, 14 or 20 of a RES_ group above 5
  Moment,   // DT_CREATE not a calendar moment, or before 2010
  Future,   // DT_CREATE after the start of tomorrow
};

namespace Sxp {
TSxpRecordFault RecordFault(TSxpLayout layout, const TSxpRecord &record, const TSxpDate &today);
}  // namespace Sxp

// Why reading stopped.
enum class TSxpStatus : uint8_t {
  Ok,
  End,                // the position reached the file size: no more records
  VersionUnreadable,  // fewer than 2 bytes
  VersionRefused,     // the first word is not an accepted version
  HeaderUnreadable,   // the header ends early
  HeaderInvalid,      // the header's values fail the check
  RecordUnreadable,   // the file ends inside a record
  RecordInvalid,      // a record's values fail the check
};

// Reads a file in order: the header, then one record at a time, never past what the source
// delivers. A record is returned only when complete and valid.
class TSxpReader {
public:
  // Reads up to n bytes into buf; returns how many were read (fewer at the end or on an error).
  using TRead = std::function<size_t(uint8_t *buf, size_t n)>;

  TSxpReader(TRead read, uint64_t fileSize, const TSxpDate &today);

  TSxpStatus ReadHeader(TSxpHeader &header);
  TSxpStatus ReadRecord(TSxpRecord &record);  // after an Ok header

  TSxpLayout Layout() const { return FLayout; }
  uint64_t Position() const { return FPosition; }
  // After RecordInvalid: the record as it was read and the check it failed. Reading can go on
  // with the next record (the import stops; a look at the whole file does not).
  const TSxpRecord &Refused() const { return FRefused; }
  TSxpRecordFault RefusedFault() const { return FRefusedFault; }

private:
  bool readBlock(uint8_t *buf, size_t n);

  TRead FRead;
  uint64_t FFileSize;
  uint64_t FPosition = 0;
  TSxpDate FToday;
  TSxpLayout FLayout = TSxpLayout::V3;
  std::vector<uint8_t> FBuffer;
  TSxpRecord FRefused;
  TSxpRecordFault FRefusedFault = TSxpRecordFault::None;
};
