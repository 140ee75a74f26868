// Stored results as a table for spreadsheets and other tools: one row per result with its time, every
// grade code by organ name, the overall level (as the results window's light gives it) and its inputs,
// and the diary comment. Written as CSV (UTF-8, a header row, fields quoted as RFC 4180 says); sarvo-db
// also prints it as JSON.
#pragma once

#include "engine/OrganNames.h"

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

class TfdmMain;

constexpr int kResultOrgans = 18;  // items with both codes; 18 ... 20 have the functional code only

struct TResultTableRow {
  qint64 Id = 0;
  QDateTime Created;
  std::array<int, kOrganCount> Functional{};  // RES_Y_i; negative: not computed
  std::array<int, kResultOrgans> Energy{};    // RES_X_i; negative: not computed
  int Grade = 0;  // the overall level's grade (1 ... 5) and level (1 ... 6), stored or by the rule
  int Level = 0;
  int Sem = 0, OT = 0, AddOr = 0, AddNo = 0;  // the inputs
  QString Comment;                            // the diary text ("" when none)
};

struct TResultTable {
  qint64 UserId = 0;
  QString UserName;
  QVector<TResultTableRow> Rows;  // newest first
};

// The results of a user (all, or only those of ids), newest first. Throws TDbError.
TResultTable ReadResultTable(TfdmMain &dataModule, qint64 userId, const QVector<qint64> &ids = {});

namespace ResultTableTexts {
extern const QString Id;          // "Номер"
extern const QString Time;        // "Дата и время"
extern const QString Functional;  // "%1: функциональное состояние"
extern const QString Energy;      // "%1: ресурс, нагрузки и риски"
extern const QString Grade;       // "Общий уровень: оценка"
extern const QString Level;       // "Общий уровень: уровень"
extern const QString Sem;         // "Семафор"
extern const QString OT;          // "Органов в зоне риска"
extern const QString AddOr;       // "Поправка прибора: органы"
extern const QString AddNo;       // "Поправка прибора: нозологии"
extern const QString Comment;     // "Комментарий"
}  // namespace ResultTableTexts

// The column captions, in the order of the cells.
QStringList ResultTableHeader();
// The cells of a row as text: the time as yyyy-MM-dd hh:mm:ss, a code not computed as "".
QStringList ResultTableCells(const TResultTableRow &row);

// ";" under a Russian locale (where "," is the decimal separator), "," otherwise.
QChar CsvSeparator(const QLocale &locale);
// One CSV field: quoted when it holds the separator, a quote, CR or LF (quotes doubled).
QString CsvField(const QString &text, QChar separator);
// The whole table: UTF-8, the header row, one row per result, every line ended by CR LF. A file for
// spreadsheets starts with the byte-order mark (withBom): they then read it as UTF-8.
QByteArray ResultTableCsv(const TResultTable &table, QChar separator, bool withBom);
