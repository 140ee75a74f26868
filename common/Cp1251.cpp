#include "common/Cp1251.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {
// One conversion with iconv; an input sequence that has no form in the target becomes '?' in the
// output and is skipped (its length is given by skipLength).
template <typename SkipLength>
QByteArray Convert(const char *to, const char *from, const QByteArray &input, const char *question,
                   size_t questionLength, SkipLength skipLength) {
  QByteArray out;
  if (input.isEmpty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return out;
  out.resize(input.size() * 4 + 16);
  char *in = const_cast<char *>(input.constData());
  size_t inLeft = size_t(input.size());
  char *dst = out.data();
  size_t outLeft = size_t(out.size());
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1)) break;
    if (errno == E2BIG) {  // cannot happen with the sizes above, but stay safe
      const size_t used = size_t(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      outLeft = size_t(out.size()) - used;
      continue;
    }
    // EILSEQ (no form in the target) or EINVAL (cut sequence at the end): one '?' and skip it.
    if (outLeft < questionLength) break;
    for (size_t i = 0; i < questionLength; ++i) *dst++ = question[i];
    outLeft -= questionLength;
    const size_t skip = std::min(inLeft, skipLength(static_cast<unsigned char>(*in)));
    in += skip;
    inLeft -= skip;
  }
  iconv(cd, nullptr, nullptr, &dst, &outLeft);
  iconv_close(cd);
  out.resize(int(dst - out.data()));
  return out;
}

size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}
}  // namespace

QByteArray ToCp1251(const QString &text) {
  // Unpaired surrogates become U+FFFD in UTF-8, which has no 1251 form and so turns into '?'.
  return Convert("WINDOWS-1251", "UTF-8", text.toUtf8(), "?", 1, Utf8Length);
}

QString FromCp1251(const QByteArray &bytes) {
  return QString::fromUtf8(
      Convert("UTF-8", "WINDOWS-1251", bytes, "?", 1, [](unsigned char) { return size_t(1); }));
}
