// The exchange window on real temporary databases with the scripted dialogs: the window in both
// modes, the export into the user's folder with its failures (an existing file, a folder that cannot
// be written, a disk that fills), the import from the file dialog with its questions, a round trip
// between two databases, and the busy cursor while the records go.
#include "common/AppPaths.h"
#include "common/DisplayFormats.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "store/ExportFolders.h"
#include "tests/support/ResultRows.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "tests/ui/TypeKeys.h"
#include "ui/DateField.h"
#include "ui/Exchange.h"
#include "ui/Patients.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>

namespace {

using namespace ExchangeTexts;

const QString kName = QStringLiteral("<b>Обменов</b> \"Иван\" & Co");

// One database with its data module.
struct TBase {
  TTestDb db;
  TfdmMain dm;
  TBase() {
    TDbSettings settings;
    settings.Path = db.Path();
    settings.Password.clear();
    EXPECT_TRUE(dm.Start(settings));
  }
  int Count(const QString &sql) { return dm.Open(sql).rows.at(0).at(0).toInt(); }
  // Every result as the columns an exchange carries, ordered by time.
  QStringList Results(int user) {
    const TDbRows rows =
        dm.Open(QStringLiteral("select * from MEASURES where ID_PATIENT=:ID order by DT_CREATE"),
                {{QStringLiteral("ID"), user}});
    QStringList out;
    for (const QVariantList &r : rows.rows) {
      QStringList cells;
      for (int c = 0; c < rows.columns.size(); ++c)
        if (rows.columns[c].name != QLatin1String("ID_MEASURE") &&
            rows.columns[c].name != QLatin1String("ID_PATIENT"))
          cells << rows.columns[c].name + "=" + r[c].toString();
      out << cells.join(' ');
    }
    return out;
  }
};

// The scripted dialogs, also telling each message as it is asked.
struct TWatchedDialogs : TTestDialogs {
  std::function<void(const TMessageDlgRequest &)> onMessage;
  uint8_t messageDlg(const TMessageDlgRequest &request) override {
    if (onMessage) onMessage(request);
    return TTestDialogs::messageDlg(request);
  }
};

class ExchangeTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FTmp.isValid());
    SetAppDirForTesting(FTmp.path());
    SetExportRootForTesting(FTmp.path() + "/docs");
    FUser.Name = kName;
    FUser.BirthDay = QDate(1981, 2, 3);
    FUser.Sex = true;
    FUser.Email = QStringLiteral("obmen@example.ru");
    FUser.Id = AddTestUser(FA.dm, FUser.Name, FUser.BirthDay, 1, FUser.Email);
  }
  void TearDown() override {
    SetExportRootForTesting(QString());
    SetAppDirForTesting(QString());
    EXPECT_TRUE(FDialogs.allAnswersUsed());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

  // n results a day apart from 2020-01-01 12:00, comments with markup and quotes.
  void AddResults(int n) {
    for (int k = 0; k < n; ++k) {
      TResultRow row;
      row.Created = QDateTime(QDate(2020, 1, 1).addDays(k), QTime(12, 0, k % 60));
      row.Comment = QStringLiteral("<i>запись</i> \"%1\"").arg(k);
      row.Sem = k % 30;
      row.Val = 1 + k % 5;
      row.Tag = 1 + k % 6;
      row.FillY = 1 + k % 5;
      ids << AddTestResult(FA.dm, FUser.Id, row);
    }
    // the groups the fixture writer leaves empty, filled as a session fills them
    QStringList set;
    for (const char *g : {"RES_0_", "RES_1_"})
      for (int i = 0; i <= 20; ++i)
        set << QStringLiteral("%1%2=%3").arg(QLatin1String(g)).arg(i).arg(i % 5 + 1);
    FA.dm.Post(QStringLiteral("update MEASURES set ") + set.join(QStringLiteral(", ")));
  }
  // n results of the user in one statement, every group filled.
  void AddManyResults(int n) {
    QStringList columns, values;
    for (const char *g : {"RES_0_", "RES_1_", "RES_X_", "RES_Y_"})
      for (int k = 0; k <= 20; ++k) {
        columns << QString::fromLatin1(g) + QString::number(k);
        values << QStringLiteral("mod(:i + %1, 5) + 1").arg(k);
      }
    FA.dm.Post(
        QStringLiteral("execute block as declare variable i integer = 0; begin while (:i < %1) do begin "
                       "insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM, SEM, O_T, "
                       "ADD_OR, ADD_NO, VAL, TAG, %2) values (0, %3, dateadd(:i hour to timestamp "
                       "'2020-01-01 08:00'), 'Запись ' || :i, 3, 2, mod(:i, 12), mod(:i, 2), 2, "
                       "mod(:i, 6), mod(:i, 5) + 1, %4); i = :i + 1; end end")
            .arg(n)
            .arg(columns.join(QStringLiteral(", ")))
            .arg(FUser.Id)
            .arg(values.join(QStringLiteral(", "))));
  }
  // The export window of the user over the whole time of the results.
  std::unique_ptr<TfExchange> ExportWindow(TBase &base) {
    auto w = std::make_unique<TfExchange>(&base.dm, true, FUser);
    w->dtBegin->SetDateTime(QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
    return w;
  }
  // The import window whose file dialog answers `file` (and records what it was asked).
  std::unique_ptr<TfExchange> ImportWindow(TBase &base, const QString &file) {
    auto w = std::make_unique<TfExchange>(&base.dm, false);
    w->Hooks().OpenFileName = [this, file](QWidget *, const QString &caption, const QString &folder,
                                           const QString &filter) {
      FAsked << caption << folder << filter;
      return file;
    };
    return w;
  }
  QStringList FolderFiles() {
    return QDir(ExportFolder(FUser.Name, FUser.Id)).entryList(QDir::Files | QDir::NoDotAndDotDot);
  }

  QTemporaryDir FTmp;
  TWatchedDialogs FDialogs;
  TBase FA;
  TPatientData FUser;
  QVector<qint64> ids;
  QStringList FAsked;
};

TEST_F(ExchangeTest, TheWindowShowsOnlyItsModesGroup) {
  const QDateTime before = QDateTime::currentDateTime();
  TfExchange w(&FA.dm, true, FUser);
  w.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.windowTitle(), "Управление данными");
  EXPECT_TRUE(w.gbExport->isVisible());
  EXPECT_FALSE(w.gbImport->isVisible());
  EXPECT_TRUE(w.actExport->isEnabled());
  EXPECT_FALSE(w.actImport->isEnabled());
  EXPECT_EQ(w.gbExport->title(), "Выгрузка данных");
  EXPECT_EQ(w.lPeriod->text(), "Период выгрузки: с");
  EXPECT_EQ(w.lTo->text(), "по");
  EXPECT_EQ(w.bExport->text(), "Выгрузить");
  EXPECT_EQ(w.bExit->text(), "Закрыть");
  const struct {
    QAction *action;
    const char *caption, *hint, *key;
  } actions[] = {{w.actExport, "Выгрузить", "Выгрузить данные за указанный период", "Ctrl+E"},
                 {w.actImport, "Загрузка", "Загрузка данных", "Ctrl+I"},
                 {w.actExit, "Закрыть", "Закрыть окно", "Ctrl+Q"}};
  for (const auto &a : actions) {
    EXPECT_EQ(a.action->text(), QString::fromUtf8(a.caption));
    EXPECT_EQ(a.action->toolTip(), QString::fromUtf8(a.hint));
    EXPECT_EQ(a.action->shortcut().toString(), QString::fromLatin1(a.key));
  }
  // the period: today from 00:00 to now; the start not after today, the end not after tomorrow
  const QDate today = QDate::currentDate();
  for (TDateField *dt : {w.dtBegin, w.dtEnd}) {
    EXPECT_EQ(dt->DisplayFormat(), "dd.MM.yyyy HH:mm:ss");
    EXPECT_EQ(dt->toolTip(), "Выберите начало периода выгрузки");
  }
  EXPECT_EQ(w.dtBegin->DateTime(), QDateTime(today, QTime(0, 0)));
  EXPECT_GE(w.dtEnd->DateTime().secsTo(before), -1);
  EXPECT_LE(w.dtEnd->DateTime().secsTo(QDateTime::currentDateTime()), 1);
  w.dtBegin->SetDateTime(QDateTime(today.addDays(1), QTime(8, 0)));
  EXPECT_EQ(w.dtBegin->Date(), today);
  w.dtEnd->SetDateTime(QDateTime(today.addDays(5), QTime(8, 0)));
  EXPECT_EQ(w.dtEnd->Date(), today.addDays(1));
  // a fixed dialog
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  const int exportHeight = w.height();

  TfExchange import(&FA.dm, false);
  import.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(import.gbExport->isVisible());
  EXPECT_TRUE(import.gbImport->isVisible());
  EXPECT_EQ(import.gbImport->title(), "Загрузка даных");
  EXPECT_EQ(import.bImport->text(), "Загрузка");
  EXPECT_FALSE(import.actExport->isEnabled());
  EXPECT_TRUE(import.actImport->isEnabled());
  EXPECT_LE(import.height(), exportHeight);
  EXPECT_EQ(import.minimumSize(), import.maximumSize());
}

TEST_F(ExchangeTest, ExportWritesTheUsersFolderAndTellsWhere) {
  AddResults(3);
  auto w = ExportWindow(FA);
  FDialogs.answer(mrOk);
  w->actExport->trigger();
  ASSERT_EQ(FDialogs.records().size(), 1);
  const QString folder = ExportFolder(FUser.Name, FUser.Id);
  EXPECT_EQ(FDialogs.last().message.caption, "Информация");
  // the folder is named after the user without the characters a file name cannot hold
  EXPECT_EQ(FDialogs.last().message.text,
            ExportDone1 + "3 тестирований.\r\n" + ExportDone2 + QDir::toNativeSeparators(folder));
  EXPECT_EQ(QDir(folder).dirName(), "bОбменовb Иван & Co");
  ASSERT_EQ(FolderFiles().size(), 1);
  EXPECT_EQ(w->ExportedFile(), folder + FolderFiles()[0]);
  EXPECT_TRUE(FolderFiles()[0].contains(
      QRegularExpression("^\\d{4}\\.\\d\\d\\.\\d\\d_\\d\\d\\.\\d\\d\\.\\d\\d\\.sxp$")));
  EXPECT_EQ(QFileInfo(w->ExportedFile()).size(), 413 + 3 * 2099);
}

TEST_F(ExchangeTest, CtrlEExportsAlsoFromThePeriodPickers) {
  AddResults(1);
  auto w = ExportWindow(FA);
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->dtBegin->setFocus();
  FDialogs.answer(mrOk);
  QTest::keyClick(w->dtBegin, Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_TRUE(FDialogs.last().message.text.startsWith(ExportDone1));
  EXPECT_EQ(FolderFiles().size(), 1);
}

TEST_F(ExchangeTest, ATypedPeriodIsExportedAsTypedOrRefused) {
  // The operator selects a period field's text, types a moment key by key (the end only where
  // given) and clicks "Выгрузить": the file holds exactly the results of the period typed, or the
  // window says the text is no date and writes nothing.
  AddResults(3);  // 2020-01-01 12:00:00, 2020-01-02 12:00:01, 2020-01-03 12:00:02
  const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
  const struct {
    const char *what;
    QString begin;
    QString end;   // empty: left at now
    int exported;  // -1: refused
  } cases[] = {
      {"both ends with dots", "01.01.2020 00:00:00", "02.01.2020 23:59:59", 2},
      {"the end to the second", "01.01.2020 00:00:00", "02.01.2020 12:00:00", 1},
      {"from a result's second on", "02.01.2020 12:00:01", "", 2},
      {"other separators", "02/01/2020 12-00-02", "", 1},
      {"without seconds", "02.01.2020 12:00", "", 2},
      {"digits only", "02012020 120000", "", 2},
      {"one-digit parts", "1.1.2020 0:0:0", "", 3},
      {"a date without its time", "01.01.2020", "", -1},
      {"a two-digit year", "01.01.20 00:00:00", "", -1},
      {"no such hour", "01.01.2020 24:00:00", "", -1},
      {"no such day at the end", "01.01.2020 00:00:00", "32.01.2020 00:00:00", -1},
      {"a start after today", tomorrow + " 00:00:00", "", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto w = ExportWindow(FA);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(WaitForKeyboard(*w));
    w->dtBegin->setFocus(Qt::TabFocusReason);
    TypeKeys(QStringLiteral("{Ctrl+A}") + c.begin);
    if (!c.end.isEmpty()) TypeKeys(QStringLiteral("{Tab}{Ctrl+A}") + c.end);
    FDialogs.answer(mrOk);
    QTest::mouseClick(w->bExport, Qt::LeftButton);
    ASSERT_EQ(FDialogs.records().size(), 1);
    if (c.exported < 0) {
      EXPECT_EQ(FDialogs.last().message.text.toStdString(), "Неверный формат даты!");
      EXPECT_TRUE(FolderFiles().isEmpty());
      for (const QString &file : FolderFiles()) QFile::remove(ExportFolder(FUser.Name, FUser.Id) + file);
    } else {
      EXPECT_TRUE(FDialogs.last().message.text.startsWith(ExportDone1))
          << FDialogs.last().message.text.toStdString();
      ASSERT_EQ(FolderFiles().size(), 1);
      EXPECT_EQ(QFileInfo(w->ExportedFile()).size(), 413 + c.exported * 2099);
      EXPECT_TRUE(QFile::remove(w->ExportedFile()));
    }
    FDialogs.clear();
  }
}

TEST_F(ExchangeTest, AnEmptyPeriodLeavesAnEmptyFileAndSaysSo) {
  AddResults(1);
  auto w = ExportWindow(FA);
  w->dtBegin->SetDateTime(QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
  FDialogs.answer(mrOk);
  EXPECT_EQ(w->Export(), TExchangeOutcome::NothingToExport);
  EXPECT_EQ(FDialogs.last().message.text, NoResultsInPeriod);
  ASSERT_EQ(FolderFiles().size(), 1);
  EXPECT_EQ(QFileInfo(ExportFolder(FUser.Name, FUser.Id) + FolderFiles()[0]).size(), 0);
}

TEST_F(ExchangeTest, AnExistingFileIsOverwrittenOnlyAfterYes) {
  AddResults(2);
  auto w = ExportWindow(FA);
  // the files of this second and the next ones exist already
  const QString folder = ExportFolder(FUser.Name, FUser.Id);
  ASSERT_TRUE(QDir().mkpath(folder));
  const QDateTime now = QDateTime::currentDateTime();
  for (int s = 0; s < 5; ++s) {
    QFile f(folder + now.addSecs(s).toString("yyyy.MM.dd_HH.mm.ss") + ".sxp");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  FDialogs.answer(mrNo);
  EXPECT_EQ(w->Export(), TExchangeOutcome::Cancelled);
  ASSERT_EQ(FDialogs.records().size(), 1);
  const QString asked = FDialogs.last().message.text;
  EXPECT_TRUE(asked.startsWith(FileExists1 + "\"" + QDir::toNativeSeparators(folder))) << asked.toStdString();
  EXPECT_TRUE(asked.endsWith(".sxp\"" + FileExists2));
  EXPECT_EQ(FDialogs.last().buttonCaptions, QStringList({"&Да", "&Нет"}));
  for (const QString &f : FolderFiles()) {
    QFile file(folder + f);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old");  // nothing written
  }
  FDialogs.answer(mrYes);
  FDialogs.answer(mrOk);
  EXPECT_EQ(w->Export(), TExchangeOutcome::Done);
  EXPECT_EQ(QFileInfo(w->ExportedFile()).size(), 413 + 2 * 2099);
}

TEST_F(ExchangeTest, AFolderThatCannotBeWrittenOrADiskThatFillsLeavesNoFile) {
  AddResults(3);
  const QString folder = ExportFolder(FUser.Name, FUser.Id);
  {
    // the user's folder is a file: nothing can be created in it
    QDir().mkpath(ExportParentFolder());
    QFile blocker(QDir::cleanPath(folder));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    auto w = ExportWindow(FA);
    FDialogs.answer(mrOk);
    EXPECT_EQ(w->Export(), TExchangeOutcome::Failed);
    EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
    EXPECT_EQ(FDialogs.last().message.text, CreateFailed + QString::number(ENOTDIR));
    blocker.remove();
  }
  // the disk fills while the second record is written: the message, and no damaged file
  struct TFullDisk : TDataExchange {
    using TDataExchange::TDataExchange;
    int calls = 0;
    qint64 writeBlock(QFileDevice &out, const char *data, qint64 size) override {
      if (++calls < 4) return out.write(data, size);
      out.write(data, size / 3);
      errno = ENOSPC;
      return -1;
    }
  };
  auto w = ExportWindow(FA);
  w->Hooks().MakeExchange = [](TTavDataBase &db) { return std::make_unique<TFullDisk>(db); };
  FDialogs.clear();
  FDialogs.answer(mrOk);
  EXPECT_EQ(w->Export(), TExchangeOutcome::Failed);
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, WriteError2);
  EXPECT_TRUE(FolderFiles().isEmpty());
  EXPECT_TRUE(w->ExportedFile().isEmpty());

  // the results cannot be read: the message, and no empty file left behind
  {
    const std::unique_ptr<TFbConnection> c = FA.db.Connection();
    c->Open();
    c->ExecuteScript("alter table MEASURES alter column DT_CREATE to DT_MADE;");
    c->Close();
  }
  auto unreadable = ExportWindow(FA);
  FDialogs.clear();
  FDialogs.answer(mrOk);
  EXPECT_EQ(unreadable->Export(), TExchangeOutcome::Failed);
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, NoResultsData);
  EXPECT_TRUE(FolderFiles().isEmpty());
}

TEST_F(ExchangeTest, ImportAsksForTheFileInTheCommonFolderAndThenAsTheExchangeDoes) {
  AddResults(2);
  auto ex = ExportWindow(FA);
  FDialogs.answer(mrOk);
  ASSERT_EQ(ex->Export(), TExchangeOutcome::Done);
  const QString file = ex->ExportedFile();
  FDialogs.clear();

  // cancelling the file dialog ends the import silently
  auto cancelled = ImportWindow(FA, QString());
  EXPECT_EQ(cancelled->Import(), TExchangeOutcome::Cancelled);
  EXPECT_EQ(FAsked, QStringList({"Выберите файл для загрузки", ExportParentFolder(),
                                 "Файлы экспорта Sarvo (.sxp) (*.sxp);;Все файлы (*)"}));
  EXPECT_TRUE(QFileInfo(ExportParentFolder()).isDir());
  EXPECT_TRUE(FDialogs.records().isEmpty());

  // the file's user exists: "Добавить" adds to it, nothing is doubled
  auto w = ImportWindow(FA, file);
  FDialogs.answer(mrYes);
  FDialogs.answer(mrOk);
  EXPECT_EQ(w->Import(), TExchangeOutcome::Done);
  ASSERT_EQ(FDialogs.records().size(), 2);
  const TMessageDlgRequest &q = FDialogs.records()[0].message;
  EXPECT_EQ(q.caption, "Вопрос");
  EXPECT_EQ(q.text, kName + ", мужчина, " + FUser.BirthDay.toString(DateDisplayFormat()) +
                        ".\r\nКоличество результатов: 2.\r\n" + UserExists);
  EXPECT_EQ(FDialogs.records()[0].buttonCaptions, QStringList({"Добавить", "Новый", "&Отмена"}));
  EXPECT_EQ(FDialogs.last().message.text, ImportDone);
  EXPECT_EQ(w->ImportedInto(), FUser.Id);
  EXPECT_EQ(w->ImportedCount(), 2);
  EXPECT_EQ(FA.Count("select count(*) from MEASURES"), 2);
  // "&Отмена" ends it with nothing stored
  FDialogs.clear();
  FDialogs.answer(mrCancel);
  EXPECT_EQ(w->Import(), TExchangeOutcome::Cancelled);
  EXPECT_EQ(FA.Count("select count(*) from PATIENTS where ID_PATIENT>0"), 1);
}

TEST_F(ExchangeTest, ARoundTripBetweenTwoDatabasesThroughTheWindow) {
  AddResults(5);
  auto ex = ExportWindow(FA);
  FDialogs.answer(mrOk);
  ASSERT_EQ(ex->Export(), TExchangeOutcome::Done);

  TBase b;
  auto w = ImportWindow(b, ex->ExportedFile());
  FDialogs.clear();
  FDialogs.answer(mrYes);  // no such user: create one
  FDialogs.answer(mrOk);
  ASSERT_EQ(w->Import(), TExchangeOutcome::Done);
  EXPECT_EQ(FDialogs.records()[0].message.text.right(UserNotFound.size()), UserNotFound);
  EXPECT_EQ(FDialogs.records()[0].buttonCaptions, QStringList({"&Да", "&Нет"}));
  const int copy = int(w->ImportedInto());
  ASSERT_GT(copy, 0);
  // the user comes with name, date of birth, sex and e-mail, without password, its last test the
  // newest result's
  const TDbRows user = b.dm.Open(QStringLiteral("select * from PATIENTS where ID_PATIENT=:ID"),
                                 {{QStringLiteral("ID"), copy}});
  EXPECT_EQ(user.Value(0, "PATIENT_NAME").toString(), kName);
  EXPECT_EQ(user.Value(0, "BIRTH_DAY").toDate(), FUser.BirthDay);
  EXPECT_EQ(user.Value(0, "SEX").toInt(), 1);
  EXPECT_EQ(user.Value(0, "RECEIVER_EMAIL").toString(), FUser.Email);
  EXPECT_TRUE(user.Value(0, "PASS").toString().isEmpty());
  EXPECT_EQ(user.Value(0, "LAST_MEAS").toDateTime(), QDateTime(QDate(2020, 1, 5), QTime(12, 0, 4)));
  // every result comes back as it was, comments with markup and quotes included
  EXPECT_EQ(b.Results(copy), FA.Results(FUser.Id));
  EXPECT_EQ(b.Results(copy).size(), 5);

  // and back again into the first database: found, added, nothing doubled
  QFile::remove(ex->ExportedFile());  // the same folder (the same name) and maybe the same second
  TPatientData copied = FUser;
  copied.Id = copy;
  auto back = std::make_unique<TfExchange>(&b.dm, true, copied);
  back->dtBegin->SetDateTime(QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
  FDialogs.clear();
  FDialogs.answer(mrOk);
  ASSERT_EQ(back->Export(), TExchangeOutcome::Done);
  auto home = ImportWindow(FA, back->ExportedFile());
  FDialogs.answer(mrYes);
  FDialogs.answer(mrOk);
  ASSERT_EQ(home->Import(), TExchangeOutcome::Done);
  EXPECT_EQ(home->ImportedInto(), FUser.Id);
  EXPECT_EQ(FA.Count("select count(*) from MEASURES"), 5);
}

TEST_F(ExchangeTest, AfterAnImportTheUsersWindowReadsTheUsersAndTheirResultsAgain) {
  AddResults(2);
  auto ex = ExportWindow(FA);
  FDialogs.answer(mrOk);
  ASSERT_EQ(ex->Export(), TExchangeOutcome::Done);

  // another workstation: the same user without results is current, then the file comes in
  TBase b;
  fdmMain = &b.dm;
  const auto restore = qScopeGuard([] { fdmMain = nullptr; });
  AddTestUser(b.dm, QStringLiteral("Первый в списке"), QDate(1990, 1, 1), 0);
  const int there = AddTestUser(b.dm, FUser.Name, FUser.BirthDay, 1, FUser.Email);
  QDir(FTmp.path()).mkpath(QStringLiteral("Data"));
  TfPatients users(&b.dm, nullptr);
  users.Hooks().RunImport = [&](QWidget *parent) {
    TfExchange import(&b.dm, false, TPatientData(), parent);
    import.Hooks().OpenFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
      return ex->ExportedFile();
  };
  import.Import();
};
users.Start();
users.show();
ASSERT_TRUE(users.ClickUserButton(there));
EXPECT_FALSE(users.actAnalysis->isEnabled());  // no results yet
users.actProfileExit->trigger();
ASSERT_FALSE(users.IsUserPage());
FDialogs.clear();
FDialogs.answer(mrYes);  // "Добавить"
FDialogs.answer(mrOk);
users.actExchange->trigger();
EXPECT_EQ(FDialogs.last().message.text, ImportDone);
ASSERT_NE(users.Patients().Current(), nullptr);
EXPECT_EQ(users.Patients().Current()->Data.Id, there);  // still the current user
EXPECT_EQ(users.Patients().Current()->Cnt, 2);          // with the results that arrived
// and the newest of them as its last test
EXPECT_EQ(users.Patients().Current()->LastMeas, QDateTime(QDate(2020, 1, 2), QTime(12, 0, 1)));
ASSERT_TRUE(users.ClickUserButton(there));
EXPECT_TRUE(users.actAnalysis->isEnabled());
}

TEST_F(ExchangeTest, DamagedFilesGetTheirMessageAndKeepWhatWasStoredBefore) {
  AddResults(3);
  auto ex = ExportWindow(FA);
  FDialogs.answer(mrOk);
  ASSERT_EQ(ex->Export(), TExchangeOutcome::Done);
  QFile full(ex->ExportedFile());
  ASSERT_TRUE(full.open(QIODevice::ReadOnly));
  const QByteArray bytes = full.readAll();

  const struct {
    const char *what;
    QByteArray content;
    QString message;
    int stored;  // results in the new database afterwards
  } rows[] = {
      {"cut in the third record", bytes.left(413 + 2 * 2099 + 500), RecordUnreadable + "61", 2},
      {"cut in the header", bytes.left(200), HeaderUnreadable + "61", 0},
      {"foreign", QByteArray("%PDF-1.4 not an export file at all") + QByteArray(3000, 'x'), HeaderInvalid, 0},
      {"version 7", QByteArray("\x07\x00", 2) + bytes.mid(2), HeaderUnreadable + "22", 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    TBase b;
    const QString file = FTmp.path() + "/damaged.sxp";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(row.content);
    f.close();
    auto w = ImportWindow(b, file);
    FDialogs.clear();
    if (row.stored > 0) FDialogs.answer(mrYes);  // the header was read: create the user
    FDialogs.answer(mrOk);
    EXPECT_EQ(w->Import(), TExchangeOutcome::Failed);
    EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
    EXPECT_EQ(FDialogs.last().message.text, row.message);
    EXPECT_EQ(b.Count("select count(*) from MEASURES"), row.stored);
  }
}

TEST_F(ExchangeTest, TheCursorIsBusyAndTheWindowRepaintsWhileTheRecordsGo) {
  AddManyResults(300);
  auto w = ExportWindow(FA);
  w->show();
  QCoreApplication::processEvents();
  int ticks = 0, busyTicks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    ++ticks;
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
      ++busyTicks;
  });
  tick.start(0);
  // the closing message comes with the normal cursor
  bool busyAtMessage = true;
  FDialogs.onMessage = [&](const TMessageDlgRequest &) {
    busyAtMessage = QApplication::overrideCursor() != nullptr;
  };
  FDialogs.answer(mrOk);
  ticks = busyTicks = 0;
  ASSERT_EQ(w->Export(), TExchangeOutcome::Done);
  tick.stop();
  EXPECT_GT(busyTicks, 0);
  EXPECT_FALSE(busyAtMessage);
  EXPECT_LE(w->LongestPause(), 200);

  TBase b;
  auto in = ImportWindow(b, w->ExportedFile());
  FDialogs.clear();
  FDialogs.answer(mrYes);
  FDialogs.answer(mrOk);
  ticks = busyTicks = 0;
  busyAtMessage = true;
  tick.start(0);
  ASSERT_EQ(in->Import(), TExchangeOutcome::Done);
  tick.stop();
  EXPECT_GT(busyTicks, 0);
  EXPECT_FALSE(busyAtMessage);
  EXPECT_EQ(b.Count("select count(*) from MEASURES"), 300);
}

TEST_F(ExchangeTest, AWindowThatCannotBeShownIsReported) {
  ASSERT_EQ(fdmMain, nullptr);
  FDialogs.answer(mrOk);
  ShowExchangeExport(FUser, nullptr);
  FDialogs.answer(mrOk);
  RunExchangeImport(nullptr);
  ASSERT_EQ(FDialogs.records().size(), 2);
  for (const auto &r : FDialogs.records()) {
    EXPECT_EQ(r.message.caption, "Ошибка!");
    EXPECT_EQ(r.message.text, "Не удалось показать окно импорта/экспорта: база данных не подключена");
  }
}

}  // namespace
