// TTavInputDialog: the one-line input dialog of the dialog service: prompt, edit (the request's
// length, 255 characters by default; password character, text pre-selected), "&OК" / "&Отмена",
// sizes from the font's dialog units,
// width-only resizing; Ctrl+Up / Ctrl+Down and Page Up / Page Down change the case in the edit.
#pragma once

#include "common/DialogService.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TTavInputDialog : public QDialog {
  Q_OBJECT
public:
  explicit TTavInputDialog(const TInputQueryRequest &request, const QString &value,
                           QWidget *parent = nullptr);

  QString Text() const;
  QLineEdit *Edit() const { return FEdit; }
  QLabel *Prompt() const { return FPrompt; }
  QPushButton *OkButton() const { return FOk; }
  QPushButton *CancelButton() const { return FCancel; }

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  int FRightGap = 0;  // from the right edge of prompt and edit to the window's edge
  QLabel *FPrompt = nullptr;
  QLineEdit *FEdit = nullptr;
  QPushButton *FOk = nullptr;
  QPushButton *FCancel = nullptr;
};
