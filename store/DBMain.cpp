/*
 * Starts the program's database connection and holds the SQL of its datasets. Start connects
 * through a TTavDataBase wrapper over FConnection and backs up, then runs, any pending upgrade
 * script. It then sets display formats and makes a write check whose failure marks the program
 * terminated. Open and Post reconnect when needed and query in a read or a write transaction.
 * NextKey and the CreateQuery methods build statements from text; the latter write execute blocks
 * into qMLUserSql, qMRUserSql and qMFUserSql.
 */
#include "store/DBMain.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "engine/Collections.h"
#include "store/BackupFolder.h"
#include "store/DbBackup.h"
#include "store/TavLogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

// The program-wide instance; a TfdmMain clears it when destroyed.
TfdmMain *fdmMain = nullptr;

const QString TfdmMain::kConnectFailed = QStringLiteral("Не удалось подключиться к базе данных ");
const QString TfdmMain::kNotWritable = QStringLiteral("База данных недоступна для записи: ");
const QString TfdmMain::kNoResults = QStringLiteral("Не выбрано ни одного результата.");
const QString TfdmMain::kUpgradePostponed = QStringLiteral(
    "Обновление базы данных отложено до следующего запуска программы: не удалось сделать резервную "
    "копию базы.\r\n");
// The write check updates the key-0 user row, which qPatient's list leaves out by selecting only
// ID_PATIENT>0.
const QString TfdmMain::kWriteCheckSql = QStringLiteral("update PATIENTS set SEX=0 where ID_PATIENT=0");

namespace DataSets {

namespace {
// A dataset that only reads: its select, nothing else offered.
TDataSetSql SelectOnly(const QString &select) {
  // Only select is set; the other statements stay empty, so nothing but reading is offered.
  TDataSetSql sql;
  sql.select = select;
  return sql;
}

// CNT sums NUM over all the user's measures. LAST_CNT sums NUM over at most the 5 newest measures
// created within the last two days (current_timestamp-2 counts days). Coalesce makes both 0 for a
// user with no measures.
const QString kPatientColumns = QStringLiteral(
    "select p.*, cast(coalesce((select sum(NUM) from MEASURES where ID_PATIENT=p.ID_PATIENT), 0) as INTGR) "
    "CNT, "
    "cast(coalesce((select sum(NUM) from (select first 5 NUM from MEASURES where ID_PATIENT=p.ID_PATIENT and "
    "DT_CREATE>=current_timestamp-2 order by DT_CREATE desc)), 0) as INTGR) LAST_CNT from PATIENTS p ");
}  // namespace

// By position: the list select, the one-row select by key, insert, update, delete, the key column
// and the generator.
const TDataSetSql qPatient = {
    // Users in the order they were made (their keys), the same after every restart and deletion.
    kPatientColumns + QStringLiteral("where p.ID_PATIENT>0 order by p.ID_PATIENT"),
    kPatientColumns + QStringLiteral("where p.ID_PATIENT=:ID_PATIENT"),
    QStringLiteral(
        "insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS, RECEIVER_EMAIL, PASS) "
        "values (:ID_PATIENT, :PATIENT_NAME, :BIRTH_DAY, :SEX, :LAST_MEAS, :RECEIVER_EMAIL, :PASS)"),
    QStringLiteral(
        "update PATIENTS set PATIENT_NAME = :PATIENT_NAME, BIRTH_DAY = :BIRTH_DAY, SEX = :SEX, "
        "LAST_MEAS = :LAST_MEAS, RECEIVER_EMAIL = :RECEIVER_EMAIL, PASS = :PASS where ID_PATIENT = "
        ":ID_PATIENT"),
    QStringLiteral("delete from PATIENTS where ID_PATIENT=:ID_PATIENT"),
    QStringLiteral("ID_PATIENT"),
    QStringLiteral("GEN_PATIENTS_ID")};

// IS_CHECKED is a constant 0 column. HAS_COMMENT is 1 only for a non-empty comment whose first
// character is not the NUL character. There is no insert and no generator, so measures are not
// added through this dataset.
const TDataSetSql qMeasurs = {
    QStringLiteral(
        "select 0 IS_CHECKED, ID_MEASURE ID_MEASURING, DT_CREATE, COMMENT, iif(substring(COMMENT from 1 "
        "for 1)<>ascii_char(0) and char_length(COMMENT)>0, 1, 0) HAS_COMMENT from MEASURES where "
        "ID_PATIENT=:ID_PATIENT order by DT_CREATE desc"),
    QStringLiteral(
        "select ID_MEASURE ID_MEASURING, DT_CREATE, COMMENT, iif(COMMENT<>'', 1, 0) HAS_COMMENT from "
        "MEASURES where ID_MEASURE=:ID_MEASURING"),
    QString(),
    QStringLiteral("update MEASURES set COMMENT=:COMMENT where ID_MEASURE=:ID_MEASURING"),
    QStringLiteral("delete from MEASURES where ID_MEASURE=:ID_MEASURING"),
    QStringLiteral("ID_MEASURING"),
    QString()};

const TDataSetSql qSUser = SelectOnly(QStringLiteral(
    "execute block(ID UID = :ID, I INTGR = :I, FIN INTGR = :FIN) returns(NAME_NOSOL STR_100, KOEF1 "
    "INTGR, KOEF2 INTGR) as declare variable Q STR_500; begin While (:i<=:FIN) do Begin select "
    "NAME_NOSOLOGY from CAT_NOSOLOGIES where ID_NOSOLOGY=:i+1 into :NAME_NOSOL; Q= 'select "
    "RES_Y_'||:i||', RES_X_'||:i||' from MEASURES where ID_MEASURE='||:ID; execute statement Q into "
    ":KOEF1, :KOEF2; i=:i+1; if (:KOEF1>=0) then suspend; End end"));

const TDataSetSql qSRUser = SelectOnly(QStringLiteral(
    "execute block(ID UID = :ID, I INTGR = :I, FIN INTGR = :FIN) returns(NAME_NOSOL STR_100, KOEF1 "
    "INTGR) as declare variable Q STR_500; begin While (:i<=:FIN) do Begin select NAME_NOSOLOGY from "
    "CAT_NOSOLOGIES where ID_NOSOLOGY=:i+1 into :NAME_NOSOL; Q= 'select RES_Y_'||:i||' from MEASURES "
    "where ID_MEASURE='||:ID; execute statement Q into :KOEF1; i=:i+1; if (:KOEF1>=0) then suspend; "
    "End end"));

// BRT is 'brt3' for a STEP 0 record, which the session writes for a whole test, and 'brt2'
// otherwise. Rows come oldest first, and only delete is offered.
const TDataSetSql qMainMeas = {
    QStringLiteral("select ID_MEASURING, DT_CREATE, cast(IIF(STEP=0, 'brt3', 'brt2') as VARCHAR(5)) BRT from "
                   "MEASURINGS where ID_PATIENT=:ID_PATIENT order by DT_CREATE"),
    QString(),
    QString(),
    QString(),
    QStringLiteral("delete from MEASURINGS where ID_MEASURING=:ID_MEASURING"),
    QStringLiteral("ID_MEASURING"),
    QString()};

// Ordered by lower-cased text so templates sort without regard to case. This insert lets the
// database assign the key, unlike CommentSql::InsertWithKey.
const TDataSetSql qComments = {
    QStringLiteral("select * from COMMENTS order by lower(TEXT_COMMENTS)"),
    QStringLiteral("select * from COMMENTS where ID_COMMENTS=:ID_COMMENTS"),
    QStringLiteral("insert into COMMENTS (TEXT_COMMENTS) values (:TEXT_COMMENTS)"),
    QStringLiteral("update COMMENTS set TEXT_COMMENTS=:TEXT_COMMENTS where ID_COMMENTS=:ID_COMMENTS"),
    QStringLiteral("delete from COMMENTS where ID_COMMENTS=:ID_COMMENTS"),
    QStringLiteral("ID_COMMENTS"),
    QStringLiteral("GEN_COMMENTS_ID")};

}  // namespace DataSets

TfdmMain::TfdmMain() = default;

TfdmMain::~TfdmMain() {
  if (fdmMain == this) fdmMain = nullptr;
}

bool TfdmMain::Start(const TDbSettings &settings) {
  FTerminated = false;
  // 1-2. The wrapper over the connection; connect with logging. The connection heals itself:
  // every wrapper call reconnects a closed connection.
  FDB = std::make_unique<TTavDataBase>(&FConnection);
  FDB->SetPath(settings.DatabasePath());
  FDB->SetLibraryName(QStringLiteral("libfbclient.so.2"));
  bool connected = false;
  try {
    connected = FDB->Connect(settings.User, settings.Password, true);
  } catch (const std::exception &e) {
    // The log sink is detached before the exception is logged; connected stays false, so the
    // failure report below follows.
    FDB->SetLogSink(nullptr);
    AddToLog(QStringLiteral("Ошибка базы: ") + QString::fromStdString(e.what()), rtError);
  }
  // 3. A failed connection is reported: a log record and the error dialog.
  if (!connected) {
    const QString message = FDB->LastError();
    AddToLog(QStringLiteral("Ошибка базы: ") + message, rtError);
    ShowErrorMsg(kConnectFailed + QDir::toNativeSeparators(settings.DatabasePath()) +
                 QStringLiteral(".\r\n") + FDB->ResultText() + QStringLiteral("\r\n") + message);
  }
  // 4. A pending upgrade script runs once and is deleted; without a connection it waits for the
  // next start instead of being lost.
  const QString script = QDir(DataDir()).filePath(QStringLiteral("Script.sql"));
  // Before it runs, the database is backed up; when that fails the script waits for a start at
  // which the backup succeeds.
  if (connected && QFile::exists(script) && BackupBeforeUpgrade(settings)) {
    // Reached only when connected, when the script exists, and when the pre-upgrade backup
    // succeeded or was skipped for a non-local database.
    const QString error = FDB->UpgradeDBFromScript(script, true);
    if (!error.isEmpty())
      AddToLog(QStringLiteral("Скрипт обновления базы выполнен с ошибкой: ") + error, rtError);
    // A failed delete is tried once more; the script is removed even when it ran with an error.
    if (!QFile::remove(script)) QFile::remove(script);
  }
  // 5. Display formats of the datasets' date columns.
  PatientBirthDayFormat = DateDisplayFormat();
  MeasursDtCreateFormat = DateDisplayFormat() + QLatin1Char(' ') + ShortTimeDisplayFormat();
  MainMeasDtCreateFormat = DateDisplayFormat() + QLatin1Char(' ') + LongTimeDisplayFormat();
  // 6. The write check: a database that cannot be written ends the program.
  if (!FDB->ExecSQL(kWriteCheckSql, QString(), ertBoolean).toBool()) {
    if (connected) {
      const QString message = FDB->LastError();
      AddToLog(kNotWritable + settings.DatabasePath() + QStringLiteral(". ") + message, rtError);
      ShowErrorMsg(kNotWritable + QDir::toNativeSeparators(settings.DatabasePath()) + QStringLiteral("\r\n") +
                   message);
    }
    FTerminated = true;
    return false;
  }
  return true;
}

bool TfdmMain::BackupBeforeUpgrade(const TDbSettings &settings) {
  const QString database = settings.DatabasePath();
  // A database on a server gets no backup, and the upgrade still goes ahead.
  if (!FbServices::IsLocalDatabasePath(database)) {
    AddToLog(QStringLiteral("Скрипт обновления выполняется без резервной копии: ") + DbBackup::kNotLocal +
                 database,
             rtDataBase);
    return true;
  }
  const QString dir = BackupFolder::DefaultDir();
  const TBackupOutcome outcome = DbBackup::MakeBackup(database, dir, {settings.User, settings.Password});
  if (!outcome.Ok) {
    AddToLog(QStringLiteral("Резервная копия базы перед обновлением не сделана: ") + outcome.Error, rtError);
    ShowWarningMsg(kUpgradePostponed + outcome.Error);
    // False keeps the script file, so the upgrade is tried again at the next start.
    return false;
  }
  AddToLog(
      QStringLiteral("Резервная копия базы перед обновлением: ") + QDir::toNativeSeparators(outcome.File),
      rtDataBase);
  // The backup joins the daily ones in the default folder and is thinned out with them.
  BackupFolder::Prune(dir, database, QDateTime::currentDateTime());
  return true;
}

bool TfdmMain::Start() {
  TDbSettings settings;
  // A settings file that cannot be read is logged, and Start goes on with the settings as Load
  // left them.
  if (!settings.Load(TDbSettings::DefaultFile()))
    AddToLog(QStringLiteral("Не удалось прочитать файл настроек базы: ") + TDbSettings::DefaultFile(),
             rtError);
  return Start(settings);
}

TDbRows TfdmMain::Open(const QString &sql, const QVariantMap &params) {
  // A dropped connection is reconnected with empty user and password before the query; Post does
  // the same in a write transaction.
  if (!FConnection.Connected()) FDB->Reconnect(QString(), QString(), false);
  return FConnection.Query(sql, params, TTrKind::Read);
}

TDbRows TfdmMain::Post(const QString &sql, const QVariantMap &params) {
  if (!FConnection.Connected()) FDB->Reconnect(QString(), QString(), false);
  return FConnection.Query(sql, params, TTrKind::Write);
}

qint64 TfdmMain::NextKey(const QString &generator) {
  // The generator name goes into the SQL text, so only a plain identifier is accepted: a letter or
  // underscore, then letters, digits, underscores or $. Any other name throws TDbError.
  static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
  if (!name.match(generator).hasMatch())
    throw TDbError(QStringLiteral("Неверное имя генератора: ") + generator);
  const TDbRows rows =
      Post(QStringLiteral("select gen_id(%1, 1) ID from RDB$DATABASE").arg(generator), QVariantMap());
  return rows.Value(0, QStringLiteral("ID")).toLongLong();
}

namespace {

std::vector<int64_t> ToIds(const TIntegerList &list) {
  std::vector<int64_t> ids;
  for (int32_t v : list.ToArray()) ids.push_back(v);
  return ids;
}

// Closes, in order, the if-begin opened after KOEF_1's read, then advances i outside it and closes
// the loop and the block.
const QString kQueryEnd = QStringLiteral("      suspend;     end     i=:i+1;   End end");

}  // namespace

void TfdmMain::CreateQueryMulty(const TIntegerList &Ids) { CreateQueryMulty(ToIds(Ids)); }
void TfdmMain::CreateQueryTend(const TIntegerList &Ids) { CreateQueryTend(ToIds(Ids)); }

void TfdmMain::CreateQueryMulty(const std::vector<int64_t> &Ids) {
  // When no result is chosen, kNoResults is thrown before any SQL is built.
  if (Ids.empty()) throw TDbError(kNoResults);
  // One result's item of a group into its column: "RES_Y_" on the left, "RES_X_" on the right.
  auto readItem = [](const QString &group, int64_t id, const QString &koef) {
    return QStringLiteral(
               " Q='select RES_%1_'||:i||' from MEASURES where ID_MEASURE=%2 order by DT_CREATE';  "
               "execute statement Q into :%3; ")
        .arg(group)
        .arg(id)
        .arg(koef);
  };
  // Inserted only after the first result's read, so a row is returned only when the first result's
  // value is not negative, and the later results are read inside that branch.
  const QString firstCheck = QStringLiteral(" if (:KOEF_1>=0) then begin ");
  QStringList outs;
  QString first;
  QString second;
  // With Ids {7, 9} the outputs are KOEF_1 INTGR and KOEF_2 INTGR. The left block reads RES_Y_i of
  // measure 7 into KOEF_1, opens the check, then reads measure 9 into KOEF_2; the right block does
  // the same with RES_X_i.
  for (size_t k = 1; k <= Ids.size(); ++k) {
    const QString koef = QStringLiteral("KOEF_") + QString::number(k);
    outs << koef + QStringLiteral(" INTGR");
    first += readItem(QStringLiteral("Y"), Ids[k - 1], koef);
    second += readItem(QStringLiteral("X"), Ids[k - 1], koef);
    if (k == 1) {
      first += firstCheck;
      second += firstCheck;
    }
  }
  const QString out = outs.join(QStringLiteral(", "));
  QString left = QStringLiteral(
      "execute block(I INTGR = :I, FIN INTGR = :FIN) returns(NAME_NOSOL STR_100, %OUT_KOEFS%) as   declare "
      "variable Q STR_500; begin   While (:i<=:FIN) do   Begin     select NAME_NOSOLOGY from CAT_NOSOLOGIES "
      "where "
      "ID_NOSOLOGY=:i+1       into :NAME_NOSOL; ");
  left.replace(QLatin1String("%OUT_KOEFS%"), out);
  QString right = QStringLiteral(
      "execute block(I INTGR = :I, FIN INTGR = :FIN) returns(%OUT_KOEFS%) as   declare variable Q STR_500; "
      "begin   "
      "While (:i<=:FIN) do   Begin ");
  right.replace(QLatin1String("%OUT_KOEFS%"), out);
  qMLUserSql = left + first + kQueryEnd;
  qMRUserSql = right + second + kQueryEnd;
  // qMFUserSql gets a copy of the left statement.
  qMFUserSql = qMLUserSql;
}

void TfdmMain::CreateQueryTend(const std::vector<int64_t> &Ids) {
  if (Ids.empty()) throw TDbError(kNoResults);
  QStringList idTexts;
  for (int64_t id : Ids) idTexts << QString::number(id);
  // The ids are joined into the IN list of the statement text, e.g. 3,5,8.
  const QString ids = idTexts.join(QLatin1Char(','));
  // For each item the block counts how many of the chosen results hold grade 1 to 5, in KOEF_1 to
  // KOEF_5; other values are not counted. A row is returned only when the last value read is not
  // negative, and any count that makes up at least 0.6 of the total is then negated. With grades
  // 2, 2, 3: KOEF_2=2, KOEF_3=1 and the total is 3; 2/3 is about 0.67, so KOEF_2 becomes -2.
  const QString tmpl = QStringLiteral(
      "execute block(I INTGR = :I, FIN INTGR = :FIN) returns(%NAME%KOEF_1 INTGR, KOEF_2 INTGR, KOEF_3 INTGR, "
      "KOEF_4 "
      "INTGR, KOEF_5 INTGR) as   declare variable Q STR_500;   declare variable RES INTGR; begin   While "
      "(:i<=:FIN) do   Begin     KOEF_1=0; KOEF_2=0; KOEF_3=0; KOEF_4=0; KOEF_5=0; %NQ%     Q='select "
      "RES_%KOEF%_'||:i||' from MEASURES where ID_MEASURE in (%IDS%)';     for       execute statement Q "
      "into "
      ":RES     do     begin            if (:RES=1) then KOEF_1=:KOEF_1+1;       else if (:RES=2) then "
      "KOEF_2=:KOEF_2+1;       else if (:RES=3) then KOEF_3=:KOEF_3+1;       else if (:RES=4) then "
      "KOEF_4=:KOEF_4+1;       else if (:RES=5) then KOEF_5=:KOEF_5+1;     end     if (:RES>=0) then     "
      "begin  "
      "     RES=:KOEF_1+:KOEF_2+:KOEF_3+:KOEF_4+:KOEF_5;       if (:RES>0) then       begin         if (1.0 "
      "* "
      ":KOEF_1 / :RES >= 0.6) then KOEF_1=-:KOEF_1;         if (1.0 * :KOEF_2 / :RES >= 0.6) then "
      "KOEF_2=-:KOEF_2;         if (1.0 * :KOEF_3 / :RES >= 0.6) then KOEF_3=-:KOEF_3;         if (1.0 * "
      ":KOEF_4 "
      "/ :RES >= 0.6) then KOEF_4=-:KOEF_4;         if (1.0 * :KOEF_5 / :RES >= 0.6) then KOEF_5=-:KOEF_5;   "
      "    "
      "end       suspend;     end     i=:i+1;   End end");
  QString left = tmpl;
  // The left statement adds the nosology name output and its lookup, and reads the Y columns.
  left.replace(QLatin1String("%NAME%"), QStringLiteral("NAME_NOSOL STR_100, "))
      .replace(QLatin1String("%NQ%"),
               QStringLiteral(
                   " select NAME_NOSOLOGY from CAT_NOSOLOGIES where ID_NOSOLOGY=:i+1 into :NAME_NOSOL; "))
      .replace(QLatin1String("%KOEF%"), QStringLiteral("Y"))
      .replace(QLatin1String("%IDS%"), ids);
  QString right = tmpl;
  // The right statement drops both and reads the X columns.
  right.replace(QLatin1String("%NAME%"), QString())
      .replace(QLatin1String("%NQ%"), QString())
      .replace(QLatin1String("%KOEF%"), QStringLiteral("X"))
      .replace(QLatin1String("%IDS%"), ids);
  qMLUserSql = left;
  qMRUserSql = right;
  qMFUserSql = left;
}
