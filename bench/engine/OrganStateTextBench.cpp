// One organ-state text (target: <= 1 ms); the 175 combinations of state, risk and semaphore level in turn.
#include <benchmark/benchmark.h>

#include "engine/OrganStateText.h"

namespace {

void BM_OrganStateText(benchmark::State &state) {
  int i = 0;
  for (auto _ : state) {
    const int clr1 = i % 5 + 1, clr2 = i / 5 % 5, level = i / 25 % 7 + 1;
    std::string text = GetText(-1, -1, clr2, clr1, level);
    benchmark::DoNotOptimize(text.data());
    i = (i + 1) % 175;
  }
}
BENCHMARK(BM_OrganStateText)->Unit(benchmark::kMicrosecond);

}  // namespace
