// The drawing of the results window: the grade-grid and measurement-list delegates and the panel
// of overall-level lights.
#pragma once

#include "results/LevelLight.h"

#include <QStyledItemDelegate>
#include <QVector>
#include <QWidget>

class QTableView;

// A cell of a results grid as the window draws it: the model's colours and fonts; in the selected
// row the name cell takes the highlight colours and a coloured grade cell keeps its colour with a
// band 3 pixels high along its bottom edge in the highlight colour; the description panes stay white.
class TGradeCellDelegate : public QStyledItemDelegate {
public:
  explicit TGradeCellDelegate(QTableView *view);
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  static constexpr int kBandHeight = 3;

private:
  QTableView *FView;
};

// The measurement list: every cell of a checked row and every cell of the current row but its check
// box in the highlight colours; all other cells white with black text. A click anywhere in a
// "Выбор" cell (or the space bar on it) turns its mark.
class TMeasuresDelegate : public QStyledItemDelegate {
public:
  explicit TMeasuresDelegate(QTableView *view);
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
  QTableView *FView;
};

// The overall-level lights: filled circles 110 pixels wide side by side from the left (margin 2),
// each with its label on a band of its colour across its middle (top 55).
class TLightsPanel : public QWidget {
  Q_OBJECT
public:
  static constexpr int kLightWidth = 110;
  static constexpr int kLabelTop = 55;

  explicit TLightsPanel(QWidget *parent = nullptr);
  void SetLights(const QVector<TLevelLight> &lights);
  const QVector<TLevelLight> &Lights() const { return FLights; }
  QRect LightRect(int index) const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QVector<TLevelLight> FLights;
};
