// The user editor: its checks, captions, password panel and what it hands back.
#include "common/DisplayFormats.h"
#include "common/PasswordHash.h"
#include "tests/support/TestDialogs.h"
#include "tests/ui/ModalHelper.h"
#include "ui/AddPatient.h"
#include "ui/DateField.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 30));

TEST(AddPatientChecks, FirstFailingCheckGivesItsMessage) {
  const QString fmt = QStringLiteral("dd.MM.yyyy");
  auto date = [&](const QDate &d) { return d.toString(fmt); };
  const QDate today = kNow.date();
  struct Case {
    const char *what;
    QString name;
    QString dateText;
    bool passOn;
    QString p1;
    QString p2;
    QString expected;
  } cases[] = {
      {"blank name", "", date(today), false, "", "", "Укажите имя!"},
      {"name check comes first", "", "31.02.2000", true, "", "", "Укажите имя!"},
      {"blanks alone are no name", " \t  ", date(QDate(2000, 1, 1)), false, "", "", "Укажите имя!"},
      {"blanks around a name", "  Иван ", date(QDate(2000, 1, 1)), false, "", "", ""},
      {"not a date", "Иван", "31.02.2000", false, "", "", "Неверный формат даты!"},
      {"empty date", "Иван", "", false, "", "", "Неверный формат даты!"},
      {"today", "Иван", date(today), false, "", "", ""},
      {"tomorrow", "Иван", date(today.addDays(1)), false, "", "", "Уточните год рождения."},
      {"150 years and a few days", "Иван", date(today.addYears(-150).addDays(-5)), false, "", "", ""},
      // whole years count 365.25 days: 151 calendar years back is still 150.99 of them
      {"151 calendar years", "Иван", date(today.addYears(-151)), false, "", "", ""},
      {"151 years and a few days", "Иван", date(today.addYears(-151).addDays(-3)), false, "", "",
       "Уточните год рождения."},
      {"password box without passwords", "Иван", date(QDate(1980, 5, 5)), true, "", "", "Укажите пароль."},
      {"second password missing", "Иван", date(QDate(1980, 5, 5)), true, "a", "", "Укажите пароль."},
      {"passwords differ", "Иван", date(QDate(1980, 5, 5)), true, "abc", "abd", "Пароли не совпадают."},
      {"passwords match", "Иван", date(QDate(1980, 5, 5)), true, "abc", "abc", ""},
      {"box cleared ignores the fields", "Иван", date(QDate(1980, 5, 5)), false, "abc", "x", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TfAddPatient::CheckInput(c.name, c.dateText, fmt, c.passOn, c.p1, c.p2, kNow).toStdString(),
              c.expected.toStdString());
  }
  // the date field's first date: a date of birth before it needs its year checked
  const QDate earliest(1900, 1, 1);
  EXPECT_EQ(TfAddPatient::CheckInput("Иван", "31.12.1899", fmt, false, "", "", kNow, earliest).toStdString(),
            "Уточните год рождения.");
  EXPECT_EQ(TfAddPatient::CheckInput("Иван", "01.01.1900", fmt, false, "", "", kNow, earliest).toStdString(),
            "");
}

TEST(AddPatientDialog, CaptionsAndHeightsFollowModeAndPasswordBox) {
  TTestDialogs dialogs;
  TfAddPatient add;
  add.SetData(TPatientData());
  add.show();
  EXPECT_EQ(add.windowTitle(), QStringLiteral("Добавление нового пользователя"));
  EXPECT_EQ(add.bbOk->text(), QStringLiteral("Добавить"));
  EXPECT_EQ(add.dtBirthDate->Date(), QDate(2000, 1, 1));
  EXPECT_EQ(add.dtBirthDate->MinimumDate(), QDate(1900, 1, 1));
  EXPECT_EQ(add.dtBirthDate->DisplayFormat(), DateDisplayFormat());
  EXPECT_EQ(add.eName->maxLength(), 300);
  EXPECT_EQ(add.eEmail->maxLength(), 100);
  EXPECT_EQ(add.ePassword1->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(add.cbPassword->isChecked());
  EXPECT_FALSE(add.pPass->isVisible());
  EXPECT_EQ(add.height(), TfAddPatient::kHeightWithoutPassword);
  add.cbPassword->click();
  EXPECT_TRUE(add.actSetPassword->isChecked());
  EXPECT_TRUE(add.pPass->isVisible());
  EXPECT_EQ(add.height(), TfAddPatient::kHeightWithPassword);
  add.cbPassword->click();
  EXPECT_EQ(add.height(), TfAddPatient::kHeightWithoutPassword);
  EXPECT_EQ(add.cbSex->itemText(0), QStringLiteral("Женский"));
  EXPECT_EQ(add.cbSex->itemText(1), QStringLiteral("Мужской"));

  TPatientData existing{5,    QStringLiteral("Пётр"),   QDate(1970, 3, 4),
                        true, QStringLiteral("p@x.ru"), QString()};
  TfAddPatient edit;
  edit.SetData(existing);
  edit.show();
  EXPECT_EQ(edit.windowTitle(), QStringLiteral("Изменение данных о пользователе"));
  EXPECT_EQ(edit.bbOk->text(), QStringLiteral("Изменить данные"));
  EXPECT_EQ(edit.eName->text(), existing.Name);
  EXPECT_EQ(edit.dtBirthDate->Date(), existing.BirthDay);
  EXPECT_EQ(edit.cbSex->currentIndex(), 1);
  EXPECT_EQ(edit.eEmail->text(), existing.Email);
  EXPECT_EQ(edit.height(), TfAddPatient::kHeightWithoutPassword);
  EXPECT_TRUE(dialogs.records().isEmpty());
}

TEST(AddPatientDialog, InvalidEntriesShowTheirMessageAndKeepTheDialogOpen) {
  TTestDialogs dialogs;
  TfAddPatient dialog;
  dialog.SetNowForTesting(kNow);
  dialog.SetData(TPatientData());
  dialog.show();
  struct Step {
    const char *what;
    std::function<void()> edit;
    QString message;
  } steps[] = {
      {"blank name", [] {}, "Укажите имя!"},
      {"blanks only", [&] { QTest::keyClicks(dialog.eName, QStringLiteral("   ")); }, "Укажите имя!"},
      {"tomorrow",
       [&] {
         dialog.eName->setText(QStringLiteral("  Анна  "));  // stored without the blanks around it
         dialog.dtBirthDate->SetDate(kNow.date().addDays(1));
       },
       "Уточните год рождения."},
      {"151 years (the field stops at 1900, so the clock moves on)",
       [&] {
         dialog.SetNowForTesting(QDateTime(QDate(2061, 6, 1), QTime(12, 0)));
         dialog.dtBirthDate->SetDate(QDate(1910, 5, 1));
       },
       "Уточните год рождения."},
      {"no password",
       [&] {
         dialog.SetNowForTesting(kNow);
         dialog.dtBirthDate->SetDate(QDate(1990, 6, 1));
         dialog.cbPassword->click();
       },
       "Укажите пароль."},
      {"mismatched passwords",
       [&] {
         QTest::keyClicks(dialog.ePassword1, QStringLiteral("odin"));
         QTest::keyClicks(dialog.ePassword2, QStringLiteral("odna"));
       },
       "Пароли не совпадают."},
  };
  for (Step &step : steps) {
    SCOPED_TRACE(step.what);
    step.edit();
    dialogs.answer(mrOk);
    dialog.bbOk->click();
    ASSERT_EQ(dialogs.records().size(), 1);
    EXPECT_EQ(dialogs.last().message.caption, QStringLiteral("Информация"));
    EXPECT_EQ(dialogs.last().message.dlgType, mtInformation);
    EXPECT_EQ(dialogs.last().message.text, step.message);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    dialogs.clear();
  }
  dialog.ePassword2->clear();
  QTest::keyClicks(dialog.ePassword2, QStringLiteral("odin"));
  dialog.bbOk->click();
  EXPECT_TRUE(dialogs.records().isEmpty());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const TPatientData data = dialog.Data();
  EXPECT_EQ(data.Name, QStringLiteral("Анна"));
  EXPECT_EQ(data.BirthDay, QDate(1990, 6, 1));
  EXPECT_FALSE(data.Sex);
  EXPECT_TRUE(PasswordHash::IsHash(data.Pass));
  EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("odin"), data.Pass));
}

TEST(AddPatientDialog, TwoDigitYearFormatChecksTheDateTheFieldHolds) {
  // a short date format with a two-digit year (as many system locales have): the checks must
  // not take 2026 for 1926, nor 1930 for anything else
  TTestDialogs dialogs;
  TfAddPatient dialog;
  dialog.SetNowForTesting(kNow);
  dialog.SetData(TPatientData());
  dialog.dtBirthDate->SetDisplayFormat(QStringLiteral("M/d/yy"));
  dialog.show();
  dialog.eName->setText(QStringLiteral("Анна"));
  dialog.dtBirthDate->SetDate(kNow.date().addDays(1));
  dialogs.answer(mrOk);
  dialog.bbOk->click();
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_EQ(dialogs.last().message.text, QStringLiteral("Уточните год рождения."));
  EXPECT_TRUE(dialog.isVisible());
  dialogs.clear();

  dialog.dtBirthDate->SetDate(QDate(1930, 3, 4));
  dialog.bbOk->click();
  EXPECT_TRUE(dialogs.records().isEmpty());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Data().BirthDay, QDate(1930, 3, 4));
}

TEST(AddPatientDialog, ATypedYearIsReadWithFourDigits) {
  // The date field of a locale whose short date format has a two-digit year ("M/d/yy", en_US):
  // the field shows and reads four digits, so a typed "10" is no year (it once became 1910, which
  // the age check let through).
  TLocaleFormats us;
  us.shortDate = QStringLiteral("M/d/yy");
  us.dateSeparator = QStringLiteral("/");
  us.shortTime = QStringLiteral("h:mm AP");
  us.longTime = QStringLiteral("h:mm:ss AP");
  us.timeSeparator = QStringLiteral(":");
  const QString format = MakeDisplayFormats(us).date;
  const struct {
    const char *typed;
    QDate stored;  // invalid: refused
  } cases[] = {
      {"1/2/10", QDate()},
      {"1/2/1910", QDate(1910, 1, 2)},
      {"1/2/2010", QDate(2010, 1, 2)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    TTestDialogs dialogs;
    TfAddPatient dialog;
    dialog.SetNowForTesting(kNow);
    dialog.SetData(TPatientData());
    dialog.dtBirthDate->SetDisplayFormat(format);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.eName->setText(QStringLiteral("Анна"));
    dialog.dtBirthDate->setFocus();
    dialog.dtBirthDate->selectAll();
    QTest::keyClicks(dialog.dtBirthDate, QString::fromLatin1(c.typed));
    if (!c.stored.isValid()) dialogs.answer(mrOk);
    dialog.bbOk->click();
    if (c.stored.isValid()) {
      EXPECT_TRUE(dialogs.records().isEmpty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.Data().BirthDay, c.stored);
    } else {
      ASSERT_EQ(dialogs.records().size(), 1);
      EXPECT_EQ(dialogs.last().message.text, QStringLiteral("Неверный формат даты!"));
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      EXPECT_TRUE(dialog.isVisible());
    }
  }
}

// Runs the editor modally as the program does and works it from a timer.
bool RunEditor(TPatientData &data, const std::function<void(TfAddPatient &)> &work) {
  bool confirmed = false;
  WithDialog<TfAddPatient>([&] { confirmed = TfAddPatient::Execute(data, nullptr); }, work);
  return confirmed;
}

TEST(AddPatientDialog, ProtectedProfileKeepsChangesOrDropsItsPassword) {
  TTestDialogs dialogs;
  const QString stored = PasswordHash::Hash(QStringLiteral("staryi"), 1000);
  const TPatientData original{7, QStringLiteral("Ольга"), QDate(1985, 1, 2), false, QString(), stored};

  struct Case {
    const char *what;
    std::function<void(TfAddPatient &)> work;
    bool confirmed;
    std::function<void(const TPatientData &)> check;
  } cases[] = {
      {"untouched fields keep the stored password",
       [](TfAddPatient &d) {
         EXPECT_TRUE(d.cbPassword->isChecked());
         EXPECT_TRUE(d.pPass->isVisible());
         EXPECT_FALSE(d.ePassword1->text().isEmpty());
         EXPECT_FALSE(d.ePassword1->text().contains(QStringLiteral("pbkdf2")));
         d.eEmail->setText(QStringLiteral("o@x.ru"));
         d.bbOk->click();
       },
       true,
       [&](const TPatientData &r) {
         EXPECT_EQ(r.Pass, stored);
         EXPECT_EQ(r.Email, QStringLiteral("o@x.ru"));
       }},
      {"clearing the box removes the password",
       [](TfAddPatient &d) {
         d.cbPassword->click();
         d.bbOk->click();
       },
       true, [](const TPatientData &r) { EXPECT_TRUE(r.Pass.isEmpty()); }},
      {"a new password replaces the old one",
       [](TfAddPatient &d) {
         for (QLineEdit *e : {d.ePassword1, d.ePassword2}) {
           e->selectAll();
           QTest::keyClicks(e, QStringLiteral("novyi"));
         }
         d.bbOk->click();
       },
       true,
       [](const TPatientData &r) {
         EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("novyi"), r.Pass));
         EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("staryi"), r.Pass));
       }},
      {"cancel leaves the record as it was",
       [](TfAddPatient &d) {
         d.eName->setText(QStringLiteral("Другое"));
         d.bbCancel->click();
       },
       false, [&](const TPatientData &r) { EXPECT_EQ(r.Name, original.Name); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TPatientData data = original;
    EXPECT_EQ(RunEditor(data, c.work), c.confirmed);
    EXPECT_EQ(data.Id, 7);
    c.check(data);
  }
  EXPECT_TRUE(dialogs.records().isEmpty());
}

TEST(AddPatientDialog, CalendarLineOfTodayPicksToday) {
  TTestDialogs dialogs;
  TfAddPatient dialog;
  dialog.SetData(TPatientData());
  QCalendarWidget *calendar = dialog.dtBirthDate->CalendarWidget();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
  QPushButton *today = nullptr;
  for (QPushButton *b : calendar->findChildren<QPushButton *>())
    if (b->text().startsWith(QStringLiteral("\"Сегодня\" "))) today = b;
  ASSERT_NE(today, nullptr);
  EXPECT_EQ(today->text(),
            QStringLiteral("\"Сегодня\" ") + QDate::currentDate().toString(DateDisplayFormat()));
  today->click();
  EXPECT_EQ(dialog.dtBirthDate->Date(), QDate::currentDate());
}

}  // namespace
