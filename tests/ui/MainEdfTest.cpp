// The engineering window's "Сохранить как EDF+…": a loaded file and a console series written as EDF+
// and read back with EDFlib's reader; an unreadable source shown as an error with nothing written.
#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "engine/DeviceFunction.h"
#include "engine/MeasText.h"
#include "export/EdfRecording.h"
#include "tests/export/ExportFixture.h"
#include "tests/support/TestDialogs.h"
#include "tools/sample-series/SampleSignal.h"
#include "ui/Main.h"

#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A device that reports itself connected and answers every function request with two zero bytes.
// In these tests, loading queues no dialog answer; in MainTest, a window with no device shows the
// no-device error on each load.
class TAnsweringDevice : public IDeviceFunction {
public:
  bool DeviceFuncion(const std::vector<uint8_t> &, uint8_t &res1, uint8_t &res2) override {
    res1 = 0;
    res2 = 0;
    return true;
  }
  bool Connected() const override { return true; }
};

// Joins the series' measurements end to end, in order: two arrays of n samples give one vector of
// 2n. This is the flat form in which ExpectEdf compares them with the EDF reader's sample list.
std::vector<int> Joined(const TSignalArrays &list) {
  std::vector<int> all;
  for (const TSignalArray &s : list) all.insert(all.end(), s.begin(), s.end());
  return all;
}

class MainEdfTest : public ::testing::Test {
protected:
  // The app directory points at the temporary directory before the window is built, so the
  // window's files land there. The ChooseEdfFile hook stands in for the save dialog: it records
  // the suggested path and returns FChosen, which each test sets before clicking.
  void SetUp() override {
    SetAppDirForTesting(FDir.path());
    FWindow = std::make_unique<TfMain>(nullptr, std::nullopt, &FDevice);
    FWindow->Opening();
    FWindow->Hooks().ChooseEdfFile = [this](QWidget *, const QString &suggested) {
      FSuggested = suggested;
      return FChosen;
    };
  }
  // The window is destroyed while the app directory still points at the temporary one; only then
  // is the directory reset. Every queued dialog answer must have been used by the end of the test.
  void TearDown() override {
    FWindow.reset();
    SetAppDirForTesting(QString());
    EXPECT_TRUE(FDialogs.allAnswersUsed());
  }
  QString Path(const QString &name) const { return FDir.filePath(name); }
  // Reads the file back with the EDF reader. Its samples must begin with the series' samples
  // joined in order; the reader may return more, hence >=. There must be one annotation per
  // measurement, labelled "Измерение 1", "Измерение 2", …, plus one more whose text is not
  // checked. A three-measurement series therefore expects four annotations.
  void ExpectEdf(const QString &file, const TSignalArrays &series) {
    const TEdfRead r = ReadEdf(file);
    const std::vector<int> all = Joined(series);
    ASSERT_GE(r.samples.size(), all.size());
    EXPECT_TRUE(std::equal(all.begin(), all.end(), r.samples.begin()));
    ASSERT_EQ(r.annotations.size(), series.size() + 1);
    for (size_t m = 0; m < series.size(); ++m)
      EXPECT_EQ(r.annotations[m].second, "Измерение " + std::to_string(m + 1));
    EXPECT_STREQ(r.hdr.patientcode, "");  // unknown
  }

  QTemporaryDir FDir;
  TTestDialogs FDialogs;
  TAnsweringDevice FDevice;
  std::unique_ptr<TfMain> FWindow;
  QString FChosen;
  QString FSuggested;
};

TEST_F(MainEdfTest, LoadedFileAndConsoleSeries) {
  TfMain &w = *FWindow;
  // Before anything is loaded there is no source, so the button starts disabled.
  EXPECT_FALSE(w.bSaveEdf->isEnabled());
  EXPECT_EQ(w.bSaveEdf->text(), QStringLiteral("Сохранить как EDF+…"));

  const TSignalArrays three = MakeSyntheticSeries(5, 3);
  const QString brt3 = Path(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.brt3"));
  WriteMeasureFile(QFile::encodeName(brt3).toStdString(), three);
  w.LoadFile(brt3);
  ASSERT_TRUE(w.bSaveEdf->isEnabled());
  FChosen = Path(QStringLiteral("file.edf"));
  // The one queued answer is for the confirmation shown after saving. The suggestion is the loaded
  // file's name with ".edf" in the same folder.
  FDialogs.answer(mrOk);
  w.bSaveEdf->click();
  EXPECT_EQ(FSuggested, Path(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.edf")));
  EXPECT_EQ(FDialogs.last().message.text, QStringLiteral("Запись сохранена в файл «%1».").arg(FChosen));
  ExpectEdf(FChosen, three);

  // A series analysed directly becomes the source in place of the loaded file, and its suggested
  // name begins with "series_".
  const TSignalArrays two = MakeSyntheticSeries(9, 2);
  w.AnalyseSeries(two);
  FChosen = Path(QStringLiteral("series.edf"));
  FDialogs.answer(mrOk);
  w.bSaveEdf->click();
  EXPECT_TRUE(QFileInfo(FSuggested).fileName().startsWith(QStringLiteral("series_")));
  ExpectEdf(FChosen, two);

  // An existing file is replaced only after "Да".
  FDialogs.answer(mrNo);
  // FChosen still names the file just written, so a question comes first. Two confirmations and
  // this question make three records, so answering "Нет" brings no further message.
  w.bSaveEdf->click();
  EXPECT_EQ(FDialogs.records().size(), 3);
  EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Вопрос"));
}

// The file loads, but it is removed before saving. The save then reports the source as unreadable,
// and the chosen target is never created.
TEST_F(MainEdfTest, UnreadableSourceWritesNothing) {
  TfMain &w = *FWindow;
  const QString brt2 = Path(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.brt2"));
  WriteMeasureFile(QFile::encodeName(brt2).toStdString(), MakeSyntheticSeries(5, 1));
  w.LoadFile(brt2);
  QFile::remove(brt2);  // gone before it is saved
  FChosen = Path(QStringLiteral("gone.edf"));
  FDialogs.answer(mrOk);
  w.bSaveEdf->click();
  EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Ошибка!"));
  EXPECT_TRUE(FDialogs.last().message.text.startsWith(
      QStringLiteral("Запись «Петров_01.02.2024_10.11.12_М_35.brt2» не читается")))
      << FDialogs.last().message.text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(FChosen));
}

}  // namespace
