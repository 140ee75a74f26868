/*
 * Turns commands into byte frames and received chunks into classified answers, keeping no state
 * between calls. BuildFrame lays out the start byte, address, command, data and checksum, and
 * MeasControlData supplies the ten data bytes of command 17. IsStartRequestFrame and
 * MayBeStartRequestFrame test against the same seven-byte head, so the stream reader can find a
 * start request inside measurement data. ParseAnswer decides what any other chunk is.
 */
#include "device/PriborProtocol.h"

#include "device/ByteUtils.h"

namespace PriborProtocol {

uint32_t FrameAddress(uint8_t command, uint32_t snData) {
  return command == CmdIdentity ? IdentityAddress : snData;
}

std::vector<uint8_t> BuildFrame(uint8_t command, uint32_t snData, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> frame;
  if (data.size() > MaxFrameData) return frame;
  // Seven framing bytes: start, four address bytes, command and checksum, so 494 data bytes fill
  // the whole 501.
  frame.reserve(7 + data.size());
  frame.push_back(FrameStart);
  ByteUtils::PutU32BE(frame, FrameAddress(command, snData));
  frame.push_back(command);
  frame.insert(frame.end(), data.begin(), data.end());
  // The checksum is appended last so that it covers every byte before it, the address and command
  // included.
  frame.push_back(ByteUtils::Checksum(frame));
  return frame;
}

std::vector<uint8_t> MeasControlData(uint8_t mode, int32_t period, int32_t points) {
  std::vector<uint8_t> data{mode, 0, 0, 0, 0, 0};
  // These two bytes go after the six leading bytes, so the period lands at bytes 6 and 7: a period
  // of 1526 gives F6 05.
  ByteUtils::PutU16LE(data, uint16_t(uint32_t(period) & 0xFFFF));
  ByteUtils::PutU16LE(data, uint16_t(uint32_t(points) & 0xFFFF));
  return data;
}

namespace {
// The head of a start-request frame for this address: 5A, four address bytes, 17, status 5.
std::vector<uint8_t> StartRequestHead(uint32_t snData) {
  std::vector<uint8_t> head{FrameStart};
  ByteUtils::PutU32BE(head, snData);
  head.push_back(CmdMeasControl);
  head.push_back(StatusStartRequest);
  return head;
}
}  // namespace

bool IsStartRequestFrame(const uint8_t *bytes, size_t count, uint32_t snData) {
  if (count < StartRequestFrameSize) return false;
  const std::vector<uint8_t> head = StartRequestHead(snData);
  // Only the head's seven bytes are compared; bytes 7 to 15 are vouched for by the checksum alone.
  for (size_t i = 0; i < head.size(); ++i)
    if (bytes[i] != head[i]) return false;
  return ByteUtils::Checksum(bytes, StartRequestFrameSize - 1) == bytes[StartRequestFrameSize - 1];
}

bool MayBeStartRequestFrame(const uint8_t *bytes, size_t count, uint32_t snData) {
  if (count == 0 || count >= StartRequestFrameSize) return false;
  const std::vector<uint8_t> head = StartRequestHead(snData);
  // A prefix longer than the head, say ten bytes, still passes when its first seven bytes agree.
  for (size_t i = 0; i < count && i < head.size(); ++i)
    if (bytes[i] != head[i]) return false;
  return true;
}

TAnswer ParseAnswer(const uint8_t *chunk, size_t count, bool collectingData) {
  TAnswer a;
  if (collectingData) {
    a.kind = TAnswerKind::Data;
    return a;
  }
  if (count < 6) {
    // Byte 5 is missing: the chunk is no answer; it counts as data (dropped unless collecting).
    a.kind = TAnswerKind::Data;
    return a;
  }
  switch (chunk[5]) {
    case CmdIdentity:
      if (count < IdentityAnswerMin) return a;
      a.kind = TAnswerKind::Identity;
      a.snData = ByteUtils::GetU32BE(chunk + 1);
      // The top four bits of byte 1 are the id and the remaining 28 bits are the serial: 3A 00 01
      // 02 gives id 3 and sn 0x0A000102.
      a.id = uint8_t(chunk[1] >> 4);
      a.sn = a.snData & 0x0FFFFFFFu;
      a.iapVers = chunk[7];
      a.schemeVers = chunk[8];
      a.mainVers = chunk[9];
      return a;
    case CmdMeasControl:
      if (count < MeasControlAnswerMin) return a;
      a.kind = TAnswerKind::MeasStatus;
      a.status = chunk[6];
      return a;
    case CmdDeviceFunction:
      if (count < DeviceFunctionAnswerMin) return a;
      a.kind = TAnswerKind::DeviceFunction;
      a.res2 = chunk[6];
      a.res1 = chunk[7];
      return a;
    default: a.kind = TAnswerKind::Data; return a;
  }
}

}  // namespace PriborProtocol
