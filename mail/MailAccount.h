// TMailAccount: the account the system mails from, in a settings file only its owner may read.
#pragma once

#include <QString>
#include <cstdint>

// The file is an ini file, "[Mail]" with:
//   Host      the SMTP relay's host name                        default empty
//   Port      its port (submission with STARTTLS)                default 587
//   Sender    the sender address, which is also the login name   default empty
//   Password  the account's password                             default empty
//   CaFile    a PEM file of CAs to trust for a relay with a private CA, besides the system's CA
//             folder (see TMailTransport::CaFile); relative to the file's folder; default empty
// A missing file is created with the defaults, so the installer finds the keys to fill in; the
// file is kept with owner-only permissions (0600), and one found readable by others is tightened
// (common/OwnerOnlyFile.h). The password stays in this file: it is never written to the logs.
struct TMailAccount {
  static constexpr uint16_t kDefaultPort = 587;

  QString Host;
  uint16_t Port = kDefaultPort;  // 0 when the file holds no valid port
  QString Sender;
  QString Password;
  QString CaFile;  // absolute, or empty

  // The settings file beside the program: Data/mail.ini.
  static QString DefaultFile();

  // True when host, port, sender and password are all there.
  bool IsSet() const;

  // Reads the file (creating it with the defaults when it does not exist). False when the file
  // cannot be created or read; the fields then keep the defaults.
  bool Load(const QString &file);
  bool Save(const QString &file) const;
};
