#include "ui/EntryPoints.h"

// The windows behind these entry points are not part of the program yet: each call does nothing.
// (ShowAboutWindow lives with its window in About.cpp, ShowConclusions in Conclusions.cpp,
// ShowEngineeringWindow in Main.cpp.)

void ShowComment(TMeasuresModel &, int, QWidget *) {}

void ShowExchangeExport(const TPatientData &, QWidget *) {}

void RunExchangeImport(QWidget *) {}
