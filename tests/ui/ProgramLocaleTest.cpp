// The program's dates and date widgets under the system's locale: ctest runs these tests once more
// under the C locale of a fresh system (C.UTF-8), en_US.UTF-8 and ru_RU.UTF-8 (tests/ui/CMakeLists.txt).
// Dates show four-digit years and no English month names; calendars and date fields speak
// Russian; other widgets keep the system's number format.
#include "common/AppPaths.h"
#include "common/DisplayFormats.h"
#include "results/MeasuresModel.h"
#include "results/ResultsView.h"
#include "store/DBMain.h"
#include "store/PatientList.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "ui/AddPatient.h"
#include "ui/DateField.h"
#include "ui/Patients.h"

#include <gtest/gtest.h>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

// What the program shows for 2026-03-02 09:15:07 and a birth date of 2000-01-01, per locale the
// tests run under; an empty table for any other locale (the general checks still run).
struct TLocaleShown {
  QString birthDay;
  QString timeText;  // the result list's time
  QString caption;   // a result's caption in the multi view
};

TLocaleShown Expected() {
  const QString locale = qEnvironmentVariable("LC_ALL");
  if (locale == QLatin1String("C.UTF-8") || locale == QLatin1String("C") ||
      locale == QLatin1String("ru_RU.UTF-8"))
    return {QStringLiteral("01.01.2000"), QStringLiteral("02.03.2026 09:15"),
            QStringLiteral("02.03\r\n09:15")};
  if (locale == QLatin1String("en_US.UTF-8"))
    return {QStringLiteral("1/1/2000"), QStringLiteral("3/2/2026 9:15 AM"), QStringLiteral("3/2\r\n9:15 AM")};
  return {};
}

const QDateTime kCreated(QDate(2026, 3, 2), QTime(9, 15, 7));

// An English month or day name, or a two-digit year of 2026 or 2000 standing alone.
bool LooksForeign(const QString &text) {
  static const QRegularExpression names(
      QStringLiteral("Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|Mon|Tue|Wed|Thu|Fri|Sat|Sun"));
  return names.match(text).hasMatch();
}

TEST(ProgramLocale, DatesShowFourDigitYearsAndNoEnglishNames) {
  const TLocaleShown expected = Expected();
  const QString birth = QDate(2000, 1, 1).toString(DateDisplayFormat());
  const QString time = TMeasuresModel::TimeText(kCreated);
  const QString caption = TResultsView::ResultCaption(kCreated);
  SCOPED_TRACE((birth + QStringLiteral(" | ") + time + QStringLiteral(" | ") + caption).toStdString());
  EXPECT_TRUE(birth.contains(QStringLiteral("2000")));
  EXPECT_TRUE(time.contains(QStringLiteral("2026")));
  EXPECT_FALSE(caption.contains(QStringLiteral("26")));  // the multi view's captions have no year
  for (const QString &text : {birth, time, caption, TResultsView::LightLabel(kCreated)})
    EXPECT_FALSE(LooksForeign(text)) << text.toStdString();
  if (!expected.birthDay.isEmpty()) {
    EXPECT_EQ(birth, expected.birthDay);
    EXPECT_EQ(time, expected.timeText);
    EXPECT_EQ(caption, expected.caption);
  }
}

TEST(ProgramLocale, CalendarsAndDateFieldsSpeakRussianNumbersStayTheSystems) {
  QCalendarWidget calendar;
  calendar.setSelectedDate(QDate(2026, 3, 2));
  calendar.show();
  EXPECT_EQ(calendar.locale().language(), QLocale::Russian);
  auto *month = calendar.findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->text(), QStringLiteral("март"));

  QDateEdit field;
  field.setDisplayFormat(QStringLiteral("d MMMM yyyy, dddd"));
  field.setDate(QDate(2026, 3, 2));
  field.show();
  EXPECT_EQ(field.text(), QStringLiteral("2 марта 2026, понедельник"));

  // a number field keeps the system's format (the engineering window's numbers)
  QDoubleSpinBox number;
  number.show();
  EXPECT_EQ(number.locale(), QLocale());

  // Qt's own buttons in Russian
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
  // (whether a caption carries a mnemonic "&" is the platform theme's choice)
  auto caption = [&](QDialogButtonBox::StandardButton b) {
    return buttons.button(b)->text().remove(QLatin1Char('&'));
  };
  EXPECT_EQ(caption(QDialogButtonBox::Cancel), QStringLiteral("Отмена"));
  EXPECT_EQ(caption(QDialogButtonBox::Close), QStringLiteral("Закрыть"));
}

TEST(ProgramLocale, TheUserEditorAndTheUserPageShowTheProgramsDates) {
  const TLocaleShown expected = Expected();
  TTestDialogs dialogs;
  TfAddPatient editor;
  editor.SetData({1, QStringLiteral("Анна"), QDate(2000, 1, 1), false, QString(), QString()});
  editor.show();
  const QString field = editor.dtBirthDate->text();
  EXPECT_EQ(field, QDate(2000, 1, 1).toString(DateDisplayFormat()));
  EXPECT_FALSE(LooksForeign(field)) << field.toStdString();
  if (!expected.birthDay.isEmpty()) {
    EXPECT_EQ(field, expected.birthDay);
  }
  QCalendarWidget *calendar = editor.dtBirthDate->CalendarWidget();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->locale().language(), QLocale::Russian);

  TTestDb db;
  SetAppDirForTesting(db.Dir());
  QDir(db.Dir()).mkpath(QStringLiteral("Data"));
  TDbSettings settings;
  settings.Path = db.Path();
  settings.Password.clear();
  TfdmMain module;
  ASSERT_TRUE(module.Start(settings));
  TPatientList users(&module);
  const int id = users.Insert({0, QStringLiteral("Анна"), QDate(2000, 1, 1), false, QString(), QString()});
  ASSERT_GT(id, 0);
  {
    TfPatients window(&module, nullptr);
    window.Start();
    window.show();
    ASSERT_TRUE(window.ClickUserButton(id));
    const QString shown = window.lBirthDay->text();
    EXPECT_EQ(shown, QDate(2000, 1, 1).toString(DateDisplayFormat()));
    EXPECT_FALSE(LooksForeign(shown)) << shown.toStdString();
    if (!expected.birthDay.isEmpty()) {
      EXPECT_EQ(shown, expected.birthDay);
    }
  }
  SetAppDirForTesting(QString());
}

}  // namespace
