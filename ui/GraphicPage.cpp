#include "ui/GraphicPage.h"

#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "store/DBMain.h"
#include "ui/Conclusions.h"
#include "ui/ConclusionsParts.h"
#include "ui/DateField.h"

#include <QAction>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGraphicsItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

constexpr double kMarkerSize = 10;
constexpr double kLabelSpacing = 16;  // pixels between two bottom-axis labels (with the chart's padding)

// The caption of an organ box: wrapped beside its check box; a click on it turns the box.
class TBoxCaption : public QLabel {
public:
  TBoxCaption(const QString &text, QCheckBox *box, QWidget *parent) : QLabel(text, parent), FBox(box) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setBuddy(box);
  }

protected:
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        FBox->isEnabled())
      FBox->click();
    QLabel::mouseReleaseEvent(event);
  }

private:
  QCheckBox *FBox;
};

// The label of a bottom-axis category: date over time. The chart gives each label an equal share
// of the axis and cuts what is longer or taller, so the labels stay on one row, as many as fit.
QString CategoryLabel(const QDateTime &time) {
  return GraphAxisLabel(time).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

}  // namespace

// The points and the marks of a chart's graph, painted over the plot by the same routines as the
// printed picture (a marker picture per colour; the marks laid out once per plot geometry).
class TMarksItem : public QGraphicsItem {
public:
  explicit TMarksItem(QChart *chart) : QGraphicsItem(chart), FChart(chart) { setZValue(20); }
  void SetGraph(const TGraph *graph, QLineSeries *series) {
    FGraph = graph;
    FSeries = series;
    Refresh();
  }
  void SetMarks(bool on) {
    FMarksOn = on;
    update();
  }
  void Refresh() {
    FLaidOut = false;
    prepareGeometryChange();
    update();
  }
  QRectF boundingRect() const override { return QRectF(QPointF(0, 0), FChart->size()); }
  void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
    if (!FGraph || !FSeries) return;
    const auto position = [this](const TGraphPoint &p) {
      return FChart->mapToPosition(QPointF(p.X, p.Y), FSeries);
    };
    const QRectF plot = FChart->plotArea();
    painter->save();
    painter->setClipRect(plot.adjusted(-kMarkerSize, -kMarkerSize, kMarkerSize, kMarkerSize));
    PaintGraphPoints(*painter, *FGraph, position);
    painter->restore();
    if (!FMarksOn) return;
    if (!FLaidOut) {
      // Above the plot only as far as the title leaves free.
      FMarks = LayoutGraphMarks(*FGraph, position, plot.adjusted(0, -kMarkerSize, 0, 0), FChart->font());
      FLaidOut = true;
    }
    PaintGraphMarks(*painter, FMarks, FChart->font());
  }

private:
  QChart *FChart;
  const TGraph *FGraph = nullptr;
  QLineSeries *FSeries = nullptr;
  bool FMarksOn = true;
  bool FLaidOut = false;
  QVector<TGraphMark> FMarks;
};

// One chart of the page with the graph it shows.
class TGraphSlot {
public:
  explicit TGraphSlot(QWidget *parent) {
    FChart = new QChart;
    FChart->setTitle(GraphTexts::InitialTitle);
    QFont title = FChart->titleFont();
    title.setBold(true);
    FChart->setTitleFont(title);
    FChart->legend()->hide();
    FChart->setAnimationOptions(QChart::NoAnimation);
    FChart->setBackgroundRoundness(0);
    FLeft = new QValueAxis(FChart);
    FLeft->setRange(TGraph::YMin, TGraph::YMax);
    FLeft->setTickType(QValueAxis::TicksDynamic);
    FLeft->setTickAnchor(1);
    FLeft->setTickInterval(1);
    FLeft->setLabelFormat(QStringLiteral("%d"));
    FLeft->setTitleText(GraphTexts::LeftAxisTitle);
    FChart->addAxis(FLeft, Qt::AlignLeft);
    SetBottomAxis(NewEmptyAxis());
    FMarks = new TMarksItem(FChart);
    FView = new QChartView(FChart, parent);
    FView->setRenderHint(QPainter::Antialiasing);
    FView->setRubberBand(QChartView::NoRubberBand);
    FView->setInteractive(false);
    QObject::connect(FChart, &QChart::plotAreaChanged, FView, [this] {
      Relabel();
      FMarks->Refresh();
    });
  }

  QChartView *View() const { return FView; }
  QChart *Chart() const { return FChart; }
  QLineSeries *Series() const { return FSeries; }
  const TGraph *Graph() const { return FSeries ? &FGraph : nullptr; }

  void SetTitle(const QString &title) { FChart->setTitle(title); }

  // Removes the graph (the title stays).
  void Clear() {
    RemoveSeries();
    SetBottomAxis(NewEmptyAxis());
  }

  void Draw(const TGraph &graph, const TGraphLook &look) {
    RemoveSeries();
    FGraph = graph;
    FLook = look;
    auto *series = new QLineSeries;
    series->setName(graph.Caption);
    series->setProperty("tag", graph.Item);
    QPen pen(GraphLook::Line, GraphLook::LineWidth);
    series->setPen(pen);
    // The coloured points are drawn over the line with the marks (TMarksItem).
    series->setPointsVisible(false);
    QList<QPointF> points;
    points.reserve(graph.Points.size());
    for (const TGraphPoint &p : graph.Points) points << QPointF(p.X, p.Y);
    series->replace(points);
    FChart->addSeries(series);
    series->attachAxis(FLeft);
    FSeries = series;
    if (graph.Axis == TGraphAxis::Even) {
      // The labels go on before the axis joins the chart: one layout for all of them.
      auto *axis = NewEvenAxis(graph.XMin, graph.XMax);
      Label(axis, Step(axis));
      SetBottomAxis(axis);
    } else {
      auto *axis = new QDateTimeAxis(FChart);
      axis->setFormat(DateDisplayFormat() + QStringLiteral("'<br>'") + ShortTimeDisplayFormat());
      axis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(graph.XMin)),
                     QDateTime::fromMSecsSinceEpoch(qint64(graph.XMax)));
      axis->setTickCount(GraphTimeTicks(PlotWidth()));
      SetBottomAxis(axis);
    }
    series->attachAxis(FBottom);
    SetBottomLabels(look.BottomLabels);
    FMarks->SetGraph(&FGraph, FSeries);
    FMarks->SetMarks(look.Marks);
  }

  void SetMarks(bool on) {
    FLook.Marks = on;
    FMarks->SetMarks(on);
  }
  void SetBottomLabels(bool on) {
    FLook.BottomLabels = on;
    FBottom->setLabelsVisible(on);
  }

private:
  void RemoveSeries() {
    FMarks->SetGraph(nullptr, nullptr);
    if (FSeries) {
      FChart->removeSeries(FSeries);
      delete FSeries;
      FSeries = nullptr;
    }
    FGraph = TGraph();
    FStep = 0;
  }
  QCategoryAxis *NewEvenAxis(double from, double to) {
    auto *axis = new QCategoryAxis(FChart);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(from, to);
    return axis;
  }
  // The axis of a chart without a graph: one blank category, since the chart lays out no axis
  // without categories and would leave its title in the corner.
  QCategoryAxis *NewEmptyAxis() {
    auto *axis = NewEvenAxis(0, 1);
    axis->append(QStringLiteral(" "), 1);
    return axis;
  }
  void SetBottomAxis(QAbstractAxis *axis) {
    if (FBottom) {
      FChart->removeAxis(FBottom);
      delete FBottom;
    }
    FBottom = axis;
    FBottom->setTitleText(GraphTexts::BottomAxisTitle);
    FBottom->setLabelsVisible(FLook.BottomLabels);
    FChart->addAxis(FBottom, Qt::AlignBottom);
  }
  double PlotWidth() const {
    const double plot = FChart->plotArea().width();
    return plot > 50 ? plot : qMax(100.0, FView->width() - 120.0);
  }
  // The even axis labels every step-th point, as many as the plot's width holds.
  int Step(const QCategoryAxis *axis) const {
    const QFontMetricsF fm(axis->labelsFont());
    double widest = 0;
    for (const QString &line : GraphAxisLabel(FGraph.Points.first().Time).split(QLatin1Char('\n')))
      widest = qMax(widest, fm.horizontalAdvance(line));
    return GraphLabelStep(FGraph.Points.size(), PlotWidth(), widest + kLabelSpacing, 1);
  }
  void Label(QCategoryAxis *axis, int step) {
    FStep = step;
    for (const QString &label : axis->categoriesLabels()) axis->remove(label);
    for (int i = 0; i < FGraph.Points.size(); i += step)
      axis->append(CategoryLabel(FGraph.Points[i].Time), FGraph.Points[i].X);
    axis->setRange(FGraph.XMin, FGraph.XMax);
  }
  // The plot's width changed: the labels again when another step fits.
  void Relabel() {
    auto *axis = qobject_cast<QCategoryAxis *>(FBottom);
    if (!axis || !FSeries || FGraph.Axis != TGraphAxis::Even) return;
    const int step = Step(axis);
    if (step != FStep) Label(axis, step);
  }

  QChartView *FView = nullptr;
  QChart *FChart = nullptr;
  QValueAxis *FLeft = nullptr;
  QAbstractAxis *FBottom = nullptr;
  QLineSeries *FSeries = nullptr;
  TMarksItem *FMarks = nullptr;
  TGraph FGraph;
  TGraphLook FLook;
  int FStep = 0;
};

TGraphicPage::TGraphicPage(TfConclusions &window, QWidget *parent) : QWidget(parent), FWindow(window) {
  setObjectName(QStringLiteral("Graphic"));
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(2);

  // The tool strip.
  auto *strip = new QHBoxLayout;
  strip->setContentsMargins(6, 4, 6, 2);
  strip->addWidget(new QLabel(GraphTexts::PeriodFrom, this));
  auto newDate = [this](const char *name) {
    auto *edit = new TDateField(DateDisplayFormat(), this);
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(GraphTexts::PeriodHint);
    return edit;
  };
  dtBegin = newDate("dtBegin");
  dtEnd = newDate("dtEnd");
  const QDate today = QDate::currentDate();
  dtBegin->SetDate(today.addDays(-14));
  dtEnd->SetDate(today);
  strip->addWidget(dtBegin);
  strip->addWidget(new QLabel(GraphTexts::PeriodTo, this));
  strip->addWidget(dtEnd);
  strip->addSpacing(16);
  cbGrMarksHide = new QCheckBox(GraphTexts::Marks, this);
  cbGrMarksHide->setObjectName(QStringLiteral("cbGrMarksHide"));
  cbGrMarksHide->setChecked(true);
  cbBottomLabels = new QCheckBox(GraphTexts::AxisLabels, this);
  cbBottomLabels->setObjectName(QStringLiteral("cbBottomLabels"));
  cbBottomLabels->setChecked(true);
  strip->addWidget(cbGrMarksHide);
  strip->addWidget(cbBottomLabels);
  strip->addSpacing(16);
  auto radioPair = [this, strip](QRadioButton *&first, const char *firstName, const QString &firstText,
                                 QRadioButton *&second, const char *secondName, const QString &secondText) {
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(4, 0, 4, 0);
    first = new QRadioButton(firstText, box);
    first->setObjectName(QLatin1String(firstName));
    second = new QRadioButton(secondText, box);
    second->setObjectName(QLatin1String(secondName));
    first->setChecked(true);
    auto *group = new QButtonGroup(box);
    group->addButton(first);
    group->addButton(second);
    row->addWidget(first);
    row->addWidget(second);
    strip->addWidget(box);
  };
  radioPair(rbInfoType1, "rbInfoType1", GraphTexts::States, rbInfoType2, "rbInfoType2", GraphTexts::Risks);
  radioPair(rbViewType1, "rbViewType1", GraphTexts::Even, rbViewType2, "rbViewType2", GraphTexts::ByTime);
  strip->addSpacing(16);
  bGraphicPrint = new QPushButton(window.actPrint->text(), this);
  bGraphicPrint->setObjectName(QStringLiteral("bGraphicPrint"));
  bGraphicPrint->setToolTip(window.actPrint->toolTip());
  bGraphicPrint->setFocusPolicy(Qt::NoFocus);
  connect(bGraphicPrint, &QPushButton::clicked, window.actPrint, &QAction::trigger);
  connect(window.actPrint, &QAction::changed, bGraphicPrint,
          [this] { bGraphicPrint->setEnabled(FWindow.actPrint->isEnabled()); });
  strip->addWidget(bGraphicPrint);
  strip->addStretch(1);
  root->addLayout(strip);

  // The organ list beside the three charts.
  sOrgans = new QSplitter(Qt::Horizontal, this);
  sOrgans->setObjectName(QStringLiteral("sOrgans"));
  sOrgans->setChildrenCollapsible(false);
  sbOrgans = new QScrollArea(sOrgans);
  sbOrgans->setObjectName(QStringLiteral("sbOrgans"));
  sbOrgans->setWidgetResizable(true);
  sbOrgans->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sbOrgans->setMinimumWidth(kMinOrgansWidth);
  FList = new QWidget(sbOrgans);
  FListLayout = new QVBoxLayout(FList);
  FListLayout->setContentsMargins(kOrganBoxMargin, 2, 2, 2);
  FListLayout->setSpacing(0);
  FListLayout->addStretch(1);
  sbOrgans->setWidget(FList);
  sGraphs = new QSplitter(Qt::Vertical, sOrgans);
  sGraphs->setObjectName(QStringLiteral("sGraphs"));
  sGraphs->setChildrenCollapsible(false);
  for (int k = 0; k < kGraphSlots; ++k) {
    FSlots[size_t(k)] = std::make_unique<TGraphSlot>(sGraphs);
    FSlots[size_t(k)]->View()->setObjectName(QStringLiteral("chGraphic%1").arg(k + 1));
    sGraphs->addWidget(FSlots[size_t(k)]->View());
  }
  chGraphic1 = FSlots[0]->View();
  chGraphic2 = FSlots[1]->View();
  chGraphic3 = FSlots[2]->View();
  sOrgans->addWidget(sbOrgans);
  sOrgans->addWidget(sGraphs);
  sOrgans->setStretchFactor(0, 0);
  sOrgans->setStretchFactor(1, 1);
  root->addWidget(sOrgans, 1);
  sGraphs->installEventFilter(this);
  connect(sOrgans, &QSplitter::splitterMoved, this,
          [this] { FWindow.FOrgansWidth = sOrgans->sizes().value(0); });

  // A new period removes every graph, and so does a text that is no date any more (the graphs
  // would stand for a period no longer shown); a new choice of what and how redraws them.
  connect(dtBegin, &TDateField::DateTimeChanged, this, [this] { UncheckAll(); });
  connect(dtEnd, &TDateField::DateTimeChanged, this, [this] { UncheckAll(); });
  for (QRadioButton *radio : {rbInfoType1, rbInfoType2, rbViewType1, rbViewType2})
    connect(radio, &QRadioButton::clicked, this, [this] { RedrawChecked(); });
  connect(cbGrMarksHide, &QCheckBox::toggled, this, [this](bool on) {
    for (auto &slot : FSlots) slot->SetMarks(on);
  });
  connect(cbBottomLabels, &QCheckBox::toggled, this, [this](bool on) {
    for (auto &slot : FSlots) slot->SetBottomLabels(on);
  });
}

TGraphicPage::~TGraphicPage() = default;

QDate TGraphicPage::PeriodBegin() const { return dtBegin->Date(); }
QDate TGraphicPage::PeriodEnd() const { return dtEnd->Date(); }
bool TGraphicPage::CheckPeriod() { return CheckDateFields({dtBegin, dtEnd}, &FWindow); }
TGraphInfo TGraphicPage::Info() const {
  return rbInfoType2->isChecked() ? TGraphInfo::Risks : TGraphInfo::States;
}
TGraphAxis TGraphicPage::Axis() const {
  return rbViewType2->isChecked() ? TGraphAxis::ByTime : TGraphAxis::Even;
}
TGraphLook TGraphicPage::Look() const { return {cbGrMarksHide->isChecked(), cbBottomLabels->isChecked()}; }

QCheckBox *TGraphicPage::OrganBox(int item) const {
  for (QCheckBox *box : FBoxes)
    if (box->property("tag").toInt() == item) return box;
  return nullptr;
}

const TGraph *TGraphicPage::Graph(int slot) const {
  return slot >= 0 && slot < kGraphSlots ? FSlots[size_t(slot)]->Graph() : nullptr;
}
QString TGraphicPage::ChartTitle(int slot) const {
  return slot >= 0 && slot < kGraphSlots ? FSlots[size_t(slot)]->Chart()->title() : QString();
}
QChartView *TGraphicPage::ChartView(int slot) const {
  return slot >= 0 && slot < kGraphSlots ? FSlots[size_t(slot)]->View() : nullptr;
}
QLineSeries *TGraphicPage::Series(int slot) const {
  return slot >= 0 && slot < kGraphSlots ? FSlots[size_t(slot)]->Series() : nullptr;
}

QImage TGraphicPage::Picture(int slot) const {
  const TGraph *graph = Graph(slot);
  if (!graph) return QImage();
  QSize size = ChartView(slot)->size();
  if (size.width() < 200 || size.height() < 120) size = kDefaultGraphPictureSize;
  return GraphPicture(size, ChartTitle(slot), graph, Look());
}

void TGraphicPage::SetOrgansWidth(int width) {
  const int total = sOrgans->width();
  const int organs = qMax(width, kMinOrgansWidth);
  sOrgans->setSizes({organs, qMax(1, total - organs - sOrgans->handleWidth())});
}

void TGraphicPage::ArrangePanels() {
  const int height = sGraphs->height() - 2 * sGraphs->handleWidth();
  const int third = qMax(1, height / 3);
  sGraphs->setSizes({third, third, qMax(1, height - 2 * third)});
}

bool TGraphicPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == sGraphs && event->type() == QEvent::Resize) ArrangePanels();
  return QWidget::eventFilter(watched, event);
}

void TGraphicPage::ClearBoxes() {
  for (QCheckBox *box : FBoxes) {
    QWidget *row = box->parentWidget();
    box->blockSignals(true);
    row->hide();
    row->deleteLater();
  }
  FBoxes.clear();
}

void TGraphicPage::ShowOrganList() {
  ClearBoxes();
  for (auto &slot : FSlots) {
    slot->Clear();
    slot->SetTitle(GraphTexts::InitialTitle);
  }
  QVector<TOrganItem> items;
  TTavDataBase *db = FWindow.DataModule() ? FWindow.DataModule()->DB() : nullptr;
  if (!db || !LoadOrganItems(*db, FWindow.Patient().Sex, items)) {
    ShowErrorMsg(GraphTexts::OrganListFailed, &FWindow);
    return;
  }
  for (const TOrganItem &item : items) {
    auto *row = new QWidget(FList);
    row->setMinimumHeight(kOrganBoxHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QCheckBox(row);
    box->setObjectName(QStringLiteral("cbOrgan%1").arg(item.Item));
    box->setProperty("tag", item.Item);
    box->setProperty("caption", item.Caption);
    box->setAccessibleName(item.Caption);
    auto *caption = new TBoxCaption(item.Caption, box, row);
    layout->addWidget(box, 0, Qt::AlignVCenter);
    layout->addWidget(caption, 1);
    FListLayout->insertWidget(FListLayout->count() - 1, row);
    connect(box, &QCheckBox::toggled, this, [this, box](bool checked) { Toggle(box, checked); });
    FBoxes << box;
  }
}

void TGraphicPage::Toggle(QCheckBox *box, bool checked) {
  const int item = box->property("tag").toInt();
  std::array<uint8_t, 3> &gr = FWindow.FGr;
  if (!checked) {
    for (int k = 0; k < kGraphSlots; ++k) {
      if (gr[size_t(k)] != item) continue;
      FSlots[size_t(k)]->Clear();
      FSlots[size_t(k)]->SetTitle(GraphResetTitle(item));
      gr[size_t(k)] = kFreeSlot;
      return;
    }
    return;
  }
  if (!CheckPeriod()) {
    box->setChecked(false);  // nothing to draw: the slots stay as they were
    return;
  }
  int k = 0;
  while (k < kGraphSlots && gr[size_t(k)] != kFreeSlot) ++k;
  if (k == kGraphSlots) {
    box->setChecked(false);
    ShowInfoMsg(GraphTexts::ThreeGraphs, &FWindow);
    return;
  }
  gr[size_t(k)] = uint8_t(item);
  TTavDataBase *db = FWindow.DataModule() ? FWindow.DataModule()->DB() : nullptr;
  TGraphLoad load;
  load.Outcome = TGraphOutcome::Failed;
  if (db)
    load = LoadGraph(*db, FWindow.Patient().Id, item, box->property("caption").toString(), Info(), Axis(),
                     PeriodBegin(), PeriodEnd());
  switch (load.Outcome) {
    case TGraphOutcome::NoRisks: FSlots[size_t(k)]->SetTitle(load.Title); return;
    case TGraphOutcome::Failed: ShowErrorMsg(GraphTexts::DataFailed, &FWindow); return;
    case TGraphOutcome::NoData: ShowInfoMsg(GraphTexts::NoData, &FWindow); return;
    case TGraphOutcome::Drawn: break;
  }
  FSlots[size_t(k)]->Draw(load.Graph, Look());
  FSlots[size_t(k)]->SetTitle(load.Title);
}

void TGraphicPage::UncheckAll() {
  for (QCheckBox *box : FBoxes) box->setChecked(false);
}

void TGraphicPage::RedrawChecked() {
  const QVector<QCheckBox *> boxes = FBoxes;
  for (QCheckBox *box : boxes) {
    if (!box->isChecked()) continue;
    box->setChecked(false);
    box->setChecked(true);
  }
}

TGraphicPage *GraphicPageOf(TfConclusions &window) { return qobject_cast<TGraphicPage *>(window.tsGraphic); }

void ShowConclusionsGraphic(TfConclusions &window) {
  TGraphicPage *page = GraphicPageOf(window);
  if (!page) return;
  page->SetOrgansWidth(window.FOrgansWidth);
  page->ArrangePanels();
  page->ShowOrganList();
}
