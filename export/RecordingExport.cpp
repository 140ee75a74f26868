/*
 * Builds EDF+ recordings from the database: either a single stored measuring, or all stored tests
 * of a result's session joined in order. Both read the stored texts and turn them into checked
 * segments with SegmentsOfStoredText. They then fill in start time, admin code and recording info,
 * and last of all SetPerson adds the patient fields. Any failure is raised as TExportError before
 * a recording is returned.
 */
#include "export/RecordingExport.h"

#include "export/ExportError.h"
#include "store/DBMain.h"
#include "store/ResultQueries.h"
#include "store/StoredMeasurings.h"

namespace RecordingTexts {
const QString NoMeasuring = QStringLiteral("Нет измерения %1.");
const QString NoResult = QStringLiteral("Нет результата тестирования %1.");
const QString NoRecordings =
    QStringLiteral("У результата тестирования от %1 нет сохранённых записей измерений.");
const QString Measurement = QStringLiteral("Измерение ");
const QString TestMeasurement = QStringLiteral("Тест %1, измерение ");
}  // namespace RecordingTexts

namespace {

QString TimeText(const QDateTime &t) { return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

// "измерение 12 от 01.02.2026 10:00:00": how errors name a stored measuring.
QString MeasuringName(const TStoredMeasuring &m) {
  // The id and creation time identify the measuring in every error message about its samples.
  return QStringLiteral("измерение %1 от %2").arg(m.id).arg(TimeText(m.created));
}

// The code is always the patient id. Name, sex and birth date are read only when withName is set,
// and a missing patient row leaves them empty, so the header gets the code alone.
void SetPerson(TfdmMain &dataModule, qint64 patientId, bool withName, TEdfRecording &recording) {
  recording.PatientCode = QString::number(patientId);
  if (!withName) return;
  const TDbRows rows = dataModule.Open(ResultSql::PatientById, {{QStringLiteral("ID_PATIENT"), patientId}});
  if (rows.RowCount() == 0) return;
  recording.PatientName = rows.Value(0, QStringLiteral("PATIENT_NAME")).toString().simplified();
  const QVariant sex = rows.Value(0, QStringLiteral("SEX"));
  // A NULL sex is unknown (-1). 1 stays male, and every other value is written as 0.
  recording.Sex = sex.isNull() ? -1 : (sex.toInt() == 1 ? 1 : 0);
  recording.BirthDay = rows.Value(0, QStringLiteral("BIRTH_DAY")).toDate();
}

QString PeriodInfo(int period) {
  // A period of zero or less gives an empty text, which WriteEdfFile leaves out of the header.
  return period > 0 ? QStringLiteral("period %1 mks").arg(period) : QString();
}

}  // namespace

TEdfRecording MeasuringRecording(TfdmMain &dataModule, qint64 measuringId, bool withName) {
  TStoredMeasuring m;
  if (!ReadMeasuring(dataModule, measuringId, m))
    throw TExportError(TExportError::ekNotFound, RecordingTexts::NoMeasuring.arg(measuringId));
  TEdfRecording recording;
  recording.Start = m.created;
  recording.AdminCode = QStringLiteral("MEASURING-%1").arg(m.id);
  recording.RecordingInfo = PeriodInfo(m.period);
  // An unreadable text or a bad sample throws here, before any patient data is read.
  recording.Segments =
      SegmentsOfStoredText(m.data.toStdString(), MeasuringName(m), RecordingTexts::Measurement);
  SetPerson(dataModule, m.patientId, withName, recording);
  return recording;
}

TEdfRecording ResultRecording(TfdmMain &dataModule, qint64 resultId, bool withName) {
  // This query both proves that the result exists and supplies the patient id used at the end.
  const TDbRows owner = dataModule.Open(ResultSql::MeasureOwner, {{QStringLiteral("ID_MEASURE"), resultId}});
  if (owner.RowCount() == 0)
    throw TExportError(TExportError::ekNotFound, RecordingTexts::NoResult.arg(resultId));
  const QVector<TStoredMeasuring> tests = ReadResultTests(dataModule, resultId);
  if (tests.isEmpty()) {
    // The result's own creation time names it in the message, since there are no tests to take a
    // time from.
    const TDbRows time = dataModule.Open(ResultSql::MeasureTime, {{QStringLiteral("ID_MEASURE"), resultId}});
    throw TExportError(
        TExportError::ekNotFound,
        RecordingTexts::NoRecordings.arg(TimeText(time.Value(0, QStringLiteral("DT_CREATE")).toDateTime())));
  }
  TEdfRecording recording;
  recording.Start = tests.first().created;
  recording.AdminCode = QStringLiteral("RESULT-%1").arg(resultId);
  recording.RecordingInfo = PeriodInfo(tests.first().period);
  // t + 1 numbers the tests in the prefix, so the third measurement of the second test is
  // annotated "Тест 2, измерение 3". One unreadable test aborts the whole recording.
  for (int t = 0; t < tests.size(); ++t) {
    std::vector<TEdfSegment> segments = SegmentsOfStoredText(
        tests[t].data.toStdString(), MeasuringName(tests[t]), RecordingTexts::TestMeasurement.arg(t + 1));
    for (TEdfSegment &s : segments) recording.Segments.push_back(std::move(s));
  }
  SetPerson(dataModule, owner.Value(0, QStringLiteral("ID_PATIENT")).toLongLong(), withName, recording);
  return recording;
}

// The time is written with hyphens and an underscore only, so the name has no colons or spaces.
QString ResultEdfFileName(qint64 userId, const QDateTime &created) {
  return QStringLiteral("SARVO_%1_%2.edf")
      .arg(userId)
      .arg(created.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}
