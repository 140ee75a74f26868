// TTestDialogs: the scripted dialog service of a test; a dialog nobody queued an answer for fails
// the test.
#pragma once

#include "common/ScriptedDialogService.h"

#include <gtest/gtest.h>

class TTestDialogs : public TScriptedDialogService {
public:
  TTestDialogs() {
    onUnexpected = [](const QString &what) { ADD_FAILURE() << what.toStdString(); };
  }
};
