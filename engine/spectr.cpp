#include "engine/spectr.h"

#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/EngineErrors.h"

namespace {

// The one real 65536-point transform plan of the process. FFTW's planner is not thread-safe, so the
// plan is made once under std::call_once; executing it on other (equally aligned) arrays is safe
// from any thread through fftw_execute_dft_r2c.
struct TTransformPlan {
  fftw_plan plan = nullptr;
};

std::once_flag gPlanOnce;
TTransformPlan gPlan;

struct TFftwFree {
  void operator()(void *p) const { fftw_free(p); }
};

// Per-thread work buffers, allocated with fftw_malloc so they have the plan's alignment.
struct TTransformBuffers {
  std::unique_ptr<double, TFftwFree> in;
  std::unique_ptr<fftw_complex, TFftwFree> out;
  TTransformBuffers()
      : in(static_cast<double *>(fftw_malloc(sizeof(double) * TSpectr::kTransformLength))),
        out(static_cast<fftw_complex *>(
            fftw_malloc(sizeof(fftw_complex) * (TSpectr::kTransformLength / 2 + 1)))) {
    if (!in || !out) throw std::bad_alloc();
  }
};

void MakePlan() {
  TTransformBuffers scratch;
  // FFTW_ESTIMATE: planning takes no time and, for this size, the transform runs as fast as with a
  // measured plan on the machines we use (see bench/engine).
  gPlan.plan = fftw_plan_dft_r2c_1d(TSpectr::kTransformLength, scratch.in.get(), scratch.out.get(),
                                    FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  if (!gPlan.plan) throw EEngineError("Не удалось подготовить преобразование Фурье");
}

fftw_plan Plan() {
  std::call_once(gPlanOnce, MakePlan);
  return gPlan.plan;
}

TTransformBuffers &Buffers() {
  thread_local TTransformBuffers buffers;
  return buffers;
}

}  // namespace

TSpectr::TSpectr() : numPointsInSpectr(GetSpectrLength()), delta(kDelta) {}

int TSpectr::GetSpectrLength() { return static_cast<int>(100.0 / kDelta) + 1; }

void TSpectr::PrepareTransform() { Plan(); }

void TSpectr::LoadData(const uint16_t *samples, size_t count) {
  if (count != static_cast<size_t>(kTransformLength))
    throw ERangeError("Измерение должно содержать " + std::to_string(kTransformLength) +
                      " отсчётов, получено " + std::to_string(count));
  if (chart) {
    chart->visible = true;
    chart->points.clear();
    chart->points.reserve(count);
    for (size_t n = 0; n < count; ++n)
      chart->points.push_back({static_cast<double>(n) / kSamplingRate, static_cast<double>(samples[n])});
  }
  fftw_plan plan = Plan();
  TTransformBuffers &buffers = Buffers();
  double *in = buffers.in.get();
  fftw_complex *out = buffers.out.get();
  for (size_t n = 0; n < count; ++n) in[n] = samples[n];
  fftw_execute_dft_r2c(plan, in, out);

  const size_t points = static_cast<size_t>(numPointsInSpectr);
  dataSpectr.resize(points);
  freqSpectr.resize(points);
  for (size_t i = 0; i < points; ++i) {
    const double re = out[i + 1][0];
    const double im = out[i + 1][1];
    dataSpectr[i] = std::sqrt(re * re + im * im) / kTransformLength;
    freqSpectr[i] = static_cast<double>(i) * delta;
  }
}

TWeightDeltas TSpectr::CalculateDelts(const TExpMode &mode) const {
  const int n = numPointsInSpectr;
  if (static_cast<int>(dataSpectr.size()) != n)
    throw EEngineError("Спектр измерения не вычислен: дельты считать не из чего");
  TWeightDeltas delts(static_cast<size_t>(n));
  const double *d = dataSpectr.data();
  const bool absoluteDelta = mode.modeDelts == Absolut || mode.modeDelts == AbsCoridor;

  auto zeroError = [&](int point) -> EMathError {
    char freq[64];
    std::snprintf(freq, sizeof freq, "%.2f", (point + 1) * delta);
    std::string f = freq;
    for (char &c : f)
      if (c == '.') c = ',';
    return EMathError("Нулевое значение спектра в точке " + std::to_string(point) + " (" + f +
                      " Гц): относительная дельта не определена (постоянный сигнал?)");
  };

  for (int i = 2; i <= n - 2; ++i) {
    const double diff = d[i - 1] - d[i - 2];
    if (absoluteDelta) {
      delts[i].delta = diff;
    } else {
      if (d[i - 1] == 0.0) throw zeroError(i - 1);
      delts[i].delta = diff / d[i - 1];
    }
    if (d[i - 2] == 0.0) throw zeroError(i - 2);
    delts[i].weightCoeff = diff / d[i - 2];
  }

  if (mode.modeDelts == AbsCoridor || mode.modeDelts == RelCoridor) {
    // In place: every step sees the marks set by the earlier ones. The scan for the next two entries
    // of the same sign class passes each run of the other class at most twice, so the pass is linear.
    for (int i = 2; i <= n - 2; ++i) {
      const bool positive = delts[i].delta > 0;
      int i1 = 0;
      int i2 = 0;
      for (int k = i + 1; k <= n - 2; ++k) {
        if ((delts[k].delta > 0) == positive) {
          if (i1 == 0) {
            i1 = k;
          } else {
            i2 = k;
            break;
          }
        }
      }
      const double a = (delts[i].delta + delts[i1].delta) / 2;
      const double b = (delts[i1].delta + delts[i2].delta) / 2;
      const double m = (a + b) / 2;
      const double upper = m + m * mode.coridorNorm / 100;
      const double lower = m - m * mode.coridorNorm / 100;
      const double v = delts[i1].delta;
      delts[i1].delta = (v > upper || v < lower) ? 1.0 : 0.0;
    }
  }
  return delts;
}
