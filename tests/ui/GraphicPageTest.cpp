// The page "Graphic" of the results window on a real database: the organ list of the user's sex,
// the period, the three slots and the fourth item's refusal, "Риски" of a state, an empty period,
// the two axis modes, the switches, the page's size rules and its failures.
#include "common/DisplayFormats.h"
#include "common/IniValues.h"
#include "results/CellRules.h"
#include "results/GraphSeries.h"
#include "tests/ui/ResultsWindowFixture.h"
#include "tests/ui/TypeKeys.h"
#include "ui/DateField.h"
#include "ui/GraphicPage.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QValueAxis>

namespace {

constexpr double kHourMs = 3600.0 * 1000;

class GraphicPageTest : public ResultsWindowTest {
protected:
  // The window switched to the graphic view.
  TGraphicPage &Graphic() {
    TfConclusions &w = FWindow ? *FWindow : Open();
    if (!w.cbShowGraphic->isChecked()) w.cbShowGraphic->click();
    TGraphicPage *page = GraphicPageOf(w);
    EXPECT_NE(page, nullptr);
    return *page;
  }
  QAbstractAxis *Bottom(TGraphicPage &page, int slot) {
    const QList<QAbstractAxis *> axes = page.ChartView(slot)->chart()->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : axes.first();
  }
  std::array<uint8_t, 3> Slots() const { return FWindow->FGr; }
};

TEST_F(GraphicPageTest, ListsTheItemsOfTheUsersSexOverTheLastTwoWeeks) {
  AddResults(2);
  TfConclusions &w = Open();
  TGraphicPage &page = Graphic();
  EXPECT_EQ(w.nbResults->currentWidget(), w.tsGraphic);
  EXPECT_EQ(page.objectName(), "Graphic");
  EXPECT_FALSE(w.pMeasures->isVisible());
  EXPECT_TRUE(w.actPrint->isEnabled());
  EXPECT_TRUE(page.bGraphicPrint->isEnabled());
  EXPECT_EQ(page.dtBegin->Date(), QDate::currentDate().addDays(-14));
  EXPECT_EQ(page.dtEnd->Date(), QDate::currentDate());
  EXPECT_EQ(page.dtBegin->DisplayFormat(), DateDisplayFormat());
  EXPECT_EQ(page.dtEnd->toolTip(), "Выберите начало периода выгрузки");
  EXPECT_TRUE(page.cbGrMarksHide->isChecked());
  EXPECT_EQ(page.cbGrMarksHide->text(), "метки");
  EXPECT_TRUE(page.cbBottomLabels->isChecked());
  EXPECT_EQ(page.cbBottomLabels->text(), "подписи оси времени");
  EXPECT_TRUE(page.rbInfoType1->isChecked());
  EXPECT_EQ(page.rbInfoType2->text(), "Риски");
  EXPECT_TRUE(page.rbViewType1->isChecked());
  EXPECT_EQ(page.rbViewType2->text(), "По времени");
  // A woman: every item of both sexes and of women, in catalogue order, each with its tag.
  const QVector<QCheckBox *> boxes = page.OrganBoxes();
  ASSERT_EQ(boxes.size(), 20);
  QStringList captions;
  for (QCheckBox *box : boxes) captions << box->property("caption").toString();
  EXPECT_EQ(captions.first(), "Иммунная система");
  EXPECT_FALSE(captions.contains("Простата"));
  EXPECT_TRUE(captions.contains("Матка"));
  EXPECT_EQ(page.OrganBox(16)->property("caption"), "Матка");
  EXPECT_EQ(page.OrganBox(15), nullptr);
  for (QCheckBox *box : boxes) {
    EXPECT_FALSE(box->isChecked());
    EXPECT_GE(box->parentWidget()->height(), TGraphicPage::kOrganBoxHeight);
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(page.ChartTitle(k), "График изменения состояний органов");
    EXPECT_EQ(page.Graph(k), nullptr);
    EXPECT_FALSE(page.ChartView(k)->chart()->legend()->isVisible());
  }
  EXPECT_EQ(Slots(), (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(GraphicPageTest, ThreeGraphsAtMostAndAFourthIsRefused) {
  AddResults(4);
  TGraphicPage &page = Graphic();
  for (int item : {0, 4, 7}) page.OrganBox(item)->click();
  EXPECT_EQ(Slots(), (std::array<uint8_t, 3>{0, 4, 7}));
  for (int k = 0; k < 3; ++k) ASSERT_NE(page.Graph(k), nullptr) << k;
  EXPECT_EQ(page.ChartTitle(1), "График изменения состояний органа. Позвоночник: пояснично-крестцовый отдел");
  FDialogs.answer(mrOk);
  page.OrganBox(9)->click();
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, "Одновременно можно отобразить только три графика.");
  EXPECT_EQ(FDialogs.last().message.caption, "Информация");
  EXPECT_FALSE(page.OrganBox(9)->isChecked());
  EXPECT_EQ(Slots(), (std::array<uint8_t, 3>{0, 4, 7}));
  // Unchecking frees its slot and resets the title; the next box takes the free slot.
  page.OrganBox(4)->click();
  EXPECT_EQ(Slots(), (std::array<uint8_t, 3>{0, 255, 7}));
  EXPECT_EQ(page.Graph(1), nullptr);
  EXPECT_EQ(page.ChartTitle(1), "График изменения состояний органа");
  page.OrganBox(19)->click();
  EXPECT_EQ(Slots(), (std::array<uint8_t, 3>{0, 19, 7}));
  EXPECT_EQ(
      page.ChartTitle(1),
      "График психоэмоционального состояния. Признак Усталости / Внутреннего эмоционального напряжения");
}

TEST_F(GraphicPageTest, RisksOfAStateShowOnlyTheTitleUntilTheBoxIsUnchecked) {
  AddResults(3);
  TGraphicPage &page = Graphic();
  page.rbInfoType2->click();
  page.OrganBox(18)->click();
  EXPECT_EQ(Slots()[0], 18);
  EXPECT_EQ(page.Graph(0), nullptr);
  EXPECT_EQ(page.ChartTitle(0),
            "График психоэмоционального состояния. Для психоэмоциональных характеристик "
            "риски не оцениваются.");
  page.OrganBox(1)->click();  // an organ's risks are drawn in the next slot
  ASSERT_NE(page.Graph(1), nullptr);
  EXPECT_EQ(page.Graph(1)->Points[0].Y, 1 + (1 + 1) % 5);  // RES_X_1 of the oldest result
  page.OrganBox(18)->click();
  EXPECT_EQ(Slots()[0], 255);
  EXPECT_EQ(page.ChartTitle(0), "График психоэмоционального состояния");
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(GraphicPageTest, APeriodWithoutResultsSaysSoAndKeepsTheBoxChecked) {
  AddResults(2, 1.0, 24 * 40);  // forty days ago
  TGraphicPage &page = Graphic();
  FDialogs.answer(mrOk);
  page.OrganBox(2)->click();
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, "Нет данных за указанный период.");
  EXPECT_EQ(FDialogs.last().message.caption, "Информация");
  EXPECT_TRUE(page.OrganBox(2)->isChecked());
  EXPECT_EQ(Slots()[0], 2);
  EXPECT_EQ(page.Graph(0), nullptr);
  EXPECT_EQ(page.ChartTitle(0), "График изменения состояний органов");
  // A new period unchecks every box (the slot is freed), so the graph can be asked for again.
  page.dtBegin->SetDate(QDate::currentDate().addDays(-60));
  EXPECT_FALSE(page.OrganBox(2)->isChecked());
  EXPECT_EQ(Slots()[0], 255);
  page.OrganBox(2)->click();
  ASSERT_NE(page.Graph(0), nullptr);
  EXPECT_EQ(page.Graph(0)->Points.size(), 2);
}

TEST_F(GraphicPageTest, ATypedPeriodDrawsItsResultsOrIsRefused) {
  // The operator selects a period field's text, types a date key by key and clicks an item: the
  // graph shows exactly the results of the period typed, or the page says the text is no date.
  AddResults(4);  // one a day, the newest two hours ago
  const QDate newest = QDateTime::currentDateTime().addSecs(-2 * 3600).date();
  auto typed = [](const QDate &date, const char *sep, const char *day = "dd", const char *month = "MM") {
    return DateAsTyped(date.toString(QLatin1String(day)), date.toString(QLatin1String(month)),
                       date.toString(QStringLiteral("yyyy")), QString::fromUtf8(sep));
  };
  const QString today = typed(QDate::currentDate(), ".");
  const struct {
    const char *what;
    QString begin;
    QString end;
    int points;  // -1: refused
  } cases[] = {
      {"with dots", typed(newest.addDays(-1), "."), today, 2},
      {"digits only", typed(newest.addDays(-2), ""), today, 3},
      {"with slashes", typed(newest.addDays(-3), "/"), today, 4},
      {"one-digit day and month", typed(newest.addDays(-2), ".", "d", "M"), today, 3},
      {"both ends typed", typed(newest.addDays(-3), " "), typed(newest.addDays(-2), "-"), 2},
      {"a two-digit year", DateAsTyped("01", "03", "26", "."), today, -1},
      {"no such day", DateAsTyped("31", "02", "2026", "."), today, -1},
      {"no such day at the end", typed(newest.addDays(-3), "."), DateAsTyped("30", "02", "2026", "."), -1},
      {"rubbed out", QStringLiteral("{Backspace}"), today, -1},
  };
  TfConclusions &w = Open();
  TGraphicPage &page = Graphic();
  w.activateWindow();
  ASSERT_TRUE(WaitForKeyboard(w));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    page.dtBegin->setFocus(Qt::TabFocusReason);
    TypeKeys(QStringLiteral("{Ctrl+A}") + c.begin);
    page.dtEnd->setFocus(Qt::TabFocusReason);
    TypeKeys(QStringLiteral("{Ctrl+A}") + c.end);
    if (c.points < 0) FDialogs.answer(mrOk);
    QTest::mouseClick(page.OrganBox(2), Qt::LeftButton);
    if (c.points < 0) {
      ASSERT_EQ(FDialogs.records().size(), 1);
      EXPECT_EQ(FDialogs.last().message.text.toStdString(), "Неверный формат даты!");
      EXPECT_FALSE(page.OrganBox(2)->isChecked());
      EXPECT_EQ(Slots()[0], 255);
      EXPECT_EQ(page.Graph(0), nullptr);
      // nor is a period that is no date printed
      FDialogs.answer(mrOk);
      page.bGraphicPrint->click();
      ASSERT_EQ(FDialogs.records().size(), 2);
      EXPECT_EQ(FDialogs.last().message.text.toStdString(), "Неверный формат даты!");
      EXPECT_TRUE(FPreviews.isEmpty());
    } else {
      EXPECT_TRUE(FDialogs.records().isEmpty());
      ASSERT_NE(page.Graph(0), nullptr);
      EXPECT_EQ(page.Graph(0)->Points.size(), c.points);
      // what the fields show from now on is the period of the graph, read in the program's format
      EXPECT_EQ(page.dtBegin->text(), page.PeriodBegin().toString(DateDisplayFormat()));
      // a text that is no date any more takes the graph away at once: a graph never stands for a
      // period other than the one shown
      page.dtBegin->setFocus(Qt::TabFocusReason);
      TypeKeys(QStringLiteral("{Ctrl+A}{Backspace}"));
      EXPECT_FALSE(page.OrganBox(2)->isChecked());
      EXPECT_EQ(page.Graph(0), nullptr);
    }
    FDialogs.clear();
  }
}

TEST_F(GraphicPageTest, EvenlySpacedOrOnATimeAxis) {
  const QVector<qint64> ids = AddResults(4, 1.5);
  TGraphicPage &page = Graphic();
  page.OrganBox(3)->click();
  const TGraph *graph = page.Graph(0);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->Points.size(), 4);
  QLineSeries *series = page.Series(0);
  ASSERT_NE(series, nullptr);
  ASSERT_EQ(series->count(), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(series->at(k), QPointF(k + 1, 1 + (3 + k) % 5));
    EXPECT_EQ(graph->Points[k].Colour, ResultColours::Code(1 + (3 + k) % 5));
  }
  EXPECT_EQ(series->pen().color(), QColor(0, 191, 0));
  EXPECT_EQ(series->pen().width(), 3);
  EXPECT_FALSE(series->pointsVisible());  // the coloured points are painted over it, as in the print
  auto *even = qobject_cast<QCategoryAxis *>(Bottom(page, 0));
  ASSERT_NE(even, nullptr);
  EXPECT_EQ(even->min(), 0);  // four points: 0 ... 5
  EXPECT_EQ(even->max(), 5);
  EXPECT_EQ(even->count(), 4);  // every point labelled
  EXPECT_EQ(even->titleText(), "Измерения по порядку");
  const QList<QAbstractAxis *> left = page.ChartView(0)->chart()->axes(Qt::Vertical);
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(qobject_cast<QValueAxis *>(left.first())->min(), 0.5);
  EXPECT_EQ(qobject_cast<QValueAxis *>(left.first())->max(), 5.5);
  EXPECT_EQ(left.first()->titleText(), "Результаты измерений");

  page.rbViewType2->click();  // the checked boxes are drawn again
  EXPECT_TRUE(page.OrganBox(3)->isChecked());
  EXPECT_EQ(Slots()[0], 3);
  graph = page.Graph(0);
  ASSERT_NE(graph, nullptr);
  auto *time = qobject_cast<QDateTimeAxis *>(Bottom(page, 0));
  ASSERT_NE(time, nullptr);
  const qint64 first = graph->Points.first().Time.toMSecsSinceEpoch();
  const qint64 last = graph->Points.last().Time.toMSecsSinceEpoch();
  EXPECT_EQ(double(time->min().toMSecsSinceEpoch()), double(first - qint64(7.2 * kHourMs)));
  EXPECT_EQ(double(time->max().toMSecsSinceEpoch()), double(last + qint64(7.2 * kHourMs)));
  EXPECT_EQ(page.Series(0)->at(0).x(), double(first));
  EXPECT_EQ(time->titleText(), "Измерения по порядку");
}

TEST_F(GraphicPageTest, SwitchesForMarksAndAxisLabels) {
  AddResults(3);
  TGraphicPage &page = Graphic();
  page.OrganBox(0)->click();
  const QImage with = page.Picture(0);
  ASSERT_FALSE(with.isNull());
  EXPECT_EQ(with.size(), page.ChartView(0)->size());
  page.cbGrMarksHide->click();
  EXPECT_FALSE(page.Look().Marks);
  const QImage withoutMarks = page.Picture(0);
  EXPECT_NE(with, withoutMarks);
  page.cbBottomLabels->click();
  EXPECT_FALSE(Bottom(page, 0)->labelsVisible());
  EXPECT_NE(page.Picture(0), withoutMarks);
  page.OrganBox(1)->click();  // a new graph follows the switches
  EXPECT_FALSE(Bottom(page, 1)->labelsVisible());
  page.cbBottomLabels->click();
  EXPECT_TRUE(Bottom(page, 0)->labelsVisible());
  EXPECT_TRUE(Bottom(page, 1)->labelsVisible());
  EXPECT_TRUE(page.Picture(2).isNull());  // a chart without a graph gives no picture
}

TEST_F(GraphicPageTest, LeavingAndEnteringTheViewRemovesTheGraphs) {
  AddResults(3);
  TfConclusions &w = Open();
  TGraphicPage &page = Graphic();
  page.OrganBox(0)->click();
  page.OrganBox(5)->click();
  w.cbShowGraphic->click();  // back to the checked result
  EXPECT_EQ(w.nbResults->currentWidget(), w.tsSingle);
  EXPECT_TRUE(w.pMeasures->isVisible());
  w.cbShowGraphic->click();
  EXPECT_EQ(Slots(), (std::array<uint8_t, 3>{255, 255, 255}));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(page.Graph(k), nullptr);
    EXPECT_EQ(page.ChartTitle(k), "График изменения состояний органов");
  }
  ASSERT_EQ(page.OrganBoxes().size(), 20);
  for (QCheckBox *box : page.OrganBoxes()) EXPECT_FALSE(box->isChecked());
}

TEST_F(GraphicPageTest, PanelsKeepAThirdEachAndTheOrganListItsWidth) {
  AddResults(1);
  WriteIniValue(SettingsIniPath(), "concl", "organs_width", 260, ivInteger);
  TfConclusions &w = Open();
  TGraphicPage &page = Graphic();
  QCoreApplication::processEvents();
  EXPECT_EQ(page.sOrgans->sizes().value(0), 260);
  auto thirds = [&page] {
    const QList<int> sizes = page.sGraphs->sizes();
    const int area = page.sGraphs->height() - 2 * page.sGraphs->handleWidth();
    EXPECT_EQ(sizes.size(), 3);
    EXPECT_EQ(sizes.value(0), area / 3);
    EXPECT_EQ(sizes.value(1), area / 3);
    EXPECT_EQ(sizes.value(2), area - 2 * (area / 3));
  };
  thirds();
  page.sGraphs->setSizes({50, 300, 100});
  w.resize(w.width() + 40, w.height() + 123);
  QCoreApplication::processEvents();
  thirds();
  // The organ list's width moved by the operator is written on closing.
  page.sOrgans->setSizes({300, page.sOrgans->width() - 300});
  emit page.sOrgans->splitterMoved(300, 1);
  EXPECT_EQ(w.FOrgansWidth, 300);
  w.close();
  EXPECT_EQ(ReadIniValue(SettingsIniPath(), "concl", "organs_width", 0, ivInteger).toInt(), 300);
}

TEST_F(GraphicPageTest, FailuresOfTheListAndOfTheDataAreReported) {
  AddResults(2);
  TGraphicPage &page = Graphic();
  BreakDatabase();
  FDialogs.answer(mrOk);
  page.OrganBox(0)->click();
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
  EXPECT_EQ(FDialogs.last().message.text, "Не удалось получить данные тестирований!");
  EXPECT_TRUE(page.OrganBox(0)->isChecked());  // the slot stays taken until the box is unchecked
  EXPECT_EQ(Slots()[0], 0);
  // The view refreshed (entered again): the list cannot be made; the page stays empty, the window
  // goes on.
  FDialogs.answer(mrOk);
  FWindow->ShowResults();
  EXPECT_EQ(FDialogs.last().message.text, "Не удалось составить список органов!");
  EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
  EXPECT_TRUE(page.OrganBoxes().isEmpty());
  EXPECT_TRUE(FWindow->isVisible());
}

}  // namespace
