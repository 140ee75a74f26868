// The users window on a real temporary database, with the scripted dialogs and, where a test
// needs a connected device, the device emulator on a pseudo-terminal.
#include "common/AppPaths.h"
#include "common/PasswordHash.h"
#include "common/SxSettings.h"
#include "device/MiPribor.h"
#include "device/QtSerialPriborPort.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "store/ExportFolders.h"
#include "store/FbStatement.h"
#include "tests/support/EmulatorProcess.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/ModalHelper.h"
#include "tests/ui/SessionTimings.h"
#include "tests/ui/TypeKeys.h"
#include "ui/AddPatient.h"
#include "ui/DateField.h"
#include "ui/DlgMeasuring.h"
#include "ui/Exchange.h"
#include "ui/Patients.h"
#include "ui/PortSetupDialog.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

const QDateTime kPatientsNow(QDate(2026, 6, 1), QTime(12, 0, 0));

struct TUser {
  QString name{};
  QString password{};  // clear text; stored as a hash
  QDateTime lastMeas = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
  int tests = 0;  // results of NUM 1 each
  QString email{};
};

// Counts the session windows shown.
class TSessionWatch : public QObject {
public:
  int shown = 0;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show && qobject_cast<TfMeasuring *>(watched)) ++shown;
    return false;
  }
};

class PatientsTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppDirForTesting(FDb.Dir());
    SetExportRootForTesting(QDir(FDb.Dir()).filePath(QStringLiteral("docs")));
    QDir(FDb.Dir()).mkpath(QStringLiteral("Data"));
    TDbSettings settings;
    settings.Path = FDb.Path();
    settings.Password.clear();
    ASSERT_TRUE(FDm.Start(settings));
    // real sessions with pauses of tens of milliseconds
    TfMeasuring::SetTimingsForTesting(FastSessionTimings());
    // every session window shown
    qApp->installEventFilter(&FSessionWatch);
  }

  void TearDown() override {
    qApp->removeEventFilter(&FSessionWatch);
    TfMeasuring::ResetTimings();
    FWindow.reset();
    FEmulator.reset();
    SetExportRootForTesting(QString());
    SetAppDirForTesting(QString());
    EXPECT_TRUE(FDialogs.allAnswersUsed());
  }

  int AddUser(const TUser &user) {
    const qint64 id = FDm.NextKey(QStringLiteral("GEN_PATIENTS_ID"));
    FDm.Post(DataSets::qPatient.insert,
             {{QStringLiteral("ID_PATIENT"), id},
              {QStringLiteral("PATIENT_NAME"), user.name},
              {QStringLiteral("BIRTH_DAY"), QDate(1980, 2, 3)},
              {QStringLiteral("SEX"), 1},
              {QStringLiteral("LAST_MEAS"),
               user.lastMeas.isValid() ? user.lastMeas : QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
              {QStringLiteral("RECEIVER_EMAIL"), user.email},
              {QStringLiteral("PASS"),
               user.password.isEmpty() ? QString() : PasswordHash::Hash(user.password, 1000)}});
    for (int i = 0; i < user.tests; ++i) AddResult(int(id));
    return int(id);
  }

  void AddResult(int id) {
    FDm.Post(QStringLiteral("insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, NUM) "
                            "values (0, :ID_PATIENT, :DT_CREATE, 1)"),
             {{QStringLiteral("ID_PATIENT"), id}, {QStringLiteral("DT_CREATE"), kPatientsNow.addDays(-3)}});
  }

  int CountRows(const QString &sql, int id) {
    return FDm.Open(sql, {{QStringLiteral("ID"), id}}).Value(0, QStringLiteral("N")).toInt();
  }
  int Users(int id) {
    return CountRows(QStringLiteral("select count(*) N from PATIENTS where ID_PATIENT=:ID"), id);
  }
  int Results(int id) {
    return CountRows(QStringLiteral("select count(*) N from MEASURES where ID_PATIENT=:ID"), id);
  }
  int RawRows(int id) {
    return CountRows(QStringLiteral("select count(*) N from MEASURINGS where ID_PATIENT=:ID"), id);
  }
  QDateTime LastMeas(int id) {
    return FDm
        .Open(QStringLiteral("select LAST_MEAS from PATIENTS where ID_PATIENT=:ID"),
              {{QStringLiteral("ID"), id}})
        .Value(0, QStringLiteral("LAST_MEAS"))
        .toDateTime();
  }
  // Measurements the device emulator has sent.
  int Sent() const {
    return FEmulator ? QDir(FEmulator->dir()).entryList({QStringLiteral("meas-*.brt2")}, QDir::Files).size()
                     : 0;
  }
  // Runs action once on the session window as soon as condition holds (looked at inside the
  // session's waits, as a click would come).
  void When(std::function<bool(TfMeasuring &)> condition, std::function<void(TfMeasuring &)> action) {
    auto *poll = new QTimer(qApp);
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, condition, action] {
      for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<TfMeasuring *>(widget);
        if (!d || !d->isVisible() || !condition(*d)) continue;
        poll->stop();
        poll->deleteLater();
        action(*d);
        return;
      }
    });
    poll->start();
  }

  // Starts the device emulator and (unless told otherwise) remembers its port in Data/sx.dat.
  void StartEmulator(bool remember = true) {
    FEmulator = std::make_unique<TEmulatorProcess>(QStringList{"--data-delay", "20"});
    ASSERT_TRUE(FEmulator->started());
    FPort = FEmulator->slave();
    if (!remember) return;
    TSxSettings sx;
    sx.port = FPort;
    ASSERT_TRUE(sx.Save(SxSettingsPath()));
  }

  // The device object as the program makes it, the system listing the given ports.
  void MakeDevice(const QStringList &systemPorts = {}) {
    FDevice = std::make_unique<TPribor>([] { return std::make_unique<TQtSerialPriborPort>(); },
                                        [systemPorts] { return systemPorts; });
  }

  // Opens the port setup with F12 and chooses the emulator's port in it.
  void ChooseEmulatorPortWithF12(QWidget &window) {
    WithDialog<TfPortSetup>([&] { QTest::keyClick(&window, Qt::Key_F12); },
                            [this](TfPortSetup &dialog) {
                              dialog.cbPort->setCurrentText(FPort);
                              dialog.accept();
                            });
  }

  // The window as the program makes it; the device finds no ports beyond the remembered one.
  TfPatients &MakeWindow() {
    MakeDevice();
    FWindow = std::make_unique<TfPatients>(&FDm, FDevice.get());
    TPatientsHooks &hooks = FWindow->Hooks();
    hooks.Now = [this] { return FClock; };
    hooks.ShowResults = [this](const TPatientData &data, bool afterSession, QWidget *) {
      FResults.append({data.Id, afterSession});
    };
    FWindow->Start();
    FWindow->show();
    FWindow->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));  // shortcuts need the active window
    return *FWindow;
  }

  QList<QPushButton *> UserButtons() {
    QList<QPushButton *> out;
    for (QPushButton *b : FWindow->ListButtons())
      if (b->property("patientId").toInt() != 0) out.append(b);
    return out;
  }
  QList<QPushButton *> AddButtons() {
    QList<QPushButton *> out;
    for (QPushButton *b : FWindow->ListButtons())
      if (b->property("patientId").toInt() == 0) out.append(b);
    return out;
  }

  TTestDb FDb;
  TfdmMain FDm;
  TTestDialogs FDialogs;
  std::unique_ptr<TPribor> FDevice;
  std::unique_ptr<TfPatients> FWindow;
  std::unique_ptr<TEmulatorProcess> FEmulator;
  QString FPort;
  QDateTime FClock = kPatientsNow;
  QList<QPair<int, bool>> FResults;
  TSessionWatch FSessionWatch;
  int &FSessions = FSessionWatch.shown;  // session windows shown
};

TEST_F(PatientsTest, ButtonListHasUserButtonsThenAddButtonsOnlyTheFirstEnabled) {
  const struct {
    int users;
    int addButtons;
  } cases[] = {{0, 7}, {2, 5}, {7, 1}};
  int made = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.users);
    while (made < c.users) AddUser({QStringLiteral("Пользователь %1").arg(++made)});
    TfPatients &w = MakeWindow();
    ASSERT_EQ(UserButtons().size(), c.users);
    ASSERT_EQ(AddButtons().size(), c.addButtons);
    EXPECT_EQ(w.ListButtons().size(), std::max(7, c.users + 1));
    for (int i = 0; i < c.users; ++i) {
      EXPECT_EQ(UserButtons()[i]->text(), QStringLiteral("Пользователь %1").arg(i + 1));
      EXPECT_EQ(UserButtons()[i]->toolTip(), QStringLiteral("Войти в профиль"));
      EXPECT_EQ(UserButtons()[i]->height(), TfPatients::kButtonHeight);
    }
    for (int i = 0; i < AddButtons().size(); ++i) {
      EXPECT_EQ(AddButtons()[i]->text(), QStringLiteral("Добавить пользователя"));
      EXPECT_EQ(AddButtons()[i]->toolTip(), QStringLiteral("Добавить нового пользователя"));
      EXPECT_EQ(AddButtons()[i]->isEnabled(), i == 0);
    }
    EXPECT_EQ(w.actEdit->isEnabled(), c.users > 0);
    EXPECT_EQ(w.actDelete->isEnabled(), c.users > 0);
    EXPECT_EQ(w.actExchange->text(), QStringLiteral("Импорт\r\nданных"));
    EXPECT_TRUE(w.actExchange->isEnabled());
  }
}

TEST_F(PatientsTest, ListButtonsSpanTheVisibleWidthWhateverTheNames) {
  // A name of 300 characters (the editor's limit) must not widen the list: every button keeps the
  // view's width, the long name is shortened with "…" and shown whole in the tool tip.
  QString longName;
  while (longName.size() < 300) longName += QStringLiteral("Длинноимённая ");
  longName = longName.left(299) + QStringLiteral("Я");
  const int anna = AddUser({QStringLiteral("Анна")});
  TfPatients &w = MakeWindow();
  auto typeName = [](const QString &name) {
    return [name](TfAddPatient &d) {
      d.eName->setText(name);
      d.bbOk->click();
    };
  };
  auto idOf = [this](const QString &name) {
    for (QPushButton *b : UserButtons())
      if (b->accessibleName() == name) return b->property("patientId").toInt();
    return 0;
  };
  auto editAndLeave = [&](int id, const QString &name) {
    ASSERT_TRUE(w.ClickUserButton(id));
    WithDialog<TfAddPatient>([&] { w.actEdit->trigger(); }, typeName(name));
    w.actProfileExit->trigger();
  };
  const struct {
    const char *what;
    std::function<void()> step;
    bool longListed;
  } steps[] = {
      {"at start", [] {}, false},
      {"a short name added",
       [&] {
         WithDialog<TfAddPatient>([&] { AddButtons()[0]->click(); }, typeName(QStringLiteral("Борис")));
       },
       false},
      {"a 300-character name added",
       [&] { WithDialog<TfAddPatient>([&] { AddButtons()[0]->click(); }, typeName(longName)); }, true},
      {"a short name edited into a long one, the profile left", [&] { editAndLeave(anna, longName); }, true},
      {"the long name edited into a short one, the profile left",
       [&] { editAndLeave(anna, QStringLiteral("Анна Петровна")); }, true},
      {"the user with the long name deleted",
       [&] {
         ASSERT_TRUE(w.ClickUserButton(idOf(longName)));
         FDialogs.answer(mrYes);
         w.actDelete->trigger();
       },
       false},
      {"the window made again", [&] { MakeWindow(); }, false},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.what);
    s.step();
    QTest::qWait(20);  // the layouts settle
    TfPatients &shown = *FWindow;
    ASSERT_FALSE(shown.IsUserPage());
    QWidget *view = shown.ListArea()->viewport();
    EXPECT_EQ(shown.ListArea()->widget()->width(), view->width());
    bool longFound = false;
    for (QPushButton *b : shown.ListButtons()) {
      SCOPED_TRACE(b->accessibleName().left(20).toStdString());
      const QPoint left = b->mapTo(view, QPoint(0, 0));
      EXPECT_EQ(left.x(), 0);
      EXPECT_GE(left.x() + b->width(), view->width() - 4);  // the list's right margin
      EXPECT_LE(left.x() + b->width(), view->width());
      EXPECT_FALSE(b->text().isEmpty());
      EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width());
      if (b->accessibleName() == longName) {
        longFound = true;
        EXPECT_TRUE(b->text().endsWith(QChar(0x2026))) << b->text().toStdString();
        EXPECT_TRUE(b->toolTip().contains(longName));
        EXPECT_TRUE(b->toolTip().contains(QStringLiteral("Войти в профиль")));
      } else if (b->property("patientId").toInt() != 0) {
        EXPECT_EQ(b->text(), b->accessibleName());
        EXPECT_EQ(b->toolTip(), QStringLiteral("Войти в профиль"));
      }
    }
    EXPECT_EQ(longFound, s.longListed);
  }
}

TEST_F(PatientsTest, WindowActionsCarryTheirCaptionsHintsAndShortcuts) {
  TfPatients &w = MakeWindow();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("SARVO. Пользователи"));
  EXPECT_EQ(w.size(), QSize(842, 502));
  const struct {
    QAction *action;
    const char *caption;
    const char *hint;
    QList<QKeySequence> keys;
  } cases[] = {
      {w.actAdd,
       "Добавить пользователя",
       "Добавить нового пользователя",
       {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)}},
      {w.actEdit,
       "Изменить профиль",
       "Изменить данные профиля пользователя",
       {QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::Key_F2)}},
      {w.actDelete,
       "Удалить профиль",
       "Удалить профиль пользователя",
       {QKeySequence(Qt::CTRL | Qt::Key_Delete)}},
      {w.actExchange,
       "Импорт\r\nданных",
       "Импорт/Экспорт данных тестов",
       {QKeySequence(Qt::CTRL | Qt::Key_L)}},
      {w.actMeasure, "Тестирование", "Провести тестирование", {QKeySequence(Qt::CTRL | Qt::Key_M)}},
      {w.actAnalysis, "Анализ тестов", "Анализ тестов", {QKeySequence(Qt::CTRL | Qt::Key_D)}},
      {w.actSettings, "Настройки", "", {QKeySequence(Qt::Key_F12)}},
      {w.actAbout, "О программе", "О программе", {QKeySequence(Qt::Key_F1)}},
      {w.actClose, "Выход", "Выйти из программы", {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
      {w.actMidasClear, "", "", {QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_M)}},
      {w.actShowMain, "", "", {QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_F11)}},
      {w.actProfileExit, "Выход из профиля", "Выход из текущего пофиля", {QKeySequence(Qt::Key_Escape)}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.action->objectName().toStdString());
    EXPECT_EQ(c.action->text(), QString::fromUtf8(c.caption));
    if (*c.hint) {
      EXPECT_EQ(c.action->toolTip(), QString::fromUtf8(c.hint));
    }
    EXPECT_EQ(c.action->shortcuts(), c.keys);
  }
  EXPECT_EQ(w.actEnter->toolTip(), QStringLiteral("Войти в программу"));
}

TEST_F(PatientsTest, WithoutDeviceTheNoticeShowsAndTestingIsDisabled) {
  AddUser({QStringLiteral("Анна")});
  // no Data/sx.dat: the window creates it and searches all the same
  TfPatients &w = MakeWindow();
  EXPECT_FALSE(w.Ready());
  EXPECT_TRUE(w.lNotice->isVisible());
  EXPECT_FALSE(w.pInstruction->isVisible());
  EXPECT_EQ(w.lNotice->text(), QStringLiteral("Выйдите из программы. (Пере-) Подключите прибор.\n"
                                              "Зайдите в программу. Начните тестирование."));
  EXPECT_FALSE(w.actMeasure->isEnabled());
  EXPECT_TRUE(QFile::exists(SxSettingsPath()));
  // the start request does nothing without a device, on either page
  ASSERT_TRUE(w.ClickUserButton(UserButtons()[0]->property("patientId").toInt()));
  ASSERT_TRUE(w.IsUserPage());
  QEvent request(kStartRequestEvent);
  QApplication::sendEvent(&w, &request);
  EXPECT_EQ(FSessions, 0);
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(PatientsTest, EnteringAProfileWithAndWithoutPassword) {
  const int open = AddUser({QStringLiteral("Открытый"), QString(), {}, 0, QString()});
  const int locked =
      AddUser({QStringLiteral("Закрытый"), QStringLiteral("secret"), {}, 2, QStringLiteral("z@example.ru")});
  TfPatients &w = MakeWindow();

  // one click enters an open profile; the e-mail row is hidden without an address
  ASSERT_TRUE(w.ClickUserButton(open));
  ASSERT_TRUE(w.IsUserPage());
  EXPECT_EQ(w.lName->text(), QStringLiteral("Открытый"));
  EXPECT_EQ(w.lSex->text(), QStringLiteral("Мужчина"));
  EXPECT_FALSE(w.lEmail->isVisible());
  EXPECT_EQ(w.actExchange->text(), QStringLiteral("Экспорт\r\nданных"));
  EXPECT_FALSE(w.actExchange->isEnabled());  // no tests to export
  EXPECT_FALSE(w.actAnalysis->isEnabled());
  EXPECT_TRUE(w.findChild<QPushButton *>(QStringLiteral("bProfileExit"))->isVisible());
  w.actProfileExit->trigger();
  EXPECT_FALSE(w.IsUserPage());
  EXPECT_EQ(w.actExchange->text(), QStringLiteral("Импорт\r\nданных"));
  EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("bProfileExit"))->isVisible());
  EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("bEdit"))->isVisible());
  EXPECT_TRUE(FDialogs.records().isEmpty());

  // cancelling the prompt keeps the start page, silently
  FDialogs.cancelInput();
  ASSERT_TRUE(w.ClickUserButton(locked));
  EXPECT_FALSE(w.IsUserPage());
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_TRUE(FDialogs.last().isInput);
  EXPECT_EQ(FDialogs.last().input.caption, QStringLiteral("Ввод пароля"));
  EXPECT_EQ(FDialogs.last().input.prompt, QStringLiteral("Введите пароль для входа"));
  EXPECT_EQ(FDialogs.last().input.passwordChar, QLatin1Char('*'));

  // a wrong password is reported and keeps the start page
  FDialogs.clear();
  FDialogs.answerInput(QStringLiteral("Secret"));
  FDialogs.answer(mrOk);
  ASSERT_TRUE(w.ClickUserButton(locked));
  EXPECT_FALSE(w.IsUserPage());
  ASSERT_EQ(FDialogs.records().size(), 2);
  EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Информация"));
  EXPECT_EQ(FDialogs.last().message.text, QStringLiteral("Неверный пароль."));

  // the right one enters
  FDialogs.clear();
  FDialogs.answerInput(QStringLiteral("secret"));
  ASSERT_TRUE(w.ClickUserButton(locked));
  ASSERT_TRUE(w.IsUserPage());
  EXPECT_EQ(w.lName->text(), QStringLiteral("Закрытый"));
  EXPECT_EQ(w.lEmail->text(), QStringLiteral("z@example.ru"));
  EXPECT_TRUE(w.lEmail->isVisible());
  EXPECT_TRUE(w.actExchange->isEnabled());
  EXPECT_TRUE(w.actAnalysis->isEnabled());
  // Esc leaves the profile
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.IsUserPage());
}

// What a label shows, read through a selection of all its text (markup would not be there).
QString ShownText(QLabel *label) {
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setSelection(0, int(label->text().size()));
  return label->selectedText();
}

TEST_F(PatientsTest, UserPageShowsNameAndAddressAsTyped) {
  const QString name = QStringLiteral("<b>Анна</b> &lt;А.&gt;");
  const QString email = QStringLiteral("<i>anna@example.ru</i>");
  const int id = AddUser({name, QString(), {}, 0, email});
  TfPatients &w = MakeWindow();
  ASSERT_TRUE(w.ClickUserButton(id));
  ASSERT_TRUE(w.IsUserPage());
  EXPECT_EQ(ShownText(w.lName), name);
  EXPECT_EQ(ShownText(w.lEmail), email);
}

TEST_F(PatientsTest, UserButtonShowsTheNameWithItsAmpersands) {
  const QString name = QStringLiteral("Смирнов & Ко");
  const int id = AddUser({name, QString(), {}, 0, QString()});
  MakeWindow();
  ASSERT_EQ(UserButtons().size(), 1);
  QPushButton *button = UserButtons().first();
  QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(QAccessible::Name), name);
  EXPECT_EQ(button->property("patientId").toInt(), id);
}

TEST_F(PatientsTest, AddingThroughTheEditorStoresTheProfileAndUpdatesTheList) {
  for (int i = 1; i <= 6; ++i) AddUser({QStringLiteral("Пользователь %1").arg(i)});
  TfPatients &w = MakeWindow();
  ASSERT_EQ(AddButtons().size(), 1);
  WithDialog<TfAddPatient>([&] { AddButtons()[0]->click(); },
                           [](TfAddPatient &d) {
                             EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление нового пользователя"));
                             d.eName->setText(QStringLiteral("Новый"));
                             d.dtBirthDate->SetDate(QDate(1991, 7, 8));
                             d.cbSex->setCurrentIndex(0);
                             d.eEmail->setText(QStringLiteral("n@example.ru"));
                             d.cbPassword->click();
                             QTest::keyClicks(d.ePassword1, QStringLiteral("pw"));
                             QTest::keyClicks(d.ePassword2, QStringLiteral("pw"));
                             d.bbOk->click();
                           });
  // the first add-button became the new user's button and a new add-button follows it
  ASSERT_EQ(UserButtons().size(), 7);
  ASSERT_EQ(AddButtons().size(), 1);
  EXPECT_TRUE(AddButtons()[0]->isEnabled());
  EXPECT_EQ(UserButtons()[6]->text(), QStringLiteral("Новый"));
  const int id = UserButtons()[6]->property("patientId").toInt();
  const TDbRows row =
      FDm.Open(QStringLiteral("select * from PATIENTS where ID_PATIENT=:ID"), {{QStringLiteral("ID"), id}});
  ASSERT_EQ(row.RowCount(), 1);
  EXPECT_EQ(row.Value(0, QStringLiteral("PATIENT_NAME")).toString(), QStringLiteral("Новый"));
  EXPECT_EQ(row.Value(0, QStringLiteral("BIRTH_DAY")).toDate(), QDate(1991, 7, 8));
  EXPECT_EQ(row.Value(0, QStringLiteral("SEX")).toInt(), 0);
  EXPECT_EQ(row.Value(0, QStringLiteral("RECEIVER_EMAIL")).toString(), QStringLiteral("n@example.ru"));
  EXPECT_EQ(row.Value(0, QStringLiteral("LAST_MEAS")).toDateTime(),
            QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  const QString pass = row.Value(0, QStringLiteral("PASS")).toString();
  EXPECT_TRUE(PasswordHash::IsHash(pass));
  EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("pw"), pass));
  EXPECT_EQ(w.Patients().Current()->Data.Id, id);

  // the Insert shortcut adds as well; a cancelled editor stores nothing
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  WithDialog<TfAddPatient>([&] { QTest::keyClick(&w, Qt::Key_Insert); },
                           [](TfAddPatient &d) { d.bbCancel->click(); });
  EXPECT_EQ(UserButtons().size(), 7);
}

TEST_F(PatientsTest, ATypedBirthDateIsStoredAsTypedOrRefusedWithItsMessage) {
  // The operator tabs from the name into the date field, types the date key by key and clicks
  // "Добавить": the database holds exactly the date typed, or the editor says why, keeps the
  // text and stores nothing until the operator types the date over it. Never a date of its own
  // in place of what was typed.
  const QString notADate = QStringLiteral("Неверный формат даты!");
  const QString year = QStringLiteral("Уточните год рождения.");
  auto typed = [](const char *d, const char *m, const char *y, const char *sep) {
    return DateAsTyped(QString::fromLatin1(d), QString::fromLatin1(m), QString::fromLatin1(y),
                       QString::fromUtf8(sep));
  };
  const struct Case {
    const char *what;
    QString keys;       // after the Tab that selects the field's whole text
    QString clipboard;  // what a paste brings
    QDate stored;       // invalid: nothing stored
    QString message;
  } cases[] = {
      {"with dots", typed("15", "03", "1985", "."), {}, QDate(1985, 3, 15), {}},
      {"with slashes", typed("15", "03", "1985", "/"), {}, QDate(1985, 3, 15), {}},
      {"with blanks", typed("15", "03", "1985", " "), {}, QDate(1985, 3, 15), {}},
      {"with dashes", typed("15", "03", "1985", "-"), {}, QDate(1985, 3, 15), {}},
      {"digits only", typed("15", "03", "1985", ""), {}, QDate(1985, 3, 15), {}},
      {"one-digit day and month", typed("1", "3", "1985", "."), {}, QDate(1985, 3, 1), {}},
      {"a two-digit day after a one-digit month", typed("25", "3", "1985", "."), {}, QDate(1985, 3, 25), {}},
      {"pasted", QStringLiteral("{Ctrl+V}"), typed("15", "03", "1985", "."), QDate(1985, 3, 15), {}},
      {"pasted with blanks around",
       QStringLiteral("{Ctrl+V}"),
       QStringLiteral(" ") + typed("15", "03", "1985", ".") + " ",
       QDate(1985, 3, 15),
       {}},
      {"the year rubbed out and typed again",
       QStringLiteral("{End}{Backspace}{Backspace}{Backspace}{Backspace}1985"),
       {},
       QDate(1985, 1, 1),
       {}},
      {"picked in the calendar a week on",
       QStringLiteral("{Alt+Down}{Down}{Return}"),
       {},
       QDate(2000, 1, 8),
       {}},
      {"a two-digit year", typed("01", "03", "85", "."), {}, {}, notADate},
      {"six digits", typed("01", "03", "85", ""), {}, {}, notADate},
      {"a five-digit year", typed("15", "03", "19850", "."), {}, {}, notADate},
      {"no such day", typed("31", "02", "1985", "."), {}, {}, notADate},
      {"no such month", typed("15", "13", "1985", "."), {}, {}, notADate},
      {"the letters a Russian keyboard gives for dots", typed("15", "03", "1985", "ю"), {}, {}, notADate},
      {"half a date", typed("15", "03", "", "."), {}, {}, notADate},
      {"rubbed out", QStringLiteral("{Backspace}"), {}, {}, notADate},
      {"before 1900", typed("31", "12", "1899", "."), {}, {}, year},
  };
  const QString mended = typed("15", "03", "1985", ".");
  MakeWindow();
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("Пользователь %1").arg(++n);
    QString shown;
    QStringList messages;
    WithDialog<TfAddPatient>([&] { AddButtons()[0]->click(); },
                             [&](TfAddPatient &d) {
                               ASSERT_TRUE(WaitForKeyboard(d));
                               d.eName->setText(name);
                               d.eName->setFocus();
                               if (!c.clipboard.isEmpty()) QGuiApplication::clipboard()->setText(c.clipboard);
                               TypeKeys(QStringLiteral("{Tab}") + c.keys);
                               if (!c.message.isEmpty()) FDialogs.answer(mrOk);
                               QTest::mouseClick(d.bbOk, Qt::LeftButton);
                               shown = d.dtBirthDate->text();
                               messages = FDialogs.texts();
                               FDialogs.clear();
                               if (!d.isVisible()) return;
                               // refused: the date field is ready to be typed over with the date meant
                               TypeKeys(mended);
                               QTest::mouseClick(d.bbOk, Qt::LeftButton);
                               EXPECT_FALSE(d.isVisible());
                               if (d.isVisible()) QTest::mouseClick(d.bbCancel, Qt::LeftButton);
                             });
    const TDbRows rows = FDm.Open(QStringLiteral("select BIRTH_DAY from PATIENTS where PATIENT_NAME=:NAME"),
                                  {{QStringLiteral("NAME"), name}});
    if (c.stored.isValid()) {
      EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
      EXPECT_EQ(rows.RowCount(), 1);
      EXPECT_EQ(rows.Value(0, QStringLiteral("BIRTH_DAY")).toDate().toString(Qt::ISODate).toStdString(),
                c.stored.toString(Qt::ISODate).toStdString());
      // the field shows the date read in the program's format
      EXPECT_EQ(shown.toStdString(), c.stored.toString(DateDisplayFormat()).toStdString());
    } else {
      EXPECT_EQ(messages.join(' ').toStdString(), c.message.toStdString());
      // the text stays as it was typed, and only the date typed over it is stored
      EXPECT_EQ(shown.toStdString(), c.keys.startsWith('{') ? "" : c.keys.toStdString());
      EXPECT_EQ(rows.RowCount(), 1);
      EXPECT_EQ(rows.Value(0, QStringLiteral("BIRTH_DAY")).toDate().toString(Qt::ISODate).toStdString(),
                "1985-03-15");
    }
  }
}

TEST_F(PatientsTest, EditingRenamesTheExportFolderAndKeepsThePassword) {
  const int id = AddUser({QStringLiteral("Старое Имя"), QStringLiteral("pw"), {}, 1});
  const QString oldFolder = ExportFolder(QStringLiteral("Старое Имя"), id);
  ASSERT_TRUE(QDir().mkpath(oldFolder));
  ASSERT_TRUE(WriteTestFile(oldFolder + QStringLiteral("results.sxp"), "x"));
  TfPatients &w = MakeWindow();
  FDialogs.answerInput(QStringLiteral("pw"));
  ASSERT_TRUE(w.ClickUserButton(id));
  ASSERT_TRUE(w.IsUserPage());
  WithDialog<TfAddPatient>([&] { w.actEdit->trigger(); },
                           [](TfAddPatient &d) {
                             EXPECT_EQ(d.windowTitle(), QStringLiteral("Изменение данных о пользователе"));
                             EXPECT_TRUE(d.cbPassword->isChecked());
                             d.eName->setText(QStringLiteral("Новое: Имя?"));
                             d.bbOk->click();
                           });
  EXPECT_TRUE(w.IsUserPage());
  EXPECT_EQ(w.lName->text(), QStringLiteral("Новое: Имя?"));
  EXPECT_EQ(UserButtons()[0]->text(), QStringLiteral("Новое: Имя?"));
  const QString newFolder = ExportFolder(QStringLiteral("Новое: Имя?"), id);
  EXPECT_TRUE(newFolder.endsWith(QStringLiteral("/Новое Имя/")));
  EXPECT_FALSE(QDir(oldFolder).exists());
  EXPECT_TRUE(QFile::exists(newFolder + QStringLiteral("results.sxp")));
  const QString pass =
      FDm.Open(QStringLiteral("select PASS from PATIENTS where ID_PATIENT=:ID"), {{QStringLiteral("ID"), id}})
          .Value(0, QStringLiteral("PASS"))
          .toString();
  EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("pw"), pass));
  // editing without a name change leaves the folder where it is
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  WithDialog<TfAddPatient>([&] { QTest::keyClick(&w, Qt::Key_F2); },
                           [](TfAddPatient &d) { d.bbOk->click(); });
  EXPECT_TRUE(QFile::exists(newFolder + QStringLiteral("results.sxp")));
}

TEST_F(PatientsTest, DeletingAsksAndRemovesTheProfileWithOrWithoutItsExportFiles) {
  struct Case {
    const char *what;
    uint8_t answer;
    bool userGone;
    bool folderGone;
    bool folderInUse = false;  // a folder inside the export folder keeps it from being removed
  } cases[] = {
      {"cancel", mrCancel, false, false},
      {"closed dialog", mrNone, false, false},
      {"only from the database", mrYes, true, false},
      {"with the export files", mrNo, true, true},
      {"export folder that cannot be removed", mrNo, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int keep = AddUser({QStringLiteral("Другой")});
    const int id = AddUser({QStringLiteral("Удаляемый %1").arg(c.what), QString(), {}, 2});
    const QString folder = ExportFolder(QStringLiteral("Удаляемый %1").arg(c.what), id);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *name : {"a.sxp", "b.sxp"}) {
      ASSERT_TRUE(WriteTestFile(folder + QString::fromLatin1(name), QByteArray()));
    }
    if (c.folderInUse) {
      ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("inner")));
    }
    TfPatients &w = MakeWindow();
    ASSERT_TRUE(w.ClickUserButton(id));
    FDialogs.clear();
    FDialogs.answer(c.answer);
    if (c.folderInUse) FDialogs.answer(mrOk);
    w.actDelete->trigger();
    ASSERT_EQ(FDialogs.records().size(), c.folderInUse ? 2 : 1);
    if (c.folderInUse) {
      EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Ошибка!"));
      EXPECT_EQ(FDialogs.last().message.text, QStringLiteral("Не удалось удалить пользователя!"));
    }
    const auto &q = FDialogs.records().first().message;
    EXPECT_EQ(q.caption, QStringLiteral("Вопрос"));
    EXPECT_EQ(q.dlgType, mtConfirmation);
    EXPECT_EQ(q.text,
              QStringLiteral("Вы действительно хотите удалить данного пользователя и все его тестирования?"));
    EXPECT_EQ(q.captions,
              QStringList({QStringLiteral("Удалить только из базы"),
                           QStringLiteral("Удалить вместе с файлами экспорта"), QStringLiteral("&Отмена")}));
    EXPECT_EQ(Users(id), c.userGone ? 0 : 1);
    EXPECT_EQ(Results(id), c.userGone ? 0 : 2);
    EXPECT_EQ(Users(keep), 1);
    EXPECT_EQ(QDir(folder).exists(), !c.folderGone);
    EXPECT_EQ(w.IsUserPage(), !c.userGone && !c.folderInUse);
    bool listed = false;
    for (QPushButton *b : UserButtons()) listed |= b->property("patientId").toInt() == id;
    EXPECT_EQ(listed, !c.userGone);
    EXPECT_EQ(AddButtons().size(), std::max(1, 7 - int(UserButtons().size())));
    FWindow.reset();
    FDm.Post(QStringLiteral("delete from PATIENTS"));
  }
}

TEST_F(PatientsTest, FatigueRuleFirstTestInformationAndSessionOutcomes) {
  StartEmulator();
  const int fresh = AddUser({QStringLiteral("Новичок")});
  const int tired =
      AddUser({QStringLiteral("Уставший"), QString(), kPatientsNow.addSecs(-(19 * 60 + 59)), 1});
  const int rested = AddUser({QStringLiteral("Отдохнувший"), QString(), kPatientsNow.addSecs(-20 * 60), 1});
  const int future = AddUser({QStringLiteral("Из будущего"), QString(), kPatientsNow.addSecs(10 * 60), 1});
  TfPatients &w = MakeWindow();
  ASSERT_TRUE(w.Ready()) << "the emulator on " << FPort.toStdString() << " was not found";
  EXPECT_TRUE(w.pInstruction->isVisible());
  EXPECT_FALSE(w.lNotice->isVisible());

  const QString fatigue = QStringLiteral(
      "ВНИМАНИЕ! \r\nНеобходимо отложить тестирование на 20 минут, поскольку наблюдается УСТАЛОСТЬ "
      "тестируемой точки.\r\nПолученные данные будут некорректны.");
  for (int id : {tired, future}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(w.ClickUserButton(id));
    FDialogs.clear();
    FDialogs.answer(mrOk);
    w.actMeasure->trigger();
    ASSERT_EQ(FDialogs.records().size(), 1);
    EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(FDialogs.last().message.dlgType, mtWarning);
    EXPECT_EQ(FDialogs.last().message.text, fatigue);
    EXPECT_EQ(FSessions, 0);
    EXPECT_EQ(Sent(), 0);
    w.actProfileExit->trigger();
  }

  // 20 minutes after the last test the session runs; a finished one opens the analysis
  ASSERT_TRUE(w.ClickUserButton(rested));
  FDialogs.clear();
  FDialogs.answer(mrOk);
  w.actMeasure->trigger();
  EXPECT_EQ(FSessions, 1);
  EXPECT_EQ(Sent(), 12);
  EXPECT_EQ(RawRows(rested), 15);
  EXPECT_EQ(Results(rested), 2);
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Информация"));
  EXPECT_EQ(FDialogs.last().message.text,
            QStringLiteral("Тестирование закончено. Необходимо снять прибор с руки."));
  EXPECT_EQ(FResults, (QList<QPair<int, bool>>{{rested, true}}));
  EXPECT_TRUE(w.Ready());
  // Анализ тестов afterwards is not "after the session"
  w.actAnalysis->trigger();
  EXPECT_EQ(FResults.last(), qMakePair(rested, false));
  w.actProfileExit->trigger();

  // a user never tested gets the first-test information; a lost link makes the window not ready:
  // the session's progress stands still, and its watchdog gives up
  TMeasuringTimings stalled = TfMeasuring::Timings();
  stalled.checkWorkMs = 100;
  stalled.clock = [] { return qint64(0); };
  TfMeasuring::SetTimingsForTesting(stalled);
  ASSERT_TRUE(w.ClickUserButton(fresh));
  FDialogs.clear();
  FDialogs.answer(mrOk);
  FDialogs.answer(mrOk);
  w.actMeasure->trigger();
  ASSERT_EQ(FDialogs.records().size(), 2);
  EXPECT_EQ(FDialogs.records()[0].message.caption, QStringLiteral("Информация"));
  EXPECT_TRUE(FDialogs.records()[0].message.text.startsWith(
      QStringLiteral("Для увеличения достоверности результатов будет проведено 3 теста.")));
  EXPECT_EQ(FDialogs.records()[1].message.text, TfMeasuring::kMsgNoConnection);
  EXPECT_EQ(FSessions, 2);
  EXPECT_EQ(Results(fresh), 0);
  EXPECT_EQ(FResults.size(), 2);  // no results window
  EXPECT_FALSE(w.Ready());
  EXPECT_FALSE(w.actMeasure->isEnabled());
  EXPECT_TRUE(w.lNotice->isVisible());
}

TEST_F(PatientsTest, SessionStoppedEarlyStillCountsForTheFatigueRule) {
  // a session that ends early (cancelled, or the link lost) after a finished test has stamped
  // LAST_MEAS: a new session at once is refused, and editing the profile keeps the stamp
  StartEmulator();
  FClock = QDateTime::currentDateTime();
  const int id = AddUser({QStringLiteral("Прерванный"), QString(), {}, 1, QString()});
  TfPatients &w = MakeWindow();
  ASSERT_TRUE(w.Ready());
  ASSERT_TRUE(w.ClickUserButton(id));
  for (const int result : {2, 3}) {
    SCOPED_TRACE(result);
    FDm.Post(QStringLiteral("update PATIENTS set LAST_MEAS=:LAST_MEAS where ID_PATIENT=:ID_PATIENT"),
             {{QStringLiteral("LAST_MEAS"), QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
              {QStringLiteral("ID_PATIENT"), id}});
    ASSERT_TRUE(w.Patients().Open() && w.Patients().Locate(id));
    w.SetReady(true);
    FSessions = 0;
    // The first test finishes; the second is aborted (2) or its progress stops (3). The bar's clock
    // runs twenty times faster, so that the watchdog, looking every 100 ms, sees it move.
    QElapsedTimer clock;
    clock.start();
    bool frozen = false;
    qint64 frozenAt = 0;
    TMeasuringTimings timings = TfMeasuring::Timings();
    timings.checkWorkMs = 100;
    timings.clock = [&] { return frozen ? frozenAt : clock.elapsed() * 20; };
    TfMeasuring::SetTimingsForTesting(timings);
    FDialogs.clear();
    FDialogs.answer(result == 2 ? mrYes : mrOk);
    When([this](TfMeasuring &d) { return d.Residue() == 1 && d.MeasNum() == 1 && FDevice->Measing(); },
         [&](TfMeasuring &d) {
           if (result == 2) {
             d.bExit->click();
           } else {
             frozenAt = clock.elapsed() * 20;
             frozen = true;
           }
         });
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    w.actMeasure->trigger();
    EXPECT_EQ(FSessions, 1);
    ASSERT_EQ(FDialogs.records().size(), 1);
    EXPECT_EQ(FDialogs.last().message.text,
              result == 2 ? TfMeasuring::kMsgAbortQuestion : TfMeasuring::kMsgNoConnection);
    EXPECT_EQ(Results(id), 1);  // no result row
    const QDateTime stamp = LastMeas(id);
    EXPECT_GE(stamp, before);
    EXPECT_EQ(w.Ready(), result == 2);

    w.SetReady(true);
    FDialogs.answer(mrOk);
    w.actMeasure->trigger();
    EXPECT_EQ(FSessions, 1);
    ASSERT_EQ(FDialogs.records().size(), 2);
    EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Внимание!"));

    w.Hooks().EditPatient = [](TPatientData &data, QWidget *) {
      data.Email = QStringLiteral("new@example.ru");
      return true;
    };
    w.actEdit->trigger();
    EXPECT_EQ(LastMeas(id), stamp);
    TfMeasuring::SetTimingsForTesting(FastSessionTimings());  // its clock goes with this iteration
  }
}

TEST_F(PatientsTest, DeviceStartButtonRunsATestOnlyOnTheUserPage) {
  StartEmulator();
  const int id = AddUser({QStringLiteral("Пользователь"), QString(), {}, 1});
  TfPatients &w = MakeWindow();
  ASSERT_TRUE(w.Ready());
  QObject::connect(FDevice.get(), &TPribor::startRequested, &w,
                   [&w] { TfPatients::DeliverStartRequest(&w); });
  // waits for the device's start request itself, not for a fixed time: a loaded machine may take
  // longer than any fixed pause to carry the signal to the emulator and its frame back
  QSignalSpy requests(FDevice.get(), &TPribor::startRequested);
  auto press = [&] {
    const int before = requests.count();
    FEmulator->pressStartBySignal();
    QDeadlineTimer deadline(10000);
    while (requests.count() == before && !deadline.hasExpired()) QTest::qWait(20);
    EXPECT_GT(requests.count(), before) << "the emulator's start request did not arrive";
    QTest::qWait(100);
  };
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  press();
  EXPECT_EQ(FSessions, 0);
  EXPECT_TRUE(FDialogs.records().isEmpty());
  ASSERT_TRUE(w.ClickUserButton(id));
  // the button starts a session; here it is aborted in its first measurement
  FDialogs.answer(mrYes);
  When([this](TfMeasuring &d) { return d.MeasNum() == 1 && FDevice->Measing(); },
       [](TfMeasuring &d) { d.bExit->click(); });
  press();
  EXPECT_EQ(FSessions, 1);
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, TfMeasuring::kMsgAbortQuestion);

  // with no active window (the program in the background) nothing is started
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  press();
  EXPECT_EQ(FSessions, 1);
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

  // the start button pressed while a session runs starts no second one (it reaches the session
  // window, which drops it), and the measurement it interrupted stays whole
  FSessions = 0;
  const int sentBefore = Sent();
  QSignalSpy starts(FDevice.get(), &TPribor::startRequested);
  When([this](TfMeasuring &d) { return d.Residue() == 2 && d.MeasNum() == 2 && FDevice->Measing(); },
       [this](TfMeasuring &) { FEmulator->pressStartBySignal(); });
  FDialogs.answer(mrYes);
  When([this](TfMeasuring &d) { return d.Residue() == 1 && d.MeasNum() == 1 && FDevice->Measing(); },
       [](TfMeasuring &d) { d.bExit->click(); });
  w.actMeasure->trigger();
  EXPECT_EQ(starts.count(), 1);
  EXPECT_EQ(FSessions, 1);
  EXPECT_GE(Sent(), sentBefore + 4);
  EXPECT_EQ(RawRows(id), 5);  // the first test's, whole
  EXPECT_EQ(Results(id), 1);
}

TEST_F(PatientsTest, RememberedPortIsWrittenBackWhenTheDeviceAnswersElsewhere) {
  StartEmulator();
  // the remembered port is stale; the device answers on the port the system lists
  TSxSettings sx;
  sx.port = QDir(FDb.Dir()).filePath(QStringLiteral("no-such-port"));
  sx.coridorNorm = QStringLiteral("9");
  ASSERT_TRUE(sx.Save(SxSettingsPath()));
  MakeDevice({FPort});
  FWindow = std::make_unique<TfPatients>(&FDm, FDevice.get());
  FWindow->Start();
  EXPECT_TRUE(FWindow->Ready());
  TSxSettings read;
  ASSERT_TRUE(read.Load(SxSettingsPath()));
  EXPECT_EQ(read.port, FDevice->GetComPort());
  EXPECT_EQ(read.coridorNorm, QStringLiteral("9"));  // the other settings stay
}

TEST_F(PatientsTest, PortSetupStoresTheChosenPortAndSetsReadiness) {
  TfPatients &w = MakeWindow();
  ASSERT_FALSE(w.Ready());
  StartEmulator(false);
  ChooseEmulatorPortWithF12(w);
  EXPECT_TRUE(w.Ready());
  EXPECT_TRUE(w.actMeasure->isEnabled() == (w.Patients().Count() > 0));
  TSxSettings sx;
  ASSERT_TRUE(sx.Load(SxSettingsPath()));
  EXPECT_EQ(sx.port, FPort);
}

TEST_F(PatientsTest, CancelledPortSetupChangesNothing) {
  // After a failed search the setup shows the remembered port, not the last port tried; Cancel
  // writes nothing into Data/sx.dat and leaves the window not ready; OK remembers the choice.
  const QString remembered = QDir(FDb.Dir()).filePath(QStringLiteral("by-id/usb-SARVO_Device-if00-port0"));
  TSxSettings sx;
  sx.port = remembered;
  sx.coridorNorm = QStringLiteral("9");
  ASSERT_TRUE(sx.Save(SxSettingsPath()));
  const QByteArray before = ReadTestFile(SxSettingsPath());
  MakeDevice({QStringLiteral("/nonexistent/ttyS0"), QStringLiteral("/nonexistent/ttyS1")});
  FWindow = std::make_unique<TfPatients>(&FDm, FDevice.get());
  FWindow->Start();
  FWindow->show();
  FWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
  ASSERT_FALSE(FWindow->Ready());
  EXPECT_FALSE(FDevice->Connected());
  EXPECT_EQ(FDevice->GetComPort(), remembered);

  WithDialog<TfPortSetup>([&] { QTest::keyClick(FWindow.get(), Qt::Key_F12); },
                          [&](TfPortSetup &dialog) {
                            EXPECT_EQ(dialog.cbPort->currentText(), remembered);
                            EXPECT_GE(dialog.cbPort->findText(remembered), 0);  // offered though unlisted
                            EXPECT_EQ(dialog.lRememberedPort->toolTip(), remembered);
                            dialog.reject();
                          });
  EXPECT_EQ(ReadTestFile(SxSettingsPath()), before);
  EXPECT_FALSE(FWindow->Ready());
  EXPECT_FALSE(FDevice->Connected());

  StartEmulator(false);
  FWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
  ChooseEmulatorPortWithF12(*FWindow);
  EXPECT_TRUE(FWindow->Ready());
  TSxSettings read;
  ASSERT_TRUE(read.Load(SxSettingsPath()));
  EXPECT_EQ(read.port, FPort);
  EXPECT_EQ(read.coridorNorm, QStringLiteral("9"));
}

TEST_F(PatientsTest, ADeviceThatGoesAwayTurnsTheWindowNotReadyUntilItIsFoundAgain) {
  StartEmulator();
  AddUser({QStringLiteral("Анна")});
  TfPatients &w = MakeWindow();
  ASSERT_TRUE(w.Ready());
  ASSERT_TRUE(w.actMeasure->isEnabled());
  FEmulator.reset();  // the device unplugged: its line dies under the open port
  QElapsedTimer clock;
  clock.start();
  while (w.Ready() && clock.elapsed() < 10000) QTest::qWait(20);
  EXPECT_FALSE(w.Ready());
  EXPECT_TRUE(w.lNotice->isVisible());
  EXPECT_FALSE(w.pInstruction->isVisible());
  EXPECT_FALSE(w.actMeasure->isEnabled());
  EXPECT_FALSE(FDevice->Connected());
  EXPECT_EQ(FSessions, 0);

  // plugged in again (a new port): F12 finds it
  StartEmulator(false);
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ChooseEmulatorPortWithF12(w);
  EXPECT_TRUE(w.Ready());
  EXPECT_TRUE(w.actMeasure->isEnabled());
  EXPECT_TRUE(w.pInstruction->isVisible());
}

TEST_F(PatientsTest, TheNoticeOffersTheCheckOfTheLinkAndItsPortCanBeChosen) {
  TfPatients &w = MakeWindow();
  ASSERT_FALSE(w.Ready());
  EXPECT_TRUE(w.bCheckLink->isVisible());
  EXPECT_EQ(w.bCheckLink->text(), QStringLiteral("Проверить связь"));
  StartEmulator(false);
  TfPortSetup::SetSystemPortsForTesting([this] { return QStringList{FPort}; });
  const auto restore = qScopeGuard([] { TfPortSetup::SetSystemPortsForTesting(nullptr); });
  WithDialog<TfPortSetup>([&] { QTest::mouseClick(w.bCheckLink, Qt::LeftButton); },
                          [this](TfPortSetup &dialog) {
                            QSignalSpy checked(&dialog, &TfPortSetup::linkChecked);
                            // the check starts by itself once the window is shown
                            ASSERT_TRUE(checked.wait(15000));
                            ASSERT_TRUE(dialog.bUseFound->isVisible());
                            dialog.bUseFound->click();
                            EXPECT_EQ(dialog.cbPort->currentText(), FPort);
                            dialog.accept();
                          });
  EXPECT_TRUE(w.Ready());
  EXPECT_FALSE(w.bCheckLink->isVisible());
  TSxSettings sx;
  ASSERT_TRUE(sx.Load(SxSettingsPath()));
  EXPECT_EQ(sx.port, FPort);
}

TEST_F(PatientsTest, UnreadableSettingsFileIsNeverOverwritten) {
  // a settings file that is not a settings document keeps its bytes, at start-up (the device
  // answering on a listed port) and after the port setup
  StartEmulator(false);
  const QByteArray broken("<settings><coridorNorm>9</coridorNorm><port>COM3");
  ASSERT_TRUE(WriteTestFile(SxSettingsPath(), broken));
  MakeDevice({FPort});
  FWindow = std::make_unique<TfPatients>(&FDm, FDevice.get());
  FWindow->Start();
  EXPECT_TRUE(FWindow->Ready());
  EXPECT_EQ(ReadTestFile(SxSettingsPath()), broken);

  FWindow->show();
  FWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
  ChooseEmulatorPortWithF12(*FWindow);
  EXPECT_TRUE(FWindow->Ready());
  EXPECT_EQ(ReadTestFile(SxSettingsPath()), broken);
}

TEST_F(PatientsTest, ExchangeEngineeringAndAboutOpenWhereTheyBelong) {
  const int id = AddUser({QStringLiteral("Обменный"), QString(), {}, 1});
  TfPatients &w = MakeWindow();
  int imports = 0;
  int engineering = 0;
  int about = 0;
  QList<int> exports;
  w.Hooks().RunImport = [&](QWidget *) {
    ++imports;
    AddUser({QStringLiteral("Импортированный")});  // the import brings a user
  };
  w.Hooks().ShowExport = [&](const TPatientData &d, QWidget *) { exports.append(d.Id); };
  w.Hooks().ShowEngineering = [&](QWidget *) { ++engineering; };
  w.Hooks().ShowAbout = [&](QWidget *) { ++about; };

  // start page: the exchange is the import, and the list is rebuilt after it
  w.actExchange->trigger();
  EXPECT_EQ(imports, 1);
  ASSERT_EQ(UserButtons().size(), 2);
  EXPECT_EQ(UserButtons()[1]->text(), QStringLiteral("Импортированный"));
  EXPECT_EQ(AddButtons().size(), 5);
  w.actShowMain->trigger();
  EXPECT_EQ(engineering, 0);  // only on the user page

  // user page: the exchange is the export of the current user
  ASSERT_TRUE(w.ClickUserButton(id));
  w.actExchange->trigger();
  EXPECT_EQ(exports, QList<int>({id}));
  w.actShowMain->trigger();
  EXPECT_EQ(engineering, 1);
  w.actAbout->trigger();
  EXPECT_EQ(about, 1);
  // a failing engineering window is reported
  w.Hooks().ShowEngineering = [](QWidget *) { throw std::runtime_error("нет окна"); };
  FDialogs.answer(mrOk);
  w.actShowMain->trigger();
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(FDialogs.last().message.text,
            QStringLiteral("Не удалось показать окно анализа данных: нет окна"));
}

// Results of real sessions (their times to the millisecond) go out through the export window and
// come back through the import on the start page: into the database they came from nothing is
// added and nothing changes; into another database each comes once, a second time nothing, and
// the user made there has the newest of them as its last test.
TEST_F(PatientsTest, ResultsOfSessionsExportedAndImportedAreNeverDoubled) {
  StartEmulator();
  const int id = AddUser({QStringLiteral("Сеансы Обмен")});
  TfPatients &w = MakeWindow();
  ASSERT_TRUE(w.Ready());
  ASSERT_TRUE(w.ClickUserButton(id));
  FDialogs.answer(mrOk);  // the first test's information
  FDialogs.answer(mrOk);  // take the device off
  w.actMeasure->trigger();
  FDialogs.answer(mrOk);
  w.actMeasure->trigger();
  ASSERT_EQ(FSessions, 2);
  auto stored = [](TfdmMain &dm, int user) {
    QStringList rows;
    const TDbRows r =
        dm.Open(QStringLiteral("select * from MEASURES where ID_PATIENT=:ID order by DT_CREATE"),
                {{QStringLiteral("ID"), user}});
    for (int i = 0; i < r.RowCount(); ++i) {
      QStringList cells;
      for (int c = 0; c < r.columns.size(); ++c) cells << TFbStatement::ValueText(r.rows[i][c]);
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  };
  const QStringList made = stored(FDm, id);
  ASSERT_EQ(made.size(), 2);
  const TDbRows times = FDm.Open(QStringLiteral("select DT_CREATE from MEASURES order by DT_CREATE"));
  const QDateTime newest = times.Value(1, QStringLiteral("DT_CREATE")).toDateTime();
  // the time a session stores goes to the millisecond, the file's to the second
  EXPECT_TRUE(times.Value(0, QStringLiteral("DT_CREATE")).toDateTime().time().msec() != 0 ||
              newest.time().msec() != 0);

  // the export window of the user page
  QString file;
  w.Hooks().ShowExport = [&](const TPatientData &data, QWidget *parent) {
    TfExchange window(&FDm, true, data, parent);
    window.dtBegin->SetDateTime(QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
    // the window's "now" is whole seconds: a result of this very second lies after it
    window.dtEnd->SetDateTime(QDateTime::currentDateTime().addSecs(60));
    FDialogs.answer(mrOk);
    ASSERT_EQ(window.Export(), TExchangeOutcome::Done);
    file = window.ExportedFile();
  };
  w.actExchange->trigger();
  ASSERT_FALSE(file.isEmpty());
  EXPECT_EQ(QFileInfo(file).size(), 413 + 2 * 2099);  // both results
  w.actProfileExit->trigger();

  // the import of the start page, into this database: the user is found, nothing is added
  w.Hooks().RunImport = [&](QWidget *parent) {
    TfExchange window(&FDm, false, TPatientData(), parent);
    window.Hooks().OpenFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
      return file;
    };
    window.Import();
  };
  FDialogs.answer(mrYes);  // "Добавить"
  FDialogs.answer(mrOk);
  w.actExchange->trigger();
  EXPECT_EQ(FDialogs.last().message.text, ExchangeTexts::ImportDone);
  EXPECT_EQ(stored(FDm, id), made);
  ASSERT_TRUE(w.Patients().Locate(id));
  EXPECT_EQ(w.Patients().Current()->Cnt, 6);  // two sessions of three tests

  // into another database: once, and not again
  TTestDb otherDb;
  TfdmMain other;
  TDbSettings settings;
  settings.Path = otherDb.Path();
  settings.Password.clear();
  ASSERT_TRUE(other.Start(settings));
  TfExchange import(&other, false);
  import.Hooks().OpenFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
    return file;
};
FDialogs.answer(mrYes);  // a new user
FDialogs.answer(mrOk);
ASSERT_EQ(import.Import(), TExchangeOutcome::Done);
const int copy = int(import.ImportedInto());
ASSERT_GT(copy, 0);
const QStringList there = stored(other, copy);
EXPECT_EQ(there.size(), 2);
FDialogs.answer(mrYes);  // "Добавить"
FDialogs.answer(mrOk);
ASSERT_EQ(import.Import(), TExchangeOutcome::Done);
EXPECT_EQ(import.ImportedInto(), copy);
EXPECT_EQ(stored(other, copy), there);
EXPECT_EQ(other
              .Open(QStringLiteral("select LAST_MEAS from PATIENTS where ID_PATIENT=:ID"),
                    {{QStringLiteral("ID"), copy}})
              .Value(0, QStringLiteral("LAST_MEAS"))
              .toDateTime(),
          QDateTime(newest.date(),
                    QTime(newest.time().hour(), newest.time().minute(), newest.time().second())));
}  // namespace

}  // namespace
