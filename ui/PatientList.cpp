/*
 * Keeps an in-memory copy of the patient rows read from the main database together with a
 * current-row index, and writes profile changes back through the same data module. Open reloads
 * every row and makes the first one current; Locate moves to a row by id; both notify through
 * OnSelection. Insert, Update and Remove only post statements and leave FRows as it is, so the
 * list shows a change after the next Open. Each call catches database and standard errors, keeps
 * the message in FLastError and signals failure through its return value instead of throwing.
 */
#include "ui/PatientList.h"

#include "store/DBMain.h"

#include <QVariantMap>
#include <exception>

namespace {
// New profiles are stored with this fixed last-measurement time rather than NULL.
const QDateTime kNewProfileLastMeas(QDate(2000, 1, 1), QTime(0, 0));

// NULL columns read as empty strings.
QString Text(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }
}  // namespace

bool TPatientList::Open() {
  FRows.clear();
  FCurrent = -1;
  FLastError.clear();
  bool ok = true;
  try {
    if (!fdmMain) throw TDbError(QStringLiteral("База данных не подключена."));
    const TDbRows rows = fdmMain->Open(DataSets::qPatient.select);
    for (int i = 0; i < rows.RowCount(); ++i) {
      TPatientRow row;
      row.Data.Id = rows.Value(i, QStringLiteral("ID_PATIENT")).toInt();
      row.Data.Name = Text(rows.Value(i, QStringLiteral("PATIENT_NAME")));
      row.Data.BirthDay = rows.Value(i, QStringLiteral("BIRTH_DAY")).toDate();
      // Only 1 means true; ProfileParams writes back 1 or 0.
      row.Data.Sex = rows.Value(i, QStringLiteral("SEX")).toInt() == 1;
      row.Data.Email = Text(rows.Value(i, QStringLiteral("RECEIVER_EMAIL")));
      row.Data.Pass = Text(rows.Value(i, QStringLiteral("PASS")));
      row.Cnt = rows.Value(i, QStringLiteral("CNT")).toInt();
      row.LastCnt = rows.Value(i, QStringLiteral("LAST_CNT")).toInt();
      row.LastMeas = rows.Value(i, QStringLiteral("LAST_MEAS")).toDateTime();
      FRows.append(row);
    }
  } catch (const TDbError &e) {
    FLastError = e.message();
    ok = false;
  } catch (const std::exception &e) {
    FLastError = QString::fromUtf8(e.what());
    ok = false;
  }
  // After a failure part-way through, the rows read so far stay and the first is current;
  // OnSelection is called on success and on failure alike.
  FCurrent = FRows.isEmpty() ? -1 : 0;
  Moved();
  return ok;
}

const TPatientRow *TPatientList::Current() const {
  // Null when the list is empty or nothing is current.
  return FCurrent >= 0 && FCurrent < FRows.size() ? &FRows[FCurrent] : nullptr;
}

bool TPatientList::Locate(int patientId) {
  for (int i = 0; i < FRows.size(); ++i)
    if (FRows[i].Data.Id == patientId) {
      FCurrent = i;
      Moved();
      return true;
    }
  // An unknown id leaves the current row as it was and sends no notice.
  return false;
}

void TPatientList::Moved() {
  if (OnSelection) OnSelection();
}

namespace {
// An empty date or time is stored as NULL.
QVariantMap ProfileParams(const TPatientData &data, const QDateTime &lastMeas) {
  return {{QStringLiteral("ID_PATIENT"), data.Id},
          {QStringLiteral("PATIENT_NAME"), data.Name},
          {QStringLiteral("BIRTH_DAY"), data.BirthDay.isValid() ? QVariant(data.BirthDay) : QVariant()},
          {QStringLiteral("SEX"), data.Sex ? 1 : 0},
          {QStringLiteral("LAST_MEAS"), lastMeas.isValid() ? QVariant(lastMeas) : QVariant()},
          {QStringLiteral("RECEIVER_EMAIL"), data.Email},
          {QStringLiteral("PASS"), data.Pass}};
}
}  // namespace

int TPatientList::Insert(const TPatientData &data) {
  FLastError.clear();
  try {
    if (!fdmMain) throw TDbError(QStringLiteral("База данных не подключена."));
    TPatientData row = data;
    // The key comes from the generator before the insert; any Id already in data is ignored.
    row.Id = static_cast<int>(fdmMain->NextKey(DataSets::qPatient.generator));
    fdmMain->Post(DataSets::qPatient.insert, ProfileParams(row, kNewProfileLastMeas));
    return row.Id;
  } catch (const TDbError &e) {
    FLastError = e.message();
  } catch (const std::exception &e) {
    FLastError = QString::fromUtf8(e.what());
  }
  // 0 means failure, with the reason in FLastError.
  return 0;
}

bool TPatientList::Update(const TPatientData &data) {
  FLastError.clear();
  QDateTime lastMeas;  // the stored time stays as it is
  for (const TPatientRow &row : FRows)
    if (row.Data.Id == data.Id) lastMeas = row.LastMeas;
  try {
    if (!fdmMain) throw TDbError(QStringLiteral("База данных не подключена."));
    fdmMain->Post(DataSets::qPatient.update, ProfileParams(data, lastMeas));
    return true;
  } catch (const TDbError &e) {
    FLastError = e.message();
  } catch (const std::exception &e) {
    FLastError = QString::fromUtf8(e.what());
  }
  return false;
}

bool TPatientList::Remove(int patientId) {
  FLastError.clear();
  try {
    if (!fdmMain) throw TDbError(QStringLiteral("База данных не подключена."));
    // The delete statement gets only the id.
    fdmMain->Post(DataSets::qPatient.del, {{QStringLiteral("ID_PATIENT"), patientId}});
    return true;
  } catch (const TDbError &e) {
    FLastError = e.message();
  } catch (const std::exception &e) {
    FLastError = QString::fromUtf8(e.what());
  }
  return false;
}
