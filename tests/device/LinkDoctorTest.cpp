// The link doctor against the device emulator on real pseudo-terminals: every verdict produced by a
// real port (a forbidden one, one held by another program, a silent, a foreign and a short-answering
// emulator, a vanished port), and the Russian explanations, also for access facts given directly.
#include "device/ByteUtils.h"
#include "device/LinkDoctor.h"
#include "tests/support/EmulatorProcess.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <nlohmann/json.hpp>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const TPortDiagnosis *Port(const TLinkDiagnosis &d, const QString &name) {
  for (const TPortDiagnosis &p : d.ports)
    if (p.name == name) return &p;
  return nullptr;
}

QString Text(const TPortDiagnosis &p) { return LinkDiagnosisText::Details(p).join(QLatin1Char('\n')); }

// A port whose opening hangs in the system for a while.
class THangingPort : public TPriborPort {
public:
  TPortSettings settings() const override { return FSettings; }
  void setSettings(const TPortSettings &s) override { FSettings = s; }
  bool open(QString &) override {
    QThread::msleep(1000);
    return true;
  }
  void close() override {}
  bool isOpen() const override { return false; }
  void clear() override {}
  bool write(const QByteArray &, QString &) override { return true; }
  QByteArray readAll() override { return {}; }

private:
  TPortSettings FSettings;
};

}  // namespace

TEST(LinkDoctor, EveryPortGetsItsVerdictAndItsWords) {
  TEmulatorProcess healthy;
  TEmulatorProcess silent({"--fault", "silent"});
  TEmulatorProcess foreign({"--fault", "foreign", "--gap", "0"});
  TEmulatorProcess shortId({"--fault", "short-identity"});
  TEmulatorProcess garbage({"--fault", "garbage"});
  auto vanishing = std::make_unique<TEmulatorProcess>();
  for (TEmulatorProcess *e : {&healthy, &silent, &foreign, &shortId, &garbage, vanishing.get()})
    ASSERT_TRUE(e->started());
  const QString vanished = vanishing->slave();
  vanishing.reset();  // its pseudo-terminal goes with it
  const QTemporaryDir dir;
  const QString plainFile = dir.filePath("not-a-port");
  ASSERT_TRUE(WriteTestFile(plainFile, "x"));

  TLinkDoctor doctor;
  const TLinkDiagnosis d =
      doctor.Run(healthy.link(), {silent.slave(), foreign.slave(), shortId.slave(), garbage.slave(), vanished,
                                  plainFile, healthy.slave()});
  // the remembered port first; its target is not checked twice
  ASSERT_EQ(d.ports.size(), 7);
  EXPECT_EQ(d.ports[0].name, healthy.link());
  EXPECT_TRUE(d.ports[0].remembered);
  EXPECT_EQ(d.FoundIndex(), 0);

  const TPortDiagnosis &dev = d.ports[0];
  EXPECT_EQ(dev.verdict, TPortVerdict::Device);
  EXPECT_EQ(dev.sn, 0x01003039u);
  EXPECT_EQ(dev.id, 2);
  EXPECT_EQ(dev.iapVers, 3);
  EXPECT_EQ(dev.schemeVers, 2);
  EXPECT_EQ(dev.mainVers, 7);
  EXPECT_GE(dev.identityMs, 0);
  EXPECT_GE(dev.funcMs, 0);  // the device-function exchange was answered
  EXPECT_TRUE(
      Text(dev).contains(QStringLiteral("Серийный номер 16789561 (код прибора 2), версии: загрузчик 3, "
                                        "схема 2, программа 7.")))
      << Text(dev).toStdString();
  EXPECT_TRUE(Text(dev).contains(QStringLiteral("; обмен функцией прибора: ")));
  // the trace holds the identity request, its answer and the device-function frame with 456 bytes
  QStringList tx;
  int rx = 0;
  for (const TTraceEntry &e : dev.trace) {
    if (e.what == QLatin1String("TX"))
      tx << QString::fromStdString(
          ByteUtils::ToHex(reinterpret_cast<const uint8_t *>(e.bytes.constData()), size_t(e.bytes.size())));
    rx += e.what == QLatin1String("RX");
  }
  ASSERT_EQ(tx.size(), 2);
  EXPECT_EQ(tx[0], QStringLiteral("5A F0 00 00 00 01 4B"));
  EXPECT_TRUE(tx[1].startsWith(QStringLiteral("5A 21 00 30 39 13 00")));
  EXPECT_EQ(tx[1].split(' ').size(), 6 + 456 + 1);
  EXPECT_GE(rx, 2);

  struct Row {
    QString name;
    TPortVerdict verdict;
    QString title;
    QString phrase;
  };
  const Row rows[] = {
      {silent.slave(), TPortVerdict::Silent, "Нет ответа", "на запрос прибора нет ответа за 1000 мс"},
      {foreign.slave(), TPortVerdict::Foreign, "Отвечает не прибор", "не похожие на его ответ"},
      {shortId.slave(), TPortVerdict::Foreign, "Отвечает не прибор",
       "неполный: 10 байт вместо 11 (5A 21 00 30 39 01 00 03 02 07)"},
      {garbage.slave(), TPortVerdict::Device, "Прибор найден", "Серийный номер 16789561"},
      {vanished, TPortVerdict::Absent, "Порта нет в системе", "Устройства " + vanished + " нет"},
      {plainFile, TPortVerdict::Failed, "Порт не открывается", "не порт устройства"},
  };
  for (const Row &r : rows) {
    const TPortDiagnosis *p = Port(d, r.name);
    ASSERT_NE(p, nullptr) << r.name.toStdString();
    EXPECT_EQ(p->verdict, r.verdict) << r.name.toStdString() << ": " << Text(*p).toStdString();
    EXPECT_EQ(LinkDiagnosisText::VerdictTitle(p->verdict), r.title);
    EXPECT_TRUE(Text(*p).contains(r.phrase)) << Text(*p).toStdString();
  }
  EXPECT_FALSE(Port(d, foreign.slave())->shortAnswer);
  EXPECT_TRUE(Port(d, shortId.slave())->shortAnswer);
  EXPECT_EQ(LinkDiagnosisText::Summary(d),
            QStringLiteral("Прибор найден на порту %1 за %2 мс.").arg(healthy.link()).arg(dev.foundAtMs));
}

TEST(LinkDoctor, APortHeldByAnotherProgramIsBusyAndTheProgramNamed) {
  TEmulatorProcess emulator({"--fault", "silent"});
  ASSERT_TRUE(emulator.started());
  // another program holds the port: the diagnostic tool waiting 5 s for a device-function answer
  QProcess holder;
  holder.start(TEmulatorProcess::binary("sarvo-device"),
               {"--port", emulator.slave(), "func", "--data-hex", "00"});
  ASSERT_TRUE(holder.waitForStarted());
  QList<TPortHolder> holders;
  for (int i = 0; i < 150; ++i) {
    holders = FindPortHolders(emulator.slave());
    if (!holders.isEmpty() && holders.first().pid == holder.processId()) break;
    QTest::qWait(20);
  }
  ASSERT_FALSE(holders.isEmpty());
  ASSERT_EQ(holders.first().pid, holder.processId());

  TLinkDoctor doctor;
  const TLinkDiagnosis d = doctor.Run(emulator.slave(), {});
  ASSERT_EQ(d.ports.size(), 1);
  const TPortDiagnosis &p = d.ports[0];
  EXPECT_EQ(p.verdict, TPortVerdict::Busy) << Text(p).toStdString();
  ASSERT_FALSE(p.holders.isEmpty());
  EXPECT_EQ(p.holders.first().program, QStringLiteral("sarvo-device"));
  EXPECT_TRUE(p.holders.first().lockOwner);
  EXPECT_TRUE(Text(p).contains(QStringLiteral("Порт занят: его держит программа «sarvo-device» (процесс %1).")
                                   .arg(holder.processId())))
      << Text(p).toStdString();
  // the emulator keeps its end of the pseudo-terminal open too
  EXPECT_TRUE(Text(p).contains(QStringLiteral("«sarvo-device-emulator»"))) << Text(p).toStdString();
  holder.kill();
  holder.waitForFinished();
}

// Permissions do not apply to the administrator, who runs the tests in CI: there the forbidden port
// is checked by the tool running as the unprivileged user nobody (setpriv); as an ordinary user the
// port's mode is taken away from its owner, this very user.
TEST(LinkDoctor, AForbiddenPortSaysWhyAndHowToFixIt) {
  TEmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  const QByteArray slave = QFile::encodeName(emulator.slave());
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(slave.constData(), 0), 0);
    TLinkDoctor doctor;
    const TLinkDiagnosis d = doctor.Run(emulator.slave(), {});
    ASSERT_EQ(d.ports.size(), 1);
    EXPECT_EQ(d.ports[0].verdict, TPortVerdict::Forbidden);
    EXPECT_TRUE(Text(d.ports[0]).contains(QStringLiteral("права ---------")));
    EXPECT_TRUE(LinkDiagnosisText::FixCommand(d.ports[0]).startsWith(QStringLiteral("sudo setfacl -m u:")));
    return;
  }
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  const group *dialout = ::getgrnam("dialout");
  if (setpriv.isEmpty() || !dialout)
    GTEST_SKIP() << "running as root without setpriv or a dialout group: the explanation is checked by "
                    "ForbiddenExplanations only";
  // the port as a serial port usually is: root's, the group dialout's, rw-rw----
  ASSERT_EQ(::chown(slave.constData(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(::chmod(slave.constData(), 0660), 0);
  QProcess p;
  p.start(setpriv,
          {"--reuid=65534", "--regid=65534", "--clear-groups", TEmulatorProcess::binary("sarvo-device"),
           "doctor", "--port", emulator.slave(), "--candidates", "", "--json"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QByteArray out = p.readAllStandardOutput();
  if (p.exitCode() != 1 || out.trimmed().isEmpty())
    GTEST_SKIP() << "the tool cannot run as nobody here: " << p.readAllStandardError().toStdString();
  const nlohmann::json j = nlohmann::json::parse(out.toStdString());
  const nlohmann::json &port = j["ports"][0];
  EXPECT_EQ(port["verdict"], "forbidden");
  EXPECT_EQ(port["access"]["group"], "dialout");
  EXPECT_EQ(port["access"]["mode"], "rw-rw----");
  EXPECT_EQ(port["fix"], "sudo usermod -aG dialout nobody");
  EXPECT_EQ(port["details"][0],
            QStringLiteral("Порт %1 доступен только группе «dialout» (владелец «root», права "
                           "rw-rw----), а пользователь «nobody» в неё не входит.")
                .arg(emulator.slave())
                .toStdString());
}

TEST(LinkDoctor, ForbiddenExplanations) {
  TPortDiagnosis p;
  p.verdict = TPortVerdict::Forbidden;
  p.path = QStringLiteral("/dev/ttyUSB0");
  p.systemReason = QStringLiteral("Permission denied");
  TPortAccess &a = p.access;
  a.inspected = true;
  a.groupFacts = true;
  a.exists = true;
  a.permitted = false;
  a.userName = QStringLiteral("operator");
  a.ownerName = QStringLiteral("root");
  a.groupName = QStringLiteral("dialout");
  a.mode = 0660;
  a.groupMayReadWrite = true;

  struct Row {
    bool inGroupByAccount;
    bool groupMayReadWrite;
    unsigned mode;
    QString user;
    QString fix;
    QString phrase;
  };
  const Row rows[] = {
      {false, true, 0660, "operator", "sudo usermod -aG dialout operator",
       "а пользователь «operator» в неё не входит"},
      // added to the group, but the session began before: a new login, no command
      {true, true, 0660, "operator", "", "Выйдите из системы и войдите снова"},
      // the group has no rights: access for this user alone
      {false, false, 0600, "operator", "sudo setfacl -m u:operator:rw /dev/ttyUSB0",
       "(владелец «root», группа «dialout», права rw-------) не дают пользователю «operator»"},
      // a name the shell would split is quoted
      {false, true, 0660, "ivan petrov", "sudo usermod -aG dialout 'ivan petrov'", "«ivan petrov»"},
  };
  for (const Row &r : rows) {
    a.inGroupByAccount = r.inGroupByAccount;
    a.groupMayReadWrite = r.groupMayReadWrite;
    a.mode = r.mode;
    a.userName = r.user;
    EXPECT_EQ(LinkDiagnosisText::FixCommand(p), r.fix);
    EXPECT_TRUE(Text(p).contains(r.phrase)) << Text(p).toStdString();
  }

  // where the group facts are not known, the system's own reason
  a.groupFacts = false;
  EXPECT_EQ(LinkDiagnosisText::FixCommand(p), QString());
  EXPECT_EQ(Text(p), QStringLiteral("Система не даёт открыть порт: Permission denied."));
}

TEST(LinkDoctor, APortThatHangsInTheSystemIsReportedAndLeftBehind) {
  TLinkDoctor doctor([] { return std::make_unique<THangingPort>(); });
  doctor.SetIdentityTimeout(50);
  doctor.SetFunctionTimeout(50);
  doctor.SetSlack(100);
  const TLinkDiagnosis d = doctor.Run(QStringLiteral("/dev/null"), {});
  ASSERT_EQ(d.ports.size(), 1);
  EXPECT_EQ(d.ports[0].verdict, TPortVerdict::Hung);
  EXPECT_TRUE(Text(d.ports[0]).contains(QStringLiteral("драйвер порта или адаптер не отвечает")));
  QTest::qWait(1200);  // the hanging open ends; its findings are dropped
  EXPECT_EQ(doctor.Diagnosis().ports[0].verdict, TPortVerdict::Hung);
}

TEST(LinkDoctor, ChecksStillRunningEndAndLetTheirPortsGoWhenTheDoctorGoes) {
  TEmulatorProcess silent({"--fault", "silent"});
  ASSERT_TRUE(silent.started());
  auto ownHold = [&] {
    for (const TPortHolder &h : FindPortHolders(silent.slave()))
      if (h.self) return true;
    return false;
  };
  {
    TLinkDoctor doctor;
    doctor.SetIdentityTimeout(60000);  // nothing answers: the check would wait a minute
    doctor.Start(silent.slave(), {});
    for (int i = 0; i < 250 && !ownHold(); ++i) QTest::qWait(20);
    ASSERT_TRUE(ownHold());
    EXPECT_TRUE(doctor.Running());
  }
  EXPECT_FALSE(ownHold());
}

TEST(LinkDoctor, NoPortsAtAll) {
  TLinkDoctor doctor;
  const TLinkDiagnosis d = doctor.Run(QString(), {});
  EXPECT_TRUE(d.ports.isEmpty());
  EXPECT_EQ(d.FoundIndex(), -1);
  EXPECT_TRUE(LinkDiagnosisText::Summary(d).startsWith(QStringLiteral("Прибор не найден: в системе нет")));
}
