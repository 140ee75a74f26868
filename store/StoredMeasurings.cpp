#include "store/StoredMeasurings.h"

#include "common/DisplayFormats.h"
#include "engine/MeasText.h"
#include "engine/SharedRoutines.h"
#include "store/DBMain.h"

namespace {
const QString kSelectMeasuring = QStringLiteral("select * from MEASURINGS where ID_MEASURING=:ID_MEASURING");
}  // namespace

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
  measuring.id = rows.Value(0, QStringLiteral("ID_MEASURING")).toLongLong();
  measuring.patientId = rows.Value(0, QStringLiteral("ID_PATIENT")).toLongLong();
  measuring.created = rows.Value(0, QStringLiteral("DT_CREATE")).toDateTime();
  measuring.step = rows.Value(0, QStringLiteral("STEP")).toInt();
  measuring.period = rows.Value(0, QStringLiteral("PERIOD")).toInt();
  measuring.points = rows.Value(0, QStringLiteral("POINTS")).toInt();
  measuring.data = rows.Value(0, QStringLiteral("DATA")).toString();
  return true;
}

QString MeasuringFileName(const TPatientData &user, const TStoredMeasuring &measuring) {
  const int age = WholeYears(user.BirthDay.daysTo(measuring.created.date()));
  return QString::fromStdString(MakeMeasureFileName(
      user.Name.toStdString(), measuring.created.date().toString(DateDisplayFormat()).toStdString(),
      measuring.created.time().toString(LongTimeDisplayFormat()).toStdString(), !user.Sex, age,
      measuring.Kind().toStdString()));
}
