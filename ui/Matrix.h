// TfMatrix: the organ-state window, the text of one organ of a result (its state, risk, energy reserves
// and a remark about medicines) in a read-only centred text area. The results window and the engineering
// window open it through ShowMatrix.
#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QShowEvent;
class QTextEdit;

class TfMatrix : public QDialog {
  Q_OBJECT
public:
  explicit TfMatrix(QWidget *parent = nullptr);

  // The organ and its grades (GetText of engine/OrganStateText.h): a state coefficient or -1, a risk
  // coefficient or -1, the semaphore level 1 ... 7, the organ's name, and the state and risk grades used
  // when the coefficients are -1.
  int MainColor = -1;
  int AdditionalColor = -1;
  int SemaphoreColor = 0;
  QString Nosology;
  int Clr1 = 0;
  int Clr2 = 0;

  QTextEdit *mText = nullptr;
  QAction *actClose = nullptr;

protected:
  // Title and text are taken from the fields when the window is shown.
  void showEvent(QShowEvent *event) override;

private:
  void FillText();
};

// The prefix of the message when the window cannot be shown.
extern const QString MatrixShowError;

// Creates the window with these fields, shows it modally and frees it. A failure is logged and
// reported with MatrixShowError and the error.
void ShowMatrix(int MainColor, int SemaphoreColor, int AdditionalColor, int Clr2, int Clr1,
                const QString &Nosology, QWidget *parent);
