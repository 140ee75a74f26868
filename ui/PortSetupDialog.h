// TfPortSetup: the serial-port setup dialog of the device (port name and line settings), with the
// check of the link.
//
// "Проверить связь" checks the remembered port, the port in the Порт box and every port the system
// lists (TLinkDoctor, with the line settings of the dialog); the ports are checked on threads of their own,
// so the window stays responsive, and each port's verdict, explanation and fixing command appear as soon as
// they are known. When the device answers on another port than the one in the box, "Выбрать порт …" puts that
// port in the box; nothing is remembered before the operator confirms with OK. Each verdict is logged when
// the check ends. Closing the window during a check leaves the ports still being checked to finish on their
// own.
#pragma once

#include "device/LinkDiagnosis.h"
#include "device/PortSettingsEditor.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTextBrowser;
class TLinkDoctor;

class TfPortSetup : public QDialog, public TPortSettingsEditor {
  Q_OBJECT
public:
  explicit TfPortSetup(QWidget *parent = nullptr);
  ~TfPortSetup() override;

  // Shows the settings for editing; true with the edited values when the operator confirms.
  bool Execute(TPortSettings &settings) override;

  void SetSettings(const TPortSettings &settings);
  TPortSettings Settings() const;

  // Starts the check of the link ("Проверить связь"); returns at once.
  void CheckLink();
  // The check starts as soon as the window is shown (the users window offers it so).
  void SetCheckOnShow(bool check) { FCheckOnShow = check; }
  // The port the program remembers: checked first (it may differ from the one in the box), shown
  // whole under the box (shortened in the middle when long, whole in its tool tip) and offered
  // among the ports of the box even when the system does not list it (a pseudo-terminal).
  void SetRememberedPort(const QString &port);
  bool Checking() const;
  // The findings of the last check (so far, while it runs).
  const TLinkDiagnosis &Diagnosis() const;

  // The system's port list of the window and its check; tests replace it (null: the system's).
  static void SetSystemPortsForTesting(std::function<QStringList()> lister);

  QComboBox *cbPort = nullptr;
  QLabel *lRememberedPort = nullptr;
  QComboBox *cbBaudRate = nullptr;
  QComboBox *cbDataBits = nullptr;
  QComboBox *cbStopBits = nullptr;
  QComboBox *cbParity = nullptr;
  QComboBox *cbFlowControl = nullptr;
  QPushButton *bCheckLink = nullptr;
  QPushButton *bUseFound = nullptr;
  QLabel *lCheckState = nullptr;
  QTextBrowser *mDiagnosis = nullptr;

Q_SIGNALS:
  // The check of the link has ended.
  void linkChecked();

protected:
  void showEvent(QShowEvent *event) override;

private:
  // Adds a port to the box's list unless it is there; its whole name is the item's tool tip.
  void AddPort(const QString &port);
  void ShowDiagnosis();
  void CheckFinished();

  std::unique_ptr<TLinkDoctor> FDoctor;
  bool FCheckOnShow = false;
  QString FRemembered;
  QString FCheckedBoxPort;  // the port in the box when the check began
  QString FFoundPort;
};
