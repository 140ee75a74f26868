/*
 * Builds the modal organ-state dialog: a read-only Verdana text area whose context menu ends with
 * a close action, and whose text is built only when it is shown. ShowMatrix creates the dialog on
 * the stack, copies the coefficients, grades, semaphore level and name into its public fields and
 * runs it with exec. showEvent then sets the title from Nosology and calls FillText, which hands
 * those fields to GetText. The fields must therefore be set before exec. Any std::exception thrown
 * while the dialog is built or shown is logged and reported.
 */
#include "ui/Matrix.h"

#include "common/DialogService.h"
#include "engine/OrganStateText.h"
#include "store/TavLogs.h"

#include <QAction>
#include <QMenu>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

const QString MatrixShowError = QStringLiteral("Не удалось показать окно матрицы: ");

TfMatrix::TfMatrix(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fMatrix"));
  setWindowTitle(QStringLiteral("Матрица"));
  resize(760, 580);  // the longest texts fit without scrolling at 13 pt

  mText = new QTextEdit(this);
  mText->setObjectName(QStringLiteral("mText"));
  mText->setReadOnly(true);
  mText->setAcceptRichText(false);
  mText->setFont(QFont(QStringLiteral("Verdana"), 13));
  mText->document()->setDocumentMargin(14);
  mText->setContextMenuPolicy(Qt::CustomContextMenu);

  actClose = new QAction(QStringLiteral("Закрыть"), this);
  actClose->setObjectName(QStringLiteral("actClose"));
  actClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Adding the action to the dialog itself makes Ctrl+Q close it even when no menu is open.
  addAction(actClose);
  connect(actClose, &QAction::triggered, this, &QDialog::accept);
  // The text's own menu (copy, select all) with "Закрыть" under it.
  connect(mText, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    QMenu *menu = mText->createStandardContextMenu(pos);
    menu->addSeparator();
    menu->addAction(actClose);
    menu->exec(mText->viewport()->mapToGlobal(pos));
    // A new menu is built on each request and deleted after exec returns; actClose is owned by the
    // dialog, so deleting the menu leaves it usable the next time.
    delete menu;
  });

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mText);
}

void TfMatrix::showEvent(QShowEvent *event) {
  // An empty name keeps the title "Матрица".
  if (!Nosology.isEmpty()) setWindowTitle(Nosology);
  FillText();
  QDialog::showEvent(event);
}

void TfMatrix::FillText() {
  // GetText takes the values in a different order from ShowMatrix's parameters: state, risk, Clr2,
  // Clr1, then the semaphore level.
  const std::string text = GetText(MainColor, AdditionalColor, Clr2, Clr1, SemaphoreColor);
  mText->setPlainText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  QTextCursor all(mText->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  centred.setBottomMargin(10);
  // One merge over the whole selection centres every paragraph and gives each a 10-pixel gap
  // below; the other block properties are kept.
  all.mergeBlockFormat(centred);
  // Moves the text area's own cursor to the start, so the view opens at the first line.
  mText->moveCursor(QTextCursor::Start);
}

void ShowMatrix(int MainColor, int SemaphoreColor, int AdditionalColor, int Clr2, int Clr1,
                const QString &Nosology, QWidget *parent) {
  try {
    TfMatrix window(parent);
    window.MainColor = MainColor;
    window.SemaphoreColor = SemaphoreColor;
    window.AdditionalColor = AdditionalColor;
    window.Clr2 = Clr2;
    window.Clr1 = Clr1;
    window.Nosology = Nosology;
    window.exec();
  } catch (const std::exception &e) {
    // The same text goes to the log as an error entry and to a message box over parent.
    AddToLog(MatrixShowError + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(MatrixShowError + QString::fromUtf8(e.what()), parent);
  }
}
