// Stored recordings as EDF+ recordings: one measuring (a whole test or a single measurement), or the
// tests of the session that produced a result. The database is read on the calling thread; the
// samples are checked here, so a recording that comes back can be written.
#pragma once

#include "export/EdfRecording.h"

#include <QString>

class TfdmMain;

namespace RecordingTexts {
extern const QString NoMeasuring;   // "Нет измерения %1."
extern const QString NoResult;      // "Нет результата тестирования %1."
extern const QString NoRecordings;  // "У результата тестирования от %1 нет сохранённых записей измерений."
extern const QString Measurement;   // "Измерение "
extern const QString TestMeasurement;  // "Тест %1, измерение "
}  // namespace RecordingTexts

// One measuring: its measurements annotated "Измерение 1" …; start: the measuring's time; admin code
// "MEASURING-<id>". withName: the user's name, sex and birth date go into the header too (else only
// the user's code). Throws TExportError (ekNotFound, ekRecording naming the measuring) or TDbError.
TEdfRecording MeasuringRecording(TfdmMain &dataModule, qint64 measuringId, bool withName);

// The tests of a result's session (ReadResultTests) one after another, annotated "Тест 1, измерение 1"
// …; start: the first test's time; admin code "RESULT-<id>". Throws as above; a result without
// recordings is ekNotFound.
TEdfRecording ResultRecording(TfdmMain &dataModule, qint64 resultId, bool withName);

// A suggested file name for a result's recording: "SARVO_<user id>_<yyyy-MM-dd_HH-mm-ss>.edf".
QString ResultEdfFileName(qint64 userId, const QDateTime &created);
