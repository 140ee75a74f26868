// Speed of the link's per-measurement work: classifying the received chunks, decoding the stream,
// the measurement text and the artifact check. One measurement arrives in ≈11.4 s at 115200 bit/s.
#include "device/MeasData.h"
#include "device/PriborProtocol.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::vector<uint8_t> Stream() {
  std::vector<uint8_t> s(PriborProtocol::MeasDataBytes);
  for (size_t i = 0; i < s.size(); ++i) s[i] = uint8_t((i * 7) & 0x0F);
  return s;
}

// A measurement's stream as 4095-byte chunks (what a pseudo-terminal delivers), classified and collected.
void BM_ClassifyAndCollectChunks(benchmark::State &state) {
  const std::vector<uint8_t> stream = Stream();
  std::vector<uint8_t> collected;
  for (auto _ : state) {
    collected.clear();
    collected.reserve(stream.size());
    for (size_t pos = 0; pos < stream.size(); pos += 4095) {
      const size_t n = std::min<size_t>(4095, stream.size() - pos);
      const auto a = PriborProtocol::ParseAnswer(stream.data() + pos, n, true);
      if (a.kind == PriborProtocol::TAnswerKind::Data)
        collected.insert(collected.end(), stream.begin() + long(pos), stream.begin() + long(pos + n));
    }
    benchmark::DoNotOptimize(collected.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_ClassifyAndCollectChunks);

void BM_DecodeMeasData(benchmark::State &state) {
  const std::vector<uint8_t> stream = Stream();
  auto samples = std::make_unique<TSignalArray>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(MeasData::DecodeMeasData(stream, *samples));
  }
}
BENCHMARK(BM_DecodeMeasData);

void BM_MeasurementText(benchmark::State &state) {
  auto samples = std::make_unique<TSignalArray>();
  MeasData::DecodeMeasData(Stream(), *samples);
  for (auto _ : state) benchmark::DoNotOptimize(MeasData::MeasurementText(*samples));
}
BENCHMARK(BM_MeasurementText);

void BM_CheckArtifacts(benchmark::State &state) {
  auto samples = std::make_unique<TSignalArray>();
  MeasData::DecodeMeasData(Stream(), *samples);
  for (auto _ : state) benchmark::DoNotOptimize(MeasData::CheckArtifacts(*samples));
}
BENCHMARK(BM_CheckArtifacts);

}  // namespace
