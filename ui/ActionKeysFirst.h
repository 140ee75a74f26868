// TActionKeysFirst: the keys of a window's actions reach the actions also while an edit field has
// the focus (a line edit takes Ctrl+E for "end of line", a text field Ctrl+Del for "delete word").
#pragma once

#include <QObject>

class QWidget;

class TActionKeysFirst : public QObject {
  Q_OBJECT
public:
  // Watches the edit fields; the window's actions (QWidget::actions) are looked up at each key.
  TActionKeysFirst(QWidget *window, const QList<QWidget *> &fields);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *FWindow;
};
