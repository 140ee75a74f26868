// TfdmMain: the data module — the one connection, the SQL wrapper, start-up and the datasets' SQL.
#pragma once

#include "store/DbRows.h"
#include "store/DbSettings.h"
#include "store/FbConnection.h"
#include "store/TavDataBase.h"

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <vector>

class TIntegerList;

// The SQL texts of one dataset; the windows put their models on these (empty: not offered).
struct TDataSetSql {
  QString select;
  QString refresh;
  QString insert;
  QString update;
  QString del;
  QString key;        // key column
  QString generator;  // generator of new keys
};

// The datasets of the data module with their fixed SQL.
namespace DataSets {
extern const TDataSetSql qPatient;   // user list with CNT and LAST_CNT
extern const TDataSetSql qMeasurs;   // a user's results, newest first (parameter ID_PATIENT)
extern const TDataSetSql qSUser;     // organ grades of one result (ID, I, FIN); also qSUserPrint
extern const TDataSetSql qSRUser;    // psycho-emotional grades of one result; also qSRUserPrint
extern const TDataSetSql qMainMeas;  // a user's raw records (ID_PATIENT)
extern const TDataSetSql qComments;  // stock comments
}  // namespace DataSets

class TfdmMain {
public:
  // Texts of the start-up reports.
  static const QString kConnectFailed;  // "Не удалось подключиться к базе данных "
  static const QString kNotWritable;    // "База данных недоступна для записи: "
  static const QString kNoResults;      // "Не выбрано ни одного результата."
  static const QString kWriteCheckSql;  // "update PATIENTS set SEX=0 where ID_PATIENT=0"
  static const QString kUpgradePostponed;  // the warning when the backup before an upgrade failed

  TfdmMain();
  ~TfdmMain();
  TfdmMain(const TfdmMain &) = delete;
  TfdmMain &operator=(const TfdmMain &) = delete;

  // Start-up: connects with the settings (logging on), reports a failed connection (log record
  // and error dialog), backs the database up and runs and deletes Data/Script.sql (a failed backup
  // keeps the script for the next start), sets the display formats and checks that
  // the database accepts writes. Returns false when the program must end (Terminated()).
  bool Start(const TDbSettings &settings);
  // The same with the program's settings file (Data/database.ini; made with the defaults and
  // owner-only permissions when missing): what the program calls at start.
  bool Start();
  bool Terminated() const { return FTerminated; }

  TTavDataBase *DB() const { return FDB.get(); }  // the program-wide SQL wrapper
  TFbConnection &Connection() { return FConnection; }

  // Reads a dataset's select (or refresh) with named parameters in the read transaction.
  // Throws TDbError.
  TDbRows Open(const QString &sql, const QVariantMap &params = {});
  // Posts an insert/update/delete of a dataset in the write transaction and commits at once.
  // Throws TDbError.
  TDbRows Post(const QString &sql, const QVariantMap &params = {});
  // The next value of a generator (the datasets take a new record's key from it). Throws TDbError.
  qint64 NextKey(const QString &generator);

  // The SQL of qMLUser, qMRUser and qMFUser, generated for the selected results.
  QString qMLUserSql;
  QString qMRUserSql;
  QString qMFUserSql;
  // Side by side: one KOEF_k column per result, in list order. Throws TDbError (kNoResults) for
  // an empty list and leaves the texts unchanged.
  void CreateQueryMulty(const TIntegerList &Ids);
  void CreateQueryMulty(const std::vector<int64_t> &Ids);
  // Grade counts KOEF_1 ... KOEF_5 over the results; the dominant count (60 % or more) negative.
  void CreateQueryTend(const TIntegerList &Ids);
  void CreateQueryTend(const std::vector<int64_t> &Ids);

  // Display formats of the datasets' date columns, set at start-up.
  QString PatientBirthDayFormat;   // qPatient.BIRTH_DAY: date
  QString MeasursDtCreateFormat;   // qMeasurs.DT_CREATE: date, blank, short time
  QString MainMeasDtCreateFormat;  // qMainMeas.DT_CREATE: date, blank, long time

private:
  // Backs a local database up into Backups/ before Data/Script.sql runs; false (logged, the
  // operator warned) when the backup failed.
  bool BackupBeforeUpgrade(const TDbSettings &settings);

  TFbConnection FConnection;
  std::unique_ptr<TTavDataBase> FDB;
  bool FTerminated = false;
};

// The program-wide data module (set by the program after creating it; null in tools and tests).
extern TfdmMain *fdmMain;
