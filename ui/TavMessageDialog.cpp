/*
 * Builds a modal, stay-on-top message box whose whole layout is computed once in Build from dialog
 * units of the chosen font. Buttons are created in the fixed order; caller captions are
 * line-centred and painted as one block by TCaptionButton, then given a common width and placed by
 * MsgDlgRules. Build creates the optional countdown and focus timers, Execute starts them, and
 * both are destroyed when exec returns. Every close path goes through MayClose, which with
 * teEnable refuses to close while the first button is still disabled.
 */
#include "ui/TavMessageDialog.h"

#include "ui/DlgFont.h"
#include "ui/MsgDlgRules.h"
#include "ui/TavTimer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {
constexpr int kIconSize = 32;

// For a kind without a standard icon, has is set to false and the returned pixmap is not used.
QStyle::StandardPixmap IconOf(TMsgDlgType type, bool &has) {
  has = true;
  switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    default: has = false; return QStyle::SP_MessageBoxInformation;
  }
}

// A button whose caption lines are painted as one left-aligned block, the block centred on the
// button, so the leading spaces of a centred caption place the lines (a plain button would centre
// every line on its own and push the spaced lines off centre).
class TCaptionButton : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void paintEvent(QPaintEvent *event) override {
    // A one-line caption keeps the ordinary button painting.
    if (!text().contains(QLatin1Char('\n'))) {
      QPushButton::paintEvent(event);
      return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);  // bevel and focus frame, no label
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    // The block is measured left-aligned, so it is as wide as the longest line, and is then
    // centred in the contents; lines padded with leading spaces keep their offsets within it.
    QRect block = option.fontMetrics.boundingRect(contents, flags, caption);
    block.moveCenter(contents.center());
    painter.drawItemText(block, flags, option.palette, isEnabled(), caption, QPalette::ButtonText);
  }
};

QRect AvailableScreen(const QWidget *w) {
  // The widget's own screen is preferred, then the primary screen, and last a fixed 1024x768 area.
  const QScreen *screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

TTavMessageDialog::TTavMessageDialog(const TMessageDlgRequest &request, QWidget *parent)
    : QDialog(parent), FForm(request.form) {
  Build(request);
}

TTavMessageDialog::~TTavMessageDialog() = default;

void TTavMessageDialog::Build(const TMessageDlgRequest &r) {
  setWindowTitle(r.caption);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setModal(true);
  const QFont font = DlgFontOver(QApplication::font("QMessageBox"), r.font);
  setFont(font);
  ApplyDlgFontColour(this, r.font, QPalette::ButtonText);
  const QFontMetrics fm(font);
  // Dialog units of the font.
  const int cx = AverageLetterWidth(fm);
  const int cy = fm.height();
  // A horizontal unit is a quarter of the average letter width and a vertical unit an eighth of
  // the line height, rounded half to even; with cx 7, hdu(50) is 87.5, which rounds to 88, and
  // with cy 16, vdu(14) is 28.
  auto hdu = [cx](int v) { return MsgDlgRules::RoundHalfEven(double(v) * cx / 4); };
  auto vdu = [cy](int v) { return MsgDlgRules::RoundHalfEven(double(v) * cy / 8); };
  const int hMargin = hdu(8);
  const int vMargin = vdu(8);
  const int hSpacing = hdu(10);
  const int vSpacing = vdu(10);
  const int buttonSpacing = hdu(4);
  FPlatformButtonWidth = hdu(50);
  FBaseButtonHeight = vdu(14);

  // Icon and text.
  bool hasIcon = false;
  const QStyle::StandardPixmap icon = IconOf(r.dlgType, hasIcon);
  if (hasIcon) {
    FIcon = new QLabel(this);
    FIcon->setObjectName(QStringLiteral("icon"));
    FIcon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(kIconSize, kIconSize));
    FIcon->setGeometry(hMargin, vMargin, kIconSize, kIconSize);
  }
  FText = new QLabel(this);
  FText->setObjectName(QStringLiteral("text"));
  FText->setTextFormat(Qt::PlainText);
  FText->setText(r.text);
  // Text may be as wide as half the available screen; word wrap is turned on only when the
  // measured text reaches that limit, so shorter text keeps its own line breaks.
  const int maxTextWidth = AvailableScreen(this).width() / 2;
  const QRect textRect =
      fm.boundingRect(QRect(0, 0, maxTextWidth, 0), Qt::AlignLeft | Qt::TextWordWrap, r.text);
  FText->setWordWrap(textRect.width() >= maxTextWidth);
  const int textLeft = hMargin + (hasIcon ? kIconSize + hSpacing : 0);

  // Buttons in the fixed order; caller captions by position, centred line by line.
  const std::vector<TMsgDlgBtn> kinds = DlgButtons::InOrder(r.buttons);
  // A countdown needs at least 3 seconds and a timer button index inside the button list.
  const bool countdown = r.timerSec >= 3 && r.timerButton < kinds.size();
  int captionLines = 1;
  for (size_t p = 0; p < kinds.size(); ++p) {
    QString caption = DlgButtons::RussianCaption(kinds[p]);
    // Caller captions replace the Russian ones by position, and only they can raise captionLines,
    // which becomes the largest line count of any caption.
    if (p < size_t(r.captions.size())) {
      caption = MsgDlgRules::CenterCaptionLines(
          r.captions[int(p)], [&fm](const QString &s) { return fm.horizontalAdvance(s); },
          fm.horizontalAdvance(QLatin1Char(' ')));
      captionLines = std::max<int>(captionLines, int(caption.count(QLatin1Char('\n'))) + 1);
    }
    auto *b = new TCaptionButton(caption, this);
    b->setObjectName(QStringLiteral("button%1").arg(p));
    b->setAutoDefault(true);
    const uint8_t result = DlgButtons::ModalResult(kinds[p]);
    // The Help result mrNone leaves the dialog open; FClosingByButton is true only while done
    // runs.
    connect(b, &QPushButton::clicked, this, [this, result] {
      if (result == mrNone) return;  // Help: there is no help system to open
      FClosingByButton = true;
      done(result);
      FClosingByButton = false;
    });
    FButtons << b;
  }
  // Escape and the close box use the first button present among Cancel, No and OK, checked in that
  // order.
  for (TMsgDlgBtn escape : {mbCancel, mbNo, mbOK}) {
    const auto it = std::find(kinds.begin(), kinds.end(), escape);
    if (it != kinds.end()) {
      FEscapeButton = FButtons[int(it - kinds.begin())];
      FEscapeResult = DlgButtons::ModalResult(escape);
      break;
    }
  }
  QPushButton *countdownButton = countdown ? FButtons[int(r.timerButton)] : nullptr;
  // A button with an empty caption gets no countdown.
  if (countdownButton && countdownButton->text().isEmpty()) countdownButton = nullptr;
  // With teEnable every button starts disabled, and MayClose keeps the dialog open while the first
  // button still is.
  FTeEnable = countdownButton && r.timerEvent == teEnable;
  if (FTeEnable)
    for (QPushButton *b : FButtons) b->setEnabled(false);

  // Widths: the widest line with " (TimerSec)" appended, also without a countdown.
  const QString suffix = QStringLiteral(" (") + QString::number(r.timerSec) + QLatin1Char(')');
  // Each button is measured by its widest caption line with the accelerator removed and " (N)"
  // appended, even without a countdown; with timerSec 10, the line "Да" is measured as "Да (10)".
  std::vector<int> measured;
  for (QPushButton *b : FButtons) {
    int widest = 0;
    for (const QString &line : MsgDlgRules::WithoutAccelerator(b->text()).split(QLatin1Char('\n')))
      widest = std::max(widest, fm.horizontalAdvance(line + suffix));
    measured.push_back(widest);
  }
  FCommonButtonWidth = MsgDlgRules::CommonButtonWidth(measured, FPlatformButtonWidth);
  // Captions of more than one line add height above the base of 14 vertical units.
  const int buttonHeight = FBaseButtonHeight + MsgDlgRules::ExtraButtonHeight(captionLines, fm.height());
  const int n = int(FButtons.size());
  // The platform row is n buttons of platform width plus n-1 gaps of 4 horizontal units; 3 buttons
  // of 88 with gaps of 7 give 278.
  const int platformRow = n * FPlatformButtonWidth + std::max(0, n - 1) * buttonSpacing;

  const int contentHeight = std::max(hasIcon ? kIconSize : 0, textRect.height());
  // The dialog is as wide as the wider of the text block (after the icon) and the platform row,
  // plus both margins.
  int width = std::max(textLeft + textRect.width(), hMargin + platformRow) + hMargin;
  const int buttonsTop = vMargin + contentHeight + vSpacing;
  const int height = buttonsTop + buttonHeight + vMargin;
  FText->setGeometry(textLeft, vMargin, textRect.width() + 1, textRect.height());

  // When LayoutButtonRow reports a custom layout, its dialog width and button positions are used
  // with the common width; otherwise the platform-width row is centred.
  const MsgDlgRules::TButtonRow row = MsgDlgRules::LayoutButtonRow(n, FCommonButtonWidth, width);
  if (row.custom) {
    width = row.dialogWidth;
    for (int i = 0; i < n; ++i)
      FButtons[i]->setGeometry(row.lefts[size_t(i)], buttonsTop, FCommonButtonWidth, buttonHeight);
  } else {
    // With a width of 320 and a row of 278, the first button starts at 21.
    int left = (width - platformRow) / 2;
    for (QPushButton *b : FButtons) {
      b->setGeometry(left, buttonsTop, FPlatformButtonWidth, buttonHeight);
      left += FPlatformButtonWidth + buttonSpacing;
    }
  }
  setFixedSize(width, height);

  if (countdownButton)
    FCountdown.reset(
        TTavTimer::Countdown(this, countdownButton, r.timerSec, r.timerEvent, r.fadeSec, r.fadeAlpha));
  // An out-of-range focus index gives no focus button; a valid one becomes the default button and
  // gets its own focus timer.
  FFocusButton = r.focusButton < FButtons.size() ? FButtons[r.focusButton] : nullptr;
  if (FFocusButton) {
    FFocusButton->setDefault(true);
    FFocusTimer.reset(TTavTimer::Focus(this, FFocusButton));
  }
  // The dialog is centred for its initial geometry; showEvent centres it again when it appears.
  CenterOn(FForm);
}

void TTavMessageDialog::CenterOn(QObject *form) {
  const auto *w = qobject_cast<QWidget *>(form);
  QPoint centre;
  // A visible widget form centres the dialog on its frame; a hidden or non-widget form falls back
  // to the available screen.
  if (w && w->isVisible()) {
    const QRect g = w->frameGeometry();
    centre = g.topLeft() + QPoint(g.width() / 2, g.height() / 2);
  } else {
    centre = AvailableScreen(this).center();
  }
  move(centre - QPoint(width() / 2, height() / 2));
}

// The timers start only here, so a dialog that is built but never executed never runs them; both
// are destroyed after exec, and CountdownTimer then returns null.
uint8_t TTavMessageDialog::Execute() {
  if (FCountdown) FCountdown->Start();
  if (FFocusTimer) FFocusTimer->Start();
  const int result = exec();
  FCountdown.reset();
  FFocusTimer.reset();
  return uint8_t(result);
}

bool TTavMessageDialog::MayClose() const {
  // Closing is refused only with teEnable while the first button is still disabled.
  return !(FTeEnable && !FButtons.isEmpty() && !FButtons.first()->isEnabled());
}

// The buttons, reject and closeEvent all end here, so the teEnable block covers every way of
// closing.
void TTavMessageDialog::done(int result) {
  if (!MayClose()) return;
  QDialog::done(result);
}

void TTavMessageDialog::reject() {
  // Escape answers like the Cancel button (else No, else OK); without those it does nothing.
  if (FEscapeButton && FEscapeButton->isEnabled() && MayClose()) FEscapeButton->click();
}

void TTavMessageDialog::closeEvent(QCloseEvent *event) {
  // Ignoring the event keeps the window open while closing is blocked.
  if (!MayClose()) {
    event->ignore();
    return;
  }
  event->accept();
  // Closing the window answers like Escape; without a Cancel, No or OK button it gives mrNone.
  done(FEscapeResult);
}

// Centring again on show places the dialog by the form's geometry at the moment it appears.
void TTavMessageDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  CenterOn(FForm);
}
