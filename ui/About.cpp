/*
 * Shows a modal about window whose maker and distributor details come from the About group of an
 * INI file in the data directory. TAboutInfo::Read fills only the keys that hold non-blank text
 * and keeps the struct's own values for the rest. TfAbout lays the details out as plain-text
 * labels and link labels, and every link click goes through OpenAboutLink. OpenAboutLink opens
 * only http(s) URLs with a host and mailto URLs with an address, and logs anything else. ShowAbout
 * ties these together and reports any exception to both the log and a message box.
 */
#include "ui/About.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "store/TavLogs.h"
#include "ui/EntryPoints.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

const QString kAboutShowError = QStringLiteral("Не удалось показать окно о программе: ");

bool IsWebLink(const QUrl &url) {
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

QLabel *TextLabel(const QString &name, const QString &text, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setObjectName(name);
  // Plain text stops values taken from the INI file from being interpreted as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setText(text);
  return label;
}

// A blue link with a hand cursor; a target the window would refuse stays plain text.
QLabel *LinkLabel(const QString &name, const QString &text, const QUrl &target, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  // This is the same rule OpenAboutLink applies, checked here so that a target it would refuse
  // never looks clickable.
  const bool usable =
      IsWebLink(target) || (target.scheme() == QLatin1String("mailto") && !target.path().isEmpty());
  if (!usable) {
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
  }
  label->setTextFormat(Qt::RichText);
  // Both the URL and the shown text are HTML-escaped, so an ampersand or quote from the INI file
  // cannot break the anchor markup.
  label->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000FF\">%2</a>")
                     .arg(target.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped()));
  label->setCursor(Qt::PointingHandCursor);
  // Qt's own link opening is switched off, so every click passes through OpenAboutLink and its
  // scheme check.
  label->setOpenExternalLinks(false);
  QObject::connect(label, &QLabel::linkActivated, label,
                   [](const QString &link) { OpenAboutLink(QUrl(link)); });
  return label;
}

}  // namespace

TAboutInfo TAboutInfo::Read(const QString &iniPath) {
  TAboutInfo info;
  QSettings ini(iniPath, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("About"));
  const auto read = [&ini](const char *key, QString &value) {
    // an unquoted value with commas (an address) comes back as a list of its parts
    const QString text = ini.value(QLatin1String(key)).toStringList().join(QStringLiteral(", ")).trimmed();
    // An absent or blank key leaves the field's existing value in place.
    if (!text.isEmpty()) value = text;
  };
  read("ProductUrl", info.ProductUrl);
  read("MakerName", info.MakerName);
  read("MakerAddress", info.MakerAddress);
  read("DistributorName", info.DistributorName);
  read("DistributorAddress", info.DistributorAddress);
  read("DistributorUrl", info.DistributorUrl);
  read("DistributorEmail", info.DistributorEmail);
  read("Phone", info.Phone);
  return info;
}

QString TAboutInfo::DefaultPath() { return QDir(DataDir()).filePath(QStringLiteral("about.ini")); }

bool OpenAboutLink(const QUrl &url) {
  const bool allowed = IsWebLink(url) || (url.scheme() == QLatin1String("mailto") && !url.path().isEmpty());
  if (!allowed) {
    // Refused links are logged with their full text and are not opened.
    AddToLog(QStringLiteral("О программе: ссылка не открыта: ") + url.toString(), rtError);
    return false;
  }
  // The result is also false when the desktop cannot open the URL.
  return QDesktopServices::openUrl(url);
}

TfAbout::TfAbout(const TAboutInfo &info, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fAbout"));
  setWindowTitle(QStringLiteral("О программе"));
  // The window size is fixed, so long texts fit only because every label wraps inside it.
  setFixedSize(666, 312);

  lDescription =
      TextLabel(QStringLiteral("lDescription"),
                QStringLiteral("Программа SARVO входит в состав аппаратно-программного комплекса "
                               "для тестирования общего уровня здоровья, основных систем организма "
                               "и психоэмоционального состояния."),
                this);
  QFont bold = lDescription->font();
  bold.setBold(true);
  lDescription->setFont(bold);
  lSarvo = LinkLabel(QStringLiteral("lSarvo"), info.ProductUrl, QUrl(info.ProductUrl), this);
  lMakerRights = TextLabel(QStringLiteral("lMakerRights"),
                           QStringLiteral("Исключительные права на программу принадлежат:"), this);
  lMaker =
      TextLabel(QStringLiteral("lMaker"), info.MakerName + QStringLiteral(", ") + info.MakerAddress, this);
  lDistributorRights = TextLabel(
      QStringLiteral("lDistributorRights"),
      QStringLiteral("Исключительное право на производство и реализацию комплекса принадлежит:"), this);
  lDistributor = TextLabel(QStringLiteral("lDistributor"),
                           info.DistributorName + QStringLiteral(", ") + info.DistributorAddress, this);
  lDistributorUrl =
      LinkLabel(QStringLiteral("lDistributorUrl"), info.DistributorUrl, QUrl(info.DistributorUrl), this);
  lMailCaption = TextLabel(QStringLiteral("lMailCaption"), QStringLiteral("e-mail:"), this);
  // The caption stays on one line, while the address beside it takes the stretch of the mail row.
  lMailCaption->setWordWrap(false);
  QUrl mail;
  mail.setScheme(QStringLiteral("mailto"));
  // The address goes into the path, so an empty address makes LinkLabel show plain text instead of
  // a link.
  mail.setPath(info.DistributorEmail);
  lDistributorMail = LinkLabel(QStringLiteral("lDistributorMail"), info.DistributorEmail, mail, this);
  lPhone = TextLabel(QStringLiteral("lPhone"), QStringLiteral("Телефон для справок: ") + info.Phone, this);

  bClose = new QPushButton(QStringLiteral("Закрыть"), this);
  bClose->setObjectName(QStringLiteral("bClose"));
  bClose->setDefault(true);  // Enter closes; Escape closes as the dialog's cancel
  // Clicking Close rejects the dialog, the same result as pressing Escape.
  connect(bClose, &QPushButton::clicked, this, &QDialog::reject);

  auto *mailLine = new QHBoxLayout;
  mailLine->setSpacing(6);
  mailLine->addWidget(lMailCaption);
  mailLine->addWidget(lDistributorMail, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bClose);
  buttons->addStretch();

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(4);
  layout->addWidget(lDescription);
  layout->addWidget(lSarvo);
  layout->addSpacing(8);
  layout->addWidget(lMakerRights);
  layout->addWidget(lMaker);
  layout->addSpacing(8);
  layout->addWidget(lDistributorRights);
  layout->addWidget(lDistributor);
  layout->addWidget(lDistributorUrl);
  layout->addLayout(mailLine);
  layout->addWidget(lPhone);
  layout->addStretch();
  layout->addLayout(buttons);
}

void ShowAbout(QWidget *parent) {
  try {
    // The INI file is read on every call, so edits show up the next time the window opens.
    TfAbout window(TAboutInfo::Read(TAboutInfo::DefaultPath()), parent);
    window.exec();
  } catch (const std::exception &e) {
    AddToLog(kAboutShowError + QString::fromUtf8(e.what()), rtError);
    // The same message goes both to the log and to a message box over the given parent.
    ShowErrorMsg(kAboutShowError + QString::fromUtf8(e.what()), parent);
  }
}

// Forwards to ShowAbout with the same parent.
void ShowAboutWindow(QWidget *parent) { ShowAbout(parent); }
