// The results window's exports ("Действия"): the checked results' recordings as EDF+ files read back
// with EDFlib, the checked results as CSV, the question before a file is replaced, the failures.
#include "common/DialogService.h"
#include "export/EdfRecording.h"
#include "export/RecordingExport.h"
#include "export/ResultTable.h"
#include "tests/export/ExportFixture.h"
#include "tests/support/TestDialogs.h"
#include "ui/Conclusions.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

// The first session starts here; its result is stored 60 s later, and this time and that offset
// give the suggested EDF names and the dates in the expected messages.
const QDateTime kT0(QDate(2026, 3, 2), QTime(10, 15, 30));

// Fixture that opens the results window for FUser and swaps its save-file and folder choosers for
// hooks. The hooks log each caption (and the suggested file name) into FAsked and return FChosen,
// while FDialogs answers the message boxes from a queue.
class ConclusionsExportTest : public ExportDbTest {
protected:
  void TearDown() override {
    FWindow.reset();
    // Every answer queued with FDialogs must have been taken by a dialog; a leftover answer fails
    // the test here.
    EXPECT_TRUE(FDialogs.allAnswersUsed());
    ExportDbTest::TearDown();
  }
  // A session: two tests and its result; returns the result.
  qint64 AddSession(const QDateTime &at, int first) {
    // Two tests 25 s apart, with measurement numbers starting at first and first + 4, then one
    // result 60 s after the start.
    AddTest(at, first);
    AddTest(at.addSecs(25), first + 4);
    return AddResult(at.addSecs(60));
  }
  TfConclusions &Open() {
    TPatientData user;
    user.Id = FUser;
    user.Name = QStringLiteral("Иванов Иван");
    user.BirthDay = QDate(1980, 5, 17);
    // The false argument opens the window as a plain viewing rather than right after a session.
    FWindow = std::make_unique<TfConclusions>(&FDm, user, false);
    TConclusionsHooks &h = FWindow->Hooks();
    h.ChooseSaveFile = [this](QWidget *, const QString &caption, const QString &suggested, const QString &) {
      // Only the file name of the suggested path is logged, so the expectation holds whatever
      // folder is proposed.
      FAsked << caption + QStringLiteral(" | ") + QFileInfo(suggested).fileName();
      return FChosen;
    };
    h.ChooseFolder = [this](QWidget *, const QString &caption, const QString &) {
      FAsked << caption;
      return FChosen;
    };
    FWindow->show();
    QCoreApplication::processEvents();
    return *FWindow;
  }
  QAction *MenuAction(const QString &text) {
    // Looks only inside the submenu titled "Действия"; an unknown text gives null, which callers
    // assert or dereference.
    for (QAction *menu : FWindow->mMenu->actions())
      if (menu->menu() && menu->text() == QStringLiteral("Действия"))
        for (QAction *a : menu->menu()->actions())
          if (a->text() == text) return a;
    return nullptr;
  }

  TTestDialogs FDialogs;
  std::unique_ptr<TfConclusions> FWindow;
  QStringList FAsked;
  QString FChosen;
};

// Exports the newest result's recordings to a chosen file, then exercises the replace question on
// the existing file.
TEST_F(ConclusionsExportTest, RecordingsOfTheCheckedResult) {
  const qint64 result = AddSession(kT0, 0);
  TfConclusions &w = Open();  // the newest result is checked on opening
  QAction *edf = MenuAction(QStringLiteral("Экспорт записей (EDF)…"));
  ASSERT_TRUE(edf);
  FChosen = Out(QStringLiteral("chosen.edf"));
  FDialogs.answer(mrOk);
  edf->trigger();
  EXPECT_EQ(FAsked, QStringList{QStringLiteral("Экспорт записей (EDF) | ") +
                                ResultEdfFileName(FUser, kT0.addSecs(60))});
  EXPECT_EQ(FDialogs.last().message.text, QStringLiteral("Записи сохранены в файл «%1».").arg(FChosen));
  const TEdfRead r = ReadEdf(FChosen);
  // The header's admin code is "RESULT-" followed by the result id.
  EXPECT_EQ(std::string(r.hdr.admincode), "RESULT-" + std::to_string(result));
  EXPECT_STREQ(r.hdr.patient_name, "X");  // never the name from the window
  ASSERT_EQ(r.annotations.size(), 9u);
  EXPECT_EQ(r.annotations[4].second, "Тест 2, измерение 1");
  const TSignalArray last = TestSignal(7);
  // The samples are compared as one array in which the eighth measurement begins at 7 × 65536.
  EXPECT_TRUE(std::equal(last.begin(), last.end(), r.samples.begin() + 7 * 65536));

  // The file exists now: "Нет" keeps it, "Да" replaces it.
  QFile::resize(FChosen, 10);
  // Declining the replace question ends the export with no further message, so only mrNo is queued
  // and the 10-byte file stays as it is.
  FDialogs.answer(mrNo);
  edf->trigger();
  EXPECT_EQ(FDialogs.last().message.text,
            QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(FChosen));
  EXPECT_EQ(QFileInfo(FChosen).size(), 10);
  // Yes answers the replace question, and Ok answers the success message that follows it.
  FDialogs.answer(mrYes);
  FDialogs.answer(mrOk);
  edf->trigger();
  EXPECT_EQ(ReadEdf(FChosen).annotations.size(), 9u);
  (void)w;
}

// A folder export of two checked results, where one has no recordings: the error is reported
// first, then a count of the files that were saved.
TEST_F(ConclusionsExportTest, SeveralResultsIntoAFolderAndTheFailuresNamed) {
  const qint64 imported = AddResult(kT0.addDays(-1));  // a result without recordings
  const qint64 result = AddSession(kT0, 0);
  TfConclusions &w = Open();
  w.Measures().SetChecked(w.Measures().IndexOf(imported), true);
  FChosen = FDb.Dir();
  FDialogs.answer(mrOk);  // the error
  FDialogs.answer(mrOk);  // the one file saved
  MenuAction(QStringLiteral("Экспорт записей (EDF)…"))->trigger();
  const QStringList texts = FDialogs.texts();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[0].startsWith(
      QStringLiteral("Экспорт не выполнен: У результата тестирования от 01.03.2026 10:15:30 "
                     "нет сохранённых записей измерений.")))
      << texts[0].toStdString();
  EXPECT_EQ(texts[1], QStringLiteral("Сохранено файлов EDF+: 1 (папка «%1»).").arg(FDb.Dir()));
  EXPECT_EQ(ReadEdf(Out(ResultEdfFileName(FUser, kT0.addSecs(60)))).annotations.size(), 9u);
  // Nothing is written for the result that failed.
  EXPECT_FALSE(QFileInfo::exists(Out(ResultEdfFileName(FUser, kT0.addDays(-1)))));
  (void)result;
}

TEST_F(ConclusionsExportTest, CheckedResultsAsCsv) {
  AddSession(kT0, 0);
  TResultRow row;
  row.Created = kT0.addDays(1);
  // A separator, quotes and a line break inside one field, so the CSV must quote the field and
  // double its inner quotes, as the last check shows.
  row.Comment = QStringLiteral("первая; \"вторая\"\nтретья");
  const qint64 commented = AddTestResult(FDm, FUser, row);
  TfConclusions &w = Open();
  QAction *csv = MenuAction(QStringLiteral("Экспорт результатов (CSV)…"));
  ASSERT_TRUE(csv);

  // Nothing checked: the operator is told to check some.
  w.Measures().SetChecked(w.Measures().IndexOf(commented), false);
  FDialogs.answer(mrOk);
  csv->trigger();
  EXPECT_EQ(FDialogs.last().message.text,
            QStringLiteral("Отметьте в списке результаты тестирований для экспорта."));
  // With nothing checked, the file chooser is never asked.
  EXPECT_TRUE(FAsked.isEmpty());

  w.Measures().SetChecked(w.Measures().IndexOf(commented), true);
  FChosen = Out(QStringLiteral("table.csv"));
  FDialogs.answer(mrOk);
  csv->trigger();
  EXPECT_EQ(FDialogs.last().message.text, QStringLiteral("Результаты сохранены в файл «%1».").arg(FChosen));
  QFile file(FChosen);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray content = file.readAll();
  TResultTable expected = ReadResultTable(FDm, FUser, {commented});
  // The expected bytes are built from the checked id alone, with the locale's separator and the
  // same table writer.
  EXPECT_EQ(content, ResultTableCsv(expected, CsvSeparator(QLocale()), true));
  EXPECT_TRUE(content.contains("\"первая; \"\"вторая\"\"\nтретья\""));
}

}  // namespace
