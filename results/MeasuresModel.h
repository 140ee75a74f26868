// TMeasuresModel: the measurement list of the results window (dataset qMeasurs): a user's results,
// newest first, with the check marks that choose what the window shows, and the diary mark.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <QVector>

class TfdmMain;

struct TMeasureRow {
  bool Checked = false;     // IS_CHECKED: kept only here, never stored
  qint64 Id = 0;            // ID_MEASURING (the result's ID_MEASURE)
  QDateTime Created;        // DT_CREATE
  QString Comment;          // COMMENT (the diary note)
  bool HasComment = false;  // HAS_COMMENT
};

namespace MeasuresTexts {
extern const QString CheckColumn;  // "Выбор"
extern const QString TimeColumn;   // "Время теста"
extern const QString DiaryColumn;  // "Дневник"
extern const QString DeleteFailed;  // "Ошибка удаления результата тестирования от "
}  // namespace MeasuresTexts

class TMeasuresModel : public QAbstractTableModel {
  Q_OBJECT
public:
  static constexpr int kMaxChecked = 5;
  enum TColumn { ColCheck = 0, ColTime = 1, ColDiary = 2 };
  enum TRole { IdRole = Qt::UserRole + 1 };

  // "Для анализа тестов достаточно 5 тестирований.": the refusal of a sixth check mark.
  static QString LimitText();
  // A result's time as the list shows it: the date format, a blank, the short time format.
  static QString TimeText(const QDateTime &created);
  // A comment as the window shows it: without the NUL padding of imported rows.
  static QString CommentText(const QString &stored);

  explicit TMeasuresModel(TfdmMain *dataModule, QObject *parent = nullptr);

  // Reads the user's results, newest first, none checked. Throws TDbError (the list is then empty).
  void Open(int patientId);
  // Reads the list again (a result deleted elsewhere disappears); the rows still there keep their
  // check marks. Throws TDbError.
  void Reload();
  void Close();
  int PatientId() const { return FPatientId; }

  int Count() const { return FRows.size(); }
  const TMeasureRow &Row(int row) const { return FRows[row]; }
  int IndexOf(qint64 id) const;  // -1 when the result is not in the list

  // The check-mark rule: a row's mark changes the running count; a sixth mark is refused with the
  // information dialog (LimitText, centred on form) and the row stays unchecked. Posted follows
  // every change that was made. Returns false when refused or nothing changed.
  bool SetChecked(int row, bool checked, QObject *form = nullptr);
  int CheckedCount() const { return FCheckedMeasCnt; }
  // The ids of the checked rows, oldest first.
  QVector<qint64> CheckedIds() const;

  // Deletes the results, oldest first, each located in the list by id (a result no longer listed
  // is skipped); the list is read again after each. A failed deletion is logged and reported with
  // the information dialog ("Ошибка удаления результата тестирования от <time>!"); the others go
  // on. Returns how many delete statements went through (one deleted elsewhere meanwhile counts).
  int DeleteResults(const QVector<qint64> &ids, QObject *form = nullptr);

  // The diary: stores a row's comment (HAS_COMMENT follows the text) and posts it (Posted
  // follows). Throws TDbError.
  void PostComment(int row, const QString &text);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
  // After every post of a row (a check mark, a diary note): the window shows what is checked.
  void Posted();

private:
  QVector<TMeasureRow> Read(int patientId) const;

  TfdmMain *FDataModule = nullptr;
  int FPatientId = 0;
  QVector<TMeasureRow> FRows;
  int FCheckedMeasCnt = 0;
};
