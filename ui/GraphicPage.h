// TGraphicPage: the page "Graphic" of the results window: the tool strip (period, "метки",
// "подписи оси времени", "Состояния"/"Риски", "Равномерно"/"По времени", "Печать"), the organ list
// of the user's sex and three stacked charts (Qt Charts) showing up to three items' grades over the
// period. The graphs and their texts come from results/GraphSeries; the slots are the window's FGr.
#pragma once

#include "results/GraphPainter.h"
#include "results/GraphSeries.h"

#include <QDate>
#include <QVector>
#include <QWidget>
#include <array>
#include <memory>

class QChart;
class QChartView;
class QCheckBox;
class QLineSeries;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QVBoxLayout;
class TDateField;
class TfConclusions;
class TGraphSlot;

class TGraphicPage : public QWidget {
  Q_OBJECT
public:
  static constexpr int kOrganBoxHeight = 37;
  static constexpr int kOrganBoxMargin = 7;
  static constexpr int kMinOrgansWidth = 185;

  // The page of WINDOW; its period is today - 14 days ... today.
  TGraphicPage(TfConclusions &window, QWidget *parent = nullptr);
  ~TGraphicPage() override;

  // ShowOrganList after the window switched to the graphic view (the slots are free): removes every
  // organ box and every graph, and lists the items of the user's sex. A failing list is reported
  // ("Не удалось составить список органов!") and the page stays empty.
  void ShowOrganList();
  // The first two chart panels one third of the graph area's height each, the third the rest.
  void ArrangePanels();
  // The organ list's width (the window's FOrgansWidth).
  void SetOrgansWidth(int width);

  // The period the fields hold (an invalid date for a field whose text is no date).
  QDate PeriodBegin() const;
  QDate PeriodEnd() const;
  // Whether both fields hold a date; otherwise "Неверный формат даты!" and the focus goes to the
  // field to mend.
  bool CheckPeriod();
  TGraphInfo Info() const;
  TGraphAxis Axis() const;
  TGraphLook Look() const;

  // The organ boxes in list order; the box of an item (null when not listed).
  QVector<QCheckBox *> OrganBoxes() const { return FBoxes; }
  QCheckBox *OrganBox(int item) const;
  // Chart SLOT (0 ... 2): the graph it shows (null when none), its title, its view and series.
  const TGraph *Graph(int slot) const;
  QString ChartTitle(int slot) const;
  QChartView *ChartView(int slot) const;
  QLineSeries *Series(int slot) const;
  // The picture of chart SLOT as printed: same size and look on white, its graph (null picture
  // when the chart shows none).
  QImage Picture(int slot) const;

  TDateField *dtBegin = nullptr;
  TDateField *dtEnd = nullptr;
  QCheckBox *cbGrMarksHide = nullptr;   // "метки"
  QCheckBox *cbBottomLabels = nullptr;  // "подписи оси времени"
  QRadioButton *rbInfoType1 = nullptr;  // "Состояния"
  QRadioButton *rbInfoType2 = nullptr;  // "Риски"
  QRadioButton *rbViewType1 = nullptr;  // "Равномерно"
  QRadioButton *rbViewType2 = nullptr;  // "По времени"
  QPushButton *bGraphicPrint = nullptr;
  QSplitter *sOrgans = nullptr;  // the organ list beside the graph area
  QScrollArea *sbOrgans = nullptr;
  QSplitter *sGraphs = nullptr;  // the three chart panels
  QChartView *chGraphic1 = nullptr;
  QChartView *chGraphic2 = nullptr;
  QChartView *chGraphic3 = nullptr;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The graph toggle of an organ box (actShowOrganGraphicExecute).
  void Toggle(QCheckBox *box, bool checked);
  void UncheckAll();
  void RedrawChecked();
  void ClearBoxes();

  TfConclusions &FWindow;
  QWidget *FList = nullptr;
  QVBoxLayout *FListLayout = nullptr;
  QVector<QCheckBox *> FBoxes;
  std::array<std::unique_ptr<TGraphSlot>, kGraphSlots> FSlots;
};

// The graphic page of a results window (null when the page is another widget).
TGraphicPage *GraphicPageOf(TfConclusions &window);
