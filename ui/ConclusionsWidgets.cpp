#include "ui/ConclusionsWidgets.h"

#include "results/CellRules.h"
#include "results/GradeGridModel.h"
#include "results/MeasuresModel.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

namespace {

bool RowSelected(QTableView *view, const QModelIndex &index) {
  const QItemSelectionModel *selection = view->selectionModel();
  return selection && (selection->isRowSelected(index.row(), index.parent()) ||
                       selection->currentIndex().row() == index.row());
}

}  // namespace

TGradeCellDelegate::TGradeCellDelegate(QTableView *view) : QStyledItemDelegate(view), FView(view) {}

void TGradeCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
  const auto role = TCellRole(index.data(TGradeGridModel::CellRoleRole).toInt());
  const bool selected = RowSelected(FView, index);
  const QPalette &palette = option.palette;
  const QVariant fill = index.data(TGradeGridModel::FillRole);
  QColor background = Qt::white;
  QColor text = Qt::black;
  bool band = false;
  switch (role) {
    case TCellRole::Name:
      background = selected ? palette.color(QPalette::Highlight) : ResultColours::NameColumn;
      text = selected ? palette.color(QPalette::HighlightedText) : QColor(Qt::black);
      break;
    case TCellRole::Pane: text = ResultColours::PaneText; break;
    case TCellRole::Grade:
      if (fill.isValid()) {
        background = fill.value<QColor>();
        band = selected;
      } else if (selected) {
        background = palette.color(QPalette::Highlight);
        text = palette.color(QPalette::HighlightedText);
      }
      break;
  }
  painter->save();
  painter->fillRect(option.rect, background);
  if (band)
    painter->fillRect(
        QRect(option.rect.left(), option.rect.bottom() - kBandHeight + 1, option.rect.width(), kBandHeight),
        palette.color(QPalette::Highlight));
  const QVariant font = index.data(Qt::FontRole);
  painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
  painter->setPen(text);
  const int alignment = index.data(Qt::TextAlignmentRole).toInt();
  painter->drawText(option.rect.adjusted(4, 0, -4, 0), alignment, index.data(Qt::DisplayRole).toString());
  painter->restore();
}

TMeasuresDelegate::TMeasuresDelegate(QTableView *view) : QStyledItemDelegate(view), FView(view) {}

void TMeasuresDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
  const bool checked =
      index.sibling(index.row(), TMeasuresModel::ColCheck).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  const bool current = FView->currentIndex().row() == index.row();
  const bool highlight = checked || (current && index.column() != TMeasuresModel::ColCheck);
  QStyleOptionViewItem opt(option);
  opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  const QColor background = highlight ? option.palette.color(QPalette::Highlight) : QColor(Qt::white);
  const QColor text = highlight ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black);
  painter->fillRect(option.rect, background);
  opt.palette.setColor(QPalette::Text, text);
  opt.palette.setColor(QPalette::Base, background);
  opt.backgroundBrush = background;
  QStyledItemDelegate::paint(painter, opt, index);
}

bool TMeasuresDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index) {
  if (index.column() != TMeasuresModel::ColCheck) return false;
  bool toggle = false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;  // taken: the release turns it
    case QEvent::MouseButtonRelease: {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
      break;
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent *>(event)->key();
      toggle = key == Qt::Key_Space || key == Qt::Key_Select;
      break;
    }
    default: break;
  }
  if (!toggle) return false;
  FView->setCurrentIndex(index.sibling(index.row(), TMeasuresModel::ColTime));
  const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  model->setData(index, int(checked ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
  return true;
}

TLightsPanel::TLightsPanel(QWidget *parent) : QWidget(parent) {}

void TLightsPanel::SetLights(const QVector<TLevelLight> &lights) {
  FLights = lights;
  setMinimumWidth(2 + int(FLights.size()) * kLightWidth);
  update();
}

QRect TLightsPanel::LightRect(int index) const {
  const int size = qMin(kLightWidth, height() - 4);
  return QRect(2 + index * kLightWidth + (kLightWidth - size) / 2, 2, size, size);
}

void TLightsPanel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < FLights.size(); ++k) {
    const TLevelLight &light = FLights[k];
    const QRect circle = LightRect(k);
    const int outline = light.ThickOutline ? 3 : 1;
    painter.setPen(QPen(Qt::black, outline));
    painter.setBrush(light.Colour());
    painter.drawEllipse(
        QRectF(circle).adjusted(outline / 2.0, outline / 2.0, -outline / 2.0, -outline / 2.0));
    if (light.Label.isEmpty()) continue;
    const QFontMetrics metrics(font());
    const QRect label(2 + k * kLightWidth + 2, kLabelTop, kLightWidth - 4, metrics.height() + 2);
    painter.fillRect(label, light.Colour());
    painter.setPen(Qt::black);
    painter.drawText(label, Qt::AlignCenter, light.Label);
  }
}
