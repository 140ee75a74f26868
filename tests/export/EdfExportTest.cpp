// Recordings as EDF+: written through the export layer, read back with EDFlib's reader and compared
// sample by sample and annotation by annotation with the stored text.
#include "export/EdfRecording.h"
#include "export/ExportError.h"
#include "export/OutputFile.h"
#include "export/RecordingExport.h"
#include "tests/export/ExportFixture.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

const QDateTime kT0(QDate(2026, 3, 2), QTime(10, 15, 30));

// Annotation onset of sample n in seconds: its time at the analysis's sampling rate.
double OnsetOf(size_t n) { return double(n) / kSamplingRate; }

// The samples of the signals one after another.
std::vector<int> Joined(const TSignalArrays &list) {
  std::vector<int> all;
  for (const TSignalArray &s : list) all.insert(all.end(), s.begin(), s.end());
  return all;
}

// Checks the samples (then the fill of the last record with the last sample) and the annotations.
void ExpectContent(const TEdfRead &r, const std::vector<int> &expected,
                   const std::vector<std::string> &names) {
  ASSERT_GE(r.samples.size(), expected.size());
  EXPECT_LT(r.samples.size() - expected.size(), size_t(EdfFormat::kSamplesPerRecord));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.samples.begin())) << "samples differ";
  for (size_t i = expected.size(); i < r.samples.size(); ++i) EXPECT_EQ(r.samples[i], expected.back());
  ASSERT_EQ(r.annotations.size(), names.size() + 1);
  const size_t per = expected.size() / names.size();
  for (size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(r.annotations[k].second, names[k]);
    // EDFlib reads onsets in units of 100 ns; they are written to the nearest 100 µs.
    EXPECT_NEAR(r.annotations[k].first / 1e7, OnsetOf(k * per), 0.5e-4) << names[k];
  }
  EXPECT_EQ(r.annotations.back().second, EdfFormat::EndAnnotation.toStdString());
  EXPECT_NEAR(r.annotations.back().first / 1e7, OnsetOf(expected.size()), 0.5e-4);
  // The file lasts as long as its records: the samples and the fill of the last record.
  EXPECT_NEAR(r.hdr.file_duration / 1e7, OnsetOf(r.samples.size()), 1e-6);
}

TEST_F(ExportDbTest, StoredTestReadsBackWithEdflib) {
  const qint64 id = AddTest(kT0, 0);
  const QString out = Out(QStringLiteral("test.edf"));
  SaveEdfRecording(out, MeasuringRecording(FDm, id, false), false);

  const TEdfRead r = ReadEdf(out);
  EXPECT_EQ(r.hdr.filetype, EDFLIB_FILETYPE_EDFPLUS);
  ASSERT_EQ(r.hdr.edfsignals, 1);
  const edf_param_struct &p = r.hdr.signalparam[0];
  // The header's fixed-width fields come back padded with spaces.
  EXPECT_EQ(QString::fromLatin1(p.label).trimmed(), "SARVO ADC");
  EXPECT_EQ(QString::fromLatin1(p.physdimension).trimmed(), "mV");
  EXPECT_EQ(p.dig_min, 0);
  EXPECT_EQ(p.dig_max, 4095);
  EXPECT_DOUBLE_EQ(p.phys_min, 0.0);
  EXPECT_DOUBLE_EQ(p.phys_max, 4095.0);
  // The analysis's sampling rate, exactly: 50 samples per 7.63 ms.
  EXPECT_EQ(p.smp_in_datarecord, 50);
  EXPECT_EQ(r.hdr.datarecord_duration, 76300);
  EXPECT_NEAR(p.smp_in_datarecord * 1e7 / double(r.hdr.datarecord_duration), kSamplingRate, 1e-9);
  EXPECT_EQ(r.hdr.startdate_year, 2026);
  EXPECT_EQ(r.hdr.startdate_month, 3);
  EXPECT_EQ(r.hdr.startdate_day, 2);
  EXPECT_EQ(r.hdr.starttime_hour, 10);
  EXPECT_EQ(r.hdr.starttime_minute, 15);
  EXPECT_EQ(r.hdr.starttime_second, 30);
  // The person by the database's code only: no name ("X", EDF+'s unknown), sex or birth date.
  EXPECT_STREQ(r.hdr.patientcode, std::to_string(FUser).c_str());
  EXPECT_STREQ(r.hdr.patient_name, "X");
  EXPECT_STREQ(r.hdr.birthdate, "");
  EXPECT_STREQ(r.hdr.gender, "");
  EXPECT_STREQ(r.hdr.equipment, "SARVO");
  EXPECT_EQ(std::string(r.hdr.admincode), "MEASURING-" + std::to_string(id));

  ExpectContent(r, Joined(TestSignals(0, 4)), {"Измерение 1", "Измерение 2", "Измерение 3", "Измерение 4"});
}

TEST_F(ExportDbTest, NameOnlyWhenAskedFor) {
  const qint64 id = AddTest(kT0, 0);
  const QString out = Out(QStringLiteral("named.edf"));
  SaveEdfRecording(out, MeasuringRecording(FDm, id, true), false);
  const TEdfRead r = ReadEdf(out);
  EXPECT_STREQ(r.hdr.patientcode, std::to_string(FUser).c_str());
  EXPECT_STREQ(r.hdr.patient_name, "Ivanov Ivan");
  EXPECT_STREQ(r.hdr.gender, "Male");
  EXPECT_STREQ(r.hdr.birthdate, "17 may 1980");
}

TEST_F(ExportDbTest, ResultWritesTheTestsOfItsSession) {
  // An earlier session with its result, this session's three tests and result, and a later test.
  AddTest(kT0.addSecs(-7200), 40);
  AddResult(kT0.addSecs(-7000));
  AddTest(kT0, 0);
  AddMeasuring(kT0.addSecs(1), 1, MakeStoredText(TestSignals(0, 1)));  // a single measurement: not a test
  AddTest(kT0.addSecs(25), 4);
  AddTest(kT0.addSecs(50), 8);
  const qint64 result = AddResult(kT0.addSecs(60));
  AddTest(kT0.addSecs(600), 20);

  const QString out = Out(QStringLiteral("result.edf"));
  SaveEdfRecording(out, ResultRecording(FDm, result, false), false);
  const TEdfRead r = ReadEdf(out);
  EXPECT_EQ(r.hdr.starttime_second, 30);  // the first test's time
  EXPECT_EQ(std::string(r.hdr.admincode), "RESULT-" + std::to_string(result));
  std::vector<std::string> names;
  for (int t = 1; t <= 3; ++t)
    for (int m = 1; m <= 4; ++m)
      names.push_back("Тест " + std::to_string(t) + ", измерение " + std::to_string(m));
  ExpectContent(r, Joined(TestSignals(0, 12)), names);
}

TEST_F(ExportDbTest, ResultWithoutRecordingsIsRefused) {
  const qint64 result = AddResult(kT0);
  try {
    ResultRecording(FDm, result, false);
    FAIL() << "no error";
  } catch (const TExportError &e) {
    EXPECT_EQ(e.Kind(), TExportError::ekNotFound);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("нет сохранённых записей"))) << e.what();
  }
}

// A recording whose text cannot be used: a clear error naming the measuring, nothing written.
TEST_F(ExportDbTest, UnreadableRecordingWritesNothing) {
  const std::string good = MakeStoredText(TestSignals(0, 1));
  const struct {
    std::string text;
    const char *says;
  } cases[] = {
      {good + "@@@\r\nh0001hZZZZ\r\n", "не читается"},
      {good + "@@@\r\nh0001h1000\r\n", "отсчёт 2 измерения 2 равен 4096"},
      {std::string(), "нет отсчётов"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.says);
    const qint64 id = AddMeasuring(kT0, 0, c.text);
    const QString out = Out(QStringLiteral("bad.edf"));
    try {
      SaveEdfRecording(out, MeasuringRecording(FDm, id, false), false);
      ADD_FAILURE() << "no error";
    } catch (const TExportError &e) {
      EXPECT_EQ(e.Kind(), TExportError::ekRecording);
      EXPECT_TRUE(e.Message().contains(QStringLiteral("измерение %1 от 02.03.2026 10:15:30").arg(id)))
          << e.what();
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.says))) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
  }
  EXPECT_EQ(QDir(FDb.Dir()).entryList({QStringLiteral("*.edf*")}, QDir::Files), QStringList());
}

// An existing file is kept unless overwriting is allowed; a folder that cannot be written is named.
TEST_F(ExportDbTest, OutputFileRules) {
  const TEdfRecording recording = MeasuringRecording(FDm, AddTest(kT0, 0), false);
  const QString out = Out(QStringLiteral("kept.edf"));
  {
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  try {
    SaveEdfRecording(out, recording, false);
    ADD_FAILURE() << "overwritten";
  } catch (const TExportError &e) {
    EXPECT_EQ(e.Kind(), TExportError::ekExists);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("уже существует")));
  }
  QFile kept(out);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("old"));
  kept.close();

  SaveEdfRecording(out, recording, true);
  EXPECT_EQ(ReadEdf(out).samples.size() / 50, size_t((4 * 65536 + 49) / 50));

  const struct {
    QString path;
    TExportError::TKind kind;
    const char *says;
  } folders[] = {
      {Out(QStringLiteral("missing/x.edf")), TExportError::ekFolder, "не существует"},
      // A folder nobody can create files in, also not the administrator the tests may run as.
      {QStringLiteral("/proc/x.edf"), TExportError::ekFolder, "нельзя записать"},
  };
  for (const auto &f : folders) {
    SCOPED_TRACE(f.path.toStdString());
    try {
      SaveEdfRecording(f.path, recording, false);
      ADD_FAILURE() << "written";
    } catch (const TExportError &e) {
      EXPECT_EQ(e.Kind(), f.kind);
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(f.says))) << e.what();
    }
  }
  EXPECT_EQ(QDir(FDb.Dir()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

// A recording file and a console series as the engineering window saves them.
TEST(EdfFiles, FileAndSeriesReadBack) {
  QTemporaryDir dir;
  const TSignalArrays three = TestSignals(3, 3);
  const QString brt3 = dir.filePath(QStringLiteral("Петров_02.03.2026_10.15.30_М_40.brt3"));
  WriteMeasureFile(QFile::encodeName(brt3).toStdString(), three);

  TEdfRecording recording;
  recording.Start = kT0;
  recording.Segments = SegmentsOfFile(brt3, QStringLiteral("Измерение "));
  SaveEdfRecording(dir.filePath(QStringLiteral("file.edf")), recording, false);
  const TEdfRead r = ReadEdf(dir.filePath(QStringLiteral("file.edf")));
  EXPECT_STREQ(r.hdr.patientcode, "");  // unknown: "X" in the file
  ExpectContent(r, Joined(three), {"Измерение 1", "Измерение 2", "Измерение 3"});

  recording.Segments = SegmentsOfSignals(TestSignals(0, 2), QStringLiteral("Измерение "));
  SaveEdfRecording(dir.filePath(QStringLiteral("series.edf")), recording, false);
  ExpectContent(ReadEdf(dir.filePath(QStringLiteral("series.edf"))), Joined(TestSignals(0, 2)),
                {"Измерение 1", "Измерение 2"});
}

// Short measurements: more annotations than data records still all arrive.
TEST(EdfFiles, ShortMeasurements) {
  QTemporaryDir dir;
  TEdfRecording recording;
  recording.Start = kT0;
  for (int m = 0; m < 3; ++m) recording.Segments.push_back({QStringLiteral("М%1").arg(m), {uint16_t(m), 7}});
  SaveEdfRecording(dir.filePath(QStringLiteral("short.edf")), recording, false);
  const TEdfRead r = ReadEdf(dir.filePath(QStringLiteral("short.edf")));
  ASSERT_EQ(r.annotations.size(), 4u);
  EXPECT_EQ(r.annotations[2].second, "М2");
  EXPECT_EQ(std::vector<int>(r.samples.begin(), r.samples.begin() + 6), (std::vector<int>{0, 7, 1, 7, 2, 7}));

  recording.Start = QDateTime(QDate(1984, 12, 31), QTime(23, 0));
  EXPECT_THROW(SaveEdfRecording(dir.filePath(QStringLiteral("old.edf")), recording, false), TExportError);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("old.edf"))));
}

TEST(EdfFiles, AsciiOfNames) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {{"Иванов Иван", "Ivanov Ivan"},
               {"Щукина Юлия Ёжикова", "Shchukina Yuliya Ezhikova"},
               {"Smith-Брюс", "Smith-Bryus"},
               {"Объём", "Obem"},
               {"日本", "??"}};
  for (const auto &c : cases) EXPECT_EQ(EdfAscii(QString::fromUtf8(c.in)), c.out) << c.in;
}

}  // namespace
