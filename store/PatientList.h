// TPatientList: the user list of the users window (PATIENTS with each user's test counts) and its
// current record, the current user of every window.
#pragma once

#include "store/PatientData.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

class TfdmMain;

struct TPatientRow {
  TPatientData Data;
  int Cnt = 0;         // the user's test count (CNT)
  int LastCnt = 0;     // tests in the user's last five results of the last two days (LAST_CNT)
  QDateTime LastMeas;  // time of the user's last completed test
};

class TPatientList {
public:
  // The message of every operation while there is no data module.
  static const QString kNotConnected;  // "База данных не подключена."

  // The list reads and writes through dataModule (not owned; null: every operation fails with
  // kNotConnected).
  explicit TPatientList(TfdmMain *dataModule);

  // Reads every user in the order of their keys (the order they were added in, the same after a
  // restart, an edit or a deletion); the first becomes current. False with the
  // database's message in LastError() when the list cannot be read (the list is then empty).
  bool Open();
  int Count() const { return FRows.size(); }
  const TPatientRow &Row(int index) const { return FRows[index]; }
  const QVector<TPatientRow> &Rows() const { return FRows; }
  // The current user, or null when the list is empty.
  const TPatientRow *Current() const;
  int CurrentIndex() const { return FCurrent; }
  // Makes the user with this identifier current; false when there is none.
  bool Locate(int patientId);

  // Inserts a profile (LAST_MEAS 2000-01-01 00:00, key from GEN_PATIENTS_ID); returns its key,
  // or 0 when it could not be stored.
  int Insert(const TPatientData &data);
  // Stores name, date of birth, sex, e-mail and password of a profile.
  bool Update(const TPatientData &data);
  // Deletes a profile; its results go with it.
  bool Remove(int patientId);

  QString LastError() const { return FLastError; }

  // Runs after the list opens and after every move of the current record.
  std::function<void()> OnSelection;

private:
  // Runs work on the data module; false with the message in FLastError when there is no data
  // module or the work throws.
  bool WithDataModule(const std::function<void(TfdmMain &)> &work);
  void Moved();

  TfdmMain *FDataModule = nullptr;
  QVector<TPatientRow> FRows;
  int FCurrent = -1;
  QString FLastError;
};
