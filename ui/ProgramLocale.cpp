#include "ui/ProgramLocale.h"

#include "common/DisplayFormats.h"
#include "common/QtTranslations.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>

namespace {

// Gives each calendar and date field the program's locale before it is first shown.
class TDateWidgetLocale : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Polish || !watched->isWidgetType()) return false;
    if (qobject_cast<QCalendarWidget *>(watched) || qobject_cast<QDateTimeEdit *>(watched)) {
      auto *widget = static_cast<QWidget *>(watched);
      if (widget->locale() != ProgramLocale()) widget->setLocale(ProgramLocale());
    }
    return false;
  }
};

}  // namespace

QStringList InstallProgramLocale(QApplication &app) {
  app.installEventFilter(new TDateWidgetLocale(&app));
  return InstallQtTranslations();
}
