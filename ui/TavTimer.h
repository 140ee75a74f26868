// TTavTimer: the 1-second countdown of a message dialog's button (with its 60 ms fade timer) or
// the dialog's 10 ms focus timer. SetSecondLengthForTesting shortens the second for tests.
#pragma once

#include "common/DialogService.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;
class QPushButton;
class QTimer;

class TTavTimer : public QObject {
  Q_OBJECT
public:
  // A countdown of SEC seconds on BUTTON (whose caption without counter is its current text).
  // FADESEC/FADEALPHA configure fading (FADESEC 0: none).
  static TTavTimer *Countdown(QDialog *window, QPushButton *button, uint16_t sec, TTimerEvent timerEvent,
                              uint16_t fadeSec, uint8_t fadeAlpha);
  // A 10 ms timer that gives BUTTON the keyboard focus as soon as it can take it, then stops.
  static TTavTimer *Focus(QDialog *window, QPushButton *button);
  ~TTavTimer() override;

  void Start();
  // One second of the countdown (the timer calls it; tests may too).
  void Tick();
  // One 60 ms fade step.
  void FadeTick();

  uint16_t SecondsLeft() const { return FSec; }
  int Opacity() const { return FOpacity; }
  bool Fading() const;
  bool Running() const;

  // Length of a countdown second in milliseconds (tests shorten it); 1000 by default.
  static void SetSecondLengthForTesting(int ms);

private:
  explicit TTavTimer(QDialog *window, QPushButton *button);
  void FocusTick();
  void SetOpacity(int opacity);

  uint16_t FSec = 0;
  QPointer<QDialog> FWindow;
  QTimer *FTimer = nullptr;
  QPointer<QPushButton> FButton;
  QString FBtnCaption;
  QTimer *FTimerAB = nullptr;
  uint16_t FABSec = 0;
  uint8_t FABDecValue = 0;
  TTimerEvent FTimerEvent = teClick;
  int FOpacity = 255;
  bool FIsFocus = false;
};
