// libFuzzer target of the device's answers: any chunk is classified as the link classifies what
// the port delivers, with and without a measurement's data being collected, and looked at as a
// start request at a block boundary. Built outside the main build by scripts/fuzz.sh
// pribor-answer (clang, -fsanitize=fuzzer,address,undefined).
//
// Byte 0: bit 0 collecting data; bytes 1..4 the device's address (big-endian); the rest the chunk.
#include "device/PriborProtocol.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace PriborProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  const bool collecting = data[0] & 1;
  const uint32_t address =
      uint32_t(data[1]) << 24 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 8 | data[4];
  // the chunk in a buffer of its own size, so that a read past its end is seen
  const std::vector<uint8_t> chunk(data + 5, data + size);
  const TAnswer a = ParseAnswer(chunk.data(), chunk.size(), collecting);
  if (collecting && a.kind != TAnswerKind::Data) std::abort();
  if (chunk.size() < 6 && a.kind != TAnswerKind::Data) std::abort();
  switch (a.kind) {
    case TAnswerKind::Identity:
      if (chunk.size() < IdentityAnswerMin || chunk[5] != CmdIdentity) std::abort();
      break;
    case TAnswerKind::MeasStatus:
      if (chunk.size() < MeasControlAnswerMin || chunk[5] != CmdMeasControl || a.status != chunk[6])
        std::abort();
      break;
    case TAnswerKind::DeviceFunction:
      if (chunk.size() < DeviceFunctionAnswerMin || a.res2 != chunk[6] || a.res1 != chunk[7]) std::abort();
      break;
    case TAnswerKind::Ignored:
    case TAnswerKind::Data: break;
  }
  // A start request at a block boundary: a whole frame is never also "maybe" one, and every
  // shorter beginning of a whole frame is.
  const bool whole = IsStartRequestFrame(chunk.data(), chunk.size(), address);
  if (whole) {
    if (chunk.size() < StartRequestFrameSize) std::abort();
    for (size_t n = 1; n < StartRequestFrameSize; ++n) {
      const std::vector<uint8_t> head(chunk.begin(), chunk.begin() + long(n));
      if (!MayBeStartRequestFrame(head.data(), head.size(), address)) std::abort();
    }
  }
  if (chunk.size() < StartRequestFrameSize) MayBeStartRequestFrame(chunk.data(), chunk.size(), address);
  // a frame the link builds is classified by its command
  if (chunk.size() <= MaxFrameData) {
    const std::vector<uint8_t> frame = BuildFrame(CmdDeviceFunction, address, chunk);
    if (frame.size() != chunk.size() + 7) std::abort();
    const TAnswer own = ParseAnswer(frame.data(), frame.size(), false);
    if (own.kind != TAnswerKind::DeviceFunction && frame.size() >= DeviceFunctionAnswerMin) std::abort();
  }
  return 0;
}
