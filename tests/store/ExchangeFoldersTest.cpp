// Export folder names: what the user's name becomes, and that no name leaves the user's folder.
#include "store/ExportFolders.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ExchangeFolders, FolderNameFromTheUsersName) {
  const struct {
    const char *name;
    const char *folder;
  } rows[] = {
      {"Иванов Иван", "Иванов Иван"},
      {"  a/b\\c|d<e>f\"g:h*i?j  ", "abcdefghij"},
      {"Петров: \"лучший\"", "Петров лучший"},
      {" . ", "Пользователь 7"},
      {"..", "Пользователь 7"},
      {"/..", "Пользователь 7"},
      {"./", "Пользователь 7"},
      {"*?:", "Пользователь 7"},
      {"", "Пользователь 7"},
      {"   ", "Пользователь 7"},
      {"a\tb\nc", "abc"},
      {"...", "..."},
      {"..a", "..a"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(ExportFolderName(QString::fromUtf8(row.name), 7), QString::fromUtf8(row.folder)) << row.name;
}

TEST(ExchangeFolders, LongNamesAreCutToOneFileSystemName) {
  const QString name = QString(300, QChar(0x0416));  // 300 Cyrillic letters, 600 bytes of UTF-8
  const QString folder = ExportFolderName(name, 1);
  // Each letter takes two bytes of UTF-8, so 127 letters make 254 bytes, which is within a single
  // 255-byte file-system name; a 128th letter would make 256. The mkdir call confirms that the
  // file system accepts the result.
  EXPECT_EQ(folder, QString(127, QChar(0x0416)));
  QTemporaryDir tmp;
  EXPECT_TRUE(QDir(tmp.path()).mkdir(folder));
  // a pair of surrogates is never split
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // 126 two-byte letters plus "a" take 253 bytes, so a four-byte emoji cannot fit whole. The cut
  // must not end in half of its surrogate pair.
  const QString cut = ExportFolderName(QString(126, QChar(0x0416)) + "a" + emoji + emoji, 1);
  EXPECT_FALSE(cut.back().isHighSurrogate());
  EXPECT_LE(cut.toUtf8().size(), 255);
}

TEST(ExchangeFolders, EveryFolderLiesDirectlyInTheCommonParent) {
  QTemporaryDir tmp;
  SetExportRootForTesting(tmp.path());
  EXPECT_EQ(ExportParentFolder(), QDir(tmp.path()).absolutePath() + "/Sarvo/");
  for (const char *name : {"..", ".", "a/../..", "Иван", " / ", "\\..\\"}) {
    const QString folder = ExportFolder(QString::fromUtf8(name), 3);
    // Dropping the last path component must leave exactly the common parent, so no name climbs out
    // of it and none nests deeper.
    EXPECT_EQ(QDir(folder).absolutePath().section('/', 0, -2), QDir(ExportParentFolder()).absolutePath())
        << name;
    // cleanPath changes nothing apart from the trailing slash, so the folder ends in "/" and holds
    // no "." or ".." parts and no doubled slashes.
    EXPECT_EQ(QDir::cleanPath(folder) + "/", folder) << name;
  }
  // Resets the root so that later tests do not write under this temporary folder.
  SetExportRootForTesting(QString());
}
