// libFuzzer target of the measurement block decoder: the input, repeated to the length of one
// measurement's data stream, is decoded into samples, each the two bytes of its place in its block;
// an input of another length must be refused and leave the samples alone. (The stored text of
// samples and its reader are the stored-text target's.) Built outside the main build by
// scripts/fuzz.sh meas-data (clang, -fsanitize=fuzzer,address,undefined).
#include "device/MeasData.h"
#include "device/PriborProtocol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace PriborProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // made once: a fresh 128 KiB array per input would be most of the work
  static const auto samples = std::make_unique<TSignalArray>();
  static std::vector<uint8_t> stream(MeasDataBytes);

  // the input itself: decoded only when it has exactly the stream's length, else left alone
  (*samples)[0] = 0x1234;
  (*samples)[MeasSamples - 1] = 0x4321;
  const std::vector<uint8_t> raw(data, data + size);
  if (MeasData::DecodeMeasData(raw, *samples) != (size == MeasDataBytes)) std::abort();
  if (size != MeasDataBytes && ((*samples)[0] != 0x1234 || (*samples)[MeasSamples - 1] != 0x4321))
    std::abort();

  // the input repeated: copied once, then the filled part doubled (a whole number of inputs each time)
  size_t filled = std::min(size, stream.size());
  std::memcpy(stream.data(), data, filled);
  while (filled < stream.size()) {
    const size_t more = std::min(filled, stream.size() - filled);
    std::memcpy(stream.data() + filled, stream.data(), more);
    filled += more;
  }
  if (!MeasData::DecodeMeasData(stream, *samples)) std::abort();
  // each sample is the two bytes of its place in its block, low byte first: the first and the
  // last sample of every block
  for (size_t k = 0; k < BlockCount; ++k) {
    const uint8_t *block = stream.data() + k * BlockSize + BlockHead;
    const uint16_t *decoded = samples->data() + k * SamplesPerBlock;
    const size_t last = SamplesPerBlock - 1;
    if (decoded[0] != uint16_t(block[0] | block[1] << 8)) std::abort();
    if (decoded[last] != uint16_t(block[2 * last] | block[2 * last + 1] << 8)) std::abort();
  }
  return 0;
}
