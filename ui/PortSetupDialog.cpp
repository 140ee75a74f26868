#include "ui/PortSetupDialog.h"

#include "device/LinkDoctor.h"
#include "device/QtSerialPriborPort.h"
#include "store/TavLogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::function<QStringList()> &SystemPortLister() {
  static std::function<QStringList()> lister;
  return lister;
}

QStringList SystemPorts() {
  return SystemPortLister() ? SystemPortLister()() : TQtSerialPriborPort::AvailablePorts();
}

void Select(QComboBox *box, const QVariant &value) {
  const int index = box->findData(value);
  if (index >= 0) box->setCurrentIndex(index);
}

const QString kCheckCaption = QStringLiteral("Проверить связь");
// The port box is wide enough for a path like /dev/serial/by-id/usb-…-port0.
constexpr int kPortBoxWidth = 360;
// The size the window takes when it shows a diagnosis.
constexpr int kCheckWidth = 680;
constexpr int kCheckHeight = 560;

QString Html(const QString &text) { return text.toHtmlEscaped(); }

QString VerdictColour(TPortVerdict verdict) {
  return verdict == TPortVerdict::Device ? QStringLiteral("#1a7f37") : QStringLiteral("#b00020");
}

// A path shortened in the middle to the width it is given, whole in its tool tip; its own width
// never widens the window.
class TMiddleElidedLabel : public QLabel {
public:
  explicit TMiddleElidedLabel(QWidget *parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
  }
  void SetFullText(const QString &text) {
    FText = text;
    setToolTip(text);
    ShowText();
  }
  QString FullText() const { return FText; }

protected:
  void resizeEvent(QResizeEvent *event) override {
    QLabel::resizeEvent(event);
    ShowText();
  }

private:
  void ShowText() {
    setText(fontMetrics().elidedText(FText, Qt::ElideMiddle, std::max(contentsRect().width(), 0)));
  }
  QString FText;
};

const QString kNoRememberedPort = QStringLiteral("не задан");

}  // namespace

void TfPortSetup::SetSystemPortsForTesting(std::function<QStringList()> lister) {
  SystemPortLister() = std::move(lister);
}

TfPortSetup::TfPortSetup(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Настройка порта"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto *root = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  cbPort = new QComboBox(this);
  cbPort->setEditable(true);  // a port the system does not list (a pseudo-terminal) can be typed
  cbPort->setMinimumWidth(kPortBoxWidth);
  // a long path is shortened in the middle in the list, whole in the tool tips
  cbPort->view()->setTextElideMode(Qt::ElideMiddle);
  for (const QString &port : SystemPorts()) AddPort(port);
  connect(cbPort, &QComboBox::currentTextChanged, cbPort,
          [this](const QString &text) { cbPort->setToolTip(text); });
  form->addRow(QStringLiteral("Порт"), cbPort);
  auto *remembered = new TMiddleElidedLabel(this);
  remembered->setObjectName(QStringLiteral("lRememberedPort"));
  remembered->SetFullText(kNoRememberedPort);
  lRememberedPort = remembered;
  form->addRow(QStringLiteral("Запомненный порт"), lRememberedPort);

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

  auto *checkRow = new QHBoxLayout;
  bCheckLink = new QPushButton(kCheckCaption, this);
  bCheckLink->setObjectName(QStringLiteral("bCheckLink"));
  bCheckLink->setToolTip(QStringLiteral("Проверить, на каком порту отвечает прибор, а если нигде — почему"));
  bCheckLink->setAutoDefault(false);
  connect(bCheckLink, &QPushButton::clicked, this, &TfPortSetup::CheckLink);
  checkRow->addWidget(bCheckLink);
  bUseFound = new QPushButton(this);
  bUseFound->setObjectName(QStringLiteral("bUseFound"));
  bUseFound->setAutoDefault(false);
  bUseFound->hide();
  connect(bUseFound, &QPushButton::clicked, this, [this] {
    cbPort->setCurrentText(FFoundPort);
    bUseFound->hide();
  });
  checkRow->addWidget(bUseFound);
  checkRow->addStretch(1);
  root->addLayout(checkRow);
  lCheckState = new QLabel(this);
  lCheckState->setObjectName(QStringLiteral("lCheckState"));
  lCheckState->setWordWrap(true);
  lCheckState->hide();
  root->addWidget(lCheckState);
  mDiagnosis = new QTextBrowser(this);
  mDiagnosis->setObjectName(QStringLiteral("mDiagnosis"));
  mDiagnosis->setOpenLinks(false);
  mDiagnosis->hide();
  root->addWidget(mDiagnosis, 1);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OК"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Отмена"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(buttons);
}

void TfPortSetup::AddPort(const QString &port) {
  if (port.isEmpty() || cbPort->findText(port) >= 0) return;
  cbPort->addItem(port);
  cbPort->setItemData(cbPort->count() - 1, port, Qt::ToolTipRole);
}

void TfPortSetup::SetRememberedPort(const QString &port) {
  FRemembered = port;
  // the system does not list every port (a pseudo-terminal, a symbolic link): it is offered all the same
  AddPort(port);
  static_cast<TMiddleElidedLabel *>(lRememberedPort)->SetFullText(port.isEmpty() ? kNoRememberedPort : port);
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

TfPortSetup::~TfPortSetup() = default;

void TfPortSetup::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!FCheckOnShow) return;
  FCheckOnShow = false;
  // after the window is on the screen, from its own event loop
  QTimer::singleShot(0, this, &TfPortSetup::CheckLink);
}

bool TfPortSetup::Checking() const { return FDoctor && FDoctor->Running(); }

const TLinkDiagnosis &TfPortSetup::Diagnosis() const {
  static const TLinkDiagnosis none;
  return FDoctor ? FDoctor->Diagnosis() : none;
}

void TfPortSetup::CheckLink() {
  if (Checking()) return;
  FDoctor = std::make_unique<TLinkDoctor>();
  FDoctor->SetLineSettings(Settings());
  connect(FDoctor.get(), &TLinkDoctor::portChecked, this, [this] { ShowDiagnosis(); });
  connect(FDoctor.get(), &TLinkDoctor::finished, this, &TfPortSetup::CheckFinished);
  // the port in the box, then the system's
  QStringList listed{cbPort->currentText().trimmed()};
  for (int i = 0; i < cbPort->count(); ++i) listed << cbPort->itemText(i);
  FFoundPort.clear();
  FCheckedBoxPort = cbPort->currentText().trimmed();
  bUseFound->hide();
  bCheckLink->setEnabled(false);
  lCheckState->show();
  mDiagnosis->show();
  if (width() < kCheckWidth || height() < kCheckHeight)
    resize(std::max(width(), kCheckWidth), std::max(height(), kCheckHeight));
  FDoctor->Start(FRemembered, listed);
  ShowDiagnosis();
}

void TfPortSetup::ShowDiagnosis() {
  const TLinkDiagnosis &d = Diagnosis();
  int checked = 0;
  QString html;
  for (int i = 0; i < d.ports.size(); ++i) {
    const TPortDiagnosis &port = d.ports[i];
    const bool known = FDoctor && FDoctor->PortChecked(i);
    QStringList marks;
    if (port.remembered) marks << QStringLiteral("запомненный");
    if (port.name == FCheckedBoxPort) marks << QStringLiteral("выбран");
    QString head = QStringLiteral("<b>%1</b>").arg(Html(port.name));
    if (!marks.isEmpty()) head += QStringLiteral(" (%1)").arg(marks.join(QStringLiteral(", ")));
    html += QStringLiteral("<p style='margin-bottom:8px'>") + head + QStringLiteral(" — ");
    if (!known) {
      html += QStringLiteral("<span style='color:#707070'>проверяется…</span></p>");
      continue;
    }
    ++checked;
    html += QStringLiteral("<b><span style='color:%1'>%2</span></b>")
                .arg(VerdictColour(port.verdict), Html(LinkDiagnosisText::VerdictTitle(port.verdict)));
    for (const QString &line : LinkDiagnosisText::Details(port)) html += QStringLiteral("<br>") + Html(line);
    const QString fix = LinkDiagnosisText::FixCommand(port);
    if (!fix.isEmpty())
      html += QStringLiteral("<br>Команда: <code style='background:#eeeeee'>%1</code>").arg(Html(fix));
    html += QStringLiteral("</p>");
  }
  if (d.ports.isEmpty() && !Checking())
    html = QStringLiteral("<p>В системе нет последовательных портов, и порт не задан.</p>");
  mDiagnosis->setHtml(html);
  if (Checking())
    lCheckState->setText(
        QStringLiteral("Проверка связи… проверено портов: %1 из %2.").arg(checked).arg(d.ports.size()));
}

void TfPortSetup::CheckFinished() {
  ShowDiagnosis();
  const TLinkDiagnosis &d = Diagnosis();
  const int found = d.FoundIndex();
  QString state;
  if (found < 0) {
    state = d.ports.isEmpty() ? QStringLiteral("Прибор не найден.")
                              : QStringLiteral("Прибор не найден. Причина для каждого порта — ниже.");
  } else {
    const TPortDiagnosis &port = d.ports[found];
    state = QStringLiteral("Прибор найден на порту %1 за %2 мс.").arg(port.name).arg(port.foundAtMs);
    if (port.name != FCheckedBoxPort) {
      FFoundPort = port.name;
      bUseFound->setText(QStringLiteral("Выбрать порт %1").arg(port.name));
      bUseFound->show();
      state += QStringLiteral(" Чтобы программа работала с ним, выберите этот порт и нажмите OK.");
    }
  }
  lCheckState->setText(
      state + QStringLiteral(" Проверено портов: %1 за %2 мс.").arg(d.ports.size()).arg(d.elapsedMs));
  bCheckLink->setEnabled(true);
  for (const TPortDiagnosis &port : d.ports)
    AddToLog(QStringLiteral("Проверка связи: %1 — %2. %3")
                 .arg(port.name, LinkDiagnosisText::VerdictTitle(port.verdict),
                      LinkDiagnosisText::Details(port).join(QLatin1Char(' '))),
             port.verdict == TPortVerdict::Device ? rtOther : rtError);
  Q_EMIT linkChecked();
}
