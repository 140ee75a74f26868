// TCommentsModel: the template comments of the diary (dataset qComments), ordered by their
// lower-case text, with their adding, changing and deleting.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVector>
#include <optional>

class TfdmMain;

struct TCommentRow {
  qint64 Id = 0;  // ID_COMMENTS
  QString Text;   // TEXT_COMMENTS
};

class TCommentsModel : public QAbstractListModel {
  Q_OBJECT
public:
  static constexpr int kMaxLength = 1000;  // TEXT_COMMENTS holds 1000 characters
  enum TRole { IdRole = Qt::UserRole + 1 };

  explicit TCommentsModel(TfdmMain *dataModule, QObject *parent = nullptr);

  // Reads every template, ordered by the lower-case text. Throws TDbError (the list is then empty).
  void Open();
  void Close();

  int Count() const { return FRows.size(); }
  const TCommentRow &Row(int row) const { return FRows[row]; }
  int IndexOf(qint64 id) const;  // -1 when the template is not in the list

  // The stored text of a template, read again; none when it was deleted meanwhile (elsewhere).
  // Throws TDbError.
  std::optional<QString> Refresh(qint64 id) const;
  // Stores a new template (its key from GEN_COMMENTS_ID) and reads the list again; returns the key.
  // Throws TDbError.
  qint64 Add(const QString &text);
  // Replaces a template's text and reads the list again. Throws TDbError.
  void Change(qint64 id, const QString &text);
  // Deletes a template and reads the list again. Throws TDbError.
  void Remove(qint64 id);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
  TfdmMain &dataModule() const;

  TfdmMain *FDataModule = nullptr;
  QVector<TCommentRow> FRows;
};
