/*
 * Drives a dialog button's countdown and focus with Qt timers. Countdown sets up a per-second
 * timer whose Tick lowers the seconds and rewrites the caption, then at zero either enables every
 * push button in the window or clicks the button. With fading, a 60 ms timer lowers the window
 * opacity in steps computed by MsgDlgRules. Focus sets up a 10 ms timer that retries giving the
 * button focus. Both factories return unparented, unstarted objects: the caller owns them and must
 * call Start.
 */
#include "ui/TavTimer.h"

#include "ui/MsgDlgRules.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

namespace {
int g_secondMs = 1000;
constexpr int kFadeMs = 60;
constexpr int kFocusMs = 10;
}  // namespace

// Only affects timers created afterwards, since Countdown copies the value into the interval.
void TTavTimer::SetSecondLengthForTesting(int ms) { g_secondMs = ms > 0 ? ms : 1000; }

TTavTimer::TTavTimer(QDialog *window, QPushButton *button)
    : QObject(nullptr), FWindow(window), FTimer(new QTimer(this)), FButton(button) {}

TTavTimer::~TTavTimer() = default;

TTavTimer *TTavTimer::Countdown(QDialog *window, QPushButton *button, uint16_t sec, TTimerEvent timerEvent,
                                uint16_t fadeSec, uint8_t fadeAlpha) {
  auto *t = new TTavTimer(window, button);
  t->FSec = sec;
  t->FBtnCaption = button->text();
  t->FTimerEvent = timerEvent;
  t->FTimer->setInterval(g_secondMs);
  connect(t->FTimer, &QTimer::timeout, t, &TTavTimer::Tick);
  if (fadeSec > 0) {
    t->FABSec = MsgDlgRules::FadeStartSec(fadeSec, sec);
    t->FABDecValue = MsgDlgRules::FadeStep(fadeSec, sec, fadeAlpha);
    t->FTimerAB = new QTimer(t);
    t->FTimerAB->setInterval(kFadeMs);
    connect(t->FTimerAB, &QTimer::timeout, t, &TTavTimer::FadeTick);
  }
  button->setText(MsgDlgRules::CountdownCaption(t->FBtnCaption, sec));
  return t;
}

TTavTimer *TTavTimer::Focus(QDialog *window, QPushButton *button) {
  auto *t = new TTavTimer(window, button);
  t->FIsFocus = true;
  t->FTimer->setInterval(kFocusMs);
  connect(t->FTimer, &QTimer::timeout, t, &TTavTimer::FocusTick);
  return t;
}

void TTavTimer::Start() {
  FTimer->start();
  // Fading over the whole countdown starts with it (the per-second check below would come
  // one second too late to ever see FSec equal to FABSec).
  if (!FIsFocus && FTimerAB && FTimerEvent == teClick && FABSec >= FSec) FTimerAB->start();
}

bool TTavTimer::Fading() const { return FTimerAB && FTimerAB->isActive(); }
bool TTavTimer::Running() const { return FTimer->isActive(); }

// Decrements before the zero check, so with sec 3 the caption shows 2, then 1, and the third tick
// acts. If the window or button was destroyed, the QPointer is null and the timer stops.
void TTavTimer::Tick() {
  if (FSec > 0) --FSec;
  if (!FButton || !FWindow) {
    FTimer->stop();
    return;
  }
  if (FSec == 0) {
    FTimer->stop();
    if (FTimerAB) FTimerAB->stop();
    if (FTimerEvent == teEnable) {
      for (QPushButton *b : FWindow->findChildren<QPushButton *>()) b->setEnabled(true);
      FButton->setText(FBtnCaption);
      FButton->setFocus(Qt::OtherFocusReason);
    } else {
      FButton->setText(FBtnCaption);
      FButton->click();
    }
    return;
  }
  // Fading begins on the tick where the remaining seconds equal FABSec, and only for click
  // countdowns.
  if (FTimerEvent == teClick && FTimerAB && FSec == FABSec && !FTimerAB->isActive()) FTimerAB->start();
  FButton->setText(MsgDlgRules::CountdownCaption(FBtnCaption, FSec));
}

void TTavTimer::FadeTick() { SetOpacity(MsgDlgRules::NextOpacity(FOpacity, FABDecValue)); }

void TTavTimer::SetOpacity(int opacity) {
  FOpacity = opacity;
  if (FWindow) FWindow->setWindowOpacity(opacity / 255.0);
}

void TTavTimer::FocusTick() {
  if (!FButton || !FWindow) {
    FTimer->stop();
    return;
  }
  if (FButton->isEnabled() && FButton->isVisible() && FWindow->isVisible()) {
    FButton->setFocus(Qt::OtherFocusReason);
    // Stops only once focus has actually landed; otherwise it retries every 10 ms.
    if (FButton->hasFocus() || FWindow->focusWidget() == FButton) FTimer->stop();
  }
}
