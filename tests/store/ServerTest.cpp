// The multi-workstation path: a private Firebird server on 127.0.0.1 (scripts/fb-test-server.sh)
// reached through "host/port:/path", with the wrapper's and the data module's main paths.
#include "common/AppPaths.h"
#include "engine/Collections.h"
#include "store/DBMain.h"
#include "store/DbCreate.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The script path is fixed at build time through SARVO_SOURCE_DIR.
const QString kScript = QStringLiteral(SARVO_SOURCE_DIR "/scripts/fb-test-server.sh");
// The same password is given to the script when it starts the server and to every connection that
// logs in.
const QString kPassword = QStringLiteral("Srv-Pa55");

// Each test gets its own server in a temporary directory. SetUp starts the server and TearDown
// always stops it.
class ServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    serverDir = QDir(dir.path()).filePath(QStringLiteral("server"));
    // A port away from the stock 3050, different for each test process.
    for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
      // The port is 31000 + pid % 2000 + (attempt × 2003) % 3000, because * and % bind left to
      // right. For pid 12345: attempt 0 gives 31345, attempt 1 gives 33348 and attempt 2 gives
      // 32351.
      const int candidate = 31000 + int(getpid() % 2000) + attempt * 2003 % 3000;
      // Script reports success only on a normal exit with code 0, so a port the server cannot take
      // moves the loop on to the next candidate.
      if (Script({QStringLiteral("start"), serverDir, QString::number(candidate), kPassword}))
        port = candidate;
    }
    ASSERT_NE(port, 0) << "the test server did not start";
    // Points the application's own paths into the temporary directory. TearDown resets this with
    // an empty string.
    SetAppDirForTesting(dir.path());
    // Uses the "host/port:path" form, with the database file in the temporary directory beside the
    // server's directory.
    remotePath = QStringLiteral("127.0.0.1/%1:%2")
                     .arg(port)
                     .arg(QDir(dir.path()).filePath(QStringLiteral("server.fdb")));
  }
  void TearDown() override {
    // Only after a failure, prints the last 3000 bytes of the server's firebird.log.
    if (HasFailure()) {
      QFile log(QDir(serverDir).filePath(QStringLiteral("root/firebird.log")));
      if (log.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "server log:\n%s\n", log.readAll().right(3000).constData());
    }
    Script({QStringLiteral("stop"), serverDir});
    SetAppDirForTesting(QString());
  }
  // Runs the script through bash and waits up to 60 s. A timeout returns false without reading the
  // output. Otherwise stderr is kept in output, for messages when a restart fails.
  bool Script(const QStringList &args) {
    QProcess process;
    process.start(QStringLiteral("bash"), QStringList{kScript} + args);
    if (!process.waitForFinished(60000)) return false;
    output = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }

  TTestDialogs dialogs;
  QTemporaryDir dir;
  QString serverDir;
  QString remotePath;
  QByteArray output;
  // 0 means that no server has started, and it is also what ends the port loop.
  int port = 0;
};

TEST_F(ServerTest, WrapperAndDataModuleOverTheServer) {
  ASSERT_NO_THROW(CreateSarvoDatabase(remotePath, QStringLiteral("SYSDBA"), kPassword));
  TDbSettings settings;
  settings.Path = remotePath;
  settings.Password = kPassword;
  TfdmMain module;
  // Start connects through the data module. On failure, the database's last error is printed.
  ASSERT_TRUE(module.Start(settings)) << module.DB()->LastError().toStdString();
  TTavDataBase &db = *module.DB();
  // mon$remote_protocol is TCPv4 only for an attachment that goes over the network, which proves
  // the server path is in use.
  EXPECT_EQ(db.ExecSQL(QStringLiteral("select mon$remote_protocol P from mon$attachments where "
                                      "mon$attachment_id=current_connection"),
                       QStringLiteral("P"), ertString),
            QStringLiteral("TCPv4"));

  // The parameters are given in the order of :N, :B, :L and :PASS in the statement.
  const qint64 id =
      db.ExecSQL(QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, "
                                "LAST_MEAS, RECEIVER_EMAIL, PASS) values (0, :N, :B, 0, :L, '', :PASS) "
                                "returning ID_PATIENT"),
                 {QStringLiteral("Сетевой"), QDate(1985, 5, 5), QDateTime::currentDateTime(),
                  QStringLiteral("!NULL")},
                 QStringLiteral("ID_PATIENT"), ertInt64)
          .toLongLong();
  ASSERT_GT(id, 0);
  // A 327680-character text blob, to carry large data across the network and back.
  QString data(65536 * 5, QLatin1Char('7'));
  // Has no column list, so the values follow the MEASURINGS column order checked in the schema
  // test: ID 0, ID_RESULT 0, patient, timestamp, STEP 0, PERIOD 153, POINTS 65536, DATA and an
  // empty COMMENT.
  EXPECT_TRUE(
      db.ExecSQL(QStringLiteral("insert into MEASURINGS values (0, 0, :P, current_timestamp, 0, 153, 65536, "
                                ":DATA, '')"),
                 {id, data}, QString(), ertBoolean)
          .toBool());
  std::vector<int64_t> results;
  // Two result rows with RES_Y_0 = 3 and RES_X_0 = 4. Their keys are kept for CreateQueryTend
  // below.
  for (int k = 0; k < 2; ++k)
    results.push_back(
        db.ExecSQL(QStringLiteral("insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, NUM, "
                                  "RES_Y_0, RES_X_0) values (0, :P, current_timestamp, 1, 3, 4) "
                                  "returning ID_MEASURE"),
                   {id}, QStringLiteral("ID_MEASURE"), ertInt64)
            .toLongLong());
  // The blob is read back through the cursor calls, which QueryResClose must end.
  ASSERT_TRUE(db.ExecSQLRes(QStringLiteral("select DATA from MEASURINGS where ID_PATIENT=:P"), {id}));
  EXPECT_EQ(db.QueryResField(QStringLiteral("DATA")).toString(), data);
  db.QueryResClose();

  const TDbRows patients = module.Open(DataSets::qPatient.select);
  ASSERT_EQ(patients.RowCount(), 1);
  EXPECT_EQ(patients.Value(0, "CNT"), QVariant(2));
  EXPECT_EQ(patients.Value(0, "LAST_CNT"), QVariant(2));
  // Runs before qMLUserSql is opened and is handed the two result keys.
  module.CreateQueryTend(results);
  const TDbRows counts = module.Open(module.qMLUserSql, {{"I", 0}, {"FIN", 0}});
  ASSERT_EQ(counts.RowCount(), 1);
  EXPECT_EQ(counts.Value(0, "KOEF_3"), QVariant(-2));

  // The commit between them makes the new table usable by the insert that follows.
  EXPECT_TRUE(
      db.ExecScript(QStringLiteral("create table S (A integer);\ncommit;\ninsert into S values (1);\n")));
  QFile script(QDir(dir.path()).filePath(QStringLiteral("up.sql")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("--r--\ninsert into S values (2);\ncommit;\n");
  script.close();
  // An empty string means that the upgrade script ran. The sum 1 + 2 = 3 shows that the rows from
  // both scripts are present.
  EXPECT_EQ(db.UpgradeDBFromScript(script.fileName(), false), QString());
  EXPECT_EQ(db.ExecSQL(QStringLiteral("select sum(A) S from S"), QStringLiteral("S"), ertInteger),
            QVariant(3));

  // A wrong password is refused with the login text.
  TFbConnection other;
  // A separate connection and wrapper, so the module's working attachment is not touched.
  TTavDataBase wrong(&other);
  wrong.SetPath(remotePath);
  EXPECT_FALSE(wrong.Connect(QStringLiteral("SYSDBA"), QStringLiteral("not-it"), false));
  EXPECT_EQ(wrong.ResultText(), TTavDataBase::kBadLogin);
}

TEST_F(ServerTest, LostServerIsReportedAndTheConnectionHealsWhenItIsBack) {
  ASSERT_NO_THROW(CreateSarvoDatabase(remotePath, QStringLiteral("SYSDBA"), kPassword));
  TFbConnection connection;
  TTavDataBase db(&connection);
  db.SetPath(remotePath);
  ASSERT_TRUE(db.Connect(QStringLiteral("SYSDBA"), kPassword, false));
  // The catalogue always holds 21 rows, so any other answer means that the query failed.
  const QString probe = QStringLiteral("select count(*) C from CAT_NOSOLOGIES");
  EXPECT_EQ(db.ExecSQL(probe, QStringLiteral("C"), ertInteger), QVariant(21));

  ASSERT_TRUE(Script({QStringLiteral("stop"), serverDir}));
  // With the server gone, an integer query yields -1 and leaves a message in ResultText instead of
  // throwing.
  EXPECT_EQ(db.ExecSQL(probe, QStringLiteral("C"), ertInteger), QVariant(-1));
  EXPECT_FALSE(db.ResultText().isEmpty());
  // No server: the next call fails too, softly.
  EXPECT_FALSE(db.ExecSQLRes(probe));
  // The server is back: the connection is made again.
  ASSERT_TRUE(Script({QStringLiteral("start"), serverDir, QString::number(port), kPassword}))
      << output.toStdString();
  // The server restarts on the same port with the same data. The same wrapper must answer again
  // without an explicit Connect.
  EXPECT_EQ(db.ExecSQL(probe, QStringLiteral("C"), ertInteger), QVariant(21)) << db.LastError().toStdString();
}

}  // namespace
