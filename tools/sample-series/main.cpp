// sarvo-make-sample: writes measurement files and stored texts of seeded synthetic signals.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/EngineErrors.h"
#include "engine/MeasText.h"
#include "tools/sample-series/SampleSignal.h"

namespace {

const char *kUsage =
    "использование: sarvo-make-sample [--kind brt|brt2|brt3|stored] [--count N] [--seed S] ФАЙЛ\n"
    "  brt, brt2: одно измерение с заголовком файла; brt3: серия из N измерений (по умолчанию 4);\n"
    "  stored: сохранённый текст серии из N измерений (без заголовка).\n";

// Prints the message to stderr and returns 2, which main passes on as its exit code.
int Fail(const std::string &message) {
  std::cerr << "sarvo-make-sample: " << message << "\n";
  return 2;
}

// Succeeds only when the whole text is consumed: "12" and "-5" parse, while "12x" and "" fail;
// range checks are left to the callers.
bool ParseCount(const std::string &text, long &value) {
  char *end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && end && *end == '\0';
}

}  // namespace

int main(int argc, char **argv) {
  std::string kind = "brt3";
  std::string output;
  long count = 4;
  long seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The next argument is consumed only on success; on failure the caller reports the error
    // before i advances.
    auto value = [&](long &target) {
      if (i + 1 >= argc || !ParseCount(argv[i + 1], target)) return false;
      ++i;
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--kind" && i + 1 < argc) {
      kind = argv[++i];
    } else if (a == "--count") {
      if (!value(count) || count < 1 || count > 64) return Fail("--count: нужно число от 1 до 64");
    } else if (a == "--seed") {
      if (!value(seed) || seed < 0) return Fail("--seed: нужно неотрицательное число");
    } else if (!a.empty() && a[0] == '-') {
      return Fail("неизвестный параметр " + a + "\n" + kUsage);
    } else if (output.empty()) {
      output = a;
    } else {
      return Fail("указано больше одного выходного файла");
    }
  }
  if (output.empty()) return Fail(std::string("не указан выходной файл\n") + kUsage);
  if (kind != "brt" && kind != "brt2" && kind != "brt3" && kind != "stored")
    return Fail("неизвестный вид файла " + kind);
  try {
    // brt and brt2 always hold exactly one measurement, so --count is ignored for them.
    const int n = (kind == "brt" || kind == "brt2") ? 1 : static_cast<int>(count);
    const TSignalArrays series = MakeSyntheticSeries(static_cast<uint32_t>(seed), n);
    if (kind == "stored") {
      const std::string text = MakeStoredText(series);
      FILE *f = std::fopen(output.c_str(), "wb");
      // A failed open, a short write and a failed close are all reported with the same message.
      if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        return Fail("не удалось записать " + output);
    } else {
      WriteMeasureFile(output, series);
    }
  } catch (const std::exception &e) {
    // Exceptions thrown while building or writing the series end the program with code 2.
    return Fail(e.what());
  }
  return 0;
}
