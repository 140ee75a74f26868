// The measurement text: readers and writers of .brt/.brt2/.brt3 files and of the stored text, file names.
//
// File layout (lines end in CR LF):
//   ADC: 12
//   Vref: 4,096 B
//   Period: <sampling period, mks> mks      (1526 for the standard rate; informative)
//   Points: <samples per measurement>       (65536; informative)
//   DATA:
//   h07FFh0800...   16 samples per line, each "h" + four upper-case hex digits; a line break after
//                   every 16th sample counted from the first sample of the file
//   @@@             (.brt3 only) a line of its own between two measurements, never first or last
// The stored text of a measuring (database column DATA) is exactly the sample lines of a .brt3 body:
// CR LF after every 16th sample counted over the whole text, "@@@" CR LF between measurements.
//
// File names: <person>_<date>_<time>_<sex letter>_<age>.<ext>, sex letter "М" male, "Ж" female.
// Texts are UTF-8; numbers are read and written without the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/AnalysisTypes.h"
#include "engine/GridView.h"

// Pieces of text between separators: a leading separator gives an empty first piece, a trailing
// separator no empty last piece.
std::vector<std::string> Split(const std::string &text, char separator);

// trunc(100 - value * 100 / 4096) with value * 100 as a 32-bit integer; 1 when that is 0.
int VeltaNormalize(int value);

// One measurement as read from a text: its samples (65536, zero beyond the last read one),
// how many were read, and the normalised value the reader gives it.
struct TReadSignal {
  TSignalArray samples{};
  int sampleCount = 0;
  int normalizedValue = 0;
};
using TReadSignals = std::vector<TReadSignal>;

// Readers of the text alone (no spectrum). Errors: EInOutError (file), EConvertError (a sample
// piece that is not hexadecimal), ERangeError (more than 65536 samples in one measurement);
// messages name the file, the line and what is wrong.
TReadSignals ReadMeasureFileSignals(const std::string &fileName);   // .brt, .brt2: one signal
TReadSignals ReadSeriesFileSignals(const std::string &fileName);    // .brt3: signals split at "@@@"
TReadSignals ReadStoredTextSignals(const std::string &storedText);  // the stored text
// The reader of the two file readers, on a file's text already read (fileName names it in messages).
TReadSignals ReadMeasureTextSignals(const std::string &text, bool series, const std::string &fileName);

// Writes the decimal text of sample n into column n of the given row.
void FillSignal(TGridView &grid, const uint16_t *samples, size_t count, int row = 0);

// Writers.
// The five header lines, each ended by CR LF.
std::string MakeMeasureFileHeader(int periodMks = kStandardPeriodMks, int points = kSamplesPerMeasurement);
// The stored text of a series (also the body of a .brt3; of a .brt2 for one signal).
std::string MakeStoredText(const TSignalArrays &signalList);
std::string MakeStoredText(const std::vector<std::vector<uint16_t>> &signalList);
// Header + samples of the signals ("@@@" between them): the device console's .brt2 (one signal)
// and .brt3 (a series). Throws EInOutError when the file cannot be written.
void WriteMeasureFile(const std::string &fileName, const TSignalArrays &signalList,
                      int periodMks = kStandardPeriodMks, int points = kSamplesPerMeasurement);
// Header + a stored text unchanged + one CR LF: the database export of a measuring.
void WriteStoredTextFile(const std::string &fileName, const std::string &storedText,
                         int periodMks = kStandardPeriodMks, int points = kSamplesPerMeasurement);

// File names.
struct TMeasureFileName {
  std::string person;
  std::string sexLetter;  // "М" or "Ж"
  int sex = kSexMale;     // engine code recovered from the letter: "М" male, anything else female
  int age = 0;
};
// <person>_<date>_<time>_<sex letter>_<age>.<extension>; every ":" of the time becomes ".". A name is
// one file: a "/" or "\\" of date or time (a locale's date separator) becomes "." too, one of the person
// "-".
std::string MakeMeasureFileName(const std::string &person, const std::string &date, const std::string &time,
                                bool female, int age, const std::string &extension);
// Recovers person, sex letter and age from a file name (a folder in front is ignored; the extension
// with its dot is removed, the rest split at "_": fields 0, 3, 4). Returns false when the name does
// not have these fields or the age is not a whole number.
bool TryParseMeasureFileName(const std::string &fileName, TMeasureFileName &result);
// As above; throws EConvertError naming the file instead of returning false.
TMeasureFileName ParseMeasureFileName(const std::string &fileName);
