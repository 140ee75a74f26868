#include "ui/AddPatient.h"

#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "common/PasswordHash.h"
#include "common/TypedDate.h"
#include "ui/DateField.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <exception>

namespace {

const QString kMsgName = QStringLiteral("Укажите имя!");
const QString &kMsgDate = DateFieldTexts::NotADate;
const QString kMsgYear = QStringLiteral("Уточните год рождения.");
const QString kMsgPass = QStringLiteral("Укажите пароль.");
const QString kMsgPassMismatch = QStringLiteral("Пароли не совпадают.");

constexpr int kFormWidth = 420;
constexpr int kMaxYears = 150;
const QDate kFirstBirthDay(1900, 1, 1);  // no date of birth before it

// What the password fields show for a profile that has a password: the stored value is a hash,
// so the fields only stand for it; a field left untouched keeps the stored password.
const QString kStoredPassMark = QString(8, QChar(0x2022));

const char *const kDayNames[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
const char *const kMonthNames[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                   "июл", "авг", "сен", "окт", "ноя", "дек"};

// Shows the calendar's weekday row as "Пн" … "Вс".
class TDayNameDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() != 0) return;
    // the weekday row; the week starts on Monday and there is no week-number column
    if (index.column() >= 0 && index.column() < 7 && !option->text.isEmpty())
      option->text = QString::fromUtf8(kDayNames[index.column()]);
  }
};

// The drop-down calendar of the date field: Russian short day and month names and a line for
// today ("Сегодня" and today's date) that picks today and closes the calendar.
class TBirthCalendar : public QCalendarWidget {
public:
  explicit TBirthCalendar(QWidget *parent = nullptr) : QCalendarWidget(parent) {
    setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    setFirstDayOfWeek(Qt::Monday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(true);
    if (auto *view = findChild<QTableView *>()) view->setItemDelegate(new TDayNameDelegate(view));
    if (auto *monthButton = findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"))) {
      FMonthButton = monthButton;
      if (QMenu *menu = monthButton->menu()) {
        const auto actions = menu->actions();
        for (int i = 0; i < actions.size() && i < 12; ++i)
          actions[i]->setText(QString::fromUtf8(kMonthNames[i]));
      }
      connect(this, &QCalendarWidget::currentPageChanged, this, [this](int, int month) { ShowMonth(month); });
      ShowMonth(monthShown());
    }
    auto *today = new QPushButton(this);
    FToday = today;
    today->setFlat(true);
    today->setText(QStringLiteral("\"Сегодня\" ") + QDate::currentDate().toString(DateDisplayFormat()));
    connect(today, &QPushButton::clicked, this, [this] {
      const QDate date = QDate::currentDate();
      setSelectedDate(date);
      emit clicked(date);  // the date field takes the date and closes the calendar
    });
    if (auto *box = qobject_cast<QBoxLayout *>(layout())) box->addWidget(today);
  }

  // room for the line of today below the month grid
  QSize sizeHint() const override { return WithToday(QCalendarWidget::sizeHint()); }
  QSize minimumSizeHint() const override { return WithToday(QCalendarWidget::minimumSizeHint()); }

private:
  QSize WithToday(QSize size) const {
    if (FToday) size.rheight() += FToday->sizeHint().height();
    return size;
  }
  void ShowMonth(int month) {
    if (FMonthButton && month >= 1 && month <= 12)
      FMonthButton->setText(QString::fromUtf8(kMonthNames[month - 1]));
  }
  QToolButton *FMonthButton = nullptr;
  QPushButton *FToday = nullptr;
};

QLabel *Caption(const QString &text, QWidget *parent) { return new QLabel(text, parent); }

// A line edit with its caption above it, added to the form's column.
QLineEdit *AddCaptionedEdit(QVBoxLayout *column, const QString &caption, const QString &name, int maxLength,
                            QWidget *parent) {
  column->addWidget(Caption(caption, parent));
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  column->addWidget(edit);
  return edit;
}

}  // namespace

QString TfAddPatient::CheckInput(const QString &name, const QString &dateText, const QString &dateFormat,
                                 bool passwordOn, const QString &pass1, const QString &pass2,
                                 const QDateTime &now, const QDate &earliest) {
  if (name.trimmed().isEmpty()) return kMsgName;  // blanks alone are no name
  const QDate birth = ReadTypedDate(dateText, dateFormat);
  if (!birth.isValid()) return kMsgDate;
  const qint64 days = std::llabs(birth.daysTo(now.date()));
  const qint64 years = static_cast<qint64>(static_cast<double>(days) / 365.25);
  const bool tooEarly = earliest.isValid() && birth < earliest;
  if (years > kMaxYears || tooEarly || QDateTime(birth, QTime(0, 0)) > now) return kMsgYear;
  if (passwordOn && (pass1.isEmpty() || pass2.isEmpty())) return kMsgPass;
  if (passwordOn && pass1 != pass2) return kMsgPassMismatch;
  return QString();
}

TfAddPatient::TfAddPatient(QWidget *parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFont(QFont(QStringLiteral("Verdana"), 10));

  actSetPassword = new QAction(QStringLiteral("Установить пароль"), this);
  actSetPassword->setCheckable(true);
  actSave = new QAction(QStringLiteral("Изменить данные"), this);
  actSave->setToolTip(QStringLiteral("Подтвердить изменения"));
  actCancel = new QAction(QStringLiteral("Отменить"), this);
  actCancel->setToolTip(QStringLiteral("Отменить изменения"));
  actCancel->setShortcut(QKeySequence(Qt::Key_Escape));
  addAction(actCancel);

  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(16, 12, 16, 12);
  root->setSpacing(4);

  eName = AddCaptionedEdit(root, QStringLiteral("Имя пользователя"), QStringLiteral("eName"), 300, this);

  auto *row = new QGridLayout;
  row->setHorizontalSpacing(16);
  row->addWidget(Caption(QStringLiteral("Дата рождения"), this), 0, 0);
  row->addWidget(Caption(QStringLiteral("Пол"), this), 0, 1);
  dtBirthDate = new TDateField(DateDisplayFormat(), this);
  dtBirthDate->setObjectName(QStringLiteral("dtBirthDate"));
  dtBirthDate->SetMinimumDate(kFirstBirthDay);
  dtBirthDate->SetCalendarWidget(new TBirthCalendar(dtBirthDate));
  dtBirthDate->SetDate(QDate(2000, 1, 1));
  row->addWidget(dtBirthDate, 1, 0);
  cbSex = new QComboBox(this);
  cbSex->setObjectName(QStringLiteral("cbSex"));
  cbSex->addItems({QStringLiteral("Женский"), QStringLiteral("Мужской")});
  row->addWidget(cbSex, 1, 1);
  root->addLayout(row);

  root->addSpacing(4);
  eEmail = AddCaptionedEdit(root, QStringLiteral("Почта получателя (если несколько, через запятую)"),
                            QStringLiteral("eEmail"), 100, this);

  root->addSpacing(4);
  cbPassword = new QCheckBox(actSetPassword->text(), this);
  cbPassword->setObjectName(QStringLiteral("cbPassword"));
  root->addWidget(cbPassword);
  connect(cbPassword, &QCheckBox::toggled, actSetPassword, &QAction::setChecked);
  connect(actSetPassword, &QAction::toggled, cbPassword, &QCheckBox::setChecked);
  connect(actSetPassword, &QAction::toggled, this, [this] { ApplyPasswordBox(); });

  pPass = new QWidget(this);
  pPass->setObjectName(QStringLiteral("pPass"));
  auto *passGrid = new QGridLayout(pPass);
  passGrid->setContentsMargins(0, 0, 0, 0);
  passGrid->setHorizontalSpacing(16);
  passGrid->setVerticalSpacing(4);
  passGrid->addWidget(Caption(QStringLiteral("Пароль"), pPass), 0, 0);
  passGrid->addWidget(Caption(QStringLiteral("Подтверждение пароля"), pPass), 0, 1);
  ePassword1 = new QLineEdit(pPass);
  ePassword1->setObjectName(QStringLiteral("ePassword1"));
  ePassword2 = new QLineEdit(pPass);
  ePassword2->setObjectName(QStringLiteral("ePassword2"));
  for (QLineEdit *edit : {ePassword1, ePassword2}) {
    edit->setMaxLength(100);
    edit->setEchoMode(QLineEdit::Password);
    connect(edit, &QLineEdit::textEdited, this, [this] { FPassEdited = true; });
  }
  passGrid->addWidget(ePassword1, 1, 0);
  passGrid->addWidget(ePassword2, 1, 1);
  root->addWidget(pPass);

  root->addStretch(1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  bbOk = new QPushButton(actSave->text(), this);
  bbOk->setObjectName(QStringLiteral("bbOk"));
  bbOk->setDefault(true);
  bbOk->setToolTip(actSave->toolTip());
  bbOk->setMinimumWidth(150);
  bbCancel = new QPushButton(actCancel->text(), this);
  bbCancel->setObjectName(QStringLiteral("bbCancel"));
  bbCancel->setToolTip(actCancel->toolTip());
  bbCancel->setMinimumWidth(120);
  buttons->addWidget(bbOk);
  buttons->addWidget(bbCancel);
  root->addLayout(buttons);

  connect(bbOk, &QPushButton::clicked, actSave, &QAction::trigger);
  connect(bbCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
  connect(actSave, &QAction::triggered, this, [this] { Save(); });
  connect(actCancel, &QAction::triggered, this, &QDialog::reject);

  setFixedWidth(kFormWidth);
  ApplyPasswordBox();
}

void TfAddPatient::SetData(const TPatientData &data) {
  FStoredPass = data.Pass;
  FPassEdited = false;
  if (data.Name.isEmpty()) return;
  eName->setText(data.Name);
  dtBirthDate->SetDate(data.BirthDay);
  cbSex->setCurrentIndex(data.Sex ? 1 : 0);
  eEmail->setText(data.Email);
  const bool protectedProfile = !data.Pass.isEmpty();
  ePassword1->setText(protectedProfile ? kStoredPassMark : QString());
  ePassword2->setText(protectedProfile ? kStoredPassMark : QString());
  actSetPassword->setChecked(protectedProfile);
  ApplyPasswordBox();
}

TPatientData TfAddPatient::Data() const {
  TPatientData data;
  data.Name = eName->text().trimmed();
  data.BirthDay = dtBirthDate->Date();
  data.Sex = cbSex->currentIndex() == 1;
  data.Email = eEmail->text();
  if (!actSetPassword->isChecked())
    data.Pass.clear();
  else if (!FPassEdited && !FStoredPass.isEmpty())
    data.Pass = FStoredPass;  // both fields untouched: the stored password stays
  else
    data.Pass = PasswordHash::Hash(ePassword1->text());
  return data;
}

void TfAddPatient::showEvent(QShowEvent *event) {
  const bool adding = eName->text().isEmpty();
  setWindowTitle(adding ? QStringLiteral("Добавление нового пользователя")
                        : QStringLiteral("Изменение данных о пользователе"));
  actSave->setText(adding ? QStringLiteral("Добавить") : QStringLiteral("Изменить данные"));
  bbOk->setText(actSave->text());
  ApplyPasswordBox();
  QDialog::showEvent(event);
  eName->setFocus();
}

void TfAddPatient::ApplyPasswordBox() {
  const bool on = actSetPassword->isChecked();
  pPass->setVisible(on);
  setFixedHeight(on ? kHeightWithPassword : kHeightWithoutPassword);
  if (on && isActiveWindow()) ePassword1->setFocus();
}

QDateTime TfAddPatient::Now() const { return FNow.isValid() ? FNow : QDateTime::currentDateTime(); }

void TfAddPatient::Save() {
  // the text as typed: the field never replaces it with a date of its own
  const QString message = CheckInput(eName->text(), dtBirthDate->text(), dtBirthDate->DisplayFormat(),
                                     actSetPassword->isChecked(), ePassword1->text(), ePassword2->text(),
                                     Now(), dtBirthDate->MinimumDate());
  if (!message.isEmpty()) {
    TavMessageDlg(DlgTitles::Information, message, mtInformation, mbOK, DlgCaptions::OK, 0, this);
    if (message == kMsgDate || message == kMsgYear) {
      dtBirthDate->setFocus(Qt::OtherFocusReason);  // the date to mend, ready to be typed over
      dtBirthDate->selectAll();
    }
    return;
  }
  accept();
}

bool TfAddPatient::Execute(TPatientData &data, QWidget *parent) {
  try {
    TfAddPatient dialog(parent);
    dialog.SetData(data);
    if (dialog.exec() != QDialog::Accepted) return false;
    const TPatientData edited = dialog.Data();
    data.Name = edited.Name;
    data.BirthDay = edited.BirthDay;
    data.Sex = edited.Sex;
    data.Email = edited.Email;
    data.Pass = edited.Pass;
    return true;
  } catch (const std::exception &e) {
    ShowErrorMsg(QStringLiteral("Не удалось показать окно изменения пациента: ") +
                 QString::fromUtf8(e.what()));
    return false;
  }
}
