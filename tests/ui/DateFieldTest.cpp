// The date field every window uses: what it holds and shows after the keys a person presses, its
// calendar, its steps and its limits.
#include "tests/ui/TypeKeys.h"
#include "ui/DateField.h"

#include <gtest/gtest.h>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window with the field and an edit after it, shown and holding the keyboard.
struct TFieldWindow {
  QWidget window;
  TDateField *field;
  QLineEdit *next;
  TFieldWindow(const QString &format, const QDateTime &start) {
    auto *layout = new QVBoxLayout(&window);
    field = new TDateField(format, &window);
    next = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(next);
    field->SetDateTime(start);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(WaitForKeyboard(window));
    next->setFocus();
    TypeKeys(QStringLiteral("{Shift+Tab}"));  // as Tab brings it: the whole text selected
  }
};

TEST(DateField, KeysEndInTheDateTypedOrInTheTextAsTyped) {
  const QString dates = QStringLiteral("dd.MM.yyyy");
  const QString moments = QStringLiteral("dd.MM.yyyy HH:mm:ss");
  const QDateTime start(QDate(2000, 1, 1), QTime(10, 20, 30));
  const struct {
    const char *what;
    QString format;
    QString keys;   // typed into the field, then Tab leaves it
    QString shown;  // the text after leaving
    TDateField::TState state;
  } cases[] = {
      {"a date read is shown in the format", dates, "1/3/1985", "01.03.1985", TDateField::TState::Date},
      {"digits only", dates, "15031985", "15.03.1985", TDateField::TState::Date},
      {"no date stays as typed", dates, "15.03.85", "15.03.85", TDateField::TState::NotADate},
      {"no such day stays as typed", dates, "31.02.1985", "31.02.1985", TDateField::TState::NotADate},
      {"half a date stays as typed", dates, "15.03", "15.03", TDateField::TState::NotADate},
      {"an empty field stays empty", dates, "{Backspace}", "", TDateField::TState::NotADate},
      {"a date before the first one", dates, "31.12.1899", "31.12.1899", TDateField::TState::OutOfRange},
      {"the year typed again", dates, "{End}{Backspace}{Backspace}{Backspace}{Backspace}1985", "01.01.1985",
       TDateField::TState::Date},
      {"Up steps the day", dates, "{Home}{Up}", "02.01.2000", TDateField::TState::Date},
      {"Down steps the month over the year", dates, "{Home}{Right}{Right}{Right}{Down}", "01.12.1999",
       TDateField::TState::Date},
      {"Up steps the year", dates, "{End}{Up}{Up}", "01.01.2002", TDateField::TState::Date},
      {"a step stops at the first date", dates, "{Ctrl+A}01.01.1900{Home}{Down}", "01.01.1900",
       TDateField::TState::Date},
      {"a text that is no date is not stepped", dates, "{Ctrl+A}1.1.19{Up}", "1.1.19",
       TDateField::TState::NotADate},
      {"a moment", moments, "15.03.2024 9:05", "15.03.2024 09:05:00", TDateField::TState::Date},
      {"a date without its time stays as typed", moments, "15.03.2024", "15.03.2024",
       TDateField::TState::NotADate},
      {"Up steps the minutes", moments, "{End}{Left}{Left}{Left}{Up}", "01.01.2000 10:21:30",
       TDateField::TState::Date},
      {"Down steps the hours over midnight", moments,
       "{Ctrl+A}01.01.2000 00:30:00{Home}{Right}{Right}{Right}"
       "{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Down}",
       "31.12.1999 23:30:00", TDateField::TState::Date},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TFieldWindow w(c.format, start);
    w.field->SetMinimumDate(QDate(1900, 1, 1));
    TypeKeys(c.keys + QStringLiteral("{Tab}"));
    EXPECT_EQ(QApplication::focusWidget(), w.next);
    EXPECT_EQ(w.field->text().toStdString(), c.shown.toStdString());
    EXPECT_EQ(w.field->State(), c.state);
    EXPECT_EQ(w.field->DateTime().isValid(), c.state == TDateField::TState::Date);
  }
}

TEST(DateField, TheCalendarPicksADateKeepsTheTimeAndEscLeavesAll) {
  TFieldWindow w(QStringLiteral("dd.MM.yyyy HH:mm:ss"), QDateTime(QDate(2024, 3, 15), QTime(9, 5, 30)));
  w.field->SetMaximumDateTime(QDateTime(QDate(2024, 3, 20), QTime(23, 59, 59)));
  TypeKeys(QStringLiteral("{F4}"));
  ASSERT_TRUE(w.field->CalendarShown());
  QCalendarWidget *calendar = w.field->CalendarWidget();
  EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 15));  // it opens on the field's date
  EXPECT_EQ(calendar->maximumDate(), QDate(2024, 3, 20));
  TypeKeys(QStringLiteral("{Right}{Escape}"));
  EXPECT_FALSE(w.field->CalendarShown());
  ASSERT_TRUE(WaitForKeyboard(w.window));
  EXPECT_EQ(w.field->text().toStdString(), "15.03.2024 09:05:30");
  EXPECT_EQ(QApplication::focusWidget(), w.field);

  // a week on is past the last date: the calendar stays within it; a day on is picked
  TypeKeys(QStringLiteral("{Alt+Down}{Down}{Return}"));
  EXPECT_EQ(w.field->text().toStdString(), "20.03.2024 09:05:30");
  ASSERT_TRUE(WaitForKeyboard(w.window));
  TypeKeys(QStringLiteral("{Alt+Down}{Left}{Return}"));
  EXPECT_FALSE(w.field->CalendarShown());
  EXPECT_EQ(w.field->text().toStdString(), "19.03.2024 09:05:30");
  EXPECT_EQ(QApplication::focusWidget(), w.field);
  ASSERT_TRUE(WaitForKeyboard(w.window));

  // over a text that is no date the calendar opens on the last date the field held
  TypeKeys(QStringLiteral("{Ctrl+A}{Backspace}{F4}"));
  EXPECT_EQ(w.field->CalendarWidget()->selectedDate(), QDate(2024, 3, 19));
  TypeKeys(QStringLiteral("{Escape}"));
  EXPECT_EQ(w.field->text().toStdString(), "");
}

TEST(DateField, ItTellsEachChangeOfTheValueItHolds) {
  TFieldWindow w(QStringLiteral("dd.MM.yyyy"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  QSignalSpy changes(w.field, &TDateField::DateTimeChanged);
  TypeKeys(QStringLiteral("1.1.2000"));  // the same date, written otherwise
  ASSERT_EQ(changes.count(), 2);         // the text was no date while it was typed
  EXPECT_FALSE(changes.at(0).at(0).toDateTime().isValid());
  EXPECT_EQ(changes.at(1).at(0).toDateTime(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  changes.clear();
  TypeKeys(QStringLiteral("{Tab}"));  // rewritten as 01.01.2000: no change
  EXPECT_EQ(w.field->text().toStdString(), "01.01.2000");
  EXPECT_EQ(changes.count(), 0);
  w.field->SetDate(QDate(1985, 3, 15));
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).toDateTime().date(), QDate(1985, 3, 15));
  // dates the program sets are kept within the limits
  w.field->SetMaximumDate(QDate(2020, 5, 6));
  w.field->SetDate(QDate(2030, 1, 1));
  EXPECT_EQ(w.field->Date(), QDate(2020, 5, 6));
  EXPECT_EQ(w.field->text().toStdString(), "06.05.2020");
}

}  // namespace
