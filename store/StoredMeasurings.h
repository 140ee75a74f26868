// The raw measurings of a user as the engineering window reads them (MEASURINGS), and the measurement
// file a stored measuring is exported to.
#pragma once

#include "store/PatientData.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class TfdmMain;

// One row of a user's measuring list: oldest first, the kind "brt3" for a series (STEP 0) and
// "brt2" for a single measurement.
struct TMeasuringItem {
  qint64 id = 0;
  QDateTime created;
  QString kind;
};

// One stored measuring.
struct TStoredMeasuring {
  qint64 id = 0;
  qint64 patientId = 0;
  QDateTime created;
  int step = 0;
  int period = 0;
  int points = 0;
  QString data;  // the stored measurement text
  QString Kind() const { return step == 0 ? QStringLiteral("brt3") : QStringLiteral("brt2"); }
};

// The user's measurings (the data module's raw-record dataset). Throws TDbError.
QVector<TMeasuringItem> ListMeasurings(TfdmMain &dataModule, qint64 patientId);

// Reads one measuring ("select * from MEASURINGS where ID_MEASURING=:ID_MEASURING"); false when there
// is no such row. Throws TDbError.
bool ReadMeasuring(TfdmMain &dataModule, qint64 id, TStoredMeasuring &measuring);

// The tests of the session that produced a result (MEASURES row resultId): the user's whole-test
// measurings (STEP 0) made up to the result's time and after the user's previous result, at most
// three, oldest first (kResultTests). A result without raw records (imported, or made before its
// tests were kept) gives none. Throws TDbError.
extern const QString kResultTests;  // parameter ID_MEASURE
QVector<TStoredMeasuring> ReadResultTests(TfdmMain &dataModule, qint64 resultId);

// The export file's name: <user's name>_<date>_<time>_<М|Ж>_<age>.<kind>, date and time of the
// measuring's creation in the display formats, the user's sex ("М" for a male user), the age in whole
// years between the birth date and the measuring's date.
QString MeasuringFileName(const TPatientData &user, const TStoredMeasuring &measuring);
