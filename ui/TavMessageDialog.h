// TTavMessageDialog: the modal message box of the dialog service: icon by kind, text, buttons in
// the fixed order with the Russian (or the caller's, line-centred) captions and a common width,
// focus button, countdown (teClick / teEnable), fading, font, stay-on-top, centred on a form or
// the screen.
//
// Closing it (Escape or the window's close box) answers like its Cancel button, else No, else OK;
// without those, Escape does nothing and the close box gives mrNone. The Help button has no result
// and does not close the dialog. With teEnable the dialog refuses to close until the countdown has
// enabled its buttons.
#pragma once

#include "common/DialogService.h"

#include <QDialog>
#include <QList>

#include <memory>

class QLabel;
class QPushButton;
class TTavTimer;

class TTavMessageDialog : public QDialog {
  Q_OBJECT
public:
  explicit TTavMessageDialog(const TMessageDlgRequest &request, QWidget *parent = nullptr);
  ~TTavMessageDialog() override;

  // Starts the timers, shows the dialog modally and returns the modal result of the pressed
  // button (the Cancel, else No, else OK result when closed otherwise; mrNone without those).
  uint8_t Execute();

  const QList<QPushButton *> &Buttons() const { return FButtons; }
  QPushButton *FocusButton() const { return FFocusButton; }
  TTavTimer *CountdownTimer() const { return FCountdown.get(); }
  QLabel *TextLabel() const { return FText; }
  int PlatformButtonWidth() const { return FPlatformButtonWidth; }
  int CommonButtonWidth() const { return FCommonButtonWidth; }
  int BaseButtonHeight() const { return FBaseButtonHeight; }

  void done(int result) override;
  void reject() override;

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  bool MayClose() const;
  void Build(const TMessageDlgRequest &request);
  void CenterOn(QObject *form);

  QList<QPushButton *> FButtons;
  QPushButton *FFocusButton = nullptr;
  QPushButton *FEscapeButton = nullptr;
  uint8_t FEscapeResult = mrNone;
  QLabel *FText = nullptr;
  QLabel *FIcon = nullptr;
  bool FTeEnable = false;
  bool FClosingByButton = false;
  int FPlatformButtonWidth = 0;
  int FCommonButtonWidth = 0;
  int FBaseButtonHeight = 0;
  std::unique_ptr<TTavTimer> FCountdown;
  std::unique_ptr<TTavTimer> FFocusTimer;
  QObject *FForm = nullptr;
};
