// Widget tests of the windows; runs on the offscreen platform unless a display is asked for, with
// the program's Russian date widgets and Qt texts.
#include "ui/ProgramLocale.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstallProgramLocale(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
