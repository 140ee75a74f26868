// The measurement text: layout, readers, writers, file names and bad input.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/EngineErrors.h"
#include "engine/MeasText.h"
#include "engine/meas_exp.h"
#include "tests/engine/TempDir.h"
#include "tools/sample-series/SampleSignal.h"

namespace {

void WriteText(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A signal whose every sample is known: a ramp with the given last sample.
TSignalArray Ramp(uint16_t start, uint16_t last) {
  TSignalArray s{};
  for (size_t n = 0; n < s.size(); ++n) s[n] = static_cast<uint16_t>((start + n * 7) % 4096);
  s.back() = last;
  return s;
}

template <typename Exception>
std::string MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const Exception &e) {
    return e.what();
  }
  ADD_FAILURE() << "no exception";
  return {};
}

}  // namespace

TEST(MeasText, Split) {
  struct Case {
    const char *text;
    char sep;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"h07FFh0800", 'h', {"", "07FF", "0800"}},
      {"1,2,", ',', {"1", "2"}},
      {",1", ',', {"", "1"}},
      {"1,,2", ',', {"1", "", "2"}},
      {"", ',', {}},
      {",", ',', {""}},
      {"abc", ',', {"abc"}},
  };
  for (const Case &c : cases) EXPECT_EQ(Split(c.text, c.sep), c.pieces) << c.text;
}

TEST(MeasText, VeltaNormalize) {
  struct Case {
    int value;
    int result;
  };
  const Case cases[] = {{0, 100},  {2048, 50}, {4095, 1},    {4096, 1},     {1, 99},     {41, 98},
                        {4000, 2}, {-1, 100},  {-4096, 200}, {-32768, 900}, {8192, -100}};
  for (const Case &c : cases) EXPECT_EQ(VeltaNormalize(c.value), c.result) << c.value;
}

TEST(MeasText, HeaderAndSampleLayout) {
  TSignalArrays one{Ramp(0, 2047)};
  EXPECT_EQ(MakeMeasureFileHeader(),
            "ADC: 12\r\nVref: 4,096 B\r\nPeriod: 1526 mks\r\nPoints: 65536\r\nDATA:\r\n");
  EXPECT_EQ(MakeMeasureFileHeader(1530, 100),
            "ADC: 12\r\nVref: 4,096 B\r\nPeriod: 1530 mks\r\nPoints: 100\r\nDATA:\r\n");
  const std::string body = MakeStoredText(one);
  EXPECT_EQ(body.substr(0, 82),
            "h0000h0007h000Eh0015h001Ch0023h002Ah0031h0038h003Fh0046h004Dh0054h005Bh0062h0069\r\n");
  EXPECT_EQ(body.size(), 4096u * 82u);  // 4096 lines of 16 samples
  EXPECT_EQ(body.substr(body.size() - 7), "h07FF\r\n");

  TSignalArrays two{Ramp(0, 1), Ramp(1, 2)};
  const std::string series = MakeStoredText(two);
  EXPECT_EQ(series.size(), 2u * 4096u * 82u + 5u);
  EXPECT_EQ(series.substr(4096u * 82u, 5), "@@@\r\n");
}

TEST(MeasText, FilesRoundTripThroughTheReaders) {
  TTempDir dir;
  const TSignalArrays series = MakeSyntheticSeries(7, 3);

  const std::string brt3 = dir.File("series.brt3");
  WriteMeasureFile(brt3, series);
  const TReadSignals read = ReadSeriesFileSignals(brt3);
  ASSERT_EQ(read.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read[i].samples, series[i]) << i;
    EXPECT_EQ(read[i].sampleCount, 65536);
    EXPECT_EQ(read[i].normalizedValue, VeltaNormalize(series[i][65535]));
  }

  const std::string brt2 = dir.File("one.brt2");
  WriteMeasureFile(brt2, {series[1]});
  const TReadSignals single = ReadMeasureFileSignals(brt2);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].samples, series[1]);

  // Lower-case digits in full lines read the same.
  std::string lower = ReadText(brt2);
  for (size_t i = lower.find("DATA:") + 5; i < lower.size(); ++i)
    if (lower[i] >= 'A' && lower[i] <= 'F') lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
  const std::string lowerPath = dir.File("lower.brt2");
  { std::ofstream(lowerPath, std::ios::binary) << lower; }
  EXPECT_EQ(ReadMeasureFileSignals(lowerPath)[0].samples, series[1]);

  // The stored text and its export file.
  const std::string stored = MakeStoredText(series);
  const TReadSignals fromText = ReadStoredTextSignals(stored);
  ASSERT_EQ(fromText.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(fromText[i].samples, series[i]) << i;
  const std::string exported = dir.File("export.brt3");
  WriteStoredTextFile(exported, stored);
  EXPECT_EQ(ReadText(exported), MakeMeasureFileHeader() + stored + "\r\n");
  const TReadSignals fromExport = ReadSeriesFileSignals(exported);
  ASSERT_EQ(fromExport.size(), 3u);
  EXPECT_EQ(fromExport[2].samples, series[2]);
}

TEST(MeasText, LoadersBuildMeasurementsWithValues) {
  TTempDir dir;
  const TSignalArrays series{Ramp(3, 100), Ramp(5, 4000), Ramp(9, 2048)};
  const std::string brt3 = dir.File("s.brt3");
  WriteMeasureFile(brt3, series);
  TGridView grid;
  TChartView chart;
  const TMeasExpArray meases = LoadSeriesFile(brt3, &grid, &chart);
  ASSERT_EQ(meases.size(), 3u);
  EXPECT_EQ(meases[0]->point.valuePhis, 97);
  EXPECT_EQ(meases[1]->point.valuePhis, 2);
  EXPECT_EQ(meases[2]->point.valuePhis, 50);
  for (const auto &m : meases) {
    EXPECT_EQ(m->point.valueEner, m->point.valuePhis);
    EXPECT_EQ(m->point.spectr.dataSpectr.size(), 1001u);
  }
  // The grid holds the last signal; the chart ends with it too.
  EXPECT_EQ(grid.ColCount(), 65536);
  EXPECT_EQ(grid.Cell(0, 0), "9");
  EXPECT_EQ(grid.Cell(0, 65535), "2048");
  ASSERT_EQ(chart.points.size(), 65536u);
  EXPECT_TRUE(chart.visible);
  EXPECT_DOUBLE_EQ(chart.points[65535].y, 2048);
  EXPECT_DOUBLE_EQ(chart.points[6553].x, 6553 / 6553.0799475753604);

  const std::string brt2 = dir.File("s.brt2");
  WriteMeasureFile(brt2, {series[1]});
  const auto single = LoadMeasureFile(brt2, nullptr, nullptr);
  EXPECT_EQ(single->point.valuePhis, 2);

  const TMeasExpArray fromSignals = GetSignalResult(series);
  ASSERT_EQ(fromSignals.size(), 3u);
  EXPECT_EQ(fromSignals[1]->point.valuePhis, 2);
  EXPECT_EQ(fromSignals[1]->point.spectr.dataSpectr, meases[1]->point.spectr.dataSpectr);

  const TMeasExpArray fromText = GetSignalResult(MakeStoredText(series));
  ASSERT_EQ(fromText.size(), 3u);
  EXPECT_EQ(fromText[2]->point.valuePhis, 50);

  EXPECT_EQ(MakeExpMeas(series[0], nullptr)->point.valuePhis, 97);
}

TEST(MeasText, SingleFileReaderDetails) {
  TTempDir dir;
  struct Case {
    const char *name;
    std::string text;
    std::vector<uint16_t> first;  // the leading samples expected
    int count;
    int value;
  };
  const Case cases[] = {
      // lower-case digits read like upper-case ones; LF-only line ends are accepted
      {"lower", "DATA:\nh07ffh0aBc\n", {0x7FF, 0xABC}, 2, VeltaNormalize(0xABC)},
      // lines before DATA: are never interpreted, even if they look like samples
      {"header", "junk zz\r\nh0001\r\nDATA:\r\nh0002\r\n", {2}, 1, VeltaNormalize(2)},
      // no DATA: line: one measurement of zero samples, value -1
      {"nodata", "ADC: 12\r\nh0001h0002\r\n", {0, 0}, 0, -1},
      {"empty", "", {0}, 0, -1},
      // values 8000 ... FFFF count as negative; longer pieces keep their low 16 bits
      {"signed", "DATA:\r\nh0001hFFFF\r\n", {1, 0xFFFF}, 2, 100},
      {"long", "DATA:\r\nh12345\r\n", {0x2345}, 1, VeltaNormalize(0x2345)},
      // pieces need not be four digits; empty pieces are skipped
      {"short", "DATA:\r\nhhAh\r\n\r\nh10\r\n", {0xA, 0x10}, 2, VeltaNormalize(0x10)},
  };
  for (const Case &c : cases) {
    const std::string path = dir.File(std::string(c.name) + ".brt");
    WriteText(path, c.text);
    const TReadSignals r = ReadMeasureFileSignals(path);
    ASSERT_EQ(r.size(), 1u) << c.name;
    EXPECT_EQ(r[0].sampleCount, c.count) << c.name;
    EXPECT_EQ(r[0].normalizedValue, c.value) << c.name;
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(r[0].samples[i], c.first[i]) << c.name << " " << i;
    for (size_t i = static_cast<size_t>(c.count); i < 65536; ++i) ASSERT_EQ(r[0].samples[i], 0) << c.name;
  }
}

TEST(MeasText, SeriesFileReaderDetails) {
  TTempDir dir;
  // "@@@" closes a measurement wherever it stands, even before DATA:; the last value carries over.
  const std::string path = dir.File("x.brt3");
  WriteText(path, "@@@\r\nDATA:\r\nh0800\r\n@@@\r\n@@@\r\nh0001\r\n");
  const TReadSignals r = ReadSeriesFileSignals(path);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].sampleCount, 0);
  EXPECT_EQ(r[0].normalizedValue, -1);
  EXPECT_EQ(r[1].samples[0], 0x800);
  EXPECT_EQ(r[1].normalizedValue, 50);
  EXPECT_EQ(r[2].sampleCount, 0);
  EXPECT_EQ(r[2].normalizedValue, 50);  // not reset
  EXPECT_EQ(r[2].samples[0], 0);        // a fresh zero signal
  EXPECT_EQ(r[3].samples[0], 1);
  EXPECT_EQ(r[3].normalizedValue, 99);
}

TEST(MeasText, StoredTextDetails) {
  // A text ending in "@@@" and a line break has one measurement more, repeating the previous samples.
  const std::string text = "h0800h0001\r\n@@@\r\nh0002\r\n@@@\r\n";
  const TReadSignals r = ReadStoredTextSignals(text);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].samples[0], 0x800);
  EXPECT_EQ(r[0].samples[1], 1);
  EXPECT_EQ(r[0].normalizedValue, 99);
  EXPECT_EQ(r[1].samples[0], 2);
  EXPECT_EQ(r[1].samples[1], 1);  // the buffer is not cleared
  EXPECT_EQ(r[1].normalizedValue, VeltaNormalize(2));
  EXPECT_EQ(r[2].samples, r[1].samples);
  EXPECT_EQ(r[2].normalizedValue, r[1].normalizedValue);

  const TReadSignals empty = ReadStoredTextSignals("");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].sampleCount, 0);
  EXPECT_EQ(empty[0].normalizedValue, 0);

  // A token is not emptied when a measurement closes: "h00@@@\r\n01" reads 0x0001 into the second.
  const TReadSignals split = ReadStoredTextSignals("h00@@@\r\n01");
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].sampleCount, 0);
  EXPECT_EQ(split[1].samples[0], 1);
  // In the stored text the value is unsigned: FFFF gives 100 - 65535 * 100 / 4096, not 100.
  EXPECT_EQ(ReadStoredTextSignals("hFFFF")[0].normalizedValue, -1499);
}

TEST(MeasText, BadInputIsAClearError) {
  TTempDir dir;
  const std::string missing = dir.File("nowhere.brt2");
  EXPECT_NE(MessageOf<EInOutError>([&] { LoadMeasureFile(missing, nullptr, nullptr); }).find("nowhere.brt2"),
            std::string::npos);
  EXPECT_THROW(LoadSeriesFile(dir.File("none.brt3"), nullptr, nullptr), EInOutError);

  struct Case {
    const char *name;
    std::string text;
    bool series;
    const char *expected;  // part of the message
  };
  const Case convert[] = {
      {"stray", "DATA:\r\nh0001h00x1\r\n", false, "строка 2: «00x1» не является шестнадцатеричным"},
      {"sep", "DATA:\r\nh0001\r\n@@@\r\nh0002\r\n", false, "строка 3: «@@@»"},
      {"blank", "DATA:\r\nh0001 h0002\r\n", true, "строка 2"},
      {"nine", "DATA:\r\nh123456789\r\n", true, "строка 2"},
      // a full-length line with one bad piece
      {"full",
       "DATA:\r\n" +
           [] {
             std::string l;
             for (int k = 0; k < 15; ++k) l += "h0001";
             return l;
           }() +
           "h00Z1\r\n",
       false, "строка 2: «00Z1»"},
      // a long piece is quoted shortened, cut between characters
      {"cyr", "DATA:\r\nhaЖЖЖЖЖЖЖЖЖЖЖЖ\r\n", true, "«aЖЖЖЖЖЖЖЖЖ…»"},
  };
  for (const Case &c : convert) {
    const std::string path = dir.File(std::string(c.name) + (c.series ? ".brt3" : ".brt2"));
    WriteText(path, c.text);
    const std::string message = MessageOf<EConvertError>([&] {
      if (c.series)
        LoadSeriesFile(path, nullptr, nullptr);
      else
        LoadMeasureFile(path, nullptr, nullptr);
    });
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }

  // One sample more than a signal holds: rejected, never written past the signal.
  std::string tooMany = "DATA:\r\n";
  for (int n = 0; n < 65537; ++n) tooMany += (n % 16 == 15) ? "h0001\r\n" : "h0001";
  tooMany += "\r\n";
  const std::string big = dir.File("big.brt2");
  WriteText(big, tooMany);
  const std::string message = MessageOf<ERangeError>([&] { LoadMeasureFile(big, nullptr, nullptr); });
  EXPECT_NE(message.find("big.brt2"), std::string::npos) << message;
  EXPECT_NE(message.find("65536"), std::string::npos) << message;
  WriteText(big, tooMany + "@@@\r\nh0001\r\n");
  EXPECT_THROW(LoadSeriesFile(big, nullptr, nullptr), ERangeError);
  // Exactly 65536 is fine.
  WriteMeasureFile(big, {Ramp(0, 5)});
  EXPECT_NO_THROW(LoadMeasureFile(big, nullptr, nullptr));

  // The stored text: a stray character and an overlong measurement.
  EXPECT_THROW(GetSignalResult(std::string("h0001h0G02")), EConvertError);
  std::string storedTooMany;
  for (int n = 0; n < 65537; ++n) storedTooMany += "h0001";
  EXPECT_THROW(GetSignalResult(storedTooMany), ERangeError);

  // A measurement needs 65536 samples.
  EXPECT_THROW(MakeExpMeas(std::vector<uint16_t>(100, 1), nullptr), ERangeError);
  EXPECT_THROW(MakeExpMeas(std::vector<uint16_t>(), nullptr), ERangeError);

  // Writing into a folder that does not exist.
  EXPECT_THROW(WriteMeasureFile(dir.File("no/such/folder.brt2"), {Ramp(0, 1)}), EInOutError);
}

TEST(MeasText, FileNames) {
  EXPECT_EQ(MakeMeasureFileName("Иванов", "13.12.2026", "10:15:30", false, 45, "brt3"),
            "Иванов_13.12.2026_10.15.30_М_45.brt3");
  EXPECT_EQ(MakeMeasureFileName("Петрова", "01.02.2003", "09:05:00", true, 7, "brt2"),
            "Петрова_01.02.2003_09.05.00_Ж_7.brt2");
  // A locale whose dates use "/" still gives one file, not a path.
  EXPECT_EQ(MakeMeasureFileName("Смит/Джонс", "12/13/26", "10:15:30 AM", false, 45, "brt2"),
            "Смит-Джонс_12.13.26_10.15.30 AM_М_45.brt2");

  struct Case {
    const char *name;
    bool ok;
    const char *person;
    const char *letter;
    int sex;
    int age;
  };
  const Case cases[] = {
      {"Иванов_13.12.2026_10.15.30_М_45.brt3", true, "Иванов", "М", kSexMale, 45},
      {"/data/results/Петрова_01.02.2003_09.05.00_Ж_7.brt2", true, "Петрова", "Ж", kSexFemale, 7},
      {"C:\\Results\\Сидоров_1.1.2020_1.1.1_X_30.brt2", true, "Сидоров", "X", kSexFemale, 30},
      // a .brt file: only the extension goes, the age keeps its last digit
      {"Кузнецов_1.1.2020_1.1.1_М_63.brt", true, "Кузнецов", "М", kSexMale, 63},
      {"Иванов Иван_d_t_М_5", true, "Иванов Иван", "М", kSexMale, 5},
      {"series.brt3", false, "", "", 0, 0},
      {"a_b_c_М_x.brt2", false, "", "", 0, 0},
      {"a_b_c_М_.brt2", false, "", "", 0, 0},
  };
  for (const Case &c : cases) {
    TMeasureFileName f;
    ASSERT_EQ(TryParseMeasureFileName(c.name, f), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_THROW(ParseMeasureFileName(c.name), EConvertError);
      continue;
    }
    EXPECT_EQ(f.person, c.person);
    EXPECT_EQ(f.sexLetter, c.letter);
    EXPECT_EQ(f.sex, c.sex);
    EXPECT_EQ(f.age, c.age);
  }
}
