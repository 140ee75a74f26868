#include "store/StoredMeasurings.h"

#include "common/DisplayFormats.h"
#include "engine/MeasText.h"
#include "engine/SharedRoutines.h"
#include "store/DBMain.h"

namespace {
const QString kSelectMeasuring = QStringLiteral("select * from MEASURINGS where ID_MEASURING=:ID_MEASURING");
TStoredMeasuring MeasuringOfRow(const TDbRows &rows, int r) {
  TStoredMeasuring measuring;
  measuring.id = rows.Value(r, QStringLiteral("ID_MEASURING")).toLongLong();
  measuring.patientId = rows.Value(r, QStringLiteral("ID_PATIENT")).toLongLong();
  measuring.created = rows.Value(r, QStringLiteral("DT_CREATE")).toDateTime();
  measuring.step = rows.Value(r, QStringLiteral("STEP")).toInt();
  measuring.period = rows.Value(r, QStringLiteral("PERIOD")).toInt();
  measuring.points = rows.Value(r, QStringLiteral("POINTS")).toInt();
  measuring.data = rows.Value(r, QStringLiteral("DATA")).toString();
  return measuring;
}
}  // namespace

const QString kResultTests = QStringLiteral(
    "select first 3 m.* from MEASURINGS m join MEASURES r on r.ID_MEASURE=:ID_MEASURE "
    "where m.ID_PATIENT=r.ID_PATIENT and m.STEP=0 and m.DT_CREATE<=r.DT_CREATE and "
    "m.DT_CREATE>coalesce((select max(p.DT_CREATE) from MEASURES p where p.ID_PATIENT=r.ID_PATIENT and "
    "p.DT_CREATE<r.DT_CREATE), timestamp '1900-01-01 00:00') order by m.DT_CREATE desc");

QVector<TStoredMeasuring> ReadResultTests(TfdmMain &dataModule, qint64 resultId) {
  const TDbRows rows = dataModule.Open(kResultTests, {{QStringLiteral("ID_MEASURE"), resultId}});
  QVector<TStoredMeasuring> tests;
  for (int r = rows.RowCount() - 1; r >= 0; --r) tests << MeasuringOfRow(rows, r);
  return tests;
}

QVector<TMeasuringItem> ListMeasurings(TfdmMain &dataModule, qint64 patientId) {
  const TDbRows rows =
      dataModule.Open(DataSets::qMainMeas.select, {{QStringLiteral("ID_PATIENT"), patientId}});
  QVector<TMeasuringItem> items;
  items.reserve(rows.RowCount());
  for (int r = 0; r < rows.RowCount(); ++r) {
    TMeasuringItem item;
    item.id = rows.Value(r, QStringLiteral("ID_MEASURING")).toLongLong();
    item.created = rows.Value(r, QStringLiteral("DT_CREATE")).toDateTime();
    item.kind = rows.Value(r, QStringLiteral("BRT")).toString().trimmed();
    items << item;
  }
  return items;
}

bool ReadMeasuring(TfdmMain &dataModule, qint64 id, TStoredMeasuring &measuring) {
  const TDbRows rows = dataModule.Open(kSelectMeasuring, {{QStringLiteral("ID_MEASURING"), id}});
  if (rows.RowCount() == 0) return false;
  measuring = MeasuringOfRow(rows, 0);
  return true;
}

QString MeasuringFileName(const TPatientData &user, const TStoredMeasuring &measuring) {
  const int age = WholeYears(user.BirthDay.daysTo(measuring.created.date()));
  return QString::fromStdString(MakeMeasureFileName(
      user.Name.toStdString(), measuring.created.date().toString(DateDisplayFormat()).toStdString(),
      measuring.created.time().toString(LongTimeDisplayFormat()).toStdString(), !user.Sex, age,
      measuring.Kind().toStdString()));
}
