#include "ui/EntryPoints.h"

// The windows behind these entry points are not part of the program yet: each call does nothing.
// (ShowAboutWindow lives with its window in About.cpp, ShowConclusions in Conclusions.cpp, ShowComment
// in Comment.cpp, ShowExchangeExport and RunExchangeImport in Exchange.cpp.)

int ExecuteMeasuring(int, int, QWidget *) { return 2; }

void ShowEngineeringWindow(QWidget *) {}
