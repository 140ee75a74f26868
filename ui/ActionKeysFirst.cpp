#include "ui/ActionKeysFirst.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

TActionKeysFirst::TActionKeysFirst(QWidget *window, const QList<QWidget *> &fields)
    : QObject(window), FWindow(window) {
  for (QWidget *field : fields) field->installEventFilter(this);
}

bool TActionKeysFirst::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::ShortcutOverride) {
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const QAction *action : FWindow->actions())
      if (action->isEnabled() && action->shortcuts().contains(pressed)) {
        // not taken by the field: the shortcut goes to the action
        event->ignore();
        return true;
      }
  }
  return QObject::eventFilter(watched, event);
}
