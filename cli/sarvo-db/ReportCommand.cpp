// sarvo-db report: the results window's printed reports as PDF files without the window: the single
// view (one result) or the multi view (two to five) through the templates S and M, or the graph page
// through Gr1 / Gr3, with the same report data (results/ResultsReport) and the same graph pictures
// (results/GraphPainter) as the window prints.
#include "cli/sarvo-db/DbCommands.h"

#include "common/DialogService.h"
#include "engine/OrganNames.h"
#include "report/ReportError.h"
#include "report/ReportTemplates.h"
#include "report/TavReport.h"
#include "results/GraphPainter.h"
#include "results/GraphSeries.h"
#include "results/MeasuresModel.h"
#include "results/ResultTexts.h"
#include "results/ResultsReport.h"
#include "results/ResultsView.h"
#include "store/DBMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// The two usage forms: a results report (--result, optional --bw) or a graph report (--user,
// --graph, --from, --to, optional flags); both need the database path and --pdf.
const QString kReportUsage = QStringLiteral(
    "использование: sarvo-db report БАЗА --result НОМЕР[,НОМЕР...] [--bw] --pdf ФАЙЛ или БАЗА --user НОМЕР "
    "--graph ПУНКТ[,ПУНКТ...] --from ДАТА --to ДАТА [--risks] [--by-time] [--sheets] --pdf ФАЙЛ");

// The parsed command line: path is the single positional argument, values maps each value option
// to its text, and flags collects the flags seen; a repeated flag appears twice, which is harmless
// because callers only test contains().
struct TReportOptions {
  QString path;
  QMap<QString, QString> values;
  QStringList flags;
};

// Options with a value, flags and one positional argument; false with ERROR otherwise.
bool ParseOptions(const QStringList &args, TReportOptions &o, QString &error) {
  const QStringList withValue = {QStringLiteral("--result"), QStringLiteral("--pdf"),
                                 QStringLiteral("--user"),   QStringLiteral("--graph"),
                                 QStringLiteral("--from"),   QStringLiteral("--to")};
  const QStringList flags = {QStringLiteral("--bw"), QStringLiteral("--risks"), QStringLiteral("--by-time"),
                             QStringLiteral("--sheets")};
  for (int i = 0; i < args.size(); ++i) {
    if (withValue.contains(args[i])) {
      // An option given twice, or given last with no value, fails instead of overwriting; for
      // example "--pdf a.pdf --pdf b.pdf" is rejected.
      if (i + 1 >= args.size() || o.values.contains(args[i])) {
        error = args[i] + QStringLiteral(" needs one value");
        return false;
      }
      o.values[args[i]] = args[i + 1];
      ++i;
    } else if (flags.contains(args[i])) {
      o.flags << args[i];
    } else if (args[i].startsWith(QLatin1String("--")) || !o.path.isEmpty()) {
      error = QStringLiteral("неизвестный аргумент ") + args[i];
      return false;
    } else {
      o.path = args[i];
    }
  }
  return true;
}

// A list of whole numbers from LOW to HIGH, each once, in the order given.
bool ParseNumbers(const QString &text, qint64 low, qint64 high, QVector<qint64> &numbers) {
  // Example: "3, 1,3" with LOW 1 gives {3, 1}, because each part is trimmed, the repeated 3 is
  // dropped and input order is kept. An empty part, as in "1,,2" or an empty TEXT, fails
  // toLongLong and rejects the whole list.
  for (const QString &part : text.split(QLatin1Char(','))) {
    bool ok = false;
    const qint64 n = part.trimmed().toLongLong(&ok);
    if (!ok || n < low || n > high) return false;
    if (!numbers.contains(n)) numbers << n;
  }
  return !numbers.isEmpty();
}

// Loads the template of Data/ beside the tool, fills it and writes the PDF; a template or output
// error is reported with the operator's message (file and line).
int WriteReport(const QString &name, const TReportValues &values, const QString &pdf) {
  TTavReport report;
  try {
    // Template first, then values, then export; any of the three may throw, and only the two
    // report error types are turned into a result here, while others pass up to the caller.
    report.LoadTemplate(name);
    values.ApplyTo(report);
    report.ExportPdf(pdf);
  } catch (const TReportTemplateError &e) {
    return DbCommandError(ReportErrorText(e));
  } catch (const TReportOutputError &e) {
    return DbCommandError(ReportErrorText(e));
  }
  // On success the only stdout output is the PDF's absolute path in native separators.
  std::printf("%s\n", Utf8(QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath())).c_str());
  return 0;
}

int ResultsReport(TfdmMain &dm, const TReportOptions &o) {
  QVector<qint64> ids;
  // Ids start at 1, and the upper bound is the largest qint64, so only syntax and sign are checked
  // here; whether each id exists is checked later.
  if (!ParseNumbers(o.values.value(QStringLiteral("--result")), 1, std::numeric_limits<qint64>::max(), ids))
    return DbCommandError(QStringLiteral("--result: нужны номера результатов больше 0"));
  // The limit counts ids after duplicates are removed, so "1,1,2" counts as two.
  if (ids.size() > TMeasuresModel::kMaxChecked)
    return DbCommandError(QStringLiteral("не больше %1 результатов сразу").arg(TMeasuresModel::kMaxChecked));
  qint64 owner = 0;
  QString error;
  // This rejects ids of different users and reorders ids oldest first, so the multi report's
  // columns follow creation time, not input order.
  if (!OrderResultsOfOneUser(dm, ids, owner, error)) return DbCommandError(error);
  TPatientData patient;
  if (!ReadPatient(dm, owner, patient))
    return DbCommandError(QStringLiteral("нет пользователя %1").arg(owner));
  TResultsView view(&dm);
  view.SetPatient(patient);
  // ShowSingle and ShowMulti return the ids they could not show, and only the first one is
  // reported.
  const QVector<qint64> missing = ids.size() == 1 ? view.ShowSingle(ids.first()) : view.ShowMulti(ids);
  if (!missing.isEmpty()) return DbCommandError(QStringLiteral("нет результата %1").arg(missing.first()));
  const bool inColor = !o.flags.contains(QStringLiteral("--bw"));
  const QString user = PatientInfoText(patient.Name, view.Age());
  // One id uses the Single template with single-view values; two up to kMaxChecked use Multi. Both
  // write to the --pdf path, which RunReport has already required.
  return ids.size() == 1 ? WriteReport(ReportTemplates::Single, SingleReportValues(view, inColor, user),
                                       o.values[QStringLiteral("--pdf")])
                         : WriteReport(ReportTemplates::Multi, MultiReportValues(view, inColor, user),
                                       o.values[QStringLiteral("--pdf")]);
}

// Returns an invalid QDate for text not in yyyy-MM-dd form; callers test isValid().
QDate ParseDay(const QString &text) {
  return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

int GraphReport(TfdmMain &dm, const TReportOptions &o) {
  bool ok = false;
  // A missing --user gives empty text, which fails toLongLong, so one error covers both a missing
  // and a malformed number.
  const qint64 userId = o.values.value(QStringLiteral("--user")).toLongLong(&ok);
  if (!ok || userId <= 0)
    return DbCommandError(QStringLiteral("--graph: нужен --user НОМЕР (число больше 0)"));
  QVector<qint64> items;
  // Graph items are organ indices from 0 to kOrganCount - 1; duplicates are dropped before the
  // count is compared with kGraphSlots.
  if (!ParseNumbers(o.values.value(QStringLiteral("--graph")), 0, kOrganCount - 1, items))
    return DbCommandError(QStringLiteral("--graph: номера пунктов от 0 до %1").arg(kOrganCount - 1));
  if (items.size() > kGraphSlots) return DbCommandError(GraphTexts::ThreeGraphs);
  const QDate from = ParseDay(o.values.value(QStringLiteral("--from")));
  const QDate to = ParseDay(o.values.value(QStringLiteral("--to")));
  if (!from.isValid() || !to.isValid())
    return DbCommandError(QStringLiteral("--from и --to: даты в виде гггг-ММ-дд"));
  // Equal dates are accepted as a one-day range.
  if (from > to) return DbCommandError(QStringLiteral("--from позже --to"));
  TPatientData patient;
  if (!ReadPatient(dm, userId, patient))
    return DbCommandError(QStringLiteral("нет пользователя %1").arg(userId));
  // The items the graph page lists for the user's sex.
  QVector<TOrganItem> list;
  // Items missing from this list are rejected inside the loop below, so pictures for earlier items
  // may already have been written when that error ends the command.
  if (!LoadOrganItems(*dm.DB(), patient.Sex, list)) return DbCommandError(GraphTexts::OrganListFailed);
  // Without --risks the graphs show states, and without --by-time the axis uses even spacing.
  const TGraphInfo info =
      o.flags.contains(QStringLiteral("--risks")) ? TGraphInfo::Risks : TGraphInfo::States;
  const TGraphAxis axis =
      o.flags.contains(QStringLiteral("--by-time")) ? TGraphAxis::ByTime : TGraphAxis::Even;
  // The pictures stay in this temporary directory until it is removed when GraphReport returns,
  // which happens after WriteReport has read them.
  QTemporaryDir pictures;
  if (!pictures.isValid()) return DbCommandError(QStringLiteral("не удалось создать временную папку"));
  QStringList paths;
  for (qint64 item : items) {
    const auto listed =
        std::find_if(list.cbegin(), list.cend(), [item](const TOrganItem &i) { return i.Item == item; });
    if (listed == list.cend())
      return DbCommandError(QStringLiteral("пункт %1 не относится к полу пользователя").arg(item));
    const TGraphLoad load = LoadGraph(*dm.DB(), patient.Id, int(item), listed->Caption, info, axis, from, to);
    switch (load.Outcome) {
      case TGraphOutcome::Failed: return DbCommandError(GraphTexts::DataFailed);
      case TGraphOutcome::NoData:
      case TGraphOutcome::NoRisks:
        // As on the page: the chart shows no graph and prints no picture.
        std::fprintf(stderr, "sarvo-db: %s: %s\n", Utf8(listed->Caption).c_str(),
                     Utf8(load.Outcome == TGraphOutcome::NoData ? GraphTexts::NoData : load.Title).c_str());
        // An empty path keeps the item's slot, so the n-th entry of paths always belongs to the
        // n-th item passed to GraphReportValues.
        paths << QString();
        continue;
      case TGraphOutcome::Drawn: break;
    }
    // Files are named by slot: the second item writes Pict2.bmp even when the first item had no
    // data and wrote nothing.
    const QString path = pictures.filePath(QStringLiteral("Pict%1.bmp").arg(paths.size() + 1));
    if (!GraphPicture(kDefaultGraphPictureSize, load.Title, &load.Graph, TGraphLook()).save(path, "BMP"))
      return DbCommandError(QStringLiteral("не удалось записать рисунок ") + path);
    paths << path;
  }
  // Age is computed for today's date, not for the chosen range.
  const QString user = PatientInfoText(patient.Name, AgeOn(patient.BirthDay, QDate::currentDate()));
  // --sheets selects GraphsPages; the default is GraphsOnePage.
  const QString name = o.flags.contains(QStringLiteral("--sheets")) ? ReportTemplates::GraphsPages
                                                                    : ReportTemplates::GraphsOnePage;
  return WriteReport(name, GraphReportValues(paths, user, from, to), o.values[QStringLiteral("--pdf")]);
}

}  // namespace

int RunReport(const QStringList &args) {
  TReportOptions o;
  QString error;
  if (!ParseOptions(args, o, error)) return DbCommandError(error);
  const bool results = o.values.contains(QStringLiteral("--result"));
  const bool graphs = o.values.contains(QStringLiteral("--graph"));
  // results == graphs is true both when neither --result nor --graph is given and when both are,
  // so exactly one report kind must be chosen.
  if (o.path.isEmpty() || results == graphs || !o.values.contains(QStringLiteral("--pdf")))
    return DbCommandError(kReportUsage);
  // Graph-only options together with --result are rejected rather than silently ignored.
  if (results &&
      (o.values.contains(QStringLiteral("--user")) || o.values.contains(QStringLiteral("--from")) ||
       o.values.contains(QStringLiteral("--to")) || o.flags.contains(QStringLiteral("--risks")) ||
       o.flags.contains(QStringLiteral("--by-time")) || o.flags.contains(QStringLiteral("--sheets"))))
    return DbCommandError(QStringLiteral("--result не сочетается с параметрами графиков"));
  if (graphs && o.flags.contains(QStringLiteral("--bw")))
    return DbCommandError(QStringLiteral("--bw только для --result (графики печатаются как нарисованы)"));
  TfdmMain dm;
  if (!OpenDbModule(dm, o.path, error)) return DbCommandError(error);
  try {
    // A TDbError from any database read in either report becomes the command's error result; the
    // database is opened before either report runs.
    return results ? ResultsReport(dm, o) : GraphReport(dm, o);
  } catch (const TDbError &e) {
    return DbCommandError(e.message());
  }
}
