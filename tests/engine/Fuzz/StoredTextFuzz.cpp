// libFuzzer target of the stored measurement text (the database's DATA): any bytes are read as one.
// Built outside the main build by scripts/fuzz.sh stored-text (clang,
// -fsanitize=fuzzer,address,undefined).
//
// The reader may refuse its input only with its conversion or range error; it always gives at
// least one measurement; what it reads, written again, reads back the same.
#include "engine/EngineErrors.h"
#include "engine/MeasText.h"
#include "tests/engine/Fuzz/ReadBack.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  if (FuzzReadBack::TooManySeparators(text)) return 0;
  try {
    const TReadSignals signals = ReadStoredTextSignals(text);
    if (signals.empty()) std::abort();
    FuzzReadBack::ReadBackTheSame(signals);
  } catch (const EConvertError &) {
  } catch (const ERangeError &) {}
  return 0;
}
