/*
 * Keeps a cached list of user profiles with a current row and a selection callback. Insert, update
 * and delete go through the data module. Each database step runs through WithDataModule, which
 * resets FLastError and turns a thrown error into false. Open replaces the cache and moves to the
 * first row. Writes leave the cache untouched, so Open must be called again to see them.
 */
#include "store/PatientList.h"

#include "store/DBMain.h"

#include <QVariantMap>
#include <exception>

const QString TPatientList::kNotConnected = QStringLiteral("База данных не подключена.");

namespace {
// A new profile gets this fixed last-measurement time instead of NULL.
const QDateTime kNewProfileLastMeas(QDate(2000, 1, 1), QTime(0, 0));

// A NULL column reads as an empty string rather than the QVariant's own text.
QString Text(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

// An empty date or time is stored as NULL.
QVariantMap ProfileParams(const TPatientData &data, const QDateTime &lastMeas) {
  // The keys are the statements' parameter names. Sex is stored as 1 for male and 0 for female.
  return {{QStringLiteral("ID_PATIENT"), data.Id},
          {QStringLiteral("PATIENT_NAME"), data.Name},
          {QStringLiteral("BIRTH_DAY"), data.BirthDay.isValid() ? QVariant(data.BirthDay) : QVariant()},
          {QStringLiteral("SEX"), data.Sex ? 1 : 0},
          {QStringLiteral("LAST_MEAS"), lastMeas.isValid() ? QVariant(lastMeas) : QVariant()},
          {QStringLiteral("RECEIVER_EMAIL"), data.Email},
          {QStringLiteral("PASS"), data.Pass}};
}
}  // namespace

TPatientList::TPatientList(TfdmMain *dataModule) : FDataModule(dataModule) {}

// Returns true only when work ran to the end. Without a data module it returns false with
// kNotConnected. TDbError and std::exception set FLastError; other exceptions pass through.
bool TPatientList::WithDataModule(const std::function<void(TfdmMain &)> &work) {
  FLastError.clear();
  if (!FDataModule) {
    FLastError = kNotConnected;
    return false;
  }
  try {
    work(*FDataModule);
    return true;
  } catch (const TDbError &e) {
    FLastError = e.message();
  } catch (const std::exception &e) {
    FLastError = QString::fromUtf8(e.what());
  }
  return false;
}

// Rows read before a failure stay in the list. Moved runs even on failure, so listeners see the
// reset selection.
bool TPatientList::Open() {
  FRows.clear();
  FCurrent = -1;
  const bool ok = WithDataModule([this](TfdmMain &dm) {
    const TDbRows rows = dm.Open(DataSets::qPatient.select);
    for (int i = 0; i < rows.RowCount(); ++i) {
      TPatientRow row;
      row.Data.Id = rows.Value(i, QStringLiteral("ID_PATIENT")).toInt();
      row.Data.Name = Text(rows.Value(i, QStringLiteral("PATIENT_NAME")));
      row.Data.BirthDay = rows.Value(i, QStringLiteral("BIRTH_DAY")).toDate();
      row.Data.Sex = rows.Value(i, QStringLiteral("SEX")).toInt() == 1;
      row.Data.Email = Text(rows.Value(i, QStringLiteral("RECEIVER_EMAIL")));
      row.Data.Pass = Text(rows.Value(i, QStringLiteral("PASS")));
      row.Cnt = rows.Value(i, QStringLiteral("CNT")).toInt();
      row.LastCnt = rows.Value(i, QStringLiteral("LAST_CNT")).toInt();
      row.LastMeas = rows.Value(i, QStringLiteral("LAST_MEAS")).toDateTime();
      FRows.append(row);
    }
  });
  FCurrent = FRows.isEmpty() ? -1 : 0;
  Moved();
  return ok;
}

const TPatientRow *TPatientList::Current() const {
  return FCurrent >= 0 && FCurrent < FRows.size() ? &FRows[FCurrent] : nullptr;
}

// Stops at the first row with the id. With no match, the current row stays and no callback fires.
bool TPatientList::Locate(int patientId) {
  for (int i = 0; i < FRows.size(); ++i)
    if (FRows[i].Data.Id == patientId) {
      FCurrent = i;
      Moved();
      return true;
    }
  return false;
}

void TPatientList::Moved() {
  if (OnSelection) OnSelection();
}

// The key is taken from the generator before the insert. Returns 0 when anything fails.
int TPatientList::Insert(const TPatientData &data) {
  TPatientData row = data;
  const bool ok = WithDataModule([&row](TfdmMain &dm) {
    row.Id = static_cast<int>(dm.NextKey(DataSets::qPatient.generator));
    dm.Post(DataSets::qPatient.insert, ProfileParams(row, kNewProfileLastMeas));
  });
  return ok ? row.Id : 0;
}

bool TPatientList::Update(const TPatientData &data) {
  // The cached LastMeas of the same id is sent back, so editing a profile keeps it. If the id is
  // not cached, it is sent as NULL.
  QDateTime lastMeas;  // the stored time stays as it is
  for (const TPatientRow &row : FRows)
    if (row.Data.Id == data.Id) lastMeas = row.LastMeas;
  return WithDataModule(
      [&](TfdmMain &dm) { dm.Post(DataSets::qPatient.update, ProfileParams(data, lastMeas)); });
}

// Deletes by id only, and the cache keeps the row until the next Open.
bool TPatientList::Remove(int patientId) {
  return WithDataModule([patientId](TfdmMain &dm) {
    dm.Post(DataSets::qPatient.del, {{QStringLiteral("ID_PATIENT"), patientId}});
  });
}
