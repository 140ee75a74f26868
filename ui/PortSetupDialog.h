// TfPortSetup: the serial-port setup dialog of the device (port name and line settings).
#pragma once

#include "device/PortSettingsEditor.h"

#include <QDialog>

class QComboBox;

class TfPortSetup : public QDialog, public TPortSettingsEditor {
  Q_OBJECT
public:
  explicit TfPortSetup(QWidget *parent = nullptr);

  // Shows the settings for editing; true with the edited values when the operator confirms.
  bool Execute(TPortSettings &settings) override;

  void SetSettings(const TPortSettings &settings);
  TPortSettings Settings() const;

  QComboBox *cbPort = nullptr;
  QComboBox *cbBaudRate = nullptr;
  QComboBox *cbDataBits = nullptr;
  QComboBox *cbStopBits = nullptr;
  QComboBox *cbParity = nullptr;
  QComboBox *cbFlowControl = nullptr;
};
