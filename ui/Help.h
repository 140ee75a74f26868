// TfHelp: the help window of the results window: the help text, readable and printable through
// the template H.
#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QPlainTextEdit;
class QPushButton;

// The help text: 26 lines, CR LF between them, none after the last.
extern const QString HelpText;

class TfHelp : public QDialog {
  Q_OBJECT
public:
  explicit TfHelp(QWidget *parent = nullptr);

  // "Печать": the help text through the template H into the print preview. A missing or broken
  // template is reported; the window stays open.
  void Print();

  QPlainTextEdit *mHelp = nullptr;
  QPushButton *bPrint = nullptr;
  QPushButton *bClose = nullptr;
  QAction *actPrint = nullptr;
  QAction *actClose = nullptr;
};

// Creates the help window, shows it modally and frees it; a failure is reported with
// "Не удалось показать окно помощи: " and the error.
void ShowHelp(QWidget *parent);
