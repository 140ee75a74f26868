// Recordings as EDF+ files (Debian's EDFlib): one signal of the 12-bit converter, the measurements one
// after another, an annotation at the start of each.
//
// The file as a signal viewer reads it:
// - one signal "SARVO ADC", digital range 0 ... 4095 (the converter's codes), physical range
//   0 ... 4095 mV (reference 4096 mV over 4096 codes: one code is one millivolt);
// - the sampling rate of the analysis, 6553.0799... samples per second, held exactly: a data record is
//   50 samples over 7.63 ms (one sample every 152.6 µs);
// - the measurements follow each other without the pauses between them; an annotation with the
//   measurement's name marks the first sample of each; the last data record is filled up to its 50
//   samples with the last sample, and "Конец записи" marks where the recorded samples end;
// - the start date and time of the recording; the person as the database's code (patient code),
//   the name, sex and birth date only when asked for (EDF headers take ASCII only: the name is
//   transliterated); equipment "SARVO", the admin code names the source (measuring or result).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/AnalysisTypes.h"

namespace EdfFormat {
constexpr int kSamplesPerRecord = 50;
constexpr int kRecordDuration10us = 763;  // 50 samples × 152.6 µs, in EDFlib's units of 10 µs
constexpr int kDigitalMin = 0;
constexpr int kDigitalMax = 4095;
constexpr double kPhysicalMin = 0.0;
constexpr double kPhysicalMax = 4095.0;  // mV
extern const char *const Label;          // "SARVO ADC"
extern const char *const Dimension;      // "mV"
extern const char *const Equipment;      // "SARVO"
extern const QString EndAnnotation;      // "Конец записи"
}  // namespace EdfFormat

// One measurement of a recording: the name its annotation carries and its samples (codes 0 ... 4095).
struct TEdfSegment {
  QString Annotation;
  std::vector<uint16_t> Samples;
};

struct TEdfRecording {
  QDateTime Start;        // date and time of the recording (1985 ... 2084, as EDF allows)
  QString PatientCode;    // the database's code of the person; empty: "X" (unknown)
  QString PatientName;    // written only when not empty
  int Sex = -1;           // written only when PatientName is: 1 male, 0 female, -1 unknown
  QDate BirthDay;         // written only when PatientName is and the date is valid
  QString AdminCode;      // what the recording is, e.g. "MEASURING-12", "RESULT-3"
  QString RecordingInfo;  // free ASCII text of the recording field
  std::vector<TEdfSegment> Segments;

  // Samples of all segments together.
  size_t SampleCount() const;
};

// The measurements of a measurement text (stored text of a measuring, or a .brt/.brt2/.brt3 file's
// signals) as segments named "<prefix><n>" (n from 1). Throws TExportError (ekRecording) naming
// `source` when the text cannot be read, a measurement has no samples, or a sample is outside the
// converter's codes.
std::vector<TEdfSegment> SegmentsOfStoredText(const std::string &storedText, const QString &source,
                                              const QString &prefix);
std::vector<TEdfSegment> SegmentsOfFile(const QString &fileName, const QString &prefix);
std::vector<TEdfSegment> SegmentsOfSignals(const TSignalArrays &signalList, const QString &prefix);

// ASCII form of a Russian text for the EDF header (letters transliterated, other non-ASCII as "?").
std::string EdfAscii(const QString &text);

// Writes the recording to exactly fileName (an existing file there is replaced: callers go through
// WriteOutputFile). Throws TExportError (ekRecording for an empty recording or a date EDF cannot
// hold, ekWrite when EDFlib fails).
void WriteEdfFile(const QString &fileName, const TEdfRecording &recording);

// WriteOutputFile + WriteEdfFile: the recording at path, never over an existing file unless allowed.
void SaveEdfRecording(const QString &path, const TEdfRecording &recording, bool overwrite);
