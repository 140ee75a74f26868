// The measuring session's pauses shortened for the tests that run whole sessions against the
// emulator: the order of the steps stays, the waiting goes.
#pragma once

#include "ui/DlgMeasuring.h"

inline TMeasuringTimings FastSessionTimings() {
  TMeasuringTimings t;
  t.startMs = 10;
  t.measPauseMs = 30;
  t.testPauseMs = 60;
  return t;
}
