/*
 * Holds a vector of frequency rows and presents it as a six-column read-only table, formatted with
 * the window's number locale. SetRows and SetSort make their change and reorder inside a model
 * reset, so attached views reread everything; SetSort with the current sort does nothing. Order
 * uses stable_sort, so rows with equal frequencies, or names that compare equal, keep their
 * incoming order.
 */
#include "ui/NoslFreqModel.h"

#include "ui/MainRules.h"

#include <QLocale>
#include <algorithm>

namespace {
const char *const kHeaders[] = {"Нозология", "f", "Теор", "Выпало", "Теор(вес)", "Практ(вес)"};
constexpr int kColumns = 6;
}  // namespace

TNoslFreqModel::TNoslFreqModel(QObject *parent) : QAbstractTableModel(parent) {}

void TNoslFreqModel::SetRows(std::vector<TNoslFreqRow> rows) {
  beginResetModel();
  FRows = std::move(rows);
  Order();
  endResetModel();
}

void TNoslFreqModel::SetSort(TSort sort) {
  if (sort == FSort) return;
  beginResetModel();
  FSort = sort;
  Order();
  endResetModel();
}

void TNoslFreqModel::Order() {
  if (FSort == TSort::Frequency)
    std::stable_sort(FRows.begin(), FRows.end(),
                     [](const TNoslFreqRow &a, const TNoslFreqRow &b) { return a.freq < b.freq; });
  else
    std::stable_sort(FRows.begin(), FRows.end(), [](const TNoslFreqRow &a, const TNoslFreqRow &b) {
      // localeAwareCompare orders names by the system locale's rules rather than by code point.
      return QString::fromStdString(a.name).localeAwareCompare(QString::fromStdString(b.name)) < 0;
    });
}

int TNoslFreqModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(FRows.size());
}

int TNoslFreqModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TNoslFreqModel::data(const QModelIndex &index, int role) const {
  // Only display text is supplied; every other role gets an empty variant.
  if (!index.isValid() || role != Qt::DisplayRole) return QVariant();
  const TNoslFreqRow &r = FRows[size_t(index.row())];
  const QLocale locale = MainRules::NumberLocale();
  switch (index.column()) {
    case 0: return QString::fromStdString(r.name);
    // Frequencies show 6 significant digits and the counts 10, without group separators.
    case 1: return locale.toString(r.freq, 'g', 6);
    case 2: return locale.toString(r.teor, 'g', 10);
    case 3: return locale.toString(r.prakt, 'g', 10);
    case 4: return locale.toString(r.teorWeight, 'g', 10);
    case 5: return locale.toString(r.praktWeight, 'g', 10);
    default: return QVariant();
  }
}

QVariant TNoslFreqModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal && section >= 0 && section < kColumns)
    return QString::fromUtf8(kHeaders[section]);
  // Vertical headers are row numbers counted from 1; a horizontal section out of range gets a
  // number too.
  return QString::number(section + 1);
}
