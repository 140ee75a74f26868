// The data of the printed reports of the results window: the variables and datasets of the
// templates S (single view), M (multi view), Gr1 and Gr3 (graphs), filled from what the window
// shows, so that the window and sarvo-db print the same report. The words printed beside the grades
// are the window's own texts (ResultTexts), handed to the templates as fields.
#pragma once

#include "report/ReportData.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <map>

class TResultsView;
class TTavReport;

// Variables and datasets of one report.
struct TReportValues {
  QVariantMap Variables;
  std::map<QString, TReportDataset> Datasets;
  // Sets every variable and registers every dataset.
  void ApplyTo(TTavReport &report) const;
};

namespace ReportNames {
extern const QString SingleOrgans;    // "dsDataS"
extern const QString SinglePsycho;    // "dsDataSR"
extern const QString MultiFull;       // "dsDataMFull" (the in-memory table "dsMultiFull")
extern const QString MultiRes;        // "dsDataMRes" (the in-memory table "dsMultiRes")
extern const QString MultiFullTable;  // "dsMultiFull"
extern const QString MultiResTable;   // "dsMultiRes"
extern const QString Notes;           // "dsNotes": the notes of the energy texts, each once
}  // namespace ReportNames

// A pane text of the window as printed words: the text's paragraphs (parted by empty lines), each
// on one line.
QStringList PrintedParagraphs(const QString &paneText);
// The paragraphs as one sentence ("Отличное. Нет напряжения").
QString PrintedSentence(const QStringList &paragraphs);

// The window's words beside the single view's grades of a user of AGE, added to the rows of dsDataS
// (NAME_NOSOL, KOEF1, KOEF2) and dsDataSR (NAME_NOSOL, KOEF1): KOEF1Words (the "Функциональное
// состояние" pane of the row, or the state's text), KOEF2Words (the energy pane's text of the code,
// or the age text) and KOEF2NoteRefs (the marks of the row's notes: low grade, monthly cycle,
// ectomy); dsNotes (No, Text) holds every note once, marked ¹, ², ... in the order of first use. A row
// without a functional grade gets no words (the window shows none for it).
void AddSingleWords(TReportValues &values, int age);

// S, the single view shown: dsDataS (NAME_NOSOL, KOEF1, KOEF2 of every organ row as stored) and
// dsDataSR (NAME_NOSOL, KOEF1) with their words (AddSingleWords), dsNotes, InColor, Score (FScore),
// ScoreWords (the level text), User and Measure (the result's time as the list shows it).
TReportValues SingleReportValues(const TResultsView &view, bool inColor, const QString &user);

// The multi view's in-memory tables: one row per row of the left grid with Name and the integer
// fields Value1 ... Value10 (Value1 ... Value n: the functional codes of the n results in column
// order; Value6 ... Value 5 + n: the energy/risk codes of the same row of the right grid; a code
// that is missing there is -1; the unused fields are null), and one row per psycho-emotional row
// with Name and Value1 ... Value5.
TReportDataset MultiFullTable(const TResultsView &view);
TReportDataset MultiResTable(const TResultsView &view);
// MulColCaps: every column caption of the right grid (date, line break, time) followed by a line
// break.
QString MultiColumnCaptions(const TResultsView &view);
// M, the multi view shown: dsDataMFull, dsDataMRes, InColor, Score, Scores (FScores), User,
// MulDatCnt (the number of results) and MulColCaps.
TReportValues MultiReportValues(const TResultsView &view, bool inColor, const QString &user);

// The period of the graphs as printed in Measure: " с " + BEGIN + " по " + END (DateDisplayFormat).
QString GraphPeriodText(const QDate &begin, const QDate &end);
// Gr1 / Gr3: Pict1 ... Pict3 (the pictures' paths, empty for a chart without a graph), User and
// Measure (GraphPeriodText).
TReportValues GraphReportValues(const QStringList &pictures, const QString &user, const QDate &begin,
                                const QDate &end);

// The template editor's sample: the datasets of the view shown (the others empty), InColor true,
// User, Measure (the time of the list row ROWTIME as the single print gives it), Score, Scores "35",
// PrintText "Тест справки", MulDatCnt (the right grid's result columns), MulColCaps
// "01.09\r\n12:00\r\n02.09\r\n13:00", Pict1 ... Pict3 and Tbl empty.
TReportValues DesignerSampleValues(const TResultsView &view, const QString &user, const QString &rowTime);
