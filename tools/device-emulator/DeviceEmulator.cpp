#include "tools/device-emulator/DeviceEmulator.h"

#include "device/ByteUtils.h"
#include "engine/MeasText.h"
#include "tools/device-emulator/PseudoTerminal.h"

#include <QDir>
#include <cstdio>

namespace {
constexpr uint8_t FrameStart = 0x5A;
constexpr uint8_t CmdIdentity = 1;
constexpr uint8_t CmdMeasControl = 17;
constexpr uint8_t CmdDeviceFunction = 19;
constexpr uint8_t CmdDataBlock = 0x12;  // command byte in the head of every data block
constexpr int BlockCount = 32;
constexpr int SamplesPerBlock = 2048;
constexpr double BytesPerMs = 115200.0 / 10.0 / 1000.0;  // 8N1: ten bits a byte
constexpr int IdleFrameEndMs = 20;
}  // namespace

TDeviceEmulator::TDeviceEmulator(TPseudoTerminal &pty, TEmulatorSignals &signalSource,
                                 const TEmulatorOptions &options, QObject *parent)
    : QObject(parent), FPty(pty), FSignals(signalSource), FOpt(options) {
  FClock.start();
  FIdle.setSingleShot(true);
  FIdle.setInterval(IdleFrameEndMs);
  connect(&FIdle, &QTimer::timeout, this, [this] { parseFrames(true); });
  FPump.setSingleShot(true);
  connect(&FPump, &QTimer::timeout, this, [this] { pump(); });
  connect(&FPty, &TPseudoTerminal::received, this, &TDeviceEmulator::onReceived);
  connect(&FPty, &TPseudoTerminal::writable, this, [this] { pump(); });
  FPoints = 0;
}

void TDeviceEmulator::log(const QString &text) const {
  if (!FOpt.verbose) return;
  std::fprintf(stderr, "эмулятор: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

std::pair<uint8_t, uint8_t> TDeviceEmulator::FuncResult(const QByteArray &payload) {
  unsigned sum = 0;
  uint8_t x = 0;
  for (char c : payload) {
    sum += uint8_t(c);
    x ^= uint8_t(c);
  }
  return {uint8_t(sum % 3), uint8_t(x % 3)};
}

QByteArray TDeviceEmulator::addressBytes() const {
  std::vector<uint8_t> a;
  ByteUtils::PutU32BE(a, FOpt.serial);
  if (FOpt.console) return QByteArray(reinterpret_cast<const char *>(a.data() + 2), 2);
  return QByteArray(reinterpret_cast<const char *>(a.data()), 4);
}

QByteArray TDeviceEmulator::answer(uint8_t command, const QByteArray &payload) const {
  QByteArray f;
  f.append(char(FrameStart));
  f.append(addressBytes());
  f.append(char(command));
  f.append(payload);
  f.append(char(ByteUtils::Checksum(reinterpret_cast<const uint8_t *>(f.constData()), size_t(f.size()))));
  return f;
}

QByteArray TDeviceEmulator::measAnswer(uint8_t status) const {
  std::vector<uint8_t> p{status, 0, 0, 0, 0, 0};
  ByteUtils::PutU16LE(p, FPeriod);
  // The older variant reports the number of points less one.
  ByteUtils::PutU16LE(p, FOpt.console ? uint16_t(FPoints - 1) : FPoints);
  QByteArray payload(reinterpret_cast<const char *>(p.data()), int(p.size()));
  if (FOpt.fault == TFault::ShortStatus) {
    QByteArray a = answer(CmdMeasControl, payload);
    a.chop(1);  // one byte short of a whole answer
    return a;
  }
  return answer(CmdMeasControl, payload);
}

QByteArray TDeviceEmulator::garbage() {
  std::uniform_int_distribution<int> len(7, 40), byte(0, 255);
  QByteArray g;
  const int n = len(FRng);
  for (int i = 0; i < n; ++i) g.append(char(byte(FRng)));
  // Garbage never looks like an answer: no frame start, no answer command where one is read.
  if (uint8_t(g[0]) == FrameStart) g[0] = char(0x00);
  const int cmdAt = FOpt.console ? 3 : 5;
  const uint8_t c = uint8_t(g[cmdAt]);
  if (c == CmdIdentity || c == CmdMeasControl || c == CmdDeviceFunction) g[cmdAt] = char(0xEE);
  return g;
}

void TDeviceEmulator::StartRequest() {
  if (FOpt.fault == TFault::Silent) return;
  if (!FOut.empty() && FOut.front().kind == TSegmentKind::Data) {
    // Data are going out: the request follows the block in progress, with no garbage after it.
    log(QStringLiteral("запрос на старт между двумя блоками данных"));
    FOut.insert(FOut.begin() + 1, Segment{measAnswer(5), TSegmentKind::Answer, false});
    return;
  }
  log(QStringLiteral("запрос на старт"));
  sendAnswer(measAnswer(5));
}

void TDeviceEmulator::onReceived(const QByteArray &bytes) {
  FIn.append(bytes);
  parseFrames(false);
  if (!FIn.isEmpty()) FIdle.start();
}

void TDeviceEmulator::parseFrames(bool idle) {
  const int addrLen = FOpt.console ? 2 : 4;
  const int headLen = 1 + addrLen + 1;
  for (;;) {
    int start = FIn.indexOf(char(FrameStart));
    if (start < 0) {
      if (!FIn.isEmpty()) log(QStringLiteral("отброшено байт без начала кадра: %1").arg(FIn.size()));
      FIn.clear();
      return;
    }
    if (start > 0) {
      log(QStringLiteral("отброшено байт перед началом кадра: %1").arg(start));
      FIn.remove(0, start);
    }
    if (FIn.size() < headLen) {
      if (idle) FIn.clear();
      return;
    }
    const uint8_t cmd = uint8_t(FIn[headLen - 1]);
    int total;
    if (cmd == CmdIdentity)
      total = headLen + 1;
    else if (cmd == CmdMeasControl)
      total = headLen + 10 + 1;
    else if (idle)
      total = int(FIn.size());  // a frame of its own length ends with the idle line
    else
      return;
    if (FIn.size() < total) {
      if (idle) {
        log(QStringLiteral("отброшен неполный кадр, байт: %1").arg(FIn.size()));
        FIn.clear();
      }
      return;
    }
    const QByteArray frame = FIn.left(total);
    const auto *b = reinterpret_cast<const uint8_t *>(frame.constData());
    if (ByteUtils::Checksum(b, size_t(total - 1)) != b[total - 1]) {
      log(QStringLiteral("неверная контрольная сумма: %1")
              .arg(QString::fromStdString(ByteUtils::ToHex(b, size_t(total)))));
      FIn.remove(0, 1);
      continue;
    }
    FIn.remove(0, total);
    const QByteArray addr = frame.mid(1, addrLen);
    const QByteArray expected =
        cmd == CmdIdentity ? (FOpt.console ? QByteArray("\xF0\x00", 2) : QByteArray("\xF0\x00\x00\x00", 4))
                           : addressBytes();
    log(QStringLiteral("кадр %1").arg(QString::fromStdString(ByteUtils::ToHex(b, size_t(total)))));
    if (addr != expected) {
      log(QStringLiteral("кадр адресован не этому прибору"));
      continue;
    }
    handleFrame(cmd, frame.mid(headLen, total - headLen - 1));
  }
}

void TDeviceEmulator::handleFrame(uint8_t command, const QByteArray &data) {
  if (FOpt.fault == TFault::Silent) return;
  if (FOpt.fault == TFault::Foreign) {
    enqueue(garbage(), TSegmentKind::Garbage);
    return;
  }
  const auto *d = reinterpret_cast<const uint8_t *>(data.constData());
  switch (command) {
    case CmdIdentity: {
      QByteArray a;
      if (FOpt.console) {
        const char versions = char((FOpt.schemeVers << 4) | (FOpt.mainVers & 0x0F));
        a = answer(CmdIdentity, QByteArray(1, versions));
      } else {
        a = answer(CmdIdentity,
                   QByteArray("\x00", 1) + char(FOpt.iapVers) + char(FOpt.schemeVers) + char(FOpt.mainVers));
      }
      if (FOpt.fault == TFault::ShortIdentity) a.chop(1);
      sendAnswer(a);
      return;
    }
    case CmdMeasControl: {
      const uint8_t mode = d[0];
      if (mode == 1) {
        FPeriod = ByteUtils::GetU16LE(d + 6);
        FPoints = ByteUtils::GetU16LE(d + 8);
      }
      sendAnswer(measAnswer(mode), mode == 2);
      if (mode == 2) sendMeasurement();
      return;
    }
    case CmdDeviceFunction: {
      if (FOpt.fault == TFault::SilentFunc) return;
      const auto r = FOpt.fixedFunc ? *FOpt.fixedFunc : FuncResult(data);
      // byte 6 ResNos, byte 7 ResOrgan
      sendAnswer(answer(CmdDeviceFunction, QByteArray(1, char(r.second)) + char(r.first)));
      return;
    }
    default: log(QStringLiteral("неизвестная команда %1").arg(command));
  }
}

void TDeviceEmulator::sendAnswer(const QByteArray &frame, bool dataFollow) {
  enqueue(frame, TSegmentKind::Answer);
  // Garbage goes between answers, never into a measurement's data.
  if (FOpt.fault == TFault::Garbage && !dataFollow) enqueue(garbage(), TSegmentKind::Garbage);
}

void TDeviceEmulator::sendMeasurement() {
  const TSignalArray samples = FSignals.Next();
  const uint32_t number = ++FMeasCount;
  if (!FOpt.recordDir.isEmpty()) {
    const QString name =
        QDir(FOpt.recordDir).filePath(QStringLiteral("meas-%1.brt2").arg(number, 3, 10, QChar('0')));
    try {
      WriteMeasureFile(name.toStdString(), TSignalArrays{samples}, FPeriod);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "эмулятор: не удалось записать %s: %s\n", name.toLocal8Bit().constData(),
                   e.what());
    }
  }
  const int blockSize = 1 + (FOpt.console ? 2 : 4) + 1 + 4 + 2 * SamplesPerBlock + 1;
  // A stalling device stops half-way (16 of the 32 blocks).
  const int blocks = FOpt.fault == TFault::Stall ? BlockCount / 2 : BlockCount;
  for (int k = 0; k < blocks; ++k) {
    std::vector<uint8_t> block;
    block.reserve(size_t(blockSize));
    block.push_back(FrameStart);
    const QByteArray addr = addressBytes();
    block.insert(block.end(), addr.begin(), addr.end());
    block.push_back(CmdDataBlock);
    ByteUtils::PutU32LE(block, uint32_t(k * SamplesPerBlock));
    for (int i = 0; i < SamplesPerBlock; ++i)
      ByteUtils::PutU16LE(block, samples[size_t(k * SamplesPerBlock + i)]);
    block.push_back(ByteUtils::Checksum(block));
    enqueue(QByteArray(reinterpret_cast<const char *>(block.data()), int(block.size())), TSegmentKind::Data,
            k == 0);
    if (number == FOpt.startInData && k == BlockCount / 2 - 1) {
      log(QStringLiteral("запрос на старт между блоками %1 и %2").arg(k + 1).arg(k + 2));
      enqueue(measAnswer(5), TSegmentKind::Answer);
    }
  }
  log(QStringLiteral("измерение %1: %2 байт").arg(number).arg(blocks * blockSize));
}

void TDeviceEmulator::enqueue(const QByteArray &bytes, TSegmentKind kind, bool firstBlock) {
  if (bytes.isEmpty()) return;
  FOut.push_back({bytes, kind, firstBlock});
  if (FOut.size() == 1) pump();
}

void TDeviceEmulator::pump() {
  while (!FOut.empty()) {
    Segment &seg = FOut.front();
    const qint64 now = FClock.elapsed();
    if (FSegmentPos == 0) {
      // A pause keeps data and garbage apart from the answers around them, so that each arrives on
      // its own; the blocks of a measurement follow one another at once.
      const bool nextBlock = seg.kind == TSegmentKind::Data && FLastKind == TSegmentKind::Data;
      const bool gap = !nextBlock && (seg.kind != TSegmentKind::Answer || FLastKind != TSegmentKind::Answer);
      const int pause = seg.firstBlock ? FOpt.dataDelayMs : FOpt.gapMs;
      if (gap && now < FLastWriteEnd + pause) {
        FPump.start(int(FLastWriteEnd + pause - now));
        return;
      }
      if (gap || FPacedBytes == 0) {
        FPaceStart = now;
        FPacedBytes = 0;
      }
    }
    qint64 allowed = seg.bytes.size() - FSegmentPos;
    // Answers and garbage go out whole (they take a few milliseconds of line time); data are paced.
    if (FOpt.realtime && seg.kind == TSegmentKind::Data) {
      const qint64 budget = qint64(double(now - FPaceStart) * BytesPerMs) + 1 - FPacedBytes;
      if (budget <= 0) {
        FPump.start(5);
        return;
      }
      allowed = std::min(allowed, budget);
    }
    const qint64 n = FPty.writeSome(seg.bytes.constData() + FSegmentPos, allowed);
    if (n < 0) {
      std::fprintf(stderr, "эмулятор: запись не удалась, вывод отброшен\n");
      FOut.clear();
      FSegmentPos = 0;
      return;
    }
    if (n == 0) {
      FPty.watchWritable();
      return;
    }
    FSegmentPos += n;
    FPacedBytes += n;
    if (FSegmentPos == seg.bytes.size()) {
      FLastKind = seg.kind;
      FOut.pop_front();
      FSegmentPos = 0;
      FLastWriteEnd = FClock.elapsed();
    }
  }
}
