/*
 * Reads a user's stored results into a table and renders it as CSV. ReadResultTable takes each
 * row's organ codes and level inputs and derives grade and level through ResultLevelLight.
 * ResultTableHeader and ResultTableCells produce the columns in the same order, and ResultTableCsv
 * joins them with CsvField quoting. A change to the column order in one of those two functions
 * needs the same change in the other.
 */
#include "export/ResultTable.h"

#include "results/LevelLight.h"
#include "results/MeasuresModel.h"
#include "results/ResultTexts.h"
#include "store/DBMain.h"
#include "store/ResultQueries.h"

#include <QLocale>

namespace ResultTableTexts {
const QString Id = QStringLiteral("Номер");
const QString Time = QStringLiteral("Дата и время");
const QString Functional = QStringLiteral("%1: функциональное состояние");
const QString Energy = QStringLiteral("%1: ресурс, нагрузки и риски");
const QString Grade = QStringLiteral("Общий уровень: оценка");
const QString Level = QStringLiteral("Общий уровень: уровень");
const QString Sem = QStringLiteral("Семафор");
const QString OT = QStringLiteral("Органов в зоне риска");
const QString AddOr = QStringLiteral("Поправка прибора: органы");
const QString AddNo = QStringLiteral("Поправка прибора: нозологии");
const QString Comment = QStringLiteral("Комментарий");
}  // namespace ResultTableTexts

namespace {
QString Organ(int i) { return QString::fromStdString(OrganNames[size_t(i)]); }
QString Code(int code) { return code < 0 ? QString() : QString::number(code); }
}  // namespace

TResultTable ReadResultTable(TfdmMain &dataModule, qint64 userId, const QVector<qint64> &ids) {
  TResultTable table;
  table.UserId = userId;
  const TDbRows user = dataModule.Open(ResultSql::PatientById, {{QStringLiteral("ID_PATIENT"), userId}});
  table.UserName = user.Value(0, QStringLiteral("PATIENT_NAME")).toString();
  // The age is computed once, for today's date, and used for every row's grade and level.
  const int age = AgeOn(user.Value(0, QStringLiteral("BIRTH_DAY")).toDate(), QDate::currentDate());
  const TDbRows rows = dataModule.Open(ResultSql::ResultRowsOfUser, {{QStringLiteral("ID_PATIENT"), userId}});
  table.Rows.reserve(rows.RowCount());
  for (int r = 0; r < rows.RowCount(); ++r) {
    auto value = [&](const QString &name) { return rows.Value(r, name); };
    TResultTableRow row;
    row.Id = value(QStringLiteral("ID_MEASURE")).toLongLong();
    // An empty ids list keeps every result of the user. Otherwise only the listed ids are kept, in
    // the query's row order, and reserve may overshoot.
    if (!ids.isEmpty() && !ids.contains(row.Id)) continue;
    row.Created = value(QStringLiteral("DT_CREATE")).toDateTime();
    // A NULL code counts as not computed.
    auto code = [&](const QString &name) {
      const QVariant v = value(name);
      // -1 later prints as an empty cell through Code.
      return v.isNull() ? -1 : v.toInt();
    };
    for (int i = 0; i < kOrganCount; ++i) row.Functional[size_t(i)] = code(QStringLiteral("RES_Y_%1").arg(i));
    for (int i = 0; i < kResultOrgans; ++i) row.Energy[size_t(i)] = code(QStringLiteral("RES_X_%1").arg(i));
    TLevelInputs in;
    // Unlike the organ codes, these inputs turn NULL into 0 through QVariant::toInt.
    in.Sem = value(QStringLiteral("SEM")).toInt();
    in.OT = value(QStringLiteral("O_T")).toInt();
    in.AddOr = value(QStringLiteral("ADD_OR")).toInt();
    in.AddNo = value(QStringLiteral("ADD_NO")).toInt();
    in.Val = value(QStringLiteral("VAL")).toInt();
    in.Tag = value(QStringLiteral("TAG")).toInt();
    // The level is derived with an empty text argument, so the row holds only the numeric grade
    // and level.
    const TLevelLight light = ResultLevelLight(in, age, QString());
    row.Grade = light.Grade;
    row.Level = light.Level;
    row.Sem = in.Sem;
    row.OT = in.OT;
    row.AddOr = in.AddOr;
    row.AddNo = in.AddNo;
    row.Comment = TMeasuresModel::CommentText(value(QStringLiteral("COMMENT")).toString());
    table.Rows << row;
  }
  return table;
}

QStringList ResultTableHeader() {
  using namespace ResultTableTexts;
  QStringList header{Id, Time};
  for (int i = 0; i < kOrganCount; ++i) {
    // Organs with an index below kResultOrgans get two columns, functional state and then energy.
    // The rest get one column headed by the organ name alone, matching the cell loop in
    // ResultTableCells.
    header << (i < kResultOrgans ? Functional.arg(Organ(i)) : Organ(i));
    if (i < kResultOrgans) header << Energy.arg(Organ(i));
  }
  header << Grade << Level << Sem << OT << AddOr << AddNo << Comment;
  return header;
}

QStringList ResultTableCells(const TResultTableRow &row) {
  QStringList cells{QString::number(row.Id), row.Created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
  for (int i = 0; i < kOrganCount; ++i) {
    // A code of -1 gives an empty cell; every other code is written as its number.
    cells << Code(row.Functional[size_t(i)]);
    if (i < kResultOrgans) cells << Code(row.Energy[size_t(i)]);
  }
  cells << QString::number(row.Grade) << QString::number(row.Level) << QString::number(row.Sem)
        << QString::number(row.OT) << QString::number(row.AddOr) << QString::number(row.AddNo) << row.Comment;
  return cells;
}

QChar CsvSeparator(const QLocale &locale) {
  // A Russian locale gets ';', and any other locale gets ','.
  return locale.language() == QLocale::Russian ? QLatin1Char(';') : QLatin1Char(',');
}

QString CsvField(const QString &text, QChar separator) {
  bool quote = false;
  for (const QChar c : text)
    if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      quote = true;
      break;
    }
  if (!quote) return text;
  return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) +
         QLatin1Char('"');
}

QByteArray ResultTableCsv(const TResultTable &table, QChar separator, bool withBom) {
  QString out;
  out.reserve(256 + table.Rows.size() * 256);
  auto line = [&](const QStringList &cells) {
    for (int i = 0; i < cells.size(); ++i) {
      if (i > 0) out += separator;
      out += CsvField(cells[i], separator);
    }
    // Each line, header included, ends with CR LF.
    out += QLatin1String("\r\n");
  };
  line(ResultTableHeader());
  for (const TResultTableRow &row : table.Rows) line(ResultTableCells(row));
  // withBom prefixes the three-byte UTF-8 byte order mark to the encoded text.
  return withBom ? QByteArray("\xEF\xBB\xBF") + out.toUtf8() : out.toUtf8();
}
