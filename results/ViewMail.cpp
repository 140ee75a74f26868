/*
 * Copies what the results view currently displays into plain mail structures. The single view
 * keeps chosen columns of the organ and psycho grids; the multi view copies whole grids through
 * GridOf, with captions and each cell's displayed text. ViewMailBody picks the body builder by the
 * view's kind, so the mail carries the texts seen on screen.
 */
#include "results/ViewMail.h"

#include "results/MeasuresModel.h"
#include "results/ResultTexts.h"
#include "results/ResultsView.h"

namespace {

// A grid as displayed: every caption and every cell's displayed text.
TMailGrid GridOf(const TGradeGridModel &model) {
  TMailGrid grid;
  const int columns = model.columnCount();
  for (int c = 0; c < columns; ++c) grid.Captions << model.Caption(c);
  for (int r = 0; r < model.rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < columns; ++c) row << model.Text(r, c);
    grid.Rows << row;
  }
  return grid;
}

}  // namespace

TSingleMailView SingleMailViewOf(const TResultsView &view) {
  TSingleMailView mail;
  mail.Info = PatientInfoText(view.Patient().Name, view.Age());
  // Time stays empty when the view holds no results; otherwise it is the first result's creation
  // time, formatted as the measures list formats it.
  if (!view.Results().isEmpty()) mail.Time = TMeasuresModel::TimeText(view.Results().first().Created);
  mail.Score = view.Score();
  const TGradeGridModel &organs = view.Organs();
  for (int r = 0; r < organs.rowCount(); ++r)
    mail.Organs << QStringList{organs.Text(r, 0), organs.Text(r, 1), organs.Text(r, 3)};
  const TGradeGridModel &psycho = view.Psycho();
  for (int r = 0; r < psycho.rowCount(); ++r)
    mail.Psycho << QStringList{psycho.Text(r, 0), psycho.Text(r, 1)};
  return mail;
}

TMultiMailView MultiMailViewOf(const TResultsView &view) {
  TMultiMailView mail;
  mail.Info = PatientInfoText(view.Patient().Name, view.Age());
  mail.Scores = view.Scores();
  mail.Left = GridOf(view.MultiLeft());
  mail.Right = GridOf(view.MultiRight());
  mail.Psycho = GridOf(view.Psycho());
  return mail;
}

QString ViewMailBody(const TResultsView &view) {
  switch (view.Kind()) {
    case TViewKind::Single: return BuildSingleMailBody(SingleMailViewOf(view));
    case TViewKind::Multi: return BuildMultiMailBody(MultiMailViewOf(view));
    case TViewKind::Trend:
    case TViewKind::None: break;
  }
  return QString();
}
