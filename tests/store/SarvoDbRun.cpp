#include "tests/store/SarvoDbRun.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

TToolRun RunSarvoDb(const QStringList &args) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
  env.insert(QStringLiteral("ISC_PASSWORD"), QString());
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(SARVO_BINARY_DIR "/sarvo-db"), args);
  TToolRun run;
  const bool finished = process.waitForFinished(120000);
  EXPECT_TRUE(finished) << "sarvo-db did not finish: " << args.join(' ').toStdString();
  if (finished && process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}
