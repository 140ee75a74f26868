/*
 * Keeps the comment templates in memory as id and text rows and exposes them as a flat Qt list
 * model. Each write (Add, Change, Remove) posts through the data module and then calls Open to
 * read the whole list again, so row positions can change after every write; callers find a
 * template again with IndexOf. Every database access goes through dataModule, which throws when no
 * data module was given.
 */
#include "results/CommentsModel.h"

#include "store/CommentQueries.h"
#include "store/DBMain.h"

TCommentsModel::TCommentsModel(TfdmMain *dataModule, QObject *parent)
    : QAbstractListModel(parent), FDataModule(dataModule) {}

TfdmMain &TCommentsModel::dataModule() const {
  // A missing data module surfaces as the same TDbError type that callers already handle for
  // database failures.
  if (!FDataModule) throw TDbError(QStringLiteral("База данных не подключена."));
  return *FDataModule;
}

void TCommentsModel::Open() {
  QVector<TCommentRow> rows;
  {
    const TDbRows read = dataModule().Open(DataSets::qComments.select);
    // Columns are looked up by name once; each row is then indexed by position.
    const int cId = read.ColumnIndex(QStringLiteral("ID_COMMENTS"));
    const int cText = read.ColumnIndex(QStringLiteral("TEXT_COMMENTS"));
    rows.reserve(read.RowCount());
    for (const QVariantList &r : read.rows) rows.append({r[cId].toLongLong(), r[cText].toString()});
  }
  beginResetModel();
  FRows = std::move(rows);
  endResetModel();
}

void TCommentsModel::Close() {
  beginResetModel();
  FRows.clear();
  endResetModel();
}

int TCommentsModel::IndexOf(qint64 id) const {
  // A linear search in which the first row with the id wins.
  for (int i = 0; i < FRows.size(); ++i)
    if (FRows[i].Id == id) return i;
  return -1;
}

std::optional<QString> TCommentsModel::Refresh(qint64 id) const {
  const TDbRows read = dataModule().Open(DataSets::qComments.refresh, {{QStringLiteral("ID_COMMENTS"), id}});
  // No row means the template no longer exists.
  if (read.RowCount() == 0) return std::nullopt;
  return read.Value(0, QStringLiteral("TEXT_COMMENTS")).toString();
}

qint64 TCommentsModel::Add(const QString &text) {
  TfdmMain &dm = dataModule();
  // The key is taken from the generator before the insert, so it can be returned without reading
  // it back.
  const qint64 id = dm.NextKey(CommentSql::Generator);
  dm.Post(CommentSql::InsertWithKey,
          {{QStringLiteral("ID_COMMENTS"), id}, {QStringLiteral("TEXT_COMMENTS"), text}});
  Open();
  return id;
}

void TCommentsModel::Change(qint64 id, const QString &text) {
  dataModule().Post(DataSets::qComments.update,
                    {{QStringLiteral("TEXT_COMMENTS"), text}, {QStringLiteral("ID_COMMENTS"), id}});
  Open();
}

void TCommentsModel::Remove(qint64 id) {
  dataModule().Post(DataSets::qComments.del, {{QStringLiteral("ID_COMMENTS"), id}});
  Open();
}

int TCommentsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FRows.size(); }

QVariant TCommentsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= FRows.size()) return QVariant();
  const TCommentRow &r = FRows[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return r.Text;
    // a tooltip would take a text with tags for markup: it gets the text escaped, shown as typed
    case Qt::ToolTipRole:
      return QStringLiteral("<p style='white-space:pre-wrap'>") + r.Text.toHtmlEscaped() +
             QStringLiteral("</p>");
    // IdRole gives views the key they need for Change or Remove.
    case IdRole: return r.Id;
    default: return QVariant();
  }
}
