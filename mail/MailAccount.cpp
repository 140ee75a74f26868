/*
 * Stores the mail account as the [Mail] group of an ini file through the owner-only ini helpers.
 * Load resets every field, then reads and normalizes the keys, so a bad port becomes 0 and IsSet
 * then reports the account as unusable. Save writes all five keys back under that group.
 */
#include "mail/MailAccount.h"

#include "common/AppPaths.h"
#include "common/OwnerOnlyFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kGroup = QStringLiteral("Mail");
const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");
const QString kSender = QStringLiteral("Sender");
const QString kPassword = QStringLiteral("Password");
const QString kCaFile = QStringLiteral("CaFile");
}  // namespace

QString TMailAccount::DefaultFile() { return QDir(DataDir()).filePath(QStringLiteral("mail.ini")); }

bool TMailAccount::IsSet() const {
  // The password is checked untrimmed, so a password of only blanks counts as set, while host and
  // sender need more than blanks.
  return !Host.trimmed().isEmpty() && Port != 0 && !Sender.trimmed().isEmpty() && !Password.isEmpty();
}

bool TMailAccount::Save(const QString &file) const {
  return SaveOwnerOnlyIni(file, [this](QSettings &settings) {
    settings.beginGroup(kGroup);
    settings.setValue(kHost, Host);
    settings.setValue(kPort, Port);
    settings.setValue(kSender, Sender);
    settings.setValue(kPassword, Password);
    settings.setValue(kCaFile, CaFile);
    settings.endGroup();
  });
}

bool TMailAccount::Load(const QString &file) {
  *this = TMailAccount();
  // The fields were reset just above, so the save callback writes defaults, and a failed load
  // leaves defaults behind.
  return LoadOwnerOnlyIni(
      file, [&] { return Save(file); },
      [&](QSettings &settings) {
        settings.beginGroup(kGroup);
        Host = settings.value(kHost).toString().trimmed();
        bool ok = false;
        const QString portText = settings.value(kPort).toString().trimmed();
        // A missing or empty Port falls back to 587; any other text must parse as a decimal
        // number, so "abc" or "-1" leave ok false.
        const uint port = portText.isEmpty() ? kDefaultPort : portText.toUInt(&ok, 10);
        if (portText.isEmpty()) ok = true;
        // An unparsable value or one over 65535, such as 70000, stores 0, which IsSet rejects.
        Port = ok && port <= 0xFFFF ? static_cast<uint16_t>(port) : 0;
        Sender = settings.value(kSender).toString().trimmed();
        Password = settings.value(kPassword).toString();
        const QString ca = settings.value(kCaFile).toString().trimmed();
        // A relative name such as "certs/ca.pem" in /opt/x/Data/mail.ini becomes
        // /opt/x/Data/certs/ca.pem; an absolute one is kept, only cleaned.
        CaFile =
            ca.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(file).absoluteDir().absoluteFilePath(ca));
      });
}
