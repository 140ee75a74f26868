#include "ui/PortSetupDialog.h"

#include "device/QtSerialPriborPort.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void Select(QComboBox *box, const QVariant &value) {
  const int index = box->findData(value);
  if (index >= 0) box->setCurrentIndex(index);
}
}  // namespace

TfPortSetup::TfPortSetup(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Настройка порта"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto *root = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  cbPort = new QComboBox(this);
  cbPort->setEditable(true);  // a port the system does not list (a pseudo-terminal) can be typed
  cbPort->addItems(TQtSerialPriborPort::AvailablePorts());
  form->addRow(QStringLiteral("Порт"), cbPort);

  cbBaudRate = new QComboBox(this);
  for (qint32 rate : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400})
    cbBaudRate->addItem(QString::number(rate), rate);
  form->addRow(QStringLiteral("Скорость"), cbBaudRate);

  cbDataBits = new QComboBox(this);
  for (int bits : {5, 6, 7, 8}) cbDataBits->addItem(QString::number(bits), bits);
  form->addRow(QStringLiteral("Биты данных"), cbDataBits);

  cbStopBits = new QComboBox(this);
  cbStopBits->addItem(QStringLiteral("1"), 1);
  cbStopBits->addItem(QStringLiteral("1,5"), 3);
  cbStopBits->addItem(QStringLiteral("2"), 2);
  form->addRow(QStringLiteral("Стоповые биты"), cbStopBits);

  cbParity = new QComboBox(this);
  cbParity->addItem(QStringLiteral("Нет"), int('N'));
  cbParity->addItem(QStringLiteral("Чёт"), int('E'));
  cbParity->addItem(QStringLiteral("Нечёт"), int('O'));
  cbParity->addItem(QStringLiteral("Пробел"), int('S'));
  cbParity->addItem(QStringLiteral("Маркер"), int('M'));
  form->addRow(QStringLiteral("Чётность"), cbParity);

  cbFlowControl = new QComboBox(this);
  cbFlowControl->addItem(QStringLiteral("Нет"), int('N'));
  cbFlowControl->addItem(QStringLiteral("Аппаратное (RTS/CTS)"), int('H'));
  cbFlowControl->addItem(QStringLiteral("Программное (XON/XOFF)"), int('S'));
  form->addRow(QStringLiteral("Управление потоком"), cbFlowControl);
  root->addLayout(form);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OК"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Отмена"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(buttons);
}

void TfPortSetup::SetSettings(const TPortSettings &settings) {
  cbPort->setCurrentText(settings.portName);
  Select(cbBaudRate, settings.baudRate);
  Select(cbDataBits, settings.dataBits);
  Select(cbStopBits, settings.stopBits);
  Select(cbParity, int(settings.parity));
  Select(cbFlowControl, int(settings.flowControl));
}

TPortSettings TfPortSetup::Settings() const {
  TPortSettings settings;
  settings.portName = cbPort->currentText().trimmed();
  settings.baudRate = cbBaudRate->currentData().toInt();
  settings.dataBits = cbDataBits->currentData().toInt();
  settings.stopBits = cbStopBits->currentData().toInt();
  settings.parity = char(cbParity->currentData().toInt());
  settings.flowControl = char(cbFlowControl->currentData().toInt());
  return settings;
}

bool TfPortSetup::Execute(TPortSettings &settings) {
  SetSettings(settings);
  if (exec() != QDialog::Accepted) return false;
  settings = Settings();
  return true;
}
