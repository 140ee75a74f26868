/*
 * Builds the one-line input dialog: the request's font and colour, a plain-text prompt, a line
 * edit with a length limit and an optional password character, and OK and Cancel buttons. All
 * geometry comes once from MsgDlgRules::InputDialogGeometry, using the font's average letter width
 * and line height. Afterwards only the width can change, and resizeEvent stretches the prompt and
 * the edit while keeping the right gap the layout computed. A key filter on the edit changes the
 * case of its text.
 */
#include "ui/TavInputDialog.h"

#include "ui/DlgFont.h"
#include "ui/MsgDlgRules.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// The edit box's key handler: Ctrl+Up / Ctrl+Down and Page Up / Page Down change the case of the
// whole text.
class TTavSomeClass : public QObject {
public:
  explicit TTavSomeClass(QLineEdit *edit) : QObject(edit), FEdit(edit) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // Only key presses on the watched edit are handled; returning false passes every other event
    // on unchanged.
    if (watched != FEdit || event->type() != QEvent::KeyPress) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Masking to the four main modifiers lets flags such as the keypad flag through, while an
    // exact match is still required: Ctrl alone with the arrows, no modifier with the page keys,
    // so Ctrl+Shift+Up is not handled.
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // -1 means the key is not a case key, 1 means upper case and 0 means lower case.
    int upper = -1;
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_Up)
      upper = 1;
    else if (mods == Qt::ControlModifier && key->key() == Qt::Key_Down)
      upper = 0;
    else if (mods == Qt::NoModifier && key->key() == Qt::Key_PageUp)
      upper = 1;
    else if (mods == Qt::NoModifier && key->key() == Qt::Key_PageDown)
      upper = 0;
    if (upper < 0) return false;
    // setText moves the cursor to the end and drops the selection, so the cursor position is saved
    // and put back afterwards.
    const int cursor = FEdit->cursorPosition();
    FEdit->setText(MsgDlgRules::ChangeCase(FEdit->text(), upper == 1));
    FEdit->setCursorPosition(cursor);
    // The key is consumed, so the edit does not also act on Page Up, Page Down or the Ctrl arrows.
    return true;
  }

private:
  QLineEdit *FEdit;
};

}  // namespace

TTavInputDialog::TTavInputDialog(const TInputQueryRequest &r, const QString &value, QWidget *parent)
    : QDialog(parent) {
  setWindowTitle(r.caption);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(true);
  // The request's font settings are applied over a Verdana 9 base.
  const QFont font = DlgFontOver(QFont(QStringLiteral("Verdana"), 9), r.font);
  setFont(font);
  ApplyDlgFontColour(this, r.font, QPalette::Text);
  const QFontMetrics fm(font);
  const int cx = AverageLetterWidth(fm);
  const int cy = fm.height();

  FPrompt = new QLabel(this);
  FPrompt->setObjectName(QStringLiteral("prompt"));
  FPrompt->setTextFormat(Qt::PlainText);
  FPrompt->setText(r.prompt);
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("edit"));
  FEdit->setMaxLength(r.maxLength);
  FEdit->setText(value);
  FEdit->selectAll();
  // A non-null password character switches the edit to password echo and passes that character to
  // the style sheet as its Unicode code, for example 42 for '*'.
  if (!r.passwordChar.isNull()) {
    FEdit->setEchoMode(QLineEdit::Password);
    FEdit->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(r.passwordChar.unicode()));
  }
  // The filter is parented to the edit, so it is deleted with the edit.
  FEdit->installEventFilter(new TTavSomeClass(FEdit));
  FOk = new QPushButton(DlgButtons::RussianCaption(mbOK), this);
  FOk->setObjectName(QStringLiteral("ok"));
  FOk->setDefault(true);
  FCancel = new QPushButton(DlgButtons::RussianCaption(mbCancel), this);
  FCancel->setObjectName(QStringLiteral("cancel"));
  // Both buttons close through done with the service's modal results, so exec returns mrOk or
  // mrCancel.
  connect(FOk, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(FCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

  // The prompt is measured unwrapped in a box 10000 pixels wide, so its width is that of its
  // longest line and its height grows with each line break.
  const QRect promptRect = fm.boundingRect(QRect(0, 0, 10000, 0), Qt::AlignLeft, r.prompt);
  // editFrame is the edit's height above one line of text; it is added to the width of the initial
  // text as the edit's padding.
  const int editFrame = FEdit->sizeHint().height() - fm.height();
  const MsgDlgRules::TInputGeometry g = MsgDlgRules::InputDialogGeometry(
      cx, cy, promptRect.width(), std::max(promptRect.height(), fm.height()), FEdit->sizeHint().height(),
      fm.horizontalAdvance(r.passwordChar.isNull() ? value : QString(value.size(), r.passwordChar)) +
          editFrame);
  FPrompt->setGeometry(g.label);
  FEdit->setGeometry(g.edit);
  FOk->setGeometry(g.ok);
  FCancel->setGeometry(g.cancel);
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The window is never wider than the available screen; the maximum allows widening only up to
  // the screen width, and the height stays fixed.
  const int width = std::min(g.clientWidth, avail.width());
  // The gap comes from the computed layout, not from the clamped width, so resizeEvent keeps the
  // designed distance to the right edge.
  FRightGap = g.clientWidth - g.edit.right() - 1;
  resize(width, g.clientHeight);
  setMinimumSize(width, g.clientHeight);
  setMaximumSize(avail.width(), g.clientHeight);
  // The dialog is centred on the available area of the primary screen, not on its parent.
  move(avail.center() - QPoint(width / 2, g.clientHeight / 2));
  FPrompt->setFocus();
  FEdit->setFocus();
}

QString TTavInputDialog::Text() const { return FEdit->text(); }

// The base handler runs first; then prompt and edit take the new width minus their left position
// and the fixed gap, never less than 10 pixels, and keep their heights.
void TTavInputDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  // Prompt and edit are anchored left, top and right.
  for (QWidget *w : {static_cast<QWidget *>(FPrompt), static_cast<QWidget *>(FEdit)})
    w->resize(std::max(10, width() - w->x() - FRightGap), w->height());
}
