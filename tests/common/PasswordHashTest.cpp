#include "common/PasswordHash.h"

#include <gtest/gtest.h>
#include <QStringList>

TEST(PasswordHash, HashVerifiesOnlyItsOwnPassword) {
  struct Case {
    const char *password;
    const char *other;
  } cases[] = {
      {"secret", "Secret"},
      {"пароль", "пароль "},
      {" ", ""},
      {"a$b$c", "a$b"},
  };
  for (const auto &c : cases) {
    const QString pass = QString::fromUtf8(c.password);
    const QString stored = PasswordHash::Hash(pass, 1000);
    SCOPED_TRACE(c.password);
    EXPECT_TRUE(PasswordHash::IsHash(stored));
    if (!pass.trimmed().isEmpty()) {
      EXPECT_FALSE(stored.contains(pass));
    }
    EXPECT_TRUE(PasswordHash::Verify(pass, stored));
    EXPECT_FALSE(PasswordHash::Verify(QString::fromUtf8(c.other), stored));
  }
}

TEST(PasswordHash, SaltMakesEveryHashDifferentAndTheTextFitsThePassColumn) {
  const QString a = PasswordHash::Hash(QStringLiteral("same"));
  const QString b = PasswordHash::Hash(QStringLiteral("same"));
  EXPECT_NE(a, b);
  EXPECT_LE(a.size(), 100);  // PATIENTS.PASS holds 100 characters
  EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("same"), a));
  EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("same"), b));
}

TEST(PasswordHash, EmptyAndOlderStoredValues) {
  EXPECT_FALSE(PasswordHash::Verify(QString(), QString()));
  EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("x"), QString()));
  EXPECT_FALSE(PasswordHash::IsHash(QStringLiteral("plain")));
  // a value written in the clear by an older version is compared as it is
  EXPECT_TRUE(PasswordHash::Verify(QStringLiteral("plain"), QStringLiteral("plain")));
  EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("Plain"), QStringLiteral("plain")));
}

TEST(PasswordHash, DamagedHashTextsAreNotHashes) {
  const QString good = PasswordHash::Hash(QStringLiteral("p"), 1000);
  const QStringList parts = good.split(QLatin1Char('$'));
  const QString damaged[] = {
      QStringLiteral("pbkdf2-sha256$0$") + parts[2] + QLatin1Char('$') + parts[3],
      QStringLiteral("pbkdf2-sha256$x$") + parts[2] + QLatin1Char('$') + parts[3],
      parts[0] + QLatin1Char('$') + parts[1] + QLatin1Char('$') + parts[2] + QStringLiteral("$AAAA"),
      parts[0] + QLatin1Char('$') + parts[1] + QLatin1Char('$') + parts[2],
      QStringLiteral("md5$1000$") + parts[2] + QLatin1Char('$') + parts[3],
  };
  for (const QString &d : damaged) {
    SCOPED_TRACE(d.toStdString());
    EXPECT_FALSE(PasswordHash::IsHash(d));
    EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("p"), d));
  }
}
