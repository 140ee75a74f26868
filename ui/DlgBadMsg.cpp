#include "ui/DlgBadMsg.h"

#include "common/DialogService.h"
#include "store/TavLogs.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

const QString BadMsgShowError = QStringLiteral("Не удалось показать информационное сообщение: ");

namespace {
constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
}  // namespace

TfBadMsgDlg::TfBadMsgDlg(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fBadMsgDlg"));
  setWindowTitle(QStringLiteral("Информация"));

  lMsg = new QLabel(this);
  lMsg->setObjectName(QStringLiteral("lMsg"));
  lMsg->setTextFormat(Qt::PlainText);
  lMsg->setWordWrap(true);
  lMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  bOk = new QPushButton(QStringLiteral("ОК"), this);
  bOk->setObjectName(QStringLiteral("bOk"));
  bOk->setDefault(true);
  connect(bOk, &QPushButton::clicked, this, &QDialog::accept);  // Esc closes the dialog too (reject)

  SetDialogSize(400, 200);
}

void TfBadMsgDlg::SetMessage(const QString &text) {
  lMsg->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TfBadMsgDlg::SetDialogSize(int width, int height) {
  const QSize button = bOk->sizeHint().expandedTo(QSize(kButtonWidth, 0));
  setFixedSize(std::max(width, button.width() + 2 * kMargin),
               std::max(height, button.height() + 3 * kMargin));
  PlaceControls();  // a hidden dialog gets its resize event only when shown
}

QRect TfBadMsgDlg::MessageArea() const {
  return QRect(QPoint(kMargin, kMargin), QPoint(width() - kMargin - 1, bOk->y() - kMargin - 1));
}

void TfBadMsgDlg::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  PlaceControls();
}

void TfBadMsgDlg::PlaceControls() {
  const QSize button = bOk->sizeHint().expandedTo(QSize(kButtonWidth, 0));
  bOk->setGeometry(width() - kMargin - button.width(), height() - kMargin - button.height(), button.width(),
                   button.height());
  lMsg->setGeometry(MessageArea());
}

void ShowBadMsgDlg(const QString &text, int width, int height, QWidget *parent) {
  try {
    TfBadMsgDlg dialog(parent);
    dialog.SetMessage(text);
    dialog.SetDialogSize(width, height);
    dialog.exec();
  } catch (const std::exception &e) {
    AddToLog(BadMsgShowError + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(BadMsgShowError + QString::fromUtf8(e.what()), parent);
  }
}
