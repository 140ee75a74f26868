// TShape: a filled circle of a colour (the semaphore lights of the engineering window).
#pragma once

#include <QColor>
#include <QWidget>

class TShape : public QWidget {
  Q_OBJECT
public:
  explicit TShape(int diameter, QWidget *parent = nullptr);
  void SetColor(const QColor &color);
  QColor Color() const { return FColor; }
  QSize sizeHint() const override { return QSize(FDiameter, FDiameter); }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  int FDiameter;
  QColor FColor = Qt::gray;
};
