#include "store/SxpFile.h"

#include "common/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

using ByteOrder::GetU16LE;
using ByteOrder::SetU16LE;

void PutShortString(uint8_t *p, const std::string &text) {
  const size_t n = std::min(text.size(), Sxp::kShortStringMax);
  std::memset(p, 0, Sxp::kShortStringSize);
  p[0] = uint8_t(n);
  std::memcpy(p + 1, text.data(), n);
}

bool GetShortString(const uint8_t *p, std::string &text) {
  if (p[0] > Sxp::kShortStringMax) return false;
  text.assign(reinterpret_cast<const char *>(p + 1), p[0]);
  return true;
}

void PutDate(uint8_t *p, const TSxpDate &d) {
  SetU16LE(p, d.year);
  p[2] = d.month;
  p[3] = d.day;
}

TSxpDate GetDate(const uint8_t *p) { return {GetU16LE(p), p[2], p[3]}; }

void PutDateTime(uint8_t *p, const TSxpDateTime &t) {
  p[0] = 0;
  p[1] = t.second;
  p[2] = t.minute;
  p[3] = t.hour;
  SetU16LE(p + 4, t.year);
  p[6] = t.month;
  p[7] = t.day;
}

TSxpDateTime GetDateTime(const uint8_t *p) {
  TSxpDateTime t;
  t.second = p[1];
  t.minute = p[2];
  t.hour = p[3];
  t.year = GetU16LE(p + 4);
  t.month = p[6];
  t.day = p[7];
  return t;
}

// Field offsets of a record by layout.
struct TRecordOffsets {
  size_t res;
  size_t created;
  size_t comment;
};

TRecordOffsets OffsetsOf(TSxpLayout layout) {
  return layout == TSxpLayout::V3 ? TRecordOffsets{7, 91, 99} : TRecordOffsets{5, 89, 97};
}

bool DateNotAfter(const TSxpDate &a, const TSxpDate &b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day <= b.day;
}

}  // namespace

namespace Sxp {

size_t RecordSize(TSxpLayout layout) { return layout == TSxpLayout::V3 ? kRecordSizeV3 : kRecordSizeV2; }

bool LayoutFromFirstWord(uint16_t word, TSxpLayout &layout) {
  if (word == 3)
    layout = TSxpLayout::V3;
  else if (word == 2)
    layout = TSxpLayout::V2;
  else if (word > 10)
    layout = TSxpLayout::Old;
  else
    return false;
  return true;
}

bool IsValidDate(const TSxpDate &d) {
  static const uint8_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year == 0 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.day <= days[d.month - 1] + ((d.month == 2 && leap) ? 1 : 0);
}

TSxpDate NextDay(const TSxpDate &d) {
  TSxpDate n{d.year, d.month, uint8_t(d.day + 1)};
  if (IsValidDate(n)) return n;
  n.day = 1;
  if (++n.month > 12) {
    n.month = 1;
    ++n.year;
  }
  return n;
}

std::vector<uint8_t> EncodeHeader(const TSxpHeader &h) {
  std::vector<uint8_t> out(2 + kHeaderSize, 0);
  SetU16LE(out.data(), kVersion);
  uint8_t *p = out.data() + 2;
  for (size_t i = 0; i < 3; ++i) PutShortString(p + i * kShortStringSize, h.name[i]);
  PutShortString(p + 303, h.email);
  p[404] = h.sex;
  SetU16LE(p + 405, h.count);
  PutDate(p + 407, h.birthDay);
  return out;
}

std::vector<uint8_t> EncodeRecord(const TSxpRecord &r) {
  std::vector<uint8_t> out(kRecordSizeV3, 0);
  uint8_t *p = out.data();
  const uint8_t summary[] = {r.num, r.sem, r.oT, r.addOr, r.addNo, r.val, r.tag};
  std::memcpy(p, summary, sizeof summary);
  for (size_t g = 0; g < kGroups; ++g)
    for (size_t i = 0; i < kItems; ++i) p[7 + g * kItems + i] = uint8_t(r.res[g][i]);
  PutDateTime(p + 91, r.created);
  const size_t units = std::min(r.comment.size(), kCommentUnits);
  for (size_t i = 0; i < units; ++i) SetU16LE(p + 99 + 2 * i, uint16_t(r.comment[i]));
  return out;
}

bool DecodeHeader(TSxpLayout layout, const uint8_t *p, TSxpHeader &h) {
  for (size_t i = 0; i < 3; ++i)
    if (!GetShortString(p + i * kShortStringSize, h.name[i])) return false;
  if (layout == TSxpLayout::Old) {
    h.email.clear();
    h.sex = p[303];
    h.count = GetU16LE(p + 304);
    h.birthDay = GetDate(p + 306);
    return true;
  }
  if (!GetShortString(p + 303, h.email)) return false;
  h.sex = p[404];
  h.count = GetU16LE(p + 405);
  h.birthDay = GetDate(p + 407);
  return true;
}

void DecodeRecord(TSxpLayout layout, const uint8_t *p, TSxpRecord &r) {
  const TRecordOffsets o = OffsetsOf(layout);
  r.num = p[0];
  r.sem = p[1];
  r.oT = p[2];
  r.addOr = p[3];
  r.addNo = p[4];
  r.val = layout == TSxpLayout::V3 ? p[5] : 0;
  r.tag = layout == TSxpLayout::V3 ? p[6] : 0;
  for (size_t g = 0; g < kGroups; ++g)
    for (size_t i = 0; i < kItems; ++i) r.res[g][i] = int8_t(p[o.res + g * kItems + i]);
  r.created = GetDateTime(p + o.created);
  r.comment.resize(kCommentUnits);
  for (size_t i = 0; i < kCommentUnits; ++i) r.comment[i] = char16_t(GetU16LE(p + o.comment + 2 * i));
}

bool HeaderIsValid(const TSxpHeader &h, const TSxpDate &today) {
  return !h.name[0].empty() && h.sex <= 1 && h.count != 0 && IsValidDate(h.birthDay) &&
         h.birthDay.year >= kMinBirthYear && DateNotAfter(h.birthDay, NextDay(today));
}

bool RecordIsValid(TSxpLayout layout, const TSxpRecord &r, const TSxpDate &today) {
  return RecordFault(layout, r, today) == TSxpRecordFault::None;
}

TSxpRecordFault RecordFault(TSxpLayout layout, const TSxpRecord &r, const TSxpDate &today) {
  if (r.num > 5) return TSxpRecordFault::Count;
  for (uint8_t v : {r.sem, r.oT, r.addOr, r.addNo})
    if (v > 30) return TSxpRecordFault::Summary;
  if (layout == TSxpLayout::V3 && (r.val > 30 || r.tag > 30)) return TSxpRecordFault::Summary;
  for (const auto &group : r.res)
    for (size_t i : {0, 7, 14, 20})
      if (group[i] > 5) return TSxpRecordFault::Grade;
  const TSxpDateTime &t = r.created;
  if (!IsValidDate(t.date()) || t.year < kMinResultYear || t.hour > 23 || t.minute > 59 || t.second > 59)
    return TSxpRecordFault::Moment;
  // not after the start of tomorrow: any moment up to tomorrow 00:00:00
  const TSxpDate tomorrow = NextDay(today);
  if (t.date() == tomorrow)
    return t.hour == 0 && t.minute == 0 && t.second == 0 ? TSxpRecordFault::None : TSxpRecordFault::Future;
  return DateNotAfter(t.date(), tomorrow) ? TSxpRecordFault::None : TSxpRecordFault::Future;
}

}  // namespace Sxp

TSxpReader::TSxpReader(TRead read, uint64_t fileSize, const TSxpDate &today)
    : FRead(std::move(read)), FFileSize(fileSize), FToday(today) {}

bool TSxpReader::readBlock(uint8_t *buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    const size_t r = FRead(buf + got, n - got);
    if (r == 0 || r > n - got) break;
    got += r;
  }
  FPosition += got;
  return got == n;
}

TSxpStatus TSxpReader::ReadHeader(TSxpHeader &header) {
  FBuffer.assign(std::max(Sxp::kHeaderSize, Sxp::kOldHeaderSize), 0);
  if (!readBlock(FBuffer.data(), 2)) return TSxpStatus::VersionUnreadable;
  if (!Sxp::LayoutFromFirstWord(GetU16LE(FBuffer.data()), FLayout)) return TSxpStatus::VersionRefused;
  if (FLayout == TSxpLayout::Old) {
    // the older header starts at offset 0: the two bytes already read are its beginning
    if (!readBlock(FBuffer.data() + 2, Sxp::kOldHeaderSize - 2)) return TSxpStatus::HeaderUnreadable;
  } else if (!readBlock(FBuffer.data(), Sxp::kHeaderSize)) {
    return TSxpStatus::HeaderUnreadable;
  }
  if (!Sxp::DecodeHeader(FLayout, FBuffer.data(), header)) return TSxpStatus::HeaderInvalid;
  return Sxp::HeaderIsValid(header, FToday) ? TSxpStatus::Ok : TSxpStatus::HeaderInvalid;
}

TSxpStatus TSxpReader::ReadRecord(TSxpRecord &record) {
  if (FPosition >= FFileSize) return TSxpStatus::End;
  const size_t size = Sxp::RecordSize(FLayout);
  FBuffer.resize(size);
  if (!readBlock(FBuffer.data(), size)) return TSxpStatus::RecordUnreadable;
  TSxpRecord r;
  Sxp::DecodeRecord(FLayout, FBuffer.data(), r);
  FRefusedFault = Sxp::RecordFault(FLayout, r, FToday);
  if (FRefusedFault != TSxpRecordFault::None) {
    FRefused = std::move(r);
    return TSxpStatus::RecordInvalid;
  }
  record = std::move(r);
  return TSxpStatus::Ok;
}
