// The mail account file: defaults, owner-only permissions, reading back.
#include "mail/MailAccount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// TMailAccount::Load and Save are checked against temporary ini files. Load creates a missing file
// and its folder with the defaults and strips group and other bits from an existing file. Load
// resolves a relative CaFile against the file's folder and reports IsSet only when host, sender,
// password and a usable port are all present. Save writes a file that Load reads back unchanged,
// owner-only.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

QFile::Permissions PermissionsOf(const QString &file) {
  // Qt reports the owner's bits twice (as owner and as "user"); only the real bits count here.
  return QFile::permissions(file) &
         (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
          QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// An ASSERT failure here only returns from this helper, so the calling test goes on.
void WriteFile(const QString &file, const QByteArray &text) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

TEST(MailAccountTest, MissingFileIsCreatedOwnerOnlyWithTheDefaults) {
  QTemporaryDir tmp;
  // The Data folder does not exist yet, so Load must create it as well as the file.
  const QString file = tmp.filePath("Data/mail.ini");
  TMailAccount account;
  ASSERT_TRUE(account.Load(file));
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(PermissionsOf(file), kOwnerOnly);
  EXPECT_EQ(account.Port, 587);
  EXPECT_TRUE(account.Host.isEmpty());
  EXPECT_TRUE(account.Sender.isEmpty());
  EXPECT_TRUE(account.Password.isEmpty());
  EXPECT_TRUE(account.CaFile.isEmpty());
  EXPECT_FALSE(account.IsSet());
}

TEST(MailAccountTest, LooseFileIsTightenedAndRead) {
  QTemporaryDir tmp;
  const QString file = tmp.filePath("mail.ini");
  WriteFile(file,
            "[Mail]\nHost=relay.example.test\nPort=2525\nSender=lab@example.test\nPassword=s3cret\n"
            "CaFile=certs/relay-ca.pem\n");
  // Group and other read bits are granted first so that Load has something to tighten.
  ASSERT_TRUE(QFile::setPermissions(file, kOwnerOnly | QFile::ReadGroup | QFile::ReadOther));
  TMailAccount account;
  ASSERT_TRUE(account.Load(file));
  EXPECT_EQ(PermissionsOf(file), kOwnerOnly);
  EXPECT_EQ(account.Host, "relay.example.test");
  EXPECT_EQ(account.Port, 2525);
  EXPECT_EQ(account.Sender, "lab@example.test");
  EXPECT_EQ(account.Password, "s3cret");
  // The relative CaFile comes back joined to the folder holding mail.ini.
  EXPECT_EQ(account.CaFile, QDir(tmp.path()).filePath("certs/relay-ca.pem"));
  EXPECT_TRUE(account.IsSet());
}

TEST(MailAccountTest, SavedAccountReadsBackOwnerOnly) {
  QTemporaryDir tmp;
  const QString file = tmp.filePath("mail.ini");
  TMailAccount saved;
  saved.Host = "relay.test";
  saved.Port = 465;
  saved.Sender = "a@b.test";
  // Separators, '=' and quotes in the password must survive the round trip.
  saved.Password = "pa;ss=word \"x\"";
  saved.CaFile = tmp.filePath("ca.pem");
  ASSERT_TRUE(saved.Save(file));
  EXPECT_EQ(PermissionsOf(file), kOwnerOnly);
  TMailAccount read;
  ASSERT_TRUE(read.Load(file));
  EXPECT_EQ(read.Host, saved.Host);
  EXPECT_EQ(read.Port, saved.Port);
  EXPECT_EQ(read.Sender, saved.Sender);
  EXPECT_EQ(read.Password, saved.Password);
  EXPECT_EQ(read.CaFile, saved.CaFile);
}

TEST(MailAccountTest, AccountIsSetOnlyWithEveryPart) {
  struct Case {
    const char *text;
    bool set;
    int port;
  } cases[] = {
      {"[Mail]\nHost=h\nSender=s@x\nPassword=p\n", true, 587},
      {"[Mail]\nHost=h\nPort=\nSender=s@x\nPassword=p\n", true, 587},
      {"[Mail]\nHost=h\nPort=0\nSender=s@x\nPassword=p\n", false, 0},
      {"[Mail]\nHost=h\nPort=70000\nSender=s@x\nPassword=p\n", false, 0},
      {"[Mail]\nHost=h\nPort=abc\nSender=s@x\nPassword=p\n", false, 0},
      {"[Mail]\nSender=s@x\nPassword=p\n", false, 587},
      {"[Mail]\nHost=h\nPassword=p\n", false, 587},
      {"[Mail]\nHost=h\nSender=s@x\n", false, 587},
  };
  QTemporaryDir tmp;
  for (const Case &c : cases) {
    const QString file = tmp.filePath("mail.ini");
    WriteFile(file, c.text);
    TMailAccount account;
    ASSERT_TRUE(account.Load(file)) << c.text;
    EXPECT_EQ(account.IsSet(), c.set) << c.text;
    EXPECT_EQ(account.Port, c.port) << c.text;
  }
}

}  // namespace
