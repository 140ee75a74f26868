// The help window (its text, printing through the template H) and the About window (the
// installation's data from Data/about.ini, links opened through the system, unsafe ones refused).
#include "common/AppPaths.h"
#include "report/TavReport.h"
#include "tests/report/PdfTools.h"
#include "tests/support/TestDialogs.h"
#include "tests/ui/ModalHelper.h"
#include "ui/About.h"
#include "ui/EntryPoints.h"
#include "ui/Help.h"
#include "ui/ReportPreview.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// A program folder of its own with Data/ (and the help template when asked).
class TAppFolder {
public:
  explicit TAppFolder(bool withHelpTemplate) {
    QDir(FDir.path()).mkpath(QStringLiteral("Data"));
    if (withHelpTemplate)
      QFile::copy(QStringLiteral(SARVO_SOURCE_DIR "/data/H.html"),
                  FDir.filePath(QStringLiteral("Data/H.html")));
    SetAppDirForTesting(FDir.path());
  }
  ~TAppFolder() { SetAppDirForTesting(QString()); }
  QString Data(const QString &file) const { return FDir.filePath(QStringLiteral("Data/") + file); }

private:
  QTemporaryDir FDir;
};

// Replaces the print preview while it lives.
struct TPreviewSpy {
  TPreviewSpy() {
    FPrevious = SetReportPreviewHook([this](const TTavReport &report, QWidget *) {
      ++calls;
      printText = report.Variable(QStringLiteral("PrintText")).toString();
      if (!pdf.isEmpty()) report.ExportPdf(pdf);
    });
  }
  ~TPreviewSpy() { SetReportPreviewHook(FPrevious); }
  int calls = 0;
  QString printText, pdf;

private:
  TReportPreviewHook FPrevious;
};

// Takes the links the About window hands to the system.
class TUrlCatcher : public QObject {
  Q_OBJECT
public:
  TUrlCatcher() {
    for (const char *scheme : {"http", "https", "mailto", "file"})
      QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
  }
  ~TUrlCatcher() override {
    for (const char *scheme : {"http", "https", "mailto", "file"})
      QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  }
  Q_INVOKABLE void Open(const QUrl &url) { opened << url; }
  QList<QUrl> opened;
};

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

}  // namespace

TEST(Help, TextHas26LinesAnd2689Characters) {
  EXPECT_EQ(HelpText.size(), 2689);
  const QStringList lines = HelpText.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 26);
  EXPECT_EQ(HelpText.count(QLatin1Char('\n')), 25);  // every line break is CR LF
  EXPECT_EQ(HelpText.count(QLatin1Char('\r')), 25);
  EXPECT_EQ(lines.first(), QStringLiteral("Уважаемый Пользователь!"));
  EXPECT_EQ(lines[15], QStringLiteral("Внимание !!!"));
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("    Неверно выполненный тест можно удалить")));
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral("подтвердить необходимость удаления.")));
  for (const int empty : {8, 10, 12, 14, 17, 21, 24}) EXPECT_TRUE(lines[empty].isEmpty()) << empty;
}

TEST(Help, WindowShowsTheTextWithItsActions) {
  TfHelp window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Помощь"));
  EXPECT_EQ(window.minimumSize(), QSize(865, 429));
  EXPECT_EQ(window.maximumSize(), QSize(865, 429));
  EXPECT_TRUE(window.mHelp->isReadOnly());
  EXPECT_EQ(window.mHelp->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(window.mHelp->toPlainText(),
            QString(HelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_EQ(window.mHelp->textCursor().position(), 0);
  EXPECT_EQ(window.bPrint->text(), QStringLiteral("Печать"));
  EXPECT_EQ(window.bPrint->toolTip(), QStringLiteral("Распечатать этот текст"));
  EXPECT_EQ(window.actPrint->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
  EXPECT_EQ(window.bClose->text(), QStringLiteral("Закрыть"));
  EXPECT_EQ(window.actClose->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

TEST(Help, PrintsTheTextThroughTheHelpTemplate) {
  TAppFolder folder(true);
  TTestDialogs dialogs;
  QTemporaryDir out;
  TPreviewSpy preview;
  preview.pdf = out.filePath(QStringLiteral("help.pdf"));
  TfHelp window;
  window.bPrint->click();
  ASSERT_EQ(preview.calls, 1);
  EXPECT_EQ(preview.printText, HelpText);
  const QString text = PdfTools::Text(preview.pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Уважаемый Пользователь!")));
  EXPECT_TRUE(text.contains(QStringLiteral("подтвердить необходимость удаления.")));
  EXPECT_TRUE(dialogs.records().isEmpty());
}

TEST(Help, MissingOrBrokenTemplateIsReportedAndTheWindowStays) {
  TAppFolder folder(false);
  TTestDialogs dialogs;
  TPreviewSpy preview;
  TfHelp window;
  window.show();
  dialogs.answer(mrOk);
  window.actPrint->trigger();
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_EQ(dialogs.last().message.caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(dialogs.last().message.text,
            QStringLiteral("Не найден файл шаблона отчёта \"%1\".")
                .arg(QDir::toNativeSeparators(folder.Data(QStringLiteral("H.html")))));

  WriteFile(folder.Data(QStringLiteral("H.html")), "<html>\n<body>\n{{#PrintText}}\n</body>");
  dialogs.answer(mrOk);
  window.actPrint->trigger();
  ASSERT_EQ(dialogs.records().size(), 2);
  EXPECT_EQ(dialogs.last().message.text,
            QStringLiteral("Ошибка в шаблоне отчёта \"%1\", строка 3: раздел «PrintText» не закрыт.")
                .arg(QDir::toNativeSeparators(folder.Data(QStringLiteral("H.html")))));
  EXPECT_EQ(preview.calls, 0);
  EXPECT_TRUE(window.isVisible());
}

TEST(About, ShowsTheInstallationsDataAndPlaceholders) {
  TAppFolder folder(false);
  TfAbout defaults(TAboutInfo::Read(folder.Data(QStringLiteral("about.ini"))));  // no file: placeholders
  EXPECT_EQ(defaults.windowTitle(), QStringLiteral("О программе"));
  EXPECT_EQ(defaults.minimumSize(), QSize(666, 312));
  EXPECT_EQ(defaults.maximumSize(), QSize(666, 312));
  EXPECT_EQ(defaults.lMaker->text(), QStringLiteral("Разработчик программы, Почтовый адрес разработчика"));
  EXPECT_TRUE(defaults.bClose->isDefault());
  EXPECT_EQ(defaults.bClose->text(), QStringLiteral("Закрыть"));

  WriteFile(folder.Data(QStringLiteral("about.ini")),
            "[About]\nProductUrl=https://product.test/\nMakerName=\"ООО \\\"Тест & "
            "<Ко>\\\"\"\nMakerAddress=г. Город, ул. Улица, 1\n"
            "DistributorUrl=https://distributor.test/\nDistributorEmail=sales@distributor.test\nPhone=+7 000 "
            "111-22-33\n");
  TfAbout window(TAboutInfo::Read(TAboutInfo::DefaultPath()));
  EXPECT_EQ(window.lMaker->text(), QStringLiteral("ООО \"Тест & <Ко>\", г. Город, ул. Улица, 1"));
  EXPECT_EQ(window.lMaker->textFormat(), Qt::PlainText);
  EXPECT_EQ(window.lDistributor->text(), QStringLiteral("Поставщик комплекса, Почтовый адрес поставщика"));
  EXPECT_TRUE(window.lSarvo->text().contains(QStringLiteral("href=\"https://product.test/\"")));
  EXPECT_EQ(window.lSarvo->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(window.lDistributorMail->text().contains(QStringLiteral("mailto:sales@distributor.test")));
  EXPECT_EQ(window.lPhone->text(), QStringLiteral("Телефон для справок: +7 000 111-22-33"));
  window.show();
  // the e-mail link sits on the line of its caption
  EXPECT_EQ(window.lDistributorMail->geometry().center().y(), window.lMailCaption->geometry().center().y());
  EXPECT_GT(window.lDistributorMail->x(), window.lMailCaption->x());
}

TEST(About, LinksOpenThroughTheSystemOnlyForWebAndMail) {
  TUrlCatcher catcher;
  TAboutInfo info;
  info.ProductUrl = QStringLiteral("https://product.test/");
  info.DistributorUrl = QStringLiteral("file:///bin/sh");
  info.DistributorEmail = QStringLiteral("sales@distributor.test");
  TfAbout window(info);
  emit window.lSarvo->linkActivated(QStringLiteral("https://product.test/"));
  emit window.lDistributorMail->linkActivated(QStringLiteral("mailto:sales@distributor.test"));
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://product.test/")));
  EXPECT_EQ(catcher.opened[1], QUrl(QStringLiteral("mailto:sales@distributor.test")));
  EXPECT_EQ(window.lDistributorUrl->textFormat(), Qt::PlainText);  // not offered as a link
  EXPECT_FALSE(OpenAboutLink(QUrl(QStringLiteral("file:///bin/sh"))));
  EXPECT_FALSE(OpenAboutLink(QUrl(QStringLiteral("javascript:alert(1)"))));
  EXPECT_EQ(catcher.opened.size(), 2);
}

TEST(About, UsersWindowEntryPointShowsTheWindowModally) {
  TAppFolder folder(false);
  QString title;
  OnModal([&](QDialog *dialog) {
    title = dialog->windowTitle();
    dialog->findChild<QPushButton *>(QStringLiteral("bClose"))->click();
  });
  ShowAboutWindow(nullptr);
  EXPECT_EQ(title, QStringLiteral("О программе"));
}

#include "HelpAboutTest.moc"
