// TDateField: the date field of every window (a date, or a date and time when its format shows
// hours), with a drop-down calendar. It keeps what the person typed: the text is read by the
// program's one rule for typed dates (common/TypedDate.h: the field's order with any separators,
// or digits only, the year always with four digits), and a text that is no whole date within the
// field's limits stays as it was typed and holds no date, for the window to refuse with
// "Неверный формат даты!" (CheckDateFields). The field never puts a date of its own in place of
// the text. Leaving it (or Enter) rewrites a date it holds in its display format, so the person
// sees how it was read.
//
// Keys: the arrow button, F4 or Alt+Down drop the calendar down (a pick, a click or Enter there,
// sets the date, keeps the time and closes it; Esc closes it unchanged); Up and Down step the part
// under the cursor (day, month, year, hours, minutes, seconds) of a date the field holds.
#pragma once

#include <QDateTime>
#include <QLineEdit>
#include <QList>

class QCalendarWidget;
class QWidget;

namespace DateFieldTexts {
extern const QString NotADate;  // "Неверный формат даты!"
}  // namespace DateFieldTexts

class TDateField : public QLineEdit {
  Q_OBJECT
public:
  // What the text holds.
  enum class TState { Date, NotADate, OutOfRange };

  explicit TDateField(const QString &displayFormat, QWidget *parent = nullptr);
  ~TDateField() override;

  // The display format; a year of any other width is shown and read with four digits.
  QString DisplayFormat() const { return FFormat; }
  void SetDisplayFormat(const QString &format);
  bool HasTime() const { return FHasTime; }

  // The limits (by default those of Qt's own date fields). Dates the program sets and the
  // calendar's are kept within them; a typed date outside them holds no date.
  void SetMinimumDate(const QDate &date);
  void SetMaximumDate(const QDate &date);
  void SetMinimumDateTime(const QDateTime &moment);
  void SetMaximumDateTime(const QDateTime &moment);
  QDate MinimumDate() const { return FMinimum.date(); }
  QDate MaximumDate() const { return FMaximum.date(); }
  QDateTime MinimumDateTime() const { return FMinimum; }
  QDateTime MaximumDateTime() const { return FMaximum; }

  TState State() const;
  // The date (and time) the text holds; invalid unless State() is Date. A date field's time is
  // 00:00.
  QDate Date() const { return DateTime().date(); }
  QDateTime DateTime() const;
  // Writes the date (and time), brought within the limits, in the display format. A date
  // field keeps only the date.
  void SetDate(const QDate &date);
  void SetDateTime(const QDateTime &moment);

  // The drop-down calendar (a plain one unless another was set); the field owns it.
  QCalendarWidget *CalendarWidget();
  void SetCalendarWidget(QCalendarWidget *calendar);
  void ShowCalendar();
  bool CalendarShown() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  // The value the text holds has changed (invalid: the text holds none any more).
  void DateTimeChanged(const QDateTime &moment);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  QString Format(const QDateTime &moment) const;
  QDateTime Bounded(const QDateTime &moment) const;
  QDateTime Read(TState *state) const;
  void TextChanged();
  void Tidy();  // a held date rewritten in the display format
  void Pick(const QDate &date);
  void Step(int by);
  void UpdateArrow();

  QString FFormat;
  bool FHasTime = false;
  QDateTime FMinimum;
  QDateTime FMaximum;
  QDateTime FHeld;      // the value the text held at the last change (invalid: none)
  QDateTime FLastHeld;  // the last value the text held, for the calendar's start and the time kept
  QWidget *FPopup = nullptr;
  QCalendarWidget *FCalendar = nullptr;
  QAction *FArrow = nullptr;
};

// Shows the information dialog "Неверный формат даты!" for the first of FIELDS that holds no
// date, puts the focus into it with its text selected and returns false; true when every field
// holds a date.
bool CheckDateFields(const QList<TDateField *> &fields, QWidget *parent);
