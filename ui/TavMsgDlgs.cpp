/*
 * Runs message and input dialogs modally, parented to the form's top-level window or else to the
 * active window.
 */
#include "ui/TavMsgDlgs.h"

#include "ui/TavInputDialog.h"
#include "ui/TavMessageDialog.h"

#include <QApplication>

namespace {
QWidget *ParentFor(QObject *form) {
  if (auto *w = qobject_cast<QWidget *>(form)) return w->window();
  return QApplication::activeWindow();
}
}  // namespace

uint8_t TTavMsgDlgs::messageDlg(const TMessageDlgRequest &request) {
  TTavMessageDialog dialog(request, ParentFor(request.form));
  return dialog.Execute();
}

bool TTavMsgDlgs::inputQuery(const TInputQueryRequest &request, QString &value) {
  TTavInputDialog dialog(request, value, ParentFor(nullptr));
  // On cancel VALUE keeps its old contents; it is overwritten only after OK.
  if (dialog.exec() != mrOk) return false;
  value = dialog.Text();
  return true;
}
