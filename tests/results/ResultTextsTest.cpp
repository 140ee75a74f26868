// The words of the results window: panes, psycho-emotional texts, trend summaries, level texts, and
// the overall-level lights.
#include "results/LevelLight.h"
#include "results/MeasuresModel.h"
#include "results/ResultTexts.h"

#include <gtest/gtest.h>

namespace {

// The low-grade note follows the text of energy code 2.
const QString kLowNote = QStringLiteral(
    "\r\n\r\nПовторение низкой оценки в нескольких измерениях\r\nувеличивает риск развития "
    "заболевания\r\n(смотрите раздел \"Тенденции\").");
// The cycle note appears for "Матка" at 40 and "Маточные трубы" at 12 but not for "Матка" at 65.
const QString kCycleNote = QStringLiteral("\r\n\r\n(учесть влияние месячного цикла)");
// The ectomy note follows the texts of "Матка", "Маточные трубы", "Почки" and "Щитовидная железа",
// but not "Печень".
const QString kEctomyNote = QStringLiteral(
    "\r\n\r\nЕсли осуществлена эктомия, то\r\nданные оценки характеризуют адаптацию\r\nорганизма к "
    "отсутствию "
    "органа.");
// This text is returned alone for an empty, blank or -1 coefficient, whatever the organ or age.
const QString kAgeText =
    QStringLiteral("\r\n\r\nРасчёт не проводится в связи\r\nс возрастными особенностями.");
const QString kCode2 = QStringLiteral(
    "\r\n\r\nНаблюдается потеря энергетического\r\nресурса органа, что может являться\r\nследствием сильной "
    "нагрузки на него.\r\nРиск заболевания при длительном нахождении\r\nв данном состоянии повышается.");

TEST(ResultTextsTest, EnergyPaneAddsTheNotesInOrder) {
  const struct {
    const char *coeff2;
    const char *organ;
    int age;
    QString expected;
  } cases[] = {
      {"2", "Матка", 40, kCode2 + kLowNote + kCycleNote + kEctomyNote},
      {"2", "Матка", 65, kCode2 + kLowNote + kEctomyNote},
      {"2", "Маточные трубы", 12, kCode2 + kLowNote + kCycleNote + kEctomyNote},
      {"4", "Маточные трубы", 30, *EnergyPaneText("4", "Печень", 30) + kEctomyNote},
      {"2", "Почки", 40, kCode2 + kLowNote + kEctomyNote},
      {"5", "Щитовидная железа", 40, *EnergyPaneText("5", "Печень", 40) + kEctomyNote},
      {"2", "Печень", 40, kCode2 + kLowNote},
      {"", "Печень", 8, kAgeText},
      {" ", "Матка", 40, kAgeText},
      {"-1", "Почки", 40, kAgeText},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.organ) + " " + c.coeff2);
    // value_or("none") turns a missing text into a visible mismatch instead of a crash on an empty
    // optional.
    EXPECT_EQ(EnergyPaneText(QString::fromUtf8(c.coeff2), QString::fromUtf8(c.organ), c.age)
                  .value_or("none")
                  .toStdString(),
              c.expected.toStdString());
  }
  EXPECT_TRUE(EnergyPaneText("5", "Печень", 40)->startsWith("\r\n\r\nЭнергетический ресурс органа высокий,"));
}

TEST(ResultTextsTest, FunctionalAndPsychoTextsByCode) {
  EXPECT_EQ(*FunctionalPaneText(5), "\r\n\r\nОтличное\r\n\r\nНет напряжения");
  EXPECT_EQ(*FunctionalPaneText(2),
            "\r\n\r\nНеудовлетворительная\r\n\r\nСильное напряжение\r\nили угнетенное состояние");
  // Codes outside 1 to 5 give no text at all rather than an empty one.
  EXPECT_FALSE(FunctionalPaneText(0).has_value());
  EXPECT_FALSE(FunctionalPaneText(6).has_value());
  EXPECT_EQ(*PsychoStateText(1), "\r\nДанное состояние имеет значительную степень выраженности.");
  EXPECT_FALSE(PsychoStateText(-1).has_value());
  // line k of a pane in grid row k: the words start beside the second organ
  EXPECT_EQ(PaneLine(*FunctionalPaneText(5), 1), "");
  EXPECT_EQ(PaneLine(*FunctionalPaneText(5), 2), "Отличное");
  EXPECT_EQ(PaneLine(*FunctionalPaneText(5), 4), "Нет напряжения");
  EXPECT_EQ(PaneLine(*FunctionalPaneText(5), 9), "");
}

TEST(ResultTextsTest, TrendSummaryIsTheWeightedMeanRoundedDown) {
  const struct {
    QStringList counts;
    int grade;
  } cases[] = {
      {{" ", " ", "1", "2", "2"}, 4},  // 21 / 5 = 4.2
      {{" ", " ", " ", "1", "1"}, 4},  // 4.5: an exact half rounds down
      {{"3", " ", " ", " ", "1"}, 2},  // 8 / 4 = 2: a dominant count counts without its minus
      {{" ", " ", " ", " ", " "}, 0}, {{"1", " ", " ", " ", "2"}, 4},  // 11 / 3 = 3.67
  };
  for (const auto &c : cases)
    EXPECT_EQ(TrendSummaryGrade(c.counts), c.grade) << c.counts.join(',').toStdString();
  // Grade 0, the result of all-blank counts, gives an empty organ trend text.
  EXPECT_EQ(OrganTrendText(0), "");
  EXPECT_EQ(OrganTrendText(5), "Соответствует физиологической норме.");
  EXPECT_TRUE(NosolTrendText(1).contains("чрезмерной  нагрузки"));
  // The psycho trend text treats grades 4 and 5 the same, and grades 1 and 2 the same.
  EXPECT_EQ(PsychoTrendText(4), PsychoTrendText(5));
  EXPECT_EQ(PsychoTrendText(1), PsychoTrendText(2));
}

TEST(ResultTextsTest, LevelLightsFromStoredValuesAndFromTheRule) {
  // stored grade 0 with a stored level: yellow
  TLevelLight light = StoredLevelLight(0, 4, QString());
  EXPECT_EQ(light.ColourCode, 3);
  EXPECT_EQ(light.Colour(), QColor(255, 255, 0));
  // A stored grade outside 1 to 5, such as 9, also gives colour code 3.
  EXPECT_EQ(StoredLevelLight(9, 1, "x").ColourCode, 3);
  EXPECT_EQ(StoredLevelLight(5, 1, "x").Colour(), QColor(0, 191, 0));
  // the rule: no device bytes is red level 6; an unmatched case has the thick outline
  light = CalculatedLevelLight(3, 0, 0, 40, "01.09 12:00");
  EXPECT_EQ(light.Grade, 1);
  EXPECT_EQ(light.Level, 6);
  EXPECT_FALSE(light.ThickOutline);
  // The label given is passed through unchanged.
  EXPECT_EQ(light.Label, "01.09 12:00");
  light = CalculatedLevelLight(3, 2, 0, 40, QString());
  EXPECT_TRUE(light.ThickOutline);
  EXPECT_EQ(light.ColourCode, 3);
  // a stored grade only counts with a stored level
  EXPECT_EQ(ResultLevelLight({0, 3, 1, 2, 5, 0}, 40, QString()).Level, 1);  // the rule: R 1, N 2, S 3
  EXPECT_EQ(ResultLevelLight({0, 3, 1, 2, 2, 5}, 40, QString()).Grade, 2);
  // the average of the trend view: 5, 4 and the rule's 1 -> 10 / 3 = 3.33 -> 3; levels 1, 3, 6 -> 3
  const TLevelLight avg =
      AveragedLevelLight({{0, 0, 0, 0, 5, 1}, {0, 0, 0, 0, 4, 3}, {0, 0, 0, 0, 0, 0}}, 40);
  EXPECT_EQ(avg.Grade, 3);
  EXPECT_EQ(avg.Level, 3);
  // An averaged light carries no label.
  EXPECT_EQ(avg.Label, "");
  EXPECT_TRUE(SingleLevelText(5).startsWith("Высокий уровень здоровья."));
  EXPECT_TRUE(TrendLevelText(2).contains("организма и  резервы"));
}

TEST(ResultTextsTest, SixthCheckMarkTextAndPatientInfo) {
  // The limit text is the same text the refused sixth check mark shows in MeasuresModelTest.
  EXPECT_EQ(TMeasuresModel::LimitText(), "Для анализа тестов достаточно 5 тестирований.");
  EXPECT_EQ(PatientInfoText("Иванов Иван", 40), "Иванов Иван. Возраст: 40");
  // The age counts whole years: one day before the 40th birthday gives 39, and one day after it
  // gives 40.
  EXPECT_EQ(AgeOn(QDate(1984, 6, 2), QDate(2024, 6, 1)), 39);
  EXPECT_EQ(AgeOn(QDate(1984, 6, 1), QDate(2024, 6, 2)), 40);
  // Trailing NUL characters are removed from a stored note.
  EXPECT_EQ(TMeasuresModel::CommentText(QString("abc") + QChar(0) + QChar(0)), "abc");
}

}  // namespace
