// The build's installation of the shipped files into Data/: a missing file or an unedited older
// version is replaced, an edited file is never overwritten, and the manifest must know the
// current version of every shipped file.
#include "report/ReportTemplates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The script path is fixed at build time from SARVO_SOURCE_DIR.
const QString kScript = QStringLiteral(SARVO_SOURCE_DIR "/cmake/InstallData.cmake");

// True only when the whole content was written.
bool Write(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray Read(const QString &path) {
  QFile file(path);
  // A missing file reads as "<missing>", so a failed comparison shows a readable value instead of
  // an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray Sha(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Runs the install; returns its exit code and keeps its output.
int Install(const QString &source, const QString &target, const QString &manifest,
            QString *output = nullptr) {
  QProcess process;
  // The merged output lets the tests match the script's messages and print them when a check
  // fails.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(SARVO_CMAKE_COMMAND),
                {QStringLiteral("-DSOURCE_DIR=") + source, QStringLiteral("-DDEST_DIR=") + target,
                 QStringLiteral("-DMANIFEST=") + manifest, QStringLiteral("-P"), kScript});
  process.waitForFinished(60000);
  if (output) *output = QString::fromUtf8(process.readAll());
  // A cmake process that did not exit normally gives -1, which never equals the expected 0.
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace

// Each of the four files ships v2, and the manifest lists both the v1 and the v2 hash as known
// shipped versions. In the target, Missing.html is absent, Old.html holds v1, Edited.html holds
// content with no listed hash, and Current.html already holds v2.
TEST(InstallData, ReplacesOnlyMissingOrUneditedFiles) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("data")), target = dir.filePath(QStringLiteral("Data"));
  ASSERT_TRUE(QDir().mkpath(source));
  ASSERT_TRUE(QDir().mkpath(target));
  const QByteArray v1 = "<p>first {{User}}</p>\n", v2 = "<p>second {{User}}</p>\n",
                   edited = "<p>mine {{User}}</p>\n";
  const QStringList names = {QStringLiteral("Missing.html"), QStringLiteral("Old.html"),
                             QStringLiteral("Edited.html"), QStringLiteral("Current.html")};
  QByteArray manifest = "# shipped versions\n";
  for (const QString &name : names) {
    ASSERT_TRUE(Write(source + QLatin1Char('/') + name, v2));
    // Each manifest line is a SHA-256 hex digest, two blanks and the file name.
    manifest += Sha(v1) + "  " + name.toUtf8() + "\n" + Sha(v2) + "  " + name.toUtf8() + "\n";
  }
  const QString manifestPath = source + QStringLiteral("/shipped.sha256");
  ASSERT_TRUE(Write(manifestPath, manifest));
  ASSERT_TRUE(Write(target + QStringLiteral("/Old.html"), v1));         // an older shipped version
  ASSERT_TRUE(Write(target + QStringLiteral("/Edited.html"), edited));  // the operator's edit
  ASSERT_TRUE(Write(target + QStringLiteral("/Current.html"), v2));
  const QDateTime currentTime = QFileInfo(target + QStringLiteral("/Current.html")).lastModified();

  QString output;
  ASSERT_EQ(Install(source, target, manifestPath, &output), 0) << output.toStdString();
  EXPECT_EQ(Read(target + QStringLiteral("/Missing.html")), v2);
  EXPECT_EQ(Read(target + QStringLiteral("/Old.html")), v2);
  EXPECT_EQ(Read(target + QStringLiteral("/Edited.html")), edited);
  EXPECT_EQ(Read(target + QStringLiteral("/Current.html")), v2);
  // An unchanged modification time shows that a file already at the current version is not
  // rewritten.
  EXPECT_EQ(QFileInfo(target + QStringLiteral("/Current.html")).lastModified(), currentTime);
  EXPECT_TRUE(output.contains(QStringLiteral("Data/Edited.html: edited in place, kept")))
      << output.toStdString();

  // A second build changes nothing, the edit included.
  ASSERT_EQ(Install(source, target, manifestPath), 0);
  EXPECT_EQ(Read(target + QStringLiteral("/Edited.html")), edited);

  // A shipped file changed without its new version in the manifest stops the build.
  ASSERT_TRUE(Write(source + QStringLiteral("/Current.html"), "<p>unlisted</p>\n"));
  EXPECT_NE(Install(source, target, manifestPath, &output), 0);
  EXPECT_TRUE(output.contains(QStringLiteral("the current Current.html is not in"))) << output.toStdString();
  EXPECT_EQ(Read(target + QStringLiteral("/Current.html")), v2);
}

// The real data folder and its real manifest are installed into an empty folder. Every shipped
// template file, plus about.ini, must arrive byte for byte.
TEST(InstallData, TheRepositoryManifestKnowsEveryShippedFile) {
  QTemporaryDir dir;
  const QString source = QStringLiteral(SARVO_SOURCE_DIR "/data");
  QString output;
  ASSERT_EQ(Install(source, dir.path(), source + QStringLiteral("/shipped.sha256"), &output), 0)
      << output.toStdString();
  QStringList expected;
  for (const QString &name : ReportTemplates::ShippedNames()) expected << ReportTemplates::FileName(name);
  expected << QStringLiteral("about.ini");
  for (const QString &file : expected)
    EXPECT_EQ(Read(dir.filePath(file)), Read(source + QLatin1Char('/') + file)) << file.toStdString();
}
