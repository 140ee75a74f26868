/*
 * Paints an antialiased circle filled with the stored colour and outlined in black, at a fixed
 * diameter; SetColor repaints it.
 */
#include "ui/Shape.h"

#include <QPainter>

TShape::TShape(int diameter, QWidget *parent) : QWidget(parent), FDiameter(diameter) {
  setFixedSize(diameter, diameter);
}

void TShape::SetColor(const QColor &color) {
  FColor = color;
  update();
}

void TShape::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(FColor);
  // The half-pixel inset keeps the one-pixel pen inside the widget, so the outline is not clipped.
  p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}
