// sarvo-db results / show: a user's results and the single, multi or trend view of chosen results,
// read through the same models the results window shows (cell texts, colours, lights, texts).
#include "cli/sarvo-db/DbCommands.h"

#include "common/DialogService.h"
#include "results/GradeGridModel.h"
#include "results/MeasuresModel.h"
#include "results/ResultTexts.h"
#include "results/ResultsView.h"
#include "store/DBMain.h"
#include "store/ResultQueries.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Unlike ReportCommand's parser, any number of positional arguments is collected, and each command
// checks the count itself; error holds the first problem found and is empty when parsing
// succeeded.
struct TArgs {
  QStringList positional;
  QMap<QString, QString> values;
  QStringList flags;
  QString error;
};

TArgs Parse(const QStringList &args, const QStringList &withValue, const QStringList &flags) {
  TArgs a;
  for (int i = 0; i < args.size(); ++i) {
    if (withValue.contains(args[i])) {
      // A repeated or value-less option stops parsing at once; the partly filled TArgs is
      // returned, but callers check error before using anything else.
      if (i + 1 >= args.size() || a.values.contains(args[i])) {
        a.error = args[i] + QStringLiteral(": нужно одно значение");
        return a;
      }
      a.values[args[i]] = args[i + 1];
      ++i;
    } else if (flags.contains(args[i])) {
      a.flags << args[i];
    } else if (args[i].startsWith(QLatin1String("--"))) {
      a.error = QStringLiteral("неизвестный параметр ") + args[i];
      return a;
    } else {
      a.positional << args[i];
    }
  }
  return a;
}

// An invalid QVariant, meaning an uncoloured cell, becomes JSON null; otherwise the colour's
// name(), in "#rrggbb" form.
json ColourJson(const QVariant &fill) {
  return fill.isValid() ? json(Utf8(fill.value<QColor>().name())) : json(nullptr);
}

// A grid as the window shows it: the captions, and every cell's displayed text, stored text, colour
// (none: not coloured) and the trend view's dominant mark.
json GridJson(const QAbstractItemModel &model) {
  // Captions come from CaptionRole, whereas PrintGrid uses the header's default display text with
  // newlines turned into spaces.
  json captions = json::array();
  for (int c = 0; c < model.columnCount(); ++c)
    captions.push_back(Utf8(model.headerData(c, Qt::Horizontal, TGradeGridModel::CaptionRole).toString()));
  json rows = json::array();
  for (int r = 0; r < model.rowCount(); ++r) {
    json row = json::array();
    for (int c = 0; c < model.columnCount(); ++c) {
      const QModelIndex i = model.index(r, c);
      // Each cell becomes an object with four keys; a role the model returns nothing for yields
      // empty text or false through QVariant's conversions.
      row.push_back({{"text", Utf8(i.data(Qt::DisplayRole).toString())},
                     {"raw", Utf8(i.data(TGradeGridModel::RawTextRole).toString())},
                     {"colour", ColourJson(i.data(TGradeGridModel::FillRole))},
                     {"dominant", i.data(TGradeGridModel::DominantRole).toBool()}});
    }
    rows.push_back(row);
  }
  return {{"captions", captions}, {"rows", rows}};
}

// Names a view kind for the JSON "view" key; None, and any value outside the listed cases, gives
// "none".
const char *ViewName(TViewKind kind) {
  switch (kind) {
    case TViewKind::Single: return "single";
    case TViewKind::Multi: return "multi";
    case TViewKind::Trend: return "trend";
    case TViewKind::None: break;
  }
  return "none";
}

json ViewJson(const TResultsView &view) {
  json results = json::array();
  for (const TShownResult &r : view.Results())
    results.push_back({{"id", r.Id}, {"time", Utf8(TMeasuresModel::TimeText(r.Created))}});
  json lights = json::array();
  for (const TLevelLight &l : view.Lights())
    lights.push_back({{"grade", l.Grade},
                      {"level", l.Level},
                      {"colour_code", l.ColourCode},
                      {"colour", Utf8(l.Colour().name())},
                      {"thick_outline", l.ThickOutline},
                      {"label", Utf8(l.Label)}});
  // The "view" value tells a reader which grid keys follow: "organs" and "organ_texts" for the
  // single view, and "multi_left" and "multi_right" for every other kind, including trend.
  json out = {{"view", ViewName(view.Kind())},
              {"user",
               {{"id", view.Patient().Id},
                {"name", Utf8(view.Patient().Name)},
                {"age", view.Age()},
                {"info", Utf8(PatientInfoText(view.Patient().Name, view.Age()))}}},
              {"results", results},
              {"lights", lights},
              {"score", view.Score()},
              {"scores", Utf8(view.Scores())},
              {"level", view.LastLevel()},
              {"texts",
               {{"single_result", Utf8(view.SingleResultText())},
                {"result_desc", Utf8(view.ResultDescText())},
                {"trend_level", Utf8(view.TrendLevelInfo())},
                {"organ_info", Utf8(view.OrganInfoText())},
                {"nosol_info", Utf8(view.NosolInfoText())}}}};
  json grids;
  if (view.Kind() == TViewKind::Single) {
    grids["organs"] = GridJson(view.Organs());
    // The texts of each organ's row as the window shows them when the row is selected, and its
    // organ-state text (the window's double click; none when the row opens no window).
    json organs = json::array();
    const TGradeGridModel &g = view.Organs();
    for (int r = 0; r < g.rowCount(); ++r) {
      // Column 0 holds the organ name, column 1 the functional code text and column 3 the energy
      // text; column 2 is not used here.
      const std::optional<QString> functional = FunctionalPaneText(CellCode(g.Text(r, 1)));
      const std::optional<QString> energy = EnergyPaneText(g.Text(r, 3), g.Text(r, 0), view.Age());
      // A functional cell that is empty or a single space counts as not shown, and both pane texts
      // are then null even when they could be computed.
      const bool shown = !g.Text(r, 1).isEmpty() && g.Text(r, 1) != QLatin1String(" ");
      organs.push_back({{"organ", Utf8(g.Text(r, 0))},
                        {"functional", shown && functional ? json(Utf8(*functional)) : json(nullptr)},
                        {"energy", shown && energy ? json(Utf8(*energy)) : json(nullptr)},
                        {"state", view.OrganMatrix(r) ? json(Utf8(view.OrganStateText(r))) : json(nullptr)}});
    }
    out["organ_texts"] = organs;
  } else {
    grids["multi_left"] = GridJson(view.MultiLeft());
    grids["multi_right"] = GridJson(view.MultiRight());
  }
  // The psycho grid is written for every view kind.
  grids["psycho"] = GridJson(view.Psycho());
  out["grids"] = grids;
  return out;
}

// Replaces only CRLF pairs with " / " so a multi-line text fits on one output line; a lone \n is
// left in place.
QString Line(const QString &text) {
  return QString(text).replace(QLatin1String("\r\n"), QLatin1String(" / "));
}

// Plain-text table with cells joined by " | "; a positive firstWidth pads the first column to that
// width without truncating longer text, and 0 leaves it unpadded.
void PrintGrid(const QAbstractItemModel &model, int firstWidth) {
  QStringList head;
  for (int c = 0; c < model.columnCount(); ++c) {
    const QString caption =
        model.headerData(c, Qt::Horizontal).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
    head << (c == 0 && firstWidth > 0 ? caption.leftJustified(firstWidth) : caption);
  }
  std::printf("%s\n", Utf8(head.join(QStringLiteral(" | "))).c_str());
  for (int r = 0; r < model.rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c) {
      const QString text = model.index(r, c).data().toString();
      cells << (c == 0 && firstWidth > 0 ? text.leftJustified(firstWidth) : text);
    }
    std::printf("%s\n", Utf8(cells.join(QStringLiteral(" | "))).c_str());
  }
}

// Text counterpart of ViewJson: the user line, each result and light, the organ table or the two
// multi grids, then the psycho grid and the description.
void PrintView(const TResultsView &view) {
  std::printf("%s\n", Utf8(PatientInfoText(view.Patient().Name, view.Age())).c_str());
  for (const TShownResult &r : view.Results())
    std::printf("Тестирование от %s (%lld)\n", Utf8(TMeasuresModel::TimeText(r.Created)).c_str(),
                static_cast<long long>(r.Id));
  for (const TLevelLight &l : view.Lights())
    std::printf("Общий уровень здоровья: оценка %d, уровень %d%s%s\n", l.Grade, l.Level,
                l.Label.isEmpty() ? "" : ", ", Utf8(l.Label).c_str());
  // Empty texts are skipped, so nothing is printed for a text the current view kind leaves empty.
  for (const QString &t : {view.SingleResultText(), view.TrendLevelInfo()})
    if (!t.isEmpty()) std::printf("%s\n", Utf8(Line(t)).c_str());
  std::printf("\n");
  if (view.Kind() == TViewKind::Single) {
    const TGradeGridModel &g = view.Organs();
    // Single view: columns 0, 1 and 3 of the organ grid with the first padded to 40; the third
    // caption is a fixed literal.
    std::printf("%s | %s | %s\n", Utf8(ResultTexts::OrgansCaption.leftJustified(40)).c_str(),
                Utf8(ResultTexts::FunctionalCaption).c_str(), "Ресурс, нагрузки и риски");
    for (int r = 0; r < g.rowCount(); ++r)
      std::printf("%s | %s | %s\n", Utf8(g.Text(r, 0).leftJustified(40)).c_str(), Utf8(g.Text(r, 1)).c_str(),
                  Utf8(g.Text(r, 3)).c_str());
    std::printf("\n");
    // Then, for each organ with a state matrix, its name and state text, with CRLF turned back
    // into newlines and a blank line after.
    for (int r = 0; r < g.rowCount(); ++r)
      if (view.OrganMatrix(r))
        std::printf("%s\n%s\n\n", Utf8(g.Text(r, 0)).c_str(),
                    Utf8(QString(view.OrganStateText(r)).replace(QLatin1String("\r\n"), QLatin1String("\n")))
                        .c_str());
  } else {
    PrintGrid(view.MultiLeft(), 40);
    std::printf("\n");
    PrintGrid(view.MultiRight(), 0);
    // The organ and nosol info texts are printed together, and only when the organ info text is
    // not empty.
    if (!view.OrganInfoText().isEmpty())
      std::printf("\n%s\n%s\n", Utf8(view.OrganInfoText()).c_str(), Utf8(view.NosolInfoText()).c_str());
  }
  std::printf("\n");
  PrintGrid(view.Psycho(), 40);
  if (!view.ResultDescText().isEmpty())
    std::printf("%s\n", Utf8(Line(view.ResultDescText().trimmed())).c_str());
}

}  // namespace

// Reads one patient row by id and returns false when there is none. Sex is true only when the SEX
// column equals 1; any other value, null included, gives false. The id is narrowed to int.
bool ReadPatient(TfdmMain &dm, qint64 id, TPatientData &patient) {
  const TDbRows rows = dm.Open(ResultSql::PatientById, {{QStringLiteral("ID_PATIENT"), id}});
  if (rows.RowCount() == 0) return false;
  patient.Id = int(id);
  patient.Name = rows.Value(0, QStringLiteral("PATIENT_NAME")).toString();
  patient.BirthDay = rows.Value(0, QStringLiteral("BIRTH_DAY")).toDate();
  patient.Sex = rows.Value(0, QStringLiteral("SEX")).toInt() == 1;
  patient.Email = rows.Value(0, QStringLiteral("RECEIVER_EMAIL")).toString();
  return true;
}

// Looks up each result's owner and creation time, failing on the first unknown id or on a second
// owner. Example: ids {7, 5} where 5 is older become {5, 7}. stable_sort keeps the input order for
// equal times. With an empty ids list owner stays 0 and the call succeeds.
bool OrderResultsOfOneUser(TfdmMain &dm, QVector<qint64> &ids, qint64 &owner, QString &error) {
  owner = 0;
  QVector<QPair<QDateTime, qint64>> order;
  for (qint64 id : ids) {
    const TDbRows rows = dm.Open(ResultSql::MeasureOwner, {{QStringLiteral("ID_MEASURE"), id}});
    if (rows.RowCount() == 0) {
      error = QStringLiteral("нет результата %1").arg(id);
      return false;
    }
    const qint64 user = rows.Value(0, QStringLiteral("ID_PATIENT")).toLongLong();
    if (owner != 0 && user != owner) {
      error = QStringLiteral("результаты принадлежат разным пользователям");
      return false;
    }
    owner = user;
    const TDbRows time = dm.Open(ResultSql::MeasureTime, {{QStringLiteral("ID_MEASURE"), id}});
    order.append({time.Value(0, QStringLiteral("DT_CREATE")).toDateTime(), id});
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto &x, const auto &y) { return x.first < y.first; });
  ids.clear();
  for (const auto &entry : order) ids << entry.second;
  return true;
}

int RunResults(const QStringList &args) {
  const TArgs a =
      Parse(args, {QStringLiteral("--user")}, {QStringLiteral("--json"), QStringLiteral("--csv")});
  if (!a.error.isEmpty()) return DbCommandError(a.error);
  bool ok = false;
  // A missing --user gives empty text, which fails the number check along with malformed or
  // non-positive numbers.
  const qint64 user = a.values.value(QStringLiteral("--user")).toLongLong(&ok);
  if (a.positional.size() != 1 || !ok || user <= 0)
    return DbCommandError(
        QStringLiteral("использование: sarvo-db results БАЗА --user НОМЕР [--csv | --json]"));
  TfdmMain dm;
  QString error;
  if (!OpenDbModule(dm, a.positional[0], error)) return DbCommandError(error);
  try {
    TPatientData patient;
    if (!ReadPatient(dm, user, patient))
      return DbCommandError(
          QStringLiteral("в %2 нет пользователя %1 (см. sarvo-db users)").arg(user).arg(a.positional[0]));
    // --csv and --json exclude each other; this is checked after the patient lookup, so an unknown
    // user is reported first.
    const bool csv = a.flags.contains(QStringLiteral("--csv"));
    if (csv && a.flags.contains(QStringLiteral("--json")))
      return DbCommandError(QStringLiteral("results: либо --csv, либо --json"));
    if (csv || a.flags.contains(QStringLiteral("--json"))) return PrintResultsTable(dm, user, csv);
    TMeasuresModel list(&dm);
    // Plain listing: the name, then one tab-separated line per result with id, time, "Дневник" or
    // "-" for the comment mark, and the comment on one line.
    list.Open(int(user));
    {
      std::printf("%s\n", Utf8(patient.Name).c_str());
      for (int r = 0; r < list.Count(); ++r) {
        const TMeasureRow &m = list.Row(r);
        std::printf("%lld\t%s\t%s\t%s\n", static_cast<long long>(m.Id),
                    Utf8(TMeasuresModel::TimeText(m.Created)).c_str(), m.HasComment ? "Дневник" : "-",
                    Utf8(Line(TMeasuresModel::CommentText(m.Comment))).c_str());
      }
    }
  } catch (const TDbError &e) {
    return DbCommandError(e.message());
  }
  return 0;
}

int RunShow(const QStringList &args) {
  const TArgs a =
      Parse(args, {QStringLiteral("--result")}, {QStringLiteral("--trend"), QStringLiteral("--json")});
  if (!a.error.isEmpty()) return DbCommandError(a.error);
  if (a.positional.size() != 1 || !a.values.contains(QStringLiteral("--result")))
    return DbCommandError(
        QStringLiteral("использование: sarvo-db show БАЗА --result НОМЕР[,НОМЕР...] [--trend] [--json]"));
  QVector<qint64> ids;
  // Same id rules as the report command: parts are trimmed and must be above 0, duplicates are
  // dropped, and input order does not matter because the ids are reordered by time below.
  for (const QString &part : a.values.value(QStringLiteral("--result")).split(QLatin1Char(','))) {
    bool ok = false;
    const qint64 id = part.trimmed().toLongLong(&ok);
    if (!ok || id <= 0)
      return DbCommandError(
          QStringLiteral("--result: нужны номера результатов больше 0, а не «%1»").arg(part));
    if (!ids.contains(id)) ids << id;
  }
  if (ids.size() > TMeasuresModel::kMaxChecked)
    return DbCommandError(
        QStringLiteral("не больше %1 результатов за один раз").arg(TMeasuresModel::kMaxChecked));
  TfdmMain dm;
  QString error;
  if (!OpenDbModule(dm, a.positional[0], error)) return DbCommandError(error);
  try {
    qint64 owner = 0;
    if (!OrderResultsOfOneUser(dm, ids, owner, error)) return DbCommandError(error);
    TPatientData patient;
    if (!ReadPatient(dm, owner, patient))
      return DbCommandError(QStringLiteral("нет пользователя %1").arg(owner));
    TResultsView view(&dm);
    view.SetPatient(patient);
    // As in the window: the trend view needs two results; one result is always the single view.
    QVector<qint64> missing;
    // --trend is ignored with a single id, which always shows the single view.
    if (ids.size() == 1)
      missing = view.ShowSingle(ids.first());
    else if (a.flags.contains(QStringLiteral("--trend")))
      missing = view.ShowTrend(ids);
    else
      missing = view.ShowMulti(ids);
    if (!missing.isEmpty()) return DbCommandError(QStringLiteral("нет результата %1").arg(missing.first()));
    // JSON output is indented by two spaces; otherwise the plain-text layout of PrintView is used.
    if (a.flags.contains(QStringLiteral("--json")))
      std::printf("%s\n", ViewJson(view).dump(2).c_str());
    else
      PrintView(view);
  } catch (const TDbError &e) {
    return DbCommandError(e.message());
  }
  return 0;
}
