// Small writers of the older ".sxp" layouts (version 2 and the one without a version word), so the
// tests can produce the files that only older programs wrote.
#pragma once

#include "store/SxpFile.h"

#include <cstring>
#include <vector>

namespace SxpTest {

inline void PutU16(std::vector<uint8_t> &b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

inline void PutShort(std::vector<uint8_t> &b, size_t at, const std::string &s) {
  b[at] = uint8_t(s.size());
  std::memcpy(b.data() + at + 1, s.data(), s.size());
}

// Version word 2 and the 411-byte header (same layout as version 3).
inline std::vector<uint8_t> V2Header(const TSxpHeader &h) {
  std::vector<uint8_t> b = Sxp::EncodeHeader(h);
  PutU16(b, 0, 2);
  return b;
}

// The 310-byte header of the older layout: names, sex, count, date of birth; no e-mail.
inline std::vector<uint8_t> OldHeader(const TSxpHeader &h) {
  std::vector<uint8_t> b(310, 0);
  for (size_t i = 0; i < 3; ++i) PutShort(b, i * 101, h.name[i]);
  b[303] = h.sex;
  PutU16(b, 304, h.count);
  PutU16(b, 306, h.birthDay.year);
  b[308] = h.birthDay.month;
  b[309] = h.birthDay.day;
  return b;
}

// A 2097-byte record of version 2 / the older layout (no VAL, TAG).
inline std::vector<uint8_t> V2Record(const TSxpRecord &r) {
  std::vector<uint8_t> b(2097, 0);
  const uint8_t s[] = {r.num, r.sem, r.oT, r.addOr, r.addNo};
  std::memcpy(b.data(), s, 5);
  for (size_t g = 0; g < 4; ++g)
    for (size_t i = 0; i < 21; ++i) b[5 + g * 21 + i] = uint8_t(r.res[g][i]);
  const TSxpDateTime &t = r.created;
  const uint8_t dt[] = {0, t.second, t.minute, t.hour, uint8_t(t.year), uint8_t(t.year >> 8), t.month, t.day};
  std::memcpy(b.data() + 89, dt, 8);
  for (size_t i = 0; i < r.comment.size() && i < 1000; ++i) PutU16(b, 97 + 2 * i, r.comment[i]);
  return b;
}

inline void Append(std::vector<uint8_t> &to, const std::vector<uint8_t> &what) {
  to.insert(to.end(), what.begin(), what.end());
}

}  // namespace SxpTest
