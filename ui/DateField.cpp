#include "ui/DateField.h"

#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "common/TypedDate.h"

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <algorithm>

const QString DateFieldTexts::NotADate = QStringLiteral("Неверный формат даты!");

namespace {

// The limits of Qt's own date fields.
const QDateTime kFirstMoment(QDate(1752, 9, 14), QTime(0, 0));
const QDateTime kLastMoment(QDate(9999, 12, 31), QTime(23, 59, 59, 999));

// The window the calendar drops down in; Esc closes it.
class TCalendarPopup : public QWidget {
public:
  explicit TCalendarPopup(QWidget *owner) : QWidget(owner, Qt::Popup) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
  }

protected:
  void keyPressEvent(QKeyEvent *event) override {
    if (event->key() == Qt::Key_Escape) {
      hide();
      return;
    }
    QWidget::keyPressEvent(event);
  }
};

// A piece of a display format: a run of one format letter (a part of the date or time) or
// literal text.
struct TFormatPiece {
  QString text;
  bool part;
};

QList<TFormatPiece> FormatPieces(const QString &format) {
  QList<TFormatPiece> pieces;
  bool quoted = false;
  QString literal;
  for (int i = 0; i < format.size();) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) {
      if (i + 1 < format.size() && format[i + 1] == QLatin1Char('\'')) {
        literal += c;  // '' is a quote
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    const bool letter = !quoted && ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                    (c >= QLatin1Char('A') && c <= QLatin1Char('Z')));
    if (!letter) {
      literal += c;
      ++i;
      continue;
    }
    if (!literal.isEmpty()) pieces.append({literal, false});
    literal.clear();
    int end = i + 1;
    while (end < format.size() && format[end] == c) ++end;
    pieces.append({format.mid(i, end - i), true});
    i = end;
  }
  if (!literal.isEmpty()) pieces.append({literal, false});
  return pieces;
}

// The index of the number of TEXT that the cursor at POS is in or just after (0 before any).
int NumberAt(const QString &text, int pos) {
  int index = -1;
  for (int i = 0; i < text.size(); ++i) {
    if (!text[i].isDigit() || (i > 0 && text[i - 1].isDigit())) continue;
    if (i > pos) break;
    ++index;
  }
  return std::max(index, 0);
}

QIcon ArrowIcon(const QWidget *widget) {
  const int size = widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
  const qreal ratio = widget->devicePixelRatioF();
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QStyleOption option;
  option.initFrom(widget);
  option.rect = QRect(0, 0, size, size);
  option.state |= QStyle::State_Enabled;
  widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
  return QIcon(pixmap);
}

}  // namespace

TDateField::TDateField(const QString &displayFormat, QWidget *parent)
    : QLineEdit(parent), FMinimum(kFirstMoment), FMaximum(kLastMoment) {
  SetDisplayFormat(displayFormat);
  FArrow = addAction(QIcon(), QLineEdit::TrailingPosition);
  FArrow->setObjectName(QStringLiteral("actCalendar"));
  UpdateArrow();
  connect(FArrow, &QAction::triggered, this, &TDateField::ShowCalendar);
  connect(this, &QLineEdit::textChanged, this, &TDateField::TextChanged);
  SetDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

TDateField::~TDateField() = default;

void TDateField::SetDisplayFormat(const QString &format) {
  const QDateTime held = DateTime();
  FFormat = WithFourDigitYear(format);
  FHasTime = FormatHasTime(FFormat);
  if (held.isValid()) SetDateTime(held);
  updateGeometry();
}

void TDateField::SetMinimumDate(const QDate &date) { SetMinimumDateTime(QDateTime(date, QTime(0, 0))); }

void TDateField::SetMaximumDate(const QDate &date) {
  SetMaximumDateTime(QDateTime(date, QTime(23, 59, 59, 999)));
}

void TDateField::SetMinimumDateTime(const QDateTime &moment) {
  if (!moment.isValid()) return;
  FMinimum = moment;
  if (FMaximum < FMinimum) FMaximum = FMinimum;
  TextChanged();
}

void TDateField::SetMaximumDateTime(const QDateTime &moment) {
  if (!moment.isValid()) return;
  FMaximum = moment;
  if (FMinimum > FMaximum) FMinimum = FMaximum;
  TextChanged();
}

QString TDateField::Format(const QDateTime &moment) const {
  return FHasTime ? ProgramLocale().toString(moment, FFormat)
                  : ProgramLocale().toString(moment.date(), FFormat);
}

QDateTime TDateField::Bounded(const QDateTime &moment) const {
  if (FHasTime) return std::clamp(moment, FMinimum, FMaximum);
  const QDate date = std::clamp(moment.date(), FMinimum.date(), FMaximum.date());
  return QDateTime(date, QTime(0, 0));
}

QDateTime TDateField::Read(TState *state) const {
  const QDateTime moment =
      FHasTime ? ReadTypedDateTime(text(), FFormat) : QDateTime(ReadTypedDate(text(), FFormat), QTime(0, 0));
  if (!moment.isValid()) {
    *state = TState::NotADate;
    return QDateTime();
  }
  const bool inside = FHasTime ? moment >= FMinimum && moment <= FMaximum
                               : moment.date() >= FMinimum.date() && moment.date() <= FMaximum.date();
  *state = inside ? TState::Date : TState::OutOfRange;
  return inside ? moment : QDateTime();
}

TDateField::TState TDateField::State() const {
  TState state;
  Read(&state);
  return state;
}

QDateTime TDateField::DateTime() const {
  TState state;
  return Read(&state);
}

void TDateField::SetDate(const QDate &date) { SetDateTime(QDateTime(date, QTime(0, 0))); }

void TDateField::SetDateTime(const QDateTime &moment) {
  if (!moment.isValid()) return;
  setText(Format(Bounded(moment)));
}

void TDateField::TextChanged() {
  TState state;
  const QDateTime held = Read(&state);
  if (held.isValid()) FLastHeld = held;
  if (held.isValid() == FHeld.isValid() && (!held.isValid() || held == FHeld)) return;
  FHeld = held;
  emit DateTimeChanged(held);
}

void TDateField::Tidy() {
  const QDateTime held = DateTime();
  if (!held.isValid()) return;  // what was typed stays for the window to refuse
  const QString shown = Format(held);
  if (shown != text()) setText(shown);
}

QCalendarWidget *TDateField::CalendarWidget() {
  if (!FCalendar) SetCalendarWidget(new QCalendarWidget);
  return FCalendar;
}

void TDateField::SetCalendarWidget(QCalendarWidget *calendar) {
  if (!calendar || calendar == FCalendar) return;
  if (!FPopup) FPopup = new TCalendarPopup(this);
  delete FCalendar;
  FCalendar = calendar;
  calendar->setParent(FPopup);
  FPopup->layout()->addWidget(calendar);
  calendar->show();
  calendar->setDateRange(FMinimum.date(), FMaximum.date());
  connect(calendar, &QCalendarWidget::clicked, this, &TDateField::Pick);
  connect(calendar, &QCalendarWidget::activated, this, &TDateField::Pick);
}

bool TDateField::CalendarShown() const { return FPopup && FPopup->isVisible(); }

void TDateField::ShowCalendar() {
  if (!isEnabled() || isReadOnly()) return;
  QCalendarWidget *calendar = CalendarWidget();
  calendar->setDateRange(FMinimum.date(), FMaximum.date());
  const QDateTime held = DateTime();
  calendar->setSelectedDate(held.isValid()        ? held.date()
                            : FLastHeld.isValid() ? FLastHeld.date()
                                                  : QDate::currentDate());
  FPopup->adjustSize();
  // below the field, or above it when the screen ends first; never off the screen's side
  const QSize size = FPopup->sizeHint();
  const QRect screen = this->screen()->availableGeometry();
  QPoint at = mapToGlobal(QPoint(0, height()));
  if (at.y() + size.height() > screen.bottom() + 1) at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
  at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width())));
  FPopup->move(at);
  FPopup->show();
  calendar->setFocus(Qt::PopupFocusReason);
}

void TDateField::Pick(const QDate &date) {
  if (!date.isValid()) return;
  // the time of a date and time stays as it was
  const QDateTime held = DateTime();
  const QTime time = !FHasTime             ? QTime(0, 0)
                     : held.isValid()      ? held.time()
                     : FLastHeld.isValid() ? FLastHeld.time()
                                           : QTime(0, 0);
  SetDateTime(QDateTime(date, time));
  if (CalendarShown()) FPopup->hide();
  setFocus(Qt::PopupFocusReason);
}

void TDateField::Step(int by) {
  if (isReadOnly()) return;
  const QDateTime held = DateTime();
  if (!held.isValid()) return;  // only a date the field holds is stepped
  const QList<TFormatPiece> pieces = FormatPieces(FFormat);
  QList<QString> parts;
  for (const TFormatPiece &piece : pieces)
    if (piece.part) parts << piece.text;
  if (parts.isEmpty()) return;
  const int index = std::min<int>(NumberAt(text(), cursorPosition()), int(parts.size()) - 1);
  QDateTime stepped = held;
  switch (parts[index].front().unicode()) {
    case 'd': stepped = held.addDays(by); break;
    case 'M': stepped = held.addMonths(by); break;
    case 'y': stepped = held.addYears(by); break;
    case 'H':
    case 'h': stepped = held.addSecs(3600 * by); break;
    case 'm': stepped = held.addSecs(60 * by); break;
    case 's': stepped = held.addSecs(by); break;
    default: return;
  }
  stepped = Bounded(stepped);
  setText(Format(stepped));
  // the stepped part stays selected
  int start = 0, part = -1;
  for (const TFormatPiece &piece : pieces) {
    const int length = piece.part ? int((FHasTime ? ProgramLocale().toString(stepped, piece.text)
                                                  : ProgramLocale().toString(stepped.date(), piece.text))
                                            .size())
                                  : int(piece.text.size());
    if (piece.part && ++part == index) {
      setSelection(start, length);
      return;
    }
    start += length;
  }
}

void TDateField::keyPressEvent(QKeyEvent *event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if ((key == Qt::Key_F4 && modifiers == Qt::NoModifier) ||
      (key == Qt::Key_Down && modifiers == Qt::AltModifier)) {
    ShowCalendar();
    return;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::NoModifier) {
    Step(key == Qt::Key_Up ? 1 : -1);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) Tidy();
  QLineEdit::keyPressEvent(event);
}

void TDateField::focusOutEvent(QFocusEvent *event) {
  QLineEdit::focusOutEvent(event);
  if (!CalendarShown()) Tidy();  // the calendar took the focus: the field is still in hand
}

void TDateField::changeEvent(QEvent *event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) UpdateArrow();
}

void TDateField::UpdateArrow() {
  if (FArrow) FArrow->setIcon(ArrowIcon(this));
}

QSize TDateField::sizeHint() const {
  // room for the widest text of the format instead of QLineEdit's seventeen letters
  const QSize base = QLineEdit::sizeHint();
  const QFontMetrics metrics(font());
  const QString widest = Format(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)));
  const int width = base.width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17 +
                    metrics.horizontalAdvance(widest + QStringLiteral("  "));
  return QSize(width, base.height());
}

QSize TDateField::minimumSizeHint() const { return sizeHint(); }

bool CheckDateFields(const QList<TDateField *> &fields, QWidget *parent) {
  for (TDateField *field : fields) {
    if (field->State() == TDateField::TState::Date) continue;
    ShowInfoMsg(DateFieldTexts::NotADate, parent);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
  }
  return true;
}
