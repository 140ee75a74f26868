// libFuzzer target of the ".sxp" reader: any bytes are read as an import would read them.
// Built outside the main build by scripts/fuzz-sxp.sh (clang, -fsanitize=fuzzer,address,undefined).
#include "store/SxpFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t pos = 0;
  TSxpReader reader(
      [&](uint8_t *buf, size_t n) {
        const size_t k = std::min(n, size - pos);
        std::memcpy(buf, data + pos, k);
        pos += k;
        return k;
      },
      size, TSxpDate{2026, 12, 13});
  TSxpHeader header;
  if (reader.ReadHeader(header) != TSxpStatus::Ok) return 0;
  if (header.name[0].empty() || header.name[0].size() > 100 || header.email.size() > 100) std::abort();
  for (;;) {
    const uint64_t before = reader.Position();
    TSxpRecord record;
    const TSxpStatus status = reader.ReadRecord(record);
    if (status != TSxpStatus::Ok) break;
    if (record.comment.size() != Sxp::kCommentUnits) std::abort();
    // a version 3 record written back gives the same bytes (the date-time's unused byte aside)
    if (reader.Layout() == TSxpLayout::V3) {
      std::vector<uint8_t> again = Sxp::EncodeRecord(record);
      std::vector<uint8_t> original(data + before, data + before + Sxp::kRecordSizeV3);
      original[91] = 0;
      if (again != original) std::abort();
    }
  }
  return 0;
}
