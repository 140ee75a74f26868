/*
 * Collects the results window's grids into the variables and datasets of the printed reports:
 * single measurement, several measurements, graphs, and a sample for the report designer. Grid
 * cells are stored as number codes, with -1 for empty. For the single view, AddSingleWords turns
 * the organ and psycho codes back into the pane texts of ResultTexts. PrintedParagraphs and
 * PrintedSentence reduce those texts to printable sentences, and the energy notes are numbered
 * once each in a shared notes dataset. TReportValues::ApplyTo passes everything to a TTavReport.
 */
#include "results/ResultsReport.h"

#include "common/DisplayFormats.h"
#include "report/TavReport.h"
#include "results/CellRules.h"
#include "results/MeasuresModel.h"
#include "results/ResultTexts.h"
#include "results/ResultsView.h"

namespace ReportNames {
const QString SingleOrgans = QStringLiteral("dsDataS");
const QString SinglePsycho = QStringLiteral("dsDataSR");
const QString MultiFull = QStringLiteral("dsDataMFull");
const QString MultiRes = QStringLiteral("dsDataMRes");
const QString MultiFullTable = QStringLiteral("dsMultiFull");
const QString MultiResTable = QStringLiteral("dsMultiRes");
const QString Notes = QStringLiteral("dsNotes");
}  // namespace ReportNames

namespace {

constexpr int kMultiValues = 10;  // Value1 ... Value10 of dsMultiFull
constexpr int kResValues = 5;     // Value1 ... Value5 of dsMultiRes
// In dsMultiFull, Value1 ... Value5 take the left grid's codes and Value6 ... Value10 the right
// grid's, so each side holds at most five columns.
constexpr int kRightOffset = 5;   // Value6 ... hold the right grid's codes

// A stored cell as a code: its number, -1 when empty (not computed, or no row).
int StoredCode(const QString &raw) {
  bool ok = false;
  const int code = raw.trimmed().toInt(&ok);
  return ok ? code : -1;
}

// A note's number as printed: superscript digits, which a reader of the text (and of the PDF) does
// not take for a grade.
QString NoteMark(int number) {
  static const QChar digits[] = {QChar(0x2070), QChar(0x00B9), QChar(0x00B2), QChar(0x00B3), QChar(0x2074),
                                 QChar(0x2075), QChar(0x2076), QChar(0x2077), QChar(0x2078), QChar(0x2079)};
  QString mark;
  // Each decimal digit is looked up in the table separately: 12 gives the mark for 1 followed by
  // the mark for 2. Callers here pass note numbers counted from 1.
  for (const QChar c : QString::number(number)) mark += digits[c.digitValue()];
  return mark;
}

QString Sentence(const std::optional<QString> &pane) {
  // An empty optional gives an empty text. Otherwise the pane's lines are grouped into paragraphs,
  // and the paragraphs are joined into one sentence line.
  return pane ? PrintedSentence(PrintedParagraphs(*pane)) : QString();
}

TReportRow EmptyValues(const QString &name, int count) {
  TReportRow row{{QStringLiteral("Name"), name}};
  // Every Value column exists from the start with a null value, so cells the tables below do not
  // fill are still present in the row. Count 5 gives Name plus Value1 ... Value5.
  for (int k = 1; k <= count; ++k) row.insert(QStringLiteral("Value%1").arg(k), QVariant());
  return row;
}

}  // namespace

void TReportValues::ApplyTo(TTavReport &report) const {
  for (auto it = Variables.cbegin(); it != Variables.cend(); ++it) report.SetVariable(it.key(), it.value());
  for (const auto &[name, rows] : Datasets) report.SetDataset(name, rows);
}

QStringList PrintedParagraphs(const QString &paneText) {
  QStringList paragraphs;
  QStringList current;
  // The copy is needed because replace changes the string in place. Turning "\r\n" into "\n" lets
  // one split handle both kinds of break.
  const QStringList lines = QString(paneText).replace(QLatin1String("\r\n"), QLatin1String("\n")).split('\n');
  for (const QString &line : lines) {
    // A whitespace-only line ends the current paragraph. Several such lines in a row, or one at
    // the start, produce no empty paragraph: "\r\n\r\nA,\r\nb.\r\n\r\nC" gives "A, b." and "C".
    if (line.trimmed().isEmpty()) {
      if (!current.isEmpty()) paragraphs << current.join(QLatin1Char(' '));
      current.clear();
    } else {
      current << line.trimmed();
    }
  }
  if (!current.isEmpty()) paragraphs << current.join(QLatin1Char(' '));
  return paragraphs;
}

QString PrintedSentence(const QStringList &paragraphs) {
  QString text;
  for (const QString &p : paragraphs) {
    if (!text.isEmpty()) {
      const QChar last = text.back();
      // ". " goes between paragraphs unless the text so far ends in . ) ! ? or a comma, in which
      // case one blank is enough. So "A" and "B." give "A. B.", while "A." and "B" give "A. B".
      text += (last == QLatin1Char('.') || last == QLatin1Char(')') || last == QLatin1Char('!') ||
               last == QLatin1Char('?') || last == QLatin1Char(','))
                  ? QStringLiteral(" ")
                  : QStringLiteral(". ");
    }
    text += p;
  }
  return text;
}

void AddSingleWords(TReportValues &values, int age) {
  TReportDataset &organs = values.Datasets[ReportNames::SingleOrgans];
  TReportDataset notes;
  QStringList noteTexts;
  for (TReportRow &row : organs) {
    // The displayed texts of the row's grade cells, as the window's panes read them.
    const QString coeff1 =
        CellDisplayText(TGridKind::SingleOrgans, false, 1, RawCellText(row.value(QStringLiteral("KOEF1"))));
    const QString coeff2 =
        CellDisplayText(TGridKind::SingleOrgans, false, 3, RawCellText(row.value(QStringLiteral("KOEF2"))));
    const bool shown = !coeff1.isEmpty() && coeff1 != QLatin1String(" ");
    // A row without a functional grade selects no texts in the window: no words.
    const QStringList energy =
        shown ? PrintedParagraphs(
                    EnergyPaneText(coeff2, row.value(QStringLiteral("NAME_NOSOL")).toString(), age)
                        .value_or(QString()))
              : QStringList();
    QStringList refs;
    // Paragraph 0 is the code text, and every later paragraph is a note. Notes are numbered by
    // first appearance across all organ rows and listed once. If one row has notes X and Y and a
    // later row has Y and Z, they get marks 1 2 and 2 3, and dsNotes holds X, Y, Z.
    for (const QString &note : energy.mid(1)) {
      int number = int(noteTexts.indexOf(note)) + 1;
      if (number == 0) {
        noteTexts << note;
        number = int(noteTexts.size());
        notes.append({{QStringLiteral("No"), NoteMark(number)}, {QStringLiteral("Text"), note}});
      }
      refs << NoteMark(number);
    }
    row[QStringLiteral("KOEF1Words")] = shown ? Sentence(FunctionalPaneText(CellCode(coeff1))) : QString();
    // value(0) is empty when the row is not shown.
    row[QStringLiteral("KOEF2Words")] = energy.value(0);
    row[QStringLiteral("KOEF2NoteRefs")] = refs.join(QLatin1Char(' '));
  }
  for (TReportRow &row : values.Datasets[ReportNames::SinglePsycho]) {
    const QString text =
        CellDisplayText(TGridKind::Psycho, false, 1, RawCellText(row.value(QStringLiteral("KOEF1"))));
    const bool shown = !text.isEmpty() && text != QLatin1String(" ");
    row[QStringLiteral("KOEF1Words")] = shown ? Sentence(PsychoStateText(CellCode(text))) : QString();
  }
  // dsNotes is replaced as a whole, so it lists only the notes of the rows handled in this call.
  values.Datasets[ReportNames::Notes] = notes;
}

TReportValues SingleReportValues(const TResultsView &view, bool inColor, const QString &user) {
  TReportValues values;
  const TGradeGridModel &organs = view.Organs();
  TReportDataset organRows;
  // Organ grid column 0 holds the name, and columns 1 and 3 hold the two grades. AddSingleWords
  // passes these same column numbers to CellDisplayText for KOEF1 and KOEF2.
  for (int r = 0; r < organs.rowCount(); ++r)
    organRows.append({{QStringLiteral("NAME_NOSOL"), organs.Raw(r, 0)},
                      {QStringLiteral("KOEF1"), StoredCode(organs.Raw(r, 1))},
                      {QStringLiteral("KOEF2"), StoredCode(organs.Raw(r, 3))}});
  const TGradeGridModel &psycho = view.Psycho();
  TReportDataset psychoRows;
  for (int r = 0; r < psycho.rowCount(); ++r)
    psychoRows.append({{QStringLiteral("NAME_NOSOL"), psycho.Raw(r, 0)},
                       {QStringLiteral("KOEF1"), StoredCode(psycho.Raw(r, 1))}});
  values.Datasets[ReportNames::SingleOrgans] = organRows;
  values.Datasets[ReportNames::SinglePsycho] = psychoRows;
  // Must run after both datasets are stored, because it fills their word columns in place and
  // reads the rows' grade codes and organ names.
  AddSingleWords(values, view.Age());
  values.Variables[QStringLiteral("InColor")] = inColor;
  values.Variables[QStringLiteral("Score")] = view.Score();
  values.Variables[QStringLiteral("ScoreWords")] = view.SingleResultText();
  values.Variables[QStringLiteral("User")] = user;
  values.Variables[QStringLiteral("Measure")] =
      view.Results().isEmpty() ? QString() : TMeasuresModel::TimeText(view.Results().first().Created);
  return values;
}

TReportDataset MultiFullTable(const TResultsView &view) {
  const TGradeGridModel &left = view.MultiLeft();
  const TGradeGridModel &right = view.MultiRight();
  // Left column 0 is the name, so left columns 1 ... n line up with right columns 0 ... n-1, and
  // the right grid is read at the left grid's row numbers. A left grid of 4 columns gives n = 3,
  // which fills Value1 ... 3 and Value6 ... 8.
  const int n = qMin(left.columnCount() - 1, kMultiValues - kRightOffset);
  TReportDataset rows;
  for (int r = 0; r < left.rowCount(); ++r) {
    TReportRow row = EmptyValues(left.Raw(r, 0), kMultiValues);
    for (int k = 1; k <= n; ++k) {
      row[QStringLiteral("Value%1").arg(k)] = StoredCode(left.Raw(r, k));
      row[QStringLiteral("Value%1").arg(kRightOffset + k)] = StoredCode(right.Raw(r, k - 1));
    }
    rows.append(row);
  }
  return rows;
}

TReportDataset MultiResTable(const TResultsView &view) {
  const TGradeGridModel &psycho = view.Psycho();
  // Psycho column 0 is the name, and at most columns 1 ... 5 become Value1 ... Value5.
  const int n = qMin(psycho.columnCount() - 1, kResValues);
  TReportDataset rows;
  for (int r = 0; r < psycho.rowCount(); ++r) {
    TReportRow row = EmptyValues(psycho.Raw(r, 0), kResValues);
    for (int k = 1; k <= n; ++k) row[QStringLiteral("Value%1").arg(k)] = StoredCode(psycho.Raw(r, k));
    rows.append(row);
  }
  return rows;
}

QString MultiColumnCaptions(const TResultsView &view) {
  QString captions;
  // Each caption is followed by "\r\n", the last one included. No captions give an empty text.
  for (const QString &caption : view.MultiRight().Captions()) captions += caption + QStringLiteral("\r\n");
  return captions;
}

TReportValues MultiReportValues(const TResultsView &view, bool inColor, const QString &user) {
  TReportValues values;
  values.Datasets[ReportNames::MultiFull] = MultiFullTable(view);
  values.Datasets[ReportNames::MultiRes] = MultiResTable(view);
  values.Variables[QStringLiteral("InColor")] = inColor;
  values.Variables[QStringLiteral("Score")] = view.Score();
  values.Variables[QStringLiteral("Scores")] = view.Scores();
  values.Variables[QStringLiteral("User")] = user;
  values.Variables[QStringLiteral("MulDatCnt")] = int(view.MultiRight().Captions().size());
  values.Variables[QStringLiteral("MulColCaps")] = MultiColumnCaptions(view);
  return values;
}

QString GraphPeriodText(const QDate &begin, const QDate &end) {
  return QStringLiteral(" с ") + begin.toString(DateDisplayFormat()) + QStringLiteral(" по ") +
         end.toString(DateDisplayFormat());
}

TReportValues GraphReportValues(const QStringList &pictures, const QString &user, const QDate &begin,
                                const QDate &end) {
  TReportValues values;
  // Missing pictures give empty texts: a list with one picture fills Pict1 and sets Pict2 and
  // Pict3 empty.
  for (int k = 0; k < 3; ++k) values.Variables[QStringLiteral("Pict%1").arg(k + 1)] = pictures.value(k);
  values.Variables[QStringLiteral("User")] = user;
  values.Variables[QStringLiteral("Measure")] = GraphPeriodText(begin, end);
  return values;
}

TReportValues DesignerSampleValues(const TResultsView &view, const QString &user, const QString &rowTime) {
  TReportValues values;
  const bool single = view.Kind() == TViewKind::Single;
  const bool multi = view.Kind() == TViewKind::Multi;
  // For the single view, the real single values are taken first. The variables set below then
  // replace InColor, User, Measure and Score, so Measure becomes rowTime.
  if (single) values = SingleReportValues(view, true, user);
  values.Datasets[ReportNames::SingleOrgans];  // registered, empty unless the single view is shown
  values.Datasets[ReportNames::SinglePsycho];
  values.Datasets[ReportNames::MultiFull] = multi ? MultiFullTable(view) : TReportDataset();
  values.Datasets[ReportNames::MultiRes] = multi ? MultiResTable(view) : TReportDataset();
  values.Variables[QStringLiteral("InColor")] = true;
  values.Variables[QStringLiteral("User")] = user;
  values.Variables[QStringLiteral("Measure")] = rowTime;
  values.Variables[QStringLiteral("Score")] = view.Score();
  values.Variables[QStringLiteral("Scores")] = QStringLiteral("35");
  values.Variables[QStringLiteral("PrintText")] = QStringLiteral("Тест справки");
  values.Variables[QStringLiteral("MulDatCnt")] = multi ? int(view.MultiRight().Captions().size()) : 0;
  values.Variables[QStringLiteral("MulColCaps")] = QStringLiteral("01.09\r\n12:00\r\n02.09\r\n13:00");
  for (const char *name : {"Pict1", "Pict2", "Pict3", "Tbl"})
    values.Variables[QLatin1String(name)] = QString();
  return values;
}
