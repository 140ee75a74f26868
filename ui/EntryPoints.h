// Entry points of the windows that the users window opens; each window's unit fills its own.
// (The measuring session, ShowMeasuring, is declared with its window in DlgMeasuring.h.)
#pragma once

#include "store/PatientData.h"

class QWidget;
class TMeasuresModel;

// The results window for a user; afterSession is true right after a finished session.
void ShowConclusions(const TPatientData &patient, bool afterSession, QWidget *parent);
// The diary editor of a row of the results window's measurement list (its COMMENT); saving goes
// through TMeasuresModel::PostComment, which makes the results window refresh.
void ShowComment(TMeasuresModel &measures, int row, QWidget *parent);
// The exchange window in export mode for a user.
void ShowExchangeExport(const TPatientData &patient, QWidget *parent);
// The import of an export file (no window of its own).
void RunExchangeImport(QWidget *parent);
// The about window.
void ShowAboutWindow(QWidget *parent);
// The engineering window (raw measurements and every stage of the analysis).
void ShowEngineeringWindow(QWidget *parent);
