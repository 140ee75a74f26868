// The engineering window on the offscreen platform: loading files and stored measurings, what every page
// shows against the engine's own tables, bad input, the settings file, and the device console against
// the emulator in its console mode on a real pseudo-terminal.
#include "ui/Main.h"

#include "common/AppPaths.h"
#include "common/SxSettings.h"
#include "device/ConsoleLink.h"
#include "device/ConsoleSeries.h"
#include "device/IdentifiedDevice.h"
#include "device/MeasData.h"
#include "device/MiPribor.h"
#include "engine/DeviceFunction.h"
#include "engine/EngineErrors.h"
#include "engine/MeasText.h"
#include "engine/OrganNames.h"
#include "engine/sarvo_core.h"
#include "store/DBMain.h"
#include "store/StoredMeasurings.h"
#include "tests/device/FakePriborPort.h"
#include "tests/support/EmulatorProcess.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "tests/ui/ModalHelper.h"
#include "tools/sample-series/SampleSignal.h"
#include "ui/EntryPoints.h"
#include "ui/GridViewModel.h"
#include "ui/MainConsole.h"
#include "ui/MainRules.h"
#include "ui/Matrix.h"
#include "ui/NoslFreqModel.h"
#include "ui/Shape.h"
#include "ui/SignalModel.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <memory>

namespace {

// A connected device whose function always answers the same two bytes.
class TFixedDevice : public IDeviceFunction {
public:
  // The two bytes are fixed at construction, and calls counts the requests made.
  TFixedDevice(uint8_t resOrgan, uint8_t resNos) : FOrgan(resOrgan), FNos(resNos) {}
  bool DeviceFuncion(const std::vector<uint8_t> &, uint8_t &res1, uint8_t &res2) override {
    ++calls;
    res1 = FOrgan;
    res2 = FNos;
    return true;
  }
  bool Connected() const override { return true; }
  int calls = 0;

private:
  uint8_t FOrgan;
  uint8_t FNos;
};

// Converts a Qt path to the local file-system encoding for the std::string file functions.
std::string Local(const QString &path) { return QFile::encodeName(path).toStdString(); }

QColor Rgb(const TRgb &c) { return QColor(c.r, c.g, c.b); }

// The expected look of a matrix cell, straight from the rules of the grades (independent of the window).
struct TExpected {
  QString text;
  QVariant background;
};
// Recomputes the text and background a matrix cell should show from the engine's raw grid, using
// the grade functions directly. The org and nos arguments are the device's organ and nosology
// bytes, added to the codes of columns 3 and 6.
TExpected ExpectedCell(const TGridView &g, int row, int col, bool psych, int org, int nos) {
  const QString text = QString::fromStdString(g.Cell(row, col));
  auto stateColour = [](int grade) { return QVariant(Rgb(MainRules::StateGradeColour(grade))); };
  auto riskColour = [](int grade) { return QVariant(Rgb(MainRules::RiskGradeColour(grade))); };
  switch (col) {
    // Column 0 is the name: grey when it is a top-level name, otherwise no background.
    case 0: return {text, MainRules::IsTopLevelName(text) ? QVariant(QColor(128, 128, 128)) : QVariant()};
    case 1: {
      // Column 1 holds a raw value v, drawn as "code(v)" on the state colour of its grade.
      const int grade = GetColor1ByCoeff(text.toInt());
      return {QStringLiteral("%1(%2)").arg(GetCode1ByColor(grade)).arg(text), stateColour(grade)};
    }
    case 2: return {text, stateColour(GetColor1ByMirelCoeff(text.left(1).toInt()))};
    // Column 3 is graded by its leading digit. The psych matrix shows that digit bounded by
    // FixInt. The organ matrix adds org first and puts column 1's raw value in brackets.
    case 3: {
      const int code = text.left(1).toInt();
      if (psych) return {QString::number(FixInt(code)), stateColour(GetColor1ByMirelCoeff(FixInt(code)))};
      const int grade = GetColor1ByMirelCoeff(FixInt(code + org));
      return {
          QStringLiteral("%1(%2)").arg(GetCode1ByColor(grade)).arg(QString::fromStdString(g.Cell(row, 1))),
          stateColour(grade)};
    }
    // Columns 4 and 5 use the risk grades: "code(v)" on the risk colour.
    case 4:
    case 5: {
      const int grade = GetColor2ByCoeff(text.toInt());
      return {QStringLiteral("%1(%2)").arg(FixInt(GetCode2ByColor(grade))).arg(text), riskColour(grade)};
    }
    case 6: {
      // Column 6: the raw value's risk code is shifted by nos, bounded by FixInt, and graded
      // again.
      const int grade = GetColor2ByMirelCoeff(FixInt(GetCode2ByColor(GetColor2ByCoeff(text.toInt())) + nos));
      return {QStringLiteral("%1(%2)").arg(GetCode2ByColor(grade)).arg(text), riskColour(grade)};
    }
    default: return {text, QVariant()};
  }
}

// Compares every data cell of a matrix model with the engine's table of the same analysis.
void ExpectMatrix(const TGridViewModel &model, const TGridView &engine, bool psych, int org, int nos) {
  ASSERT_EQ(model.rowCount(), engine.RowCount());
  ASSERT_EQ(model.columnCount(), psych ? 4 : 8);
  for (int r = 2; r < engine.RowCount(); ++r)
    for (int c = 0; c < model.columnCount(); ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      const TExpected e = ExpectedCell(engine, r, c, psych, org, nos);
      const QModelIndex i = model.index(r, c);
      EXPECT_EQ(model.data(i, Qt::DisplayRole).toString(), e.text);
      EXPECT_EQ(model.data(i, Qt::BackgroundRole), e.background);
    }
}

// Inclusive at both ends: Ids(0, 70) gives 71 ids.
TIntegerList Ids(int first, int last) {
  TIntegerList ids;
  for (int id = first; id <= last; ++id) ids.Add(id);
  return ids;
}

class MainTest : public ::testing::Test {
public:
  // Each test gets its own temporary app directory.
  void SetUp() override { SetAppDirForTesting(FDir.path()); }
  void TearDown() override {
    FWindow.reset();
    SetAppDirForTesting(QString());
  }

  // Building a new window first destroys the previous one through the unique_ptr assignment.
  // Opening runs before the window is handed back.
  TfMain &Window(IDeviceFunction *device = nullptr, TfdmMain *dm = nullptr,
                 const std::optional<TPatientData> &user = std::nullopt) {
    FWindow = std::make_unique<TfMain>(dm, user, device);
    FWindow->Opening();
    return *FWindow;
  }
  QString Path(const QString &name) const { return FDir.filePath(name); }
  // The default seed is 3, so the same name and count always write the same samples.
  QString Write(const QString &name, int count, uint32_t seed = 3) {
    WriteMeasureFile(Local(Path(name)), MakeSyntheticSeries(seed, count));
    return Path(name);
  }
  // Writes raw bytes, used for malformed measurement text.
  QString WriteText(const QString &name, const QByteArray &text) {
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return Path(name);
  }
  // The engine's own analysis of a file with the window's standard settings.
  std::unique_ptr<TSarvoCore> Engine(const QString &file, int sex, int age,
                                     IDeviceFunction *device = nullptr) {
    // A separate engine with the window's standard settings serves as the reference. ".brt3" files
    // go through the multi-measurement path and all others through the single-file path.
    auto core = std::make_unique<TSarvoCore>(GetExprtSysMode({}), sex, age, device);
    if (file.endsWith(QStringLiteral(".brt3")))
      core->ProcessByFileWithMutipleFiesDebug(Local(file), nullptr, nullptr);
    else
      core->ProcessByFileDebug(Local(file), nullptr, nullptr);
    return core;
  }

  QTemporaryDir FDir;
  TTestDialogs dialogs;
  std::unique_ptr<TfMain> FWindow;
};

}  // namespace

TEST_F(MainTest, Brt2NameFieldsSetThePersonBeforeTheAnalysis) {
  TfMain &w = Window();
  // Index 1 and age 20 are set first so that the name fields visibly replace them.
  w.cbSex->setCurrentIndex(1);
  w.eAge->setValue(20);
  const QString file = Write(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.brt2"), 1);
  // The one answer is for the no-device error.
  dialogs.answer(mrOk);  // no device
  w.LoadFile(file);
  EXPECT_EQ(w.eSurname->text(), QStringLiteral("Петров"));
  EXPECT_EQ(w.cbSex->currentText(), QStringLiteral("Мужской "));
  EXPECT_EQ(w.eAge->value(), 35);
  // Without a device: both boxes 0, the overall level red, the message once.
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_EQ(dialogs.last().message.caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(dialogs.last().message.text, TfMain::MsgNoDevice);
  EXPECT_EQ(w.eResOrgan->text(), QStringLiteral("0"));
  EXPECT_EQ(w.eResNos->text(), QStringLiteral("0"));
  EXPECT_EQ(w.shOverall->Color(), QColor(255, 0, 0));

  // Every page holds the analysis of a 35-year-old man.
  const auto core = Engine(file, kSexMale, 35);
  TGridView organs;
  core->FillMatrix(organs, Ids(0, 70), false);
  ExpectMatrix(*w.mMatrix, organs, false, 0, 0);
  // One measurement gives one signal row of 65536 samples and a spectrum of 1001 columns.
  EXPECT_EQ(w.mSignal->rowCount(), 1);
  EXPECT_EQ(w.mSignal->columnCount(), 65536);
  EXPECT_EQ(w.mSpectr->rowCount(), 1);
  EXPECT_EQ(w.mSpectr->columnCount(), 1001);
  EXPECT_EQ(w.mDelts->rowCount(), 1);
  EXPECT_GT(w.mResults->rowCount(), 20);
  EXPECT_GT(w.mFreq->rowCount(), 100);
  EXPECT_EQ(w.SemaphoreLevel(), core->Calculatesemaphore(100));

  // "Ж" selects the female choice.
  dialogs.answer(mrOk);
  // The first load set the male choice, so returning to index 1 comes from the "Ж" field. The
  // no-device error appears again, one per load.
  w.LoadFile(Write(QStringLiteral("Сидорова_01.02.2024_10.11.12_Ж_41.brt2"), 1));
  EXPECT_EQ(w.cbSex->currentIndex(), 1);
  EXPECT_EQ(w.eAge->value(), 41);
  EXPECT_EQ(dialogs.records().size(), 2);
}

// A search that found no device may leave a port open: the window does not ask the device function there
// (it would wait 5 seconds for each display).
TEST_F(MainTest, PortWithoutADeviceIsNotAskedAndTheMessageComesOnce) {
  TFakePriborPort *port = nullptr;
  // The fake port is created through the factory, which also keeps a pointer to it; the port list
  // is empty. Init opens "COM3" on the fake, so the link reports connected although nothing
  // identifies itself as the device.
  TPribor pribor(
      [&port] {
        auto p = std::make_unique<TFakePriborPort>();
        port = p.get();
        return p;
      },
      [] { return QStringList(); });
  pribor.Init(QStringLiteral("COM3"));
  ASSERT_TRUE(pribor.Connected());
  TIdentifiedDevice device(pribor);
  TfMain &w = Window(&device);
  for (int display = 1; display <= 2; ++display) {
    dialogs.answer(mrOk);
    w.LoadFile(Write(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.brt3"), 4));
    // Exactly one message per load, and it is always the no-device error.
    ASSERT_EQ(dialogs.records().size(), display);
    EXPECT_EQ(dialogs.last().message.text, TfMain::MsgNoDevice);
  }
  for (const QByteArray &frame : port->written) EXPECT_NE(uint8_t(frame.at(5)), 19);
  EXPECT_EQ(w.eResOrgan->text(), QStringLiteral("0"));
  EXPECT_EQ(w.eResNos->text(), QStringLiteral("0"));
}

TEST_F(MainTest, OtherExtensionsAreIgnoredWithoutAMessage) {
  TfMain &w = Window();
  for (const char *name :
       {"Петров_01.02.2024_10.11.12_М_35.txt", "Петров_01.02.2024_10.11.12_М_35.brt4", "brt2"}) {
    WriteMeasureFile(Local(Path(QString::fromUtf8(name))), MakeSyntheticSeries(1, 1));
    w.LoadFile(Path(QString::fromUtf8(name)));
  }
  EXPECT_TRUE(dialogs.records().isEmpty());
  EXPECT_EQ(w.eSurname->text(), QString());
  EXPECT_EQ(w.mMatrix->rowCount(), 0);
  EXPECT_EQ(w.mSignal->rowCount(), 0);
}

TEST_F(MainTest, BadInputIsReportedAndThePreviousResultsStay) {
  // A text measurement header declaring 65536 points. tooMany then writes 65537 "h0800" samples,
  // 16 to a line, one more than declared.
  QByteArray header("ADC: 12\r\nVref: 4,096 B\r\nPeriod: 1526 mks\r\nPoints: 65536\r\nDATA:\r\n");
  QByteArray tooMany = header;
  for (int i = 0; i < 65537; ++i) tooMany += (i % 16 == 15) ? "h0800\r\n" : "h0800";
  struct Row {
    const char *what;
    std::function<QString(MainTest &, TfMain &)> prepare;
  };
  const Row rows[] = {
      {"not hexadecimal",
       [&](MainTest &t, TfMain &) {
         return t.WriteText(QStringLiteral("Иванов_01.02.2024_10.11.12_М_30.brt2"),
                            header + "h0800hZZZZ\r\n");
       }},
      {"too many samples",
       [&](MainTest &t, TfMain &) {
         return t.WriteText(QStringLiteral("Иванов_01.02.2024_10.11.12_М_30.brt"), tooMany);
       }},
      {"flat recording",
       [&](MainTest &t, TfMain &) {
         // A recording whose every sample is 2048, so the signal is constant.
         auto flat = std::make_unique<TSignalArray>();
         flat->fill(2048);
         WriteMeasureFile(Local(t.Path(QStringLiteral("Ровный_01.02.2024_10.11.12_М_30.brt2"))), {*flat});
         return t.Path(QStringLiteral("Ровный_01.02.2024_10.11.12_М_30.brt2"));
       }},
      {"fewer than five name fields",
       [&](MainTest &t, TfMain &) { return t.Write(QStringLiteral("Иванов_01.02.2024_М_30.brt3"), 2); }},
      {"a settings box that is not a number",
       [&](MainTest &t, TfMain &w) {
         // The file itself is valid. The failure comes from a settings box that does not parse.
         w.eTreshold->setText(QStringLiteral("ноль"));
         return t.Write(QStringLiteral("Иванов_01.02.2024_10.11.12_М_30.brt3"), 2);
       }},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    // Each row starts with a fresh window and a good load, answered by its no-device message. The
    // matrix, spectrum and semaphore level are recorded so they can be compared after the bad
    // load.
    TfMain &w = Window();
    dialogs.clear();
    dialogs.answer(mrOk);
    w.LoadFile(Write(QStringLiteral("Хороший_01.02.2024_10.11.12_М_35.brt3"), 4));
    ASSERT_EQ(dialogs.records().size(), 1);
    const auto matrix = w.mMatrix->Grid().Rows();
    const auto spectr = w.mSpectr->Grid().Rows();
    const int level = w.SemaphoreLevel();
    ASSERT_GT(matrix.size(), 2u);

    const QString bad = r.prepare(*this, w);
    dialogs.answer(mrOk);
    w.LoadFile(bad);
    // The bad load adds exactly one message. It is an error other than the no-device one, so the
    // error comes before any device query, and every recorded view keeps its earlier contents.
    ASSERT_EQ(dialogs.records().size(), 2);
    EXPECT_EQ(dialogs.last().message.caption, QStringLiteral("Ошибка!"));
    EXPECT_NE(dialogs.last().message.text, TfMain::MsgNoDevice);
    EXPECT_FALSE(dialogs.last().message.text.isEmpty());
    EXPECT_TRUE(w.mMatrix->Grid().Rows() == matrix);
    EXPECT_TRUE(w.mSpectr->Grid().Rows() == spectr);
    EXPECT_EQ(w.SemaphoreLevel(), level);
  }
}

TEST_F(MainTest, DeviceDataAdjustTheMatricesAndTheOverallLevel) {
  // The device answers organ 1 and nosology 2, and both boxes show these values. Because a device
  // is present, no dialog appears.
  TFixedDevice device(1, 2);
  TfMain &w = Window(&device);
  const QString file = Write(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.brt3"), 4);
  w.LoadFile(file);
  EXPECT_TRUE(dialogs.records().isEmpty());
  EXPECT_EQ(w.eResOrgan->text(), QStringLiteral("1"));
  EXPECT_EQ(w.eResNos->text(), QStringLiteral("2"));

  // A second device with the same answers feeds the reference engine.
  TFixedDevice engineDevice(1, 2);
  const auto core = Engine(file, kSexMale, 35, &engineDevice);
  TGridView organs;
  core->FillMatrix(organs, Ids(0, 70), false);
  ExpectMatrix(*w.mMatrix, organs, false, 1, 2);
  // The psycho-emotional matrix asks for 72 ... 76: the states of 72 and 73, not 71.
  TGridView psych;
  // Ids 72 to 76 give two organ rows, named OrganNames[19] and [20], below two header rows: 4 rows
  // in all.
  core->FillMatrix(psych, Ids(72, 76), true);
  ExpectMatrix(*w.mPsych, psych, true, 1, 2);
  ASSERT_EQ(w.mPsych->rowCount(), 4);
  EXPECT_EQ(w.mPsych->data(w.mPsych->index(0, 0)).toString(), MainRules::kPsychMatrixTitle);
  EXPECT_EQ(w.mPsych->data(w.mPsych->index(2, 0)).toString(), QString::fromStdString(OrganNames[19]));
  EXPECT_EQ(w.mPsych->data(w.mPsych->index(3, 0)).toString(), QString::fromStdString(OrganNames[20]));

  // Overall level, semaphore panel, the labels of 103 and 104.
  const TOverallLevel overall = GetOverallLevel(core->GetSumOneTwo(), 1, 2, 35);
  EXPECT_EQ(w.shOverall->Color(), Rgb(MainRules::OverallColour(overall)));
  const MainRules::TSemaphoreLook look = MainRules::SemaphoreLook(core->Calculatesemaphore(100));
  EXPECT_EQ(w.shMain->Color(), Rgb(look.large));
  EXPECT_EQ(w.shSmall->Color(), Rgb(look.small));
  EXPECT_EQ(w.SmallCircleBlinking(), look.blinking);
  EXPECT_EQ(w.lSemaphore->text(), look.label);
  EXPECT_TRUE(w.l103->styleSheet().contains(
      QStringLiteral("rgb(%1, %2, %3)")
          .arg(MainRules::SemaphoreLevelColour(core->Calculatesemaphore(103)).r)
          .arg(MainRules::SemaphoreLevelColour(core->Calculatesemaphore(103)).g)
          .arg(MainRules::SemaphoreLevelColour(core->Calculatesemaphore(103)).b)));

  // The other views are the engine's tables.
  TGridView delts;
  core->ExpSys()->FillDelts(delts, QLocale().decimalPoint() == QStringLiteral(".") ? '.' : ',');
  EXPECT_TRUE(w.mDelts->Grid().Rows() == delts.Rows());
  EXPECT_EQ(w.mDelts->rowCount(), 4);
  EXPECT_EQ(w.mSignal->rowCount(), 4);  // one row per measurement, the last signal in row 0
  EXPECT_EQ(w.mDelts->headerData(10, Qt::Horizontal).toString(), QString::fromStdString(delts.Cell(0, 10)));
  // Samples every 37th column of the first 1000. Grid row 0 is the header (see the header check
  // above), so model row 0 is coloured from grid row 1: yellow where that value is positive, no
  // background otherwise.
  for (int c = 0; c < 1000; c += 37) {
    const QModelIndex i = w.mDelts->index(0, c);
    const bool positive = QString::fromStdString(delts.Cell(1, c)).replace(',', '.').toDouble() > 0;
    EXPECT_EQ(w.mDelts->data(i, Qt::BackgroundRole), positive ? QVariant(QColor(255, 255, 0)) : QVariant())
        << c;
  }
  // The frequency model holds one row per engine frequency row.
  std::vector<TNoslFreqRow> freq;
  core->FillNoslFreq(freq);
  EXPECT_EQ(w.mFreq->rowCount(), int(freq.size()));
}

TEST_F(MainTest, CoefficientListColoursFollowTheLegends) {
  TfMain &w = Window();
  dialogs.answer(mrOk);
  w.LoadFile(Write(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.brt3"), 4));
  const TGridViewModel &m = *w.mResults;
  ASSERT_GT(m.rowCount(), 0);
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Коэфф"));
  int stateRows = 0;
  int riskRows = 0;
  for (int r = 0; r < m.rowCount(); ++r) {
    const QString name = m.data(m.index(r, 0)).toString();
    const int value = m.data(m.index(r, 1)).toInt();
    const bool state = MainRules::IsTopLevelName(name);
    (state ? stateRows : riskRows)++;
    // Initial ranges: state 0..0, (0..50], (50..65], ...; risk 0..33, (33..50], ...
    const double bounds[] = {state ? 0.0 : 33.0, 50, 65, 75, 90, 1000};
    // First legend bounds: 0 for state and 33 for risk, then 50, 65, 75, 90, 1000. A value of 40
    // gives row 1 on both. A value of 30 gives row 1 as a state but row 0 as a risk.
    int i = 0;
    while (i < 5 && value > bounds[i]) ++i;
    EXPECT_EQ(m.data(m.index(r, 1), Qt::BackgroundRole),
              QVariant(Rgb(MainRules::LegendRows()[size_t(i)].colour)))
        << name.toStdString() << " " << value;
    // Column 2 is always grey, whatever the value.
    EXPECT_EQ(m.data(m.index(r, 2), Qt::BackgroundRole), QVariant(QColor(128, 128, 128)));
  }
  EXPECT_GT(stateRows, 0);
  EXPECT_GT(riskRows, 0);
  // A changed range takes effect at once; a range that is not a number colours nothing.
  for (auto &pair : w.eRiskRanges) pair[0]->setText(QStringLiteral("x"));
  // Only the lower bound of each row is changed, and each change recolours the list at once
  // without a reload.
  for (auto &pair : w.eStateRanges) pair[0]->setText(QStringLiteral("x"));
  for (int r = 0; r < m.rowCount(); ++r) EXPECT_EQ(m.data(m.index(r, 1), Qt::BackgroundRole), QVariant());
}

TEST_F(MainTest, AltSShowsAndHidesTheFrequencyTable) {
  TfMain &w = Window();
  // The window is shown, active and focused on gResults, because the Alt+S key event goes to the
  // focused grid.
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.pcMain->setCurrentWidget(w.tsResults);
  QApplication::setActiveWindow(&w);
  w.gResults->setFocus();
  EXPECT_TRUE(w.pFreq->isHidden());
  QTest::keyClick(w.gResults, Qt::Key_S, Qt::AltModifier);
  EXPECT_FALSE(w.pFreq->isHidden());
  QTest::keyClick(w.gResults, Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(w.pFreq->isHidden());
  // Sort choice 1 switches the frequency model to sorting by name.
  w.cbFreqSort->setCurrentIndex(1);
  EXPECT_EQ(w.mFreq->Sort(), TNoslFreqModel::TSort::Name);
  w.done(0);
}

TEST_F(MainTest, DoubleClickOnAnOrganRowOpensTheOrganState) {
  TFixedDevice device(1, 0);
  TfMain &w = Window(&device);
  struct Call {
    int clr1, clr2, semaphore;
    QString name;
  };
  std::vector<Call> calls;
  // The hook replaces the organ-state window and records each call's arguments.
  w.Hooks().ShowOrganState = [&calls](int c1, int c2, int s, const QString &n, QWidget *) {
    calls.push_back({c1, c2, s, n});
  };
  w.LoadFile(Write(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.brt3"), 4));
  w.OrganMatrixDoubleClicked(0);  // a header row does nothing
  EXPECT_TRUE(calls.empty());
  const TGridView &g = w.mMatrix->Grid();
  // Each data row from row 2 on adds one call, so after row r there are r - 1 calls. clr1 comes
  // from column 3's digit plus organ 1, and clr2 from column 6 shifted by nosology 0.
  for (int row = 2; row < g.RowCount(); ++row) {
    w.OrganMatrixDoubleClicked(row);
    ASSERT_EQ(calls.size(), size_t(row - 1));
    const Call &c = calls.back();
    const int code3 = QString::fromStdString(g.Cell(row, 3)).left(1).toInt();
    EXPECT_EQ(c.clr1, GetColor1ByMirelCoeff(FixInt(code3 + 1)));
    const int risk = QString::fromStdString(g.Cell(row, 6)).toInt();
    EXPECT_EQ(c.clr2, GetColor2ByMirelCoeff(FixInt(GetCode2ByColor(GetColor2ByCoeff(risk)) + 0)));
    EXPECT_EQ(c.semaphore, w.SemaphoreLevel());
    EXPECT_EQ(c.name, QString::fromStdString(g.Cell(row, 0)));
  }
  // Through the view: a double click on the psycho-emotional matrix does nothing.
  const size_t before = calls.size();
  // The psych matrix ignores double clicks. The organ matrix adds one call even through column 0.
  w.gPsych->doubleClicked(w.mPsych->index(2, 0));
  w.gMatrix->doubleClicked(w.mMatrix->index(2, 0));
  EXPECT_EQ(calls.size(), before + 1);
}

TEST_F(MainTest, DoubleClickShowsTheOrganStateWindow) {
  TFixedDevice device(0, 2);
  TfMain &w = Window(&device);
  w.LoadFile(Write(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.brt3"), 4));
  MainRules::TOrganGrades grades;
  ASSERT_TRUE(MainRules::OrganRowGrades(w.mMatrix->Grid(), 3, 0, 2, grades));
  // With no hook set, the real TfMatrix opens modally. WithDialog runs the click, lets the checks
  // inspect the open dialog, and the reject closes it. A click on column 1 still selects the row,
  // and the grades come from OrganRowGrades with organ 0 and nosology 2.
  WithDialog<TfMatrix>([&w] { w.gMatrix->doubleClicked(w.mMatrix->index(3, 1)); },
                       [&](TfMatrix &m) {
                         EXPECT_EQ(m.MainColor, -1);
                         EXPECT_EQ(m.AdditionalColor, -1);
                         EXPECT_EQ(m.Clr1, grades.state);
                         EXPECT_EQ(m.Clr2, grades.risk);
                         EXPECT_EQ(m.SemaphoreColor, w.SemaphoreLevel());
                         EXPECT_EQ(m.Nosology, grades.name);
                         EXPECT_EQ(m.windowTitle(), grades.name);
                         m.reject();
                       });
  EXPECT_TRUE(dialogs.records().isEmpty());
}

TEST_F(MainTest, EntryPointShowsTheWindowModally) {
  bool shown = false;
  // OnModal catches the next modal dialog and rejects it. Only a TfMain titled "Мирел" counts as
  // shown.
  OnModal([&shown](QDialog *d) {
    shown = qobject_cast<TfMain *>(d) != nullptr && d->windowTitle() == QStringLiteral("Мирел");
    d->reject();
  });
  ShowEngineeringWindow(nullptr);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(dialogs.records().isEmpty());
  // The settings file is written even though the window was rejected.
  EXPECT_TRUE(QFile::exists(SxSettingsPath()));  // written when it closed
}

TEST_F(MainTest, SettingsAreReadAtOpeningAndWrittenAtClosing) {
  // A file holding only the port changes nothing else.
  QDir().mkpath(DataDir());
  {
    // A settings file holding only the port. The window must fall back to its defaults for
    // everything else.
    QFile only(SxSettingsPath());
    ASSERT_TRUE(only.open(QIODevice::WriteOnly));
    only.write("<?xml version=\"1.0\"?>\n<settings><port>/dev/no-such-port</port></settings>\n");
  }
  {
    TfMain &w = Window();
    EXPECT_EQ(w.eTreshold->text(), QStringLiteral("0,001"));
    EXPECT_EQ(w.eFreqDelt->text(), QStringLiteral("20"));
    EXPECT_EQ(w.eCoridor->text(), QStringLiteral("7"));
    EXPECT_TRUE(w.cbServer->isChecked());
    EXPECT_EQ(w.Console()->PortName(), QStringLiteral("/dev/no-such-port"));
    EXPECT_EQ(w.pcMain->currentWidget(), w.tsMatrix);
    // The box-to-field mapping is read from the saved values: eTreshold goes to freqDelt,
    // eFreqDelt to freqDeltRange, and the console's Edit13 to numMeas. The port is kept as read.
    w.eTreshold->setText(QStringLiteral("0,002"));
    w.eFreqDelt->setText(QStringLiteral("25"));
    w.cbServer->setChecked(false);
    w.cbVersion->setChecked(true);
    w.Console()->Edit13->setText(QStringLiteral("4"));
    w.done(0);
  }
  TSxSettings saved;
  ASSERT_TRUE(saved.Load(SxSettingsPath()));
  EXPECT_EQ(saved.freqDelt, QStringLiteral("0,002"));
  EXPECT_EQ(saved.freqDeltRange, QStringLiteral("25"));
  EXPECT_FALSE(saved.server);
  EXPECT_TRUE(saved.version);
  EXPECT_EQ(saved.numMeas, QStringLiteral("4"));
  EXPECT_EQ(saved.port, QStringLiteral("/dev/no-such-port"));
  // Read back at the next opening; "Врачебная" shows the results first.
  TfMain &w = Window();
  // The values saved by done(0) come back at the next opening.
  EXPECT_EQ(w.eTreshold->text(), QStringLiteral("0,002"));
  EXPECT_FALSE(w.cbServer->isChecked());
  EXPECT_EQ(w.pcMain->currentWidget(), w.tsResults);
  FWindow.reset();

  // A file that is not a settings document is never written over.
  QFile broken(SxSettingsPath());
  // A settings file that is not well-formed XML. After opening and closing a window, its bytes
  // must be unchanged.
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  broken.write("<settings><port>COM3</port>");
  broken.close();
  Window();
  FWindow.reset();
  QFile kept(SxSettingsPath());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("<settings><port>COM3</port>"));
}

TEST_F(MainTest, StoredMeasuringIsExportedAndLoaded) {
  TTestDb db;
  TDbSettings settings;
  // A test database opened without a password, with one measuring row for patient 5. The row holds
  // a three-measurement series in the stored text form.
  settings.Path = db.Path();
  settings.Password.clear();
  QDir().mkpath(DataDir());
  TfdmMain dm;
  ASSERT_TRUE(dm.Start(settings));
  const TSignalArrays signalList = MakeSyntheticSeries(9, 3);
  const QDateTime at(QDate(2024, 3, 5), QTime(9, 7, 8));
  dm.DB()->ExecSQL(QStringLiteral("insert into MEASURINGS values (0, 0, 5, :D, 0, 1526, 65536, :T, '')"),
                   {at, QString::fromStdString(MakeStoredText(signalList))}, QString(), ertBoolean);
  TPatientData user;
  user.Id = 5;
  user.Name = QStringLiteral("Сидорова");
  user.BirthDay = QDate(1990, 3, 6);
  user.Sex = false;
  TFixedDevice device(0, 1);
  // Given a user and the database, the window lists that patient's measuring: type brt3, date in
  // dm's format, and the stored-measuring page selected.
  TfMain &w = Window(&device, &dm, user);
  ASSERT_EQ(w.gMeasurings->rowCount(), 1);
  EXPECT_EQ(w.gMeasurings->item(0, 1)->text(), QStringLiteral("brt3"));
  EXPECT_EQ(w.gMeasurings->item(0, 0)->text(), at.toString(dm.MainMeasDtCreateFormat));
  EXPECT_EQ(w.pcSource->currentIndex(), 0);
  // ShowData exports the row to Results/ under MeasuringFileName and loads it, with no dialog
  // because a device is present. The birthday falls one day after the measuring's day, so the age
  // shown is 33, counted at the measuring, not 34.
  w.ShowData();
  EXPECT_TRUE(dialogs.records().isEmpty());

  TStoredMeasuring m;
  ASSERT_TRUE(ReadMeasuring(dm, w.gMeasurings->item(0, 0)->data(Qt::UserRole).toLongLong(), m));
  const QString file = QDir(ResultsDir()).filePath(MeasuringFileName(user, m));
  ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
  EXPECT_EQ(w.eSurname->text(), QStringLiteral("Сидорова"));
  EXPECT_EQ(w.cbSex->currentIndex(), 1);
  EXPECT_EQ(w.eAge->value(), 33);
  // The exported file reads back as three measurements, and the last one equals the stored
  // samples.
  const TReadSignals back = ReadSeriesFileSignals(Local(file));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_TRUE(back[2].samples == signalList[2]);
  EXPECT_EQ(w.mSignal->rowCount(), 3);
  // The exported file is listed on "Из папки" and loads from there as well.
  ASSERT_GE(w.lbFiles->count(), 1);
  // The folder page lists the exported file, and it loads from there without a message as well.
  w.pcSource->setCurrentIndex(1);
  w.lbFiles->setCurrentRow(0);
  w.ShowData();
  EXPECT_TRUE(dialogs.records().isEmpty());

  // A row that has gone meanwhile.
  dm.DB()->ExecSQL(QStringLiteral("delete from MEASURINGS"), {}, QString(), ertBoolean);
  // The row was deleted after it was listed, so loading from the stored page reports
  // MsgReadFailed.
  w.pcSource->setCurrentIndex(0);
  dialogs.answer(mrOk);
  w.ShowData();
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_EQ(dialogs.last().message.text, TfMain::MsgReadFailed);
  FWindow.reset();
}

// ---------------------------------------------------------------------------------------------
// The console against the emulator in its console mode

namespace {

// Each test starts its own emulator process in console mode with seed 11. Prepare writes the
// settings file pointing at the emulator's link before the window is built, so that Opening reads
// it.
class ConsoleTest : public MainTest {
protected:
  void Prepare(bool server, const QString &count) {
    ASSERT_TRUE(FEmulator->started());
    QDir().mkpath(DataDir());
    TSxSettings s;
    s.port = FEmulator->link();
    s.server = server;
    s.numMeas = count;
    ASSERT_TRUE(s.Save(SxSettingsPath()));
  }
  // Opening: initialisation after a second, the parameters half a second later, then "Измерение";
  // the device has answered the parameters.
  bool Ready(TfMain &w) {
    // Waits up to 5 s for the start button and the device's period of 1526.
    return QTest::qWaitFor(
        [&w] { return w.Console()->BitBtn1->isEnabled() && w.Console()->Link().Period == 1526; }, 5000);
  }
  bool SeriesEnds(TfMain &w) {
    return QTest::qWaitFor(
        [&w] { return w.Console()->BitBtn1->isEnabled() && !w.Console()->Series().is_measing(); }, 30000);
  }
  // QDir::Time sorts newest first, and Reversed turns that into oldest first, so singles[0] is the
  // first measurement.
  QStringList Files(const char *pattern) const {
    return QDir(ResultsDir())
        .entryList({QString::fromUtf8(pattern)}, QDir::Files, QDir::Time | QDir::Reversed);
  }

  std::unique_ptr<TEmulatorProcess> FEmulator =
      std::make_unique<TEmulatorProcess>(QStringList{"--console", "--seed", "11"});
};

}  // namespace

TEST_F(ConsoleTest, SeriesIsRecordedWrittenAndAnalysed) {
  // Count 2 without the server setting, so the series is also analysed.
  Prepare(false, QStringLiteral("2"));
  TFixedDevice device(1, 1);
  TfMain &w = Window(&device);
  w.eSurname->setText(QStringLiteral("Орлов"));
  w.eAge->setValue(47);
  ASSERT_TRUE(Ready(w));
  TMainConsole &c = *w.Console();
  EXPECT_EQ(c.Edit6->text(), QStringLiteral("57"));  // 0x39
  EXPECT_EQ(c.DBNumberEditEh3->text(), QStringLiteral("1526"));
  EXPECT_EQ(c.DBNumberEditEh2->text(), QStringLiteral("65536"));
  EXPECT_EQ(c.Link().Period, 1526);
  dialogs.answer(mrOk);  // "Измерение закончено. Снимите прибор с руки."
  c.BitBtn1->click();
  EXPECT_FALSE(c.BitBtn1->isEnabled());
  // 32·2 + 3·2 - 3 = 67, the same as 32 per measurement plus 3 for the one pause.
  EXPECT_EQ(c.ProgressBar1->maximum(), 32 * 2 + 3 * 2 - 3);
  ASSERT_TRUE(SeriesEnds(w));
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_EQ(dialogs.last().message.text, TMainConsole::MsgFinished);
  EXPECT_EQ(c.numMeas2, 1);
  EXPECT_GE(c.ProgressBar1->value(), 64);  // 32 blocks a measurement, a step a second of the pause

  // Two .brt2 and one .brt3 in Results/, read back sample by sample.
  const QStringList singles = Files("*.brt2");
  const QStringList series = Files("*.brt3");
  ASSERT_EQ(singles.size(), 2);
  ASSERT_EQ(series.size(), 1);
  const QString seriesFile = QDir(ResultsDir()).filePath(series[0]);
  EXPECT_TRUE(series[0].startsWith(QStringLiteral("Орлов_")));
  EXPECT_TRUE(series[0].endsWith(QStringLiteral("_М_47.brt3")));
  const TReadSignals whole = ReadSeriesFileSignals(Local(seriesFile));
  ASSERT_EQ(whole.size(), 2u);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    const TSignalArray sent = FEmulator->sent(n);
    const TReadSignals one = ReadMeasureFileSignals(Local(QDir(ResultsDir()).filePath(singles[n - 1])));
    ASSERT_EQ(one.size(), 1u);
    // Every sample the emulator sent for measurement n must appear unchanged in its single file
    // and in the series file.
    for (size_t j = 0; j < sent.size(); ++j) {
      ASSERT_EQ(one[0].samples[j], sent[j]) << "sample " << j;
      ASSERT_EQ(whole[size_t(n - 1)].samples[j], sent[j]) << "sample " << j;
    }
    // The row of the series table.
    const MeasData::TArtifactCheck check = MeasData::CheckArtifacts(sent, 20);
    EXPECT_EQ(c.sgSeries->item(n - 1, 0)->text(), MainRules::NumberLocale().toString(check.mean, 'f', 2));
    EXPECT_EQ(c.sgSeries->item(n - 1, 1)->text(), QString::number(VeltaNormalize(sent[65535])));
  }
  // The diagnostics: 65536 samples, block 0 listed, the last measurement drawn.
  EXPECT_EQ(c.Edit8->text(), QStringLiteral("65536"));
  EXPECT_EQ(c.Memo2->blockCount(), 2049);
  EXPECT_EQ(c.Memo2->document()->findBlockByNumber(5).text(), QString::number(FEmulator->sent(2)[5]));

  // The window shows the analysis of the series: its matrix is the engine's for the file read back.
  TFixedDevice engineDevice(1, 1);
  // The reference engine reads the series file back, with organ 1 and nosology 1 from the device.
  const auto core = Engine(seriesFile, kSexMale, 47, &engineDevice);
  TGridView organs;
  core->FillMatrix(organs, Ids(0, 70), false);
  ExpectMatrix(*w.mMatrix, organs, false, 1, 1);
  TGridView psych;
  core->FillMatrix(psych, Ids(72, 76), true);
  ExpectMatrix(*w.mPsych, psych, true, 1, 1);
  EXPECT_EQ(w.mSignal->rowCount(), 2);
  // Signal row 1 holds the second measurement: column 7 is its sample 7.
  EXPECT_EQ(w.mSignal->data(w.mSignal->index(1, 7)).toString(), QString::number(FEmulator->sent(2)[7]));

  // Start protection: a second series within 30 minutes is refused; the button returns afterwards.
  w.cbProtection->setChecked(true);
  // Count 3 and a 200 ms Timer6 let the refused start end within the 3 s wait. The progress
  // maximum is already set for 3 measurements, 102, though nothing is measured, and numMeas2 is
  // back at 0.
  c.Edit13->setText(QStringLiteral("3"));
  c.Timer6.setInterval(200);
  dialogs.answer(mrOk);
  c.BitBtn1->click();
  ASSERT_EQ(dialogs.records().size(), 2);
  EXPECT_EQ(dialogs.last().message.text, TMainConsole::MsgProtection);
  EXPECT_EQ(c.ProgressBar1->maximum(), 102);
  EXPECT_FALSE(c.BitBtn1->isEnabled());
  EXPECT_FALSE(c.Series().is_measing());
  EXPECT_TRUE(QTest::qWaitFor([&c] { return c.BitBtn1->isEnabled(); }, 3000));
  EXPECT_EQ(c.numMeas2, 0);
}

// With the server setting the files are written but nothing is analysed. The folder list gains the
// two single files and the series.
TEST_F(ConsoleTest, WithServerTheSeriesIsRecordedButNotAnalysed) {
  Prepare(true, QStringLiteral("2"));
  TfMain &w = Window();
  ASSERT_TRUE(Ready(w));
  dialogs.answer(mrOk);
  w.Console()->BitBtn1->click();
  ASSERT_TRUE(SeriesEnds(w));
  ASSERT_EQ(dialogs.records().size(), 1);  // no analysis, so no device message either
  EXPECT_EQ(dialogs.last().message.text, TMainConsole::MsgFinished);
  EXPECT_EQ(Files("*.brt2").size(), 2);
  EXPECT_EQ(Files("*.brt3").size(), 1);
  EXPECT_EQ(w.mMatrix->rowCount(), 0);
  EXPECT_EQ(w.mSignal->rowCount(), 0);
  EXPECT_GE(w.lbFiles->count(), 3);  // the new files are listed
}

TEST_F(ConsoleTest, DeviceStartRequestRunsASeries) {
  Prepare(true, QStringLiteral("1"));
  TfMain &w = Window();
  ASSERT_TRUE(Ready(w));
  dialogs.answer(mrOk);
  // The start request comes from the emulator's signal, not from the button.
  FEmulator->pressStartBySignal();
  ASSERT_TRUE(QTest::qWaitFor([&w] { return w.Console()->Series().is_measing(); }, 3000));
  ASSERT_TRUE(SeriesEnds(w));
  EXPECT_EQ(dialogs.last().message.text, TMainConsole::MsgFinished);
  EXPECT_EQ(Files("*.brt3").size(), 1);
}

TEST_F(ConsoleTest, VanishedDeviceEndsTheSeriesAndKeepsItsFiles) {
  Prepare(true, QStringLiteral("3"));
  TfMain &w = Window();
  ASSERT_TRUE(Ready(w));
  // After the first file is written, the emulator is destroyed on a later event-loop turn rather
  // than inside the signal. The series ends with MsgLinkLost and keeps the one .brt2, but no
  // series file is written.
  QObject::connect(&w.Console()->Series(), &TConsoleSeries::fileWritten, [this](const QString &) {
    QTimer::singleShot(0, [this] { FEmulator.reset(); });  // the device goes away during the pause
  });
  dialogs.answer(mrOk);
  w.Console()->BitBtn1->click();
  ASSERT_TRUE(SeriesEnds(w));
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_EQ(dialogs.last().message.caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(dialogs.last().message.text, TPribor::MsgLinkLost);
  EXPECT_EQ(Files("*.brt2").size(), 1);
  EXPECT_EQ(Files("*.brt3").size(), 0);
  EXPECT_EQ(w.Console()->numMeas2, 0);
}

TEST_F(ConsoleTest, CountThatIsNotANumberStartsNothing) {
  // A count from the settings file that is not a number is refused at the click. The message names
  // "Число измерений", nothing starts, and the button stays enabled.
  Prepare(true, QStringLiteral("три"));
  TfMain &w = Window();
  ASSERT_TRUE(Ready(w));
  dialogs.answer(mrOk);
  w.Console()->BitBtn1->click();
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_TRUE(dialogs.last().message.text.contains(QStringLiteral("Число измерений")));
  EXPECT_FALSE(w.Console()->Series().is_measing());
  EXPECT_TRUE(w.Console()->BitBtn1->isEnabled());
}
