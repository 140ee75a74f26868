// The port setup's check of the link, against the device emulator on real pseudo-terminals.
#include "tests/support/EmulatorProcess.h"
#include "ui/PortSetupDialog.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

TEST(PortSetup, CheckOfTheLinkShowsEveryPortAndOffersTheOneWithTheDevice) {
  TEmulatorProcess silent({"--fault", "silent"});
  TEmulatorProcess healthy;
  ASSERT_TRUE(silent.started() && healthy.started());
  TfPortSetup::SetSystemPortsForTesting([&] { return QStringList{healthy.slave()}; });
  const auto restore = qScopeGuard([] { TfPortSetup::SetSystemPortsForTesting(nullptr); });

  TfPortSetup dialog;
  ASSERT_EQ(dialog.cbPort->count(), 1);
  // the remembered port, the port in the box (after a failed search: the last one tried) and the list
  dialog.SetRememberedPort(silent.slave());
  dialog.cbPort->setCurrentText(QStringLiteral("/nonexistent/ttyUSB3"));
  dialog.show();
  QSignalSpy checked(&dialog, &TfPortSetup::linkChecked);
  // the window keeps handling its events while the ports are checked
  bool handledDuringTheCheck = false;
  QTimer::singleShot(100, &dialog, [&] { handledDuringTheCheck = dialog.Checking(); });
  QTest::mouseClick(dialog.bCheckLink, Qt::LeftButton);
  EXPECT_TRUE(dialog.Checking());
  EXPECT_FALSE(dialog.bCheckLink->isEnabled());
  EXPECT_TRUE(dialog.mDiagnosis->toPlainText().contains(QStringLiteral("проверяется…")));
  ASSERT_TRUE(checked.wait(15000));
  EXPECT_TRUE(handledDuringTheCheck);
  EXPECT_TRUE(dialog.bCheckLink->isEnabled());

  const QString text = dialog.mDiagnosis->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("/nonexistent/ttyUSB3 (выбран) — Порта нет в системе")))
      << text.toStdString();
  EXPECT_TRUE(text.startsWith(silent.slave() + QStringLiteral(" (запомненный) — Нет ответа")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(healthy.slave() + QStringLiteral(" — Прибор найден")));
  EXPECT_TRUE(text.contains(QStringLiteral("Серийный номер 16789561")));
  EXPECT_FALSE(text.contains(QStringLiteral("проверяется…")));
  EXPECT_TRUE(dialog.lCheckState->text().startsWith(
      QStringLiteral("Прибор найден на порту %1 за").arg(healthy.slave())));

  // the port with the device goes into the box only when the operator asks for it
  EXPECT_EQ(dialog.cbPort->currentText(), QStringLiteral("/nonexistent/ttyUSB3"));
  ASSERT_TRUE(dialog.bUseFound->isVisible());
  EXPECT_EQ(dialog.bUseFound->text(), QStringLiteral("Выбрать порт %1").arg(healthy.slave()));
  QTest::mouseClick(dialog.bUseFound, Qt::LeftButton);
  EXPECT_EQ(dialog.cbPort->currentText(), healthy.slave());
  EXPECT_FALSE(dialog.bUseFound->isVisible());
}

TEST(PortSetup, TheCheckUsesTheLineSettingsOfTheDialog) {
  TEmulatorProcess healthy;
  ASSERT_TRUE(healthy.started());
  TfPortSetup::SetSystemPortsForTesting([] { return QStringList(); });
  const auto restore = qScopeGuard([] { TfPortSetup::SetSystemPortsForTesting(nullptr); });
  TfPortSetup dialog;
  TPortSettings s;
  s.portName = healthy.slave();
  s.baudRate = 9600;
  dialog.SetSettings(s);
  dialog.SetCheckOnShow(true);  // as the users window's notice opens it
  QSignalSpy checked(&dialog, &TfPortSetup::linkChecked);
  dialog.show();
  ASSERT_TRUE(checked.wait(15000));
  ASSERT_EQ(dialog.Diagnosis().ports.size(), 1);
  // a pseudo-terminal passes bytes at any speed: the device answers, and the check used 9600
  EXPECT_EQ(dialog.Diagnosis().ports[0].baudRate, 9600);
  EXPECT_EQ(dialog.Diagnosis().ports[0].verdict, TPortVerdict::Device);
  EXPECT_FALSE(dialog.bUseFound->isVisible());
}
