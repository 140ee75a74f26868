// TfBadMsgDlg: the information dialog of adjustable size for long warnings (those of the check for
// inconsistent measurements in the results window): the text in the label lMsg at the top left and "ОК"
// at the bottom right.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QResizeEvent;

class TfBadMsgDlg : public QDialog {
  Q_OBJECT
public:
  explicit TfBadMsgDlg(QWidget *parent = nullptr);

  // The text as plain text (never markup), CR LF or LF between lines, and the size of the dialog's
  // client area in pixels (at least the room for the button).
  void SetMessage(const QString &text);
  void SetDialogSize(int width, int height);

  // The label's room: from (8, 8) to 8 pixels off the right edge and 8 pixels above the button.
  QRect MessageArea() const;

  QLabel *lMsg = nullptr;
  QPushButton *bOk = nullptr;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void PlaceControls();
};

// The prefix of the message when the dialog cannot be shown.
extern const QString BadMsgShowError;

// Creates the dialog with the text and the size, shows it modally and frees it. A failure is logged and
// reported with BadMsgShowError and the error.
void ShowBadMsgDlg(const QString &text, int width, int height, QWidget *parent);
