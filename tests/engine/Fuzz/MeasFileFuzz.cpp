// libFuzzer target of the measurement files: any bytes are read as a .brt/.brt2 file, a .brt3
// series or a measurement file's name. Built outside the main build by scripts/fuzz.sh meas-file
// (clang, -fsanitize=fuzzer,address,undefined).
//
// Byte 0 picks the reader, the rest is its input. A reader may refuse its input only with its
// conversion or range error; what it reads, written again, reads back the same.
#include "engine/EngineErrors.h"
#include "engine/MeasText.h"
#include "tests/engine/Fuzz/ReadBack.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  if (FuzzReadBack::TooManySeparators(text)) return 0;
  try {
    switch (data[0] % 3) {
      case 0:
      case 1: {
        const bool series = data[0] % 3 == 1;
        const TReadSignals signals = ReadMeasureTextSignals(text, series, "fuzz.brt");
        if (signals.empty() || (!series && signals.size() != 1)) std::abort();
        FuzzReadBack::ReadBackTheSame(signals);
        break;
      }
      case 2: {
        TMeasureFileName name;
        if (TryParseMeasureFileName(text, name) && name.sexLetter != "М" && name.sexLetter != "Ж" &&
            name.sex != kSexFemale)
          std::abort();  // anything but "М" is female
        ParseMeasureFileName(text);
        break;
      }
    }
  } catch (const EConvertError &) {
  } catch (const ERangeError &) {}
  return 0;
}
