#include "device/ConsoleProtocol.h"

#include "device/ByteUtils.h"
#include "device/MeasData.h"

namespace ConsoleProtocol {

std::vector<uint8_t> BuildFrame(uint8_t command, uint8_t snH, uint8_t snL, uint8_t subByte,
                                const std::vector<uint8_t> &data) {
  std::vector<uint8_t> frame;
  frame.reserve(6 + data.size());
  frame.push_back(FrameStart);
  if (command == CmdIdentity) {
    frame.push_back(IdentityAddressH);
    frame.push_back(IdentityAddressL);
  } else {
    frame.push_back(snH);
    frame.push_back(snL);
  }
  frame.push_back(command);
  if (subByte != NoSubByte) frame.push_back(subByte);
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(ByteUtils::Checksum(frame));
  return frame;
}

TAnswer ParseAnswer(const uint8_t *chunk, size_t count) {
  TAnswer a;
  if (count < AnswerMin || chunk[0] != FrameStart) return a;
  switch (chunk[3]) {
    case CmdIdentity:
      if (count < IdentityAnswerMin) return a;
      a.kind = TAnswerKind::Identity;
      a.length = IdentityAnswerSize;
      a.snH = chunk[1];
      a.snL = chunk[2];
      a.vSoft = uint8_t(chunk[4] & 0x0F);
      a.vScheme = uint8_t(chunk[4] >> 4);
      return a;
    case CmdMeasControl:
      if (count < MeasControlAnswerMin) return a;
      a.length = MeasControlAnswerSize;
      a.status = chunk[4];
      switch (a.status) {
        case StatusParamsRead:
        case StatusParamsWritten:
          a.kind = TAnswerKind::Params;
          a.period = ByteUtils::GetU16LE(chunk + 10);
          a.points = ByteUtils::GetU16LE(chunk + 12) + 1;
          return a;
        case StatusDataFollows: a.kind = TAnswerKind::DataFollows; return a;
        case StatusProgress: a.kind = TAnswerKind::Progress; return a;
        case StatusDataMarker: a.kind = TAnswerKind::DataMarker; return a;
        case StatusStartRequest: a.kind = TAnswerKind::StartRequest; return a;
        default: a.kind = TAnswerKind::OtherStatus; return a;
      }
    default: return a;
  }
}

bool DecodeMeasData(const std::vector<uint8_t> &data, TSignalArray &samples,
                    std::vector<uint32_t> *blockValues) {
  if (!MeasData::DecodeBlocks(data, BlockSize, BlockHead, samples)) return false;
  if (blockValues) {
    blockValues->clear();
    for (size_t k = 0; k < BlockCount; ++k)
      blockValues->push_back(ByteUtils::GetU32LE(data.data() + k * BlockSize + BlockValueOffset));
  }
  return true;
}

}  // namespace ConsoleProtocol
