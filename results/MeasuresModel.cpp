/*
 * A table model of one patient's measurements, with a check column, a time column and a diary
 * flag, read through the data module. Open, Reload and Close each reset the model, and Reload
 * keeps the checks by measurement id. FCheckedMeasCnt counts the checked rows alongside each row's
 * Checked flag, and checking beyond kMaxChecked is refused with a message. Deleting and posting a
 * comment write through the data module and then update the rows. Successful check changes and
 * comment posts emit Posted.
 */
#include "results/MeasuresModel.h"

#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "engine/SharedRoutines.h"
#include "store/DBMain.h"
#include "store/TavLogs.h"

#include <QSet>

namespace MeasuresTexts {
const QString CheckColumn = QStringLiteral("Выбор");
const QString TimeColumn = QStringLiteral("Время теста");
const QString DiaryColumn = QStringLiteral("Дневник");
const QString DeleteFailed = QStringLiteral("Ошибка удаления результата тестирования от ");
}  // namespace MeasuresTexts

QString TMeasuresModel::LimitText() {
  return QStringLiteral("Для анализа тестов достаточно ") +
         QString::fromStdString(
             PluralWord(kMaxChecked, " тестирования", " тестирований", " тестирований", true)) +
         QStringLiteral(".");
}

QString TMeasuresModel::TimeText(const QDateTime &created) {
  return created.toString(DateDisplayFormat() + QLatin1Char(' ') + ShortTimeDisplayFormat());
}

QString TMeasuresModel::CommentText(const QString &stored) {
  QString text = stored;
  // A stored comment may hold a NUL character; the text is cut at the first one, so "abc\0xyz"
  // shows as "abc".
  const qsizetype nul = text.indexOf(QChar(0));
  if (nul >= 0) text.truncate(nul);
  return text;
}

TMeasuresModel::TMeasuresModel(TfdmMain *dataModule, QObject *parent)
    : QAbstractTableModel(parent), FDataModule(dataModule) {}

QVector<TMeasureRow> TMeasuresModel::Read(int patientId) const {
  if (!FDataModule) throw TDbError(QStringLiteral("База данных не подключена."));
  const TDbRows rows =
      FDataModule->Open(DataSets::qMeasurs.select, {{QStringLiteral("ID_PATIENT"), patientId}});
  // The column positions are looked up once by name, then each row is read through them.
  const int cId = rows.ColumnIndex(QStringLiteral("ID_MEASURING"));
  const int cDt = rows.ColumnIndex(QStringLiteral("DT_CREATE"));
  const int cComment = rows.ColumnIndex(QStringLiteral("COMMENT"));
  const int cHas = rows.ColumnIndex(QStringLiteral("HAS_COMMENT"));
  QVector<TMeasureRow> list;
  list.reserve(rows.RowCount());
  for (const QVariantList &r : rows.rows) {
    TMeasureRow m;
    m.Id = r[cId].toLongLong();
    m.Created = r[cDt].toDateTime();
    m.Comment = r[cComment].toString();
    // Only a stored flag of exactly 1 marks a diary entry.
    m.HasComment = r[cHas].toInt() == 1;
    list << m;
  }
  return list;
}

void TMeasuresModel::Open(int patientId) {
  beginResetModel();
  FPatientId = patientId;
  FRows.clear();
  FCheckedMeasCnt = 0;
  try {
    // If Read throws, the catch still ends the reset so the view's begin and end stay paired. The
    // model is then left empty with a count of 0, and the exception is passed on.
    FRows = Read(patientId);
  } catch (...) {
    endResetModel();
    throw;
  }
  endResetModel();
}

void TMeasuresModel::Reload() {
  QSet<qint64> checked;
  for (const TMeasureRow &r : FRows)
    if (r.Checked) checked.insert(r.Id);
  // Read runs before the reset begins, so if it throws, the rows and the checks stay as they were.
  QVector<TMeasureRow> rows = Read(FPatientId);
  beginResetModel();
  FCheckedMeasCnt = 0;
  for (TMeasureRow &r : rows)
    if (checked.contains(r.Id)) {
      r.Checked = true;
      ++FCheckedMeasCnt;
    }
  FRows = rows;
  endResetModel();
}

void TMeasuresModel::Close() {
  beginResetModel();
  FRows.clear();
  FCheckedMeasCnt = 0;
  endResetModel();
}

int TMeasuresModel::IndexOf(qint64 id) const {
  for (int i = 0; i < FRows.size(); ++i)
    if (FRows[i].Id == id) return i;
  return -1;
}

bool TMeasuresModel::SetChecked(int row, bool checked, QObject *form) {
  // A row out of range, or one already in the requested state, returns false without any signal.
  if (row < 0 || row >= FRows.size() || FRows[row].Checked == checked) return false;
  FCheckedMeasCnt += checked ? 1 : -1;
  bool refused = false;
  // The count moves first and is then tested. With the limit already reached, checking one more
  // row raises the count above it, so the message is shown, the count goes back down and the row
  // stays unchecked. Unchecking only lowers the count, so it is never refused.
  if (FCheckedMeasCnt > kMaxChecked) {
    ShowInfoMsg(LimitText(), form);
    --FCheckedMeasCnt;
    refused = true;
  } else {
    FRows[row].Checked = checked;
  }
  // The signal is sent even on refusal, so the view redraws its check box from the stored state.
  emit dataChanged(index(row, 0), index(row, ColDiary));
  if (!refused) emit Posted();
  return !refused;
}

QVector<qint64> TMeasuresModel::CheckedIds() const {
  QVector<qint64> ids;
  // The rows are walked from last to first, so the ids come in the reverse of the row order.
  for (int i = FRows.size() - 1; i >= 0; --i)
    if (FRows[i].Checked) ids << FRows[i].Id;
  return ids;
}

int TMeasuresModel::DeleteResults(const QVector<qint64> &ids, QObject *form) {
  int deleted = 0;
  for (qint64 id : ids) {
    // An id not among the rows is skipped, but Reload still runs for it.
    const int row = IndexOf(id);
    if (row >= 0) {
      const QString time = TimeText(FRows[row].Created);
      try {
        if (!FDataModule) throw TDbError(QStringLiteral("База данных не подключена."));
        FDataModule->Post(DataSets::qMeasurs.del, {{QStringLiteral("ID_MEASURING"), id}});
        ++deleted;
        if (FRows[row].Checked) --FCheckedMeasCnt;
      } catch (const std::exception &e) {
        // The log gets the error text, while the message shown to the user gets only the
        // measurement's time. The loop goes on with the next id.
        const QString error = QString::fromUtf8(e.what());
        AddToLog(MeasuresTexts::DeleteFailed + time + QStringLiteral(": ") + error, rtError);
        ShowInfoMsg(MeasuresTexts::DeleteFailed + time + QStringLiteral("!"), form);
      }
    }
    try {
      // Reloading after each id lets the next IndexOf see the current rows. A failed reload is
      // only logged.
      Reload();
    } catch (const std::exception &e) {
      AddToLog(QStringLiteral("Не удалось перечитать список тестирований: ") + QString::fromUtf8(e.what()),
               rtError);
    }
  }
  return deleted;
}

void TMeasuresModel::PostComment(int row, const QString &text) {
  // An out-of-range row is ignored silently. If Post throws, the exception escapes before the row
  // is touched.
  if (row < 0 || row >= FRows.size()) return;
  if (!FDataModule) throw TDbError(QStringLiteral("База данных не подключена."));
  FDataModule->Post(DataSets::qMeasurs.update,
                    {{QStringLiteral("COMMENT"), text}, {QStringLiteral("ID_MEASURING"), FRows[row].Id}});
  FRows[row].Comment = text;
  // An empty comment, or one starting with NUL, clears the diary flag.
  FRows[row].HasComment = !text.isEmpty() && text[0] != QChar(0);
  emit dataChanged(index(row, 0), index(row, ColDiary));
  emit Posted();
}

int TMeasuresModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FRows.size(); }

int TMeasuresModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QVariant TMeasuresModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= FRows.size()) return QVariant();
  const TMeasureRow &r = FRows[index.row()];
  // IdRole is answered for any column of a valid row.
  if (role == IdRole) return r.Id;
  switch (index.column()) {
    case ColCheck:
      if (role == Qt::CheckStateRole) return r.Checked ? Qt::Checked : Qt::Unchecked;
      break;
    case ColTime:
      if (role == Qt::DisplayRole) return TimeText(r.Created);
      break;
    case ColDiary:
      if (role == Qt::CheckStateRole) return r.HasComment ? Qt::Checked : Qt::Unchecked;
      break;
    default: break;
  }
  // Every column asked for its alignment is centred.
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return QVariant();
}

bool TMeasuresModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || index.column() != ColCheck || role != Qt::CheckStateRole) return false;
  // Only the check column accepts changes, and SetChecked is called without a form for its
  // message.
  return SetChecked(index.row(), value.toInt() == Qt::Checked);
}

QVariant TMeasuresModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case ColCheck: return MeasuresTexts::CheckColumn;
    case ColTime: return MeasuresTexts::TimeColumn;
    case ColDiary: return MeasuresTexts::DiaryColumn;
    default: return QVariant();
  }
}

Qt::ItemFlags TMeasuresModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the check column is user-checkable; the diary column shows its state read-only.
  if (index.column() == ColCheck) f |= Qt::ItemIsUserCheckable;
  return f;
}
