/*
 * Builds the results window for one patient: a list of the patient's test results that can be
 * checked, and pages that show the checked results as one result, as several side by side, as
 * trends or as a graphic. FMeasures feeds the list, and FView loads the chosen results and
 * provides the grid models and pane texts. ShowResults chooses a page from the number of checked
 * rows and the trend and graphic toggles, and SetViewMode arranges the widgets for that page.
 * Printing, mail, export, the diary and other windows go through FHooks, whose defaults are the
 * application's functions. Settings are read on the first show and written in done, and two
 * single-shot timers run the bad-measurement check and the mail after a session.
 */
#include "ui/Conclusions.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "common/IniValues.h"
#include "results/ResultTexts.h"
#include "store/DBMain.h"
#include "store/TavLogs.h"
#include "ui/ConclusionsParts.h"
#include "ui/ConclusionsWidgets.h"
#include "ui/DlgBadMsg.h"
#include "ui/EntryPoints.h"
#include "ui/ExportFiles.h"
#include "ui/GraphicPage.h"
#include "ui/Help.h"
#include "ui/Matrix.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace ConclusionsTexts {
const QString Caption = QStringLiteral("Анализ тестов");
const QString DeleteOne = QStringLiteral("Удалить отмеченный результат тестирования?");
const QString DeleteMany = QStringLiteral("Удалить отмеченные результаты тестирований?");
const QString ShowFailed = QStringLiteral("Не удалось показать окно результатов тестирований: ");
const QString LoadFailed = QStringLiteral("Не удалось загрузить результаты тестирований: ");
const QString IniSection = QStringLiteral("concl");
}  // namespace ConclusionsTexts

namespace {

const QColor kMailLabel(0, 128, 0);
// Widths of gSingle's five columns, applied in FormatSingle.
constexpr int kSingleWidths[] = {385, 70, 276, 70, 556};
constexpr int kMultiNameWidth = 400;
constexpr int kGradeWidth = 50;
// Width of the psycho table's name column in both single and multi views.
constexpr int kPsychoNameWidth = 560;
constexpr int kSingleGradeWidth = 70;
// Header heights: multi-result grids get the taller header, trend and single grids the shorter
// one.
constexpr int kMultiHeaderHeight = 40;
constexpr int kTrendHeaderHeight = 25;
constexpr int kOrganInfoHeight = 75;
constexpr int kRightWidth = 588;
constexpr int kResultDescWidth = 441;
constexpr int kSplitterHandle = 5;
// Used by both pRisks and pRisksSpacer, so the left and right multi grids start at the same height
// and their rows line up.
constexpr int kRisksHeight = 20;

// Read-only memo; with navy set, its text uses the pane colour.
QPlainTextEdit *NewMemo(QWidget *parent, bool navy) {
  auto *memo = new QPlainTextEdit(parent);
  memo->setReadOnly(true);
  if (navy) {
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Text, ResultColours::PaneText);
    memo->setPalette(palette);
  }
  return memo;
}

// Plain text, centred in every line.
void SetCentredText(QTextEdit *edit, const QString &text) {
  // CRLF pairs are turned into single newlines before the text is set.
  edit->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  QTextCursor cursor(edit->document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setAlignment(Qt::AlignHCenter);
  // Merging changes only the alignment of every block and keeps the rest of each block's format.
  cursor.mergeBlockFormat(format);
}

void SetMemoText(QPlainTextEdit *memo, const QString &text) {
  const QString plain = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // The text is replaced only when it differs, so repeated UpdateTexts calls leave a memo the user
  // has scrolled as it is.
  if (memo->toPlainText() != plain) memo->setPlainText(plain);
}

void SetGridHeader(QTableView *grid, int height) { grid->horizontalHeader()->setFixedHeight(height); }

}  // namespace

// Default hooks point to the application's functions; each call site checks for null before
// calling.
TConclusionsHooks::TConclusionsHooks()
    : Print(&PrintConclusions),
      OpenDesigner(&OpenConclusionsDesigner),
      AskMail(&AskConclusionsMail),
      SendMail(&SendConclusionsMail),
      ShowGraphic(&ShowConclusionsGraphic),
      ExportEdf(&ExportConclusionsEdf),
      ExportCsv(&ExportConclusionsCsv),
      ChooseSaveFile(&ChooseSaveFileDialog),
      ChooseFolder(&ChooseFolderDialog),
      EditComment(&ShowComment),
      Help(&ShowHelp),
      ShowMatrix(&::ShowMatrix),
      ShowBadMsg(&ShowBadMsgDlg) {}

TfConclusions::TfConclusions(TfdmMain *dataModule, const TPatientData &patient, bool firstAfterMeas,
                             QWidget *parent)
    : QDialog(parent),
      FDataModule(dataModule),
      FPatient(patient),
      FFirstAfterMeas(firstAfterMeas),
      FMeasures(dataModule),
      FView(dataModule) {
  setObjectName(QStringLiteral("fConclusions"));
  setWindowTitle(ConclusionsTexts::Caption);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  // The patient is set before the widgets are built, so later reads such as the age in Opening use
  // it.
  FView.SetPatient(patient);
  CreateActions();
  CreateLayout();
  setMinimumSize(kMinWidth, kMinHeight);
  // The menu bar's height is added because the client height is used for the header, strip, pages
  // and bottom only.
  resize(kClientWidth, kClientHeight + mMenu->sizeHint().height());

  tCheckBadMeas = new QTimer(this);
  tCheckBadMeas->setObjectName(QStringLiteral("tCheckBadMeas"));
  // Single-shot and started from Opening, so the check runs from the event loop after the first
  // show has finished.
  tCheckBadMeas->setSingleShot(true);
  tCheckBadMeas->setInterval(100);
  connect(tCheckBadMeas, &QTimer::timeout, this, [this] { CheckBadMeas(); });
  tSendMail = new QTimer(this);
  tSendMail->setObjectName(QStringLiteral("tSendMail"));
  tSendMail->setSingleShot(true);
  tSendMail->setInterval(100);
  connect(tSendMail, &QTimer::timeout, this, [this] { SendMailTimer(); });

  // Each Posted from the list model runs ShowResults again; Opening's check of the first row is
  // shown this way.
  connect(&FMeasures, &TMeasuresModel::Posted, this, [this] { ShowResults(); });
  connect(&FView, &TResultsView::TextsChanged, this, [this] { UpdateTexts(); });
}

TfConclusions::~TfConclusions() {
  // The panes are cleared before the list model is closed.
  ClearResults();
  FMeasures.Close();
}

void TfConclusions::CreateActions() {
  auto make = [this](const char *name, const QString &caption, const QString &hint,
                     const QList<QKeySequence> &keys = {}) {
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // An empty hint falls back to the caption as the tooltip.
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
  };
  actShowResults = make("actShowResults", QStringLiteral("Показать результаты"), QString());
  actTends = make("actTends", QStringLiteral("Тенденции"), QStringLiteral("Показать/спрятать тенденции"));
  actGraphic =
      make("actGraphic", QStringLiteral("Показать график"), QStringLiteral("Показать/скрыть график"));
  actTends->setCheckable(true);
  actGraphic->setCheckable(true);
  // The menu has its own checkable items; SetTends and SetGraphic keep them in step with the
  // actions and check boxes.
  miTends = new QAction(QStringLiteral("Показать тенденции"), this);
  miTends->setObjectName(QStringLiteral("miTends"));
  miTends->setCheckable(true);
  miTends->setStatusTip(actTends->statusTip());
  miGraphic = new QAction(actGraphic->text(), this);
  miGraphic->setObjectName(QStringLiteral("miGraphic"));
  miGraphic->setCheckable(true);
  miGraphic->setStatusTip(actGraphic->statusTip());
  actPrint = make("actPrint", QStringLiteral("Печать"), QStringLiteral("Печать"),
                  {QKeySequence(Qt::CTRL | Qt::Key_P)});
  actComment = make("actComment", QStringLiteral("Дневник"), QStringLiteral("Информация о тесте"));
  actSendMail = make("actSendMail", QStringLiteral("Отправить по почте"),
                     QStringLiteral("Отправить данные результаты по почте"));
  actDelete = make("actDelete", QStringLiteral("Удалить"), QStringLiteral("Удалить данные выделенного теста"),
                   {QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_D)});
  actExportEdf = make("actExportEdf", QStringLiteral("Экспорт записей (EDF)…"),
                      QStringLiteral("Сохранить записи измерений отмеченных результатов в файлы EDF+"));
  actExportCsv = make("actExportCsv", QStringLiteral("Экспорт результатов (CSV)…"),
                      QStringLiteral("Сохранить отмеченные результаты в таблицу CSV"));
  actHelp = make("actHelp", QStringLiteral("Помощь"), QStringLiteral("Открыть файл справки"),
                 {QKeySequence(Qt::Key_F1)});
  actClose = make("actClose", QStringLiteral("Закрыть"), QStringLiteral("Закрыть окно"),
                  {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::Key_Escape)});
  // This action has no menu entry or button; since it is added to the window, only its key
  // combination reaches it.
  actOpenEditor = make("actOpenEditor", QStringLiteral("Открыть редактор"), QString(),
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_E)});

  connect(actShowResults, &QAction::triggered, this, [this] { ShowResults(); });
  connect(actTends, &QAction::triggered, this, [this](bool on) { SetTends(on); });
  connect(miTends, &QAction::triggered, this, [this](bool on) { SetTends(on); });
  connect(actGraphic, &QAction::triggered, this, [this](bool on) { SetGraphic(on); });
  connect(miGraphic, &QAction::triggered, this, [this](bool on) { SetGraphic(on); });
  connect(actPrint, &QAction::triggered, this, [this] { Print(); });
  connect(actComment, &QAction::triggered, this, [this] { Diary(); });
  connect(actSendMail, &QAction::triggered, this, [this] { SendMailAction(); });
  connect(actDelete, &QAction::triggered, this, [this] { DeleteChecked(); });
  connect(actExportEdf, &QAction::triggered, this, [this] {
    if (FHooks.ExportEdf) FHooks.ExportEdf(*this);
  });
  connect(actExportCsv, &QAction::triggered, this, [this] {
    if (FHooks.ExportCsv) FHooks.ExportCsv(*this);
  });
  connect(actHelp, &QAction::triggered, this, [this] {
    if (FHooks.Help) FHooks.Help(this);
  });
  connect(actClose, &QAction::triggered, this, [this] { close(); });
  connect(actOpenEditor, &QAction::triggered, this, [this] { OpenEditor(); });
}

void TfConclusions::CreateLayout() {
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  mMenu = new QMenuBar(this);
  QMenu *tests = mMenu->addMenu(QStringLiteral("Тесты"));
  tests->addAction(miTends);
  tests->addAction(miGraphic);
  QMenu *actions = mMenu->addMenu(QStringLiteral("Действия"));
  actions->addAction(actPrint);
  actions->addAction(actComment);
  actions->addAction(actSendMail);
  actions->addSeparator();
  actions->addAction(actExportEdf);
  actions->addAction(actExportCsv);
  actions->addSeparator();
  actions->addAction(actDelete);
  mMenu->addAction(actHelp);
  root->setMenuBar(mMenu);

  // Header and strip keep fixed heights, and the splitter added below takes the rest with stretch
  // 1.
  root->addWidget(CreateHeader());
  root->addWidget(CreateMeasuresStrip());

  nbResults = new QStackedWidget(this);
  nbResults->setObjectName(QStringLiteral("nbResults"));
  tsSingle = CreateSinglePage();
  tsMultiple = CreateMultiplePage();
  tsGraphic = new TGraphicPage(*this, nbResults);
  nbResults->addWidget(tsSingle);
  nbResults->addWidget(tsMultiple);
  nbResults->addWidget(tsGraphic);

  sBottom = new QSplitter(Qt::Vertical, this);
  sBottom->setObjectName(QStringLiteral("sBottom"));
  sBottom->setHandleWidth(kSplitterHandle);
  sBottom->setChildrenCollapsible(false);
  sBottom->addWidget(nbResults);
  sBottom->addWidget(CreateBottom());
  sBottom->setStretchFactor(0, 1);
  sBottom->setStretchFactor(1, 0);
  // The pages get the client height left after the header, strip, bottom part and splitter handle;
  // the bottom part starts at its own height.
  sBottom->setSizes(
      {kClientHeight - kHeaderHeight - kMeasuresHeight - kBottomHeight - kSplitterHandle, kBottomHeight});
  root->addWidget(sBottom, 1);
}

QWidget *TfConclusions::CreateHeader() {
  pHeader = new QWidget(this);
  pHeader->setObjectName(QStringLiteral("pHeader"));
  pHeader->setFixedHeight(kHeaderHeight);
  auto *row = new QHBoxLayout(pHeader);
  row->setContentsMargins(6, 2, 4, 2);

  auto *left = new QVBoxLayout;
  left->setSpacing(2);
  lPatientInfo = new QLabel(pHeader);
  lPatientInfo->setObjectName(QStringLiteral("lPatientInfo"));
  lPatientInfo->setTextFormat(Qt::PlainText);
  QFont bold = lPatientInfo->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 1);
  lPatientInfo->setFont(bold);
  left->addWidget(lPatientInfo);
  auto *boxes = new QHBoxLayout;
  cbShowTrend = new QCheckBox(actTends->text(), pHeader);
  cbShowTrend->setObjectName(QStringLiteral("cbShowTrend"));
  cbShowTrend->setToolTip(actTends->toolTip());
  cbShowGraphic = new QCheckBox(QStringLiteral("График"), pHeader);
  cbShowGraphic->setObjectName(QStringLiteral("cbShowGraphic"));
  cbShowGraphic->setToolTip(actGraphic->toolTip());
  cbShowAlgorithm = new QCheckBox(QStringLiteral("Алгоритм"), pHeader);
  cbShowAlgorithm->setObjectName(QStringLiteral("cbShowAlgorithm"));
  // Never shown, but its checked state is still read from and written to the settings.
  cbShowAlgorithm->hide();
  lMailSending = new QLabel(QStringLiteral("Отправка писем..."), pHeader);
  lMailSending->setObjectName(QStringLiteral("lMailSending"));
  QPalette green = lMailSending->palette();
  green.setColor(QPalette::WindowText, kMailLabel);
  lMailSending->setPalette(green);
  QSizePolicy keepPlace = lMailSending->sizePolicy();  // the header does not move when it shows
  keepPlace.setRetainSizeWhenHidden(true);
  lMailSending->setSizePolicy(keepPlace);
  lMailSending->hide();
  boxes->addWidget(cbShowTrend);
  boxes->addWidget(cbShowGraphic);
  boxes->addWidget(cbShowAlgorithm);
  boxes->addSpacing(12);
  boxes->addWidget(lMailSending);
  boxes->addStretch(1);
  left->addLayout(boxes);
  row->addLayout(left, 0);
  connect(cbShowTrend, &QCheckBox::clicked, this, [this](bool on) { SetTends(on); });
  connect(cbShowGraphic, &QCheckBox::clicked, this, [this](bool on) { SetGraphic(on); });

  lTopInfo = new QLabel(ResultTexts::TopInfo, pHeader);
  lTopInfo->setObjectName(QStringLiteral("lTopInfo"));
  lTopInfo->setWordWrap(true);
  lTopInfo->setTextFormat(Qt::PlainText);
  QFont topFont = lTopInfo->font();
  topFont.setBold(true);
  lTopInfo->setFont(topFont);
  lTopInfo->hide();
  row->addSpacing(16);
  row->addWidget(lTopInfo, 1);

  mSingleResult = new QTextEdit(pHeader);
  mSingleResult->setObjectName(QStringLiteral("mSingleResult"));
  mSingleResult->setReadOnly(true);
  mSingleResult->setAcceptRichText(false);
  mSingleResult->setFrameShape(QFrame::NoFrame);
  mSingleResult->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette navy = mSingleResult->palette();
  navy.setColor(QPalette::Text, ResultColours::PaneText);
  // The base colour matches the window, so the read-only result text reads like a label.
  navy.setColor(QPalette::Base, palette().color(QPalette::Window));
  mSingleResult->setPalette(navy);
  mSingleResult->setFixedWidth(640);
  row->addWidget(mSingleResult, 0);
  return pHeader;
}

QWidget *TfConclusions::CreateMeasuresStrip() {
  pMeasures = new QWidget(this);
  pMeasures->setObjectName(QStringLiteral("pMeasures"));
  pMeasures->setFixedHeight(kMeasuresHeight);
  auto *row = new QHBoxLayout(pMeasures);
  row->setContentsMargins(4, 0, 4, 2);
  row->setSpacing(4);

  gMeasures = new QTableView(pMeasures);
  gMeasures->setObjectName(QStringLiteral("gMeasures"));
  gMeasures->setModel(&FMeasures);
  gMeasures->setItemDelegate(new TMeasuresDelegate(gMeasures));
  // With selection off, the current index is the only row marker; CurrentRow and SetCurrentRow
  // work with it.
  gMeasures->setSelectionMode(QAbstractItemView::NoSelection);
  gMeasures->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gMeasures->verticalHeader()->hide();
  gMeasures->verticalHeader()->setDefaultSectionSize(gMeasures->fontMetrics().height() + 6);
  gMeasures->horizontalHeader()->setStretchLastSection(false);
  gMeasures->setColumnWidth(TMeasuresModel::ColCheck, 60);
  gMeasures->setColumnWidth(TMeasuresModel::ColTime, 151);
  gMeasures->setColumnWidth(TMeasuresModel::ColDiary, 80);
  gMeasures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gMeasures->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The three column widths plus the scroll bar and a margin, so all columns fit without the
  // horizontal scroll bar, which is switched off.
  gMeasures->setFixedWidth(60 + 151 + 80 + gMeasures->verticalScrollBar()->sizeHint().width() + 4);
  // The whole viewport is repainted whenever the current row moves.
  connect(gMeasures->selectionModel(), &QItemSelectionModel::currentRowChanged, gMeasures->viewport(),
          [this] { gMeasures->viewport()->update(); });
  row->addWidget(gMeasures);

  auto *buttons = new QVBoxLayout;
  buttons->setSpacing(2);
  auto button = [this, buttons](const char *name, QAction *action) {
    auto *b = new QPushButton(action->text(), pMeasures);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(action->toolTip());
    // The buttons never take focus away from the list.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    buttons->addWidget(b);
    return b;
  };
  bHelp = button("bHelp", actHelp);
  bPrint = button("bPrint", actPrint);
  bComment = button("bComment", actComment);
  bDelete = button("bDelete", actDelete);
  buttons->addStretch(1);
  row->addLayout(buttons);

  pLightSignals = new TLightsPanel(pMeasures);
  pLightSignals->setObjectName(QStringLiteral("pLightSignals"));
  row->addWidget(pLightSignals, 1);

  pTopInfo = new QWidget(pMeasures);
  pTopInfo->setObjectName(QStringLiteral("pTopInfo"));
  pTopInfo->setFixedWidth(480);
  auto *info = new QVBoxLayout(pTopInfo);
  info->setContentsMargins(0, 0, 0, 0);
  info->setSpacing(0);
  auto *caption = new QLabel(ResultTexts::CommentCaption, pTopInfo);
  caption->setObjectName(QStringLiteral("lTopInfoCaption"));
  caption->setAlignment(Qt::AlignCenter);
  caption->setAutoFillBackground(true);
  caption->setFrameShape(QFrame::StyledPanel);
  info->addWidget(caption);
  mTopInfo = NewMemo(pTopInfo, true);
  mTopInfo->setObjectName(QStringLiteral("mTopInfo"));
  info->addWidget(mTopInfo, 1);
  row->addWidget(pTopInfo);
  return pMeasures;
}

QTableView *TfConclusions::NewGrid(QAbstractItemModel *model) {
  // Created with the dialog as parent; callers move each grid into its page.
  auto *grid = new QTableView(this);
  grid->setModel(model);
  grid->setItemDelegate(new TGradeCellDelegate(grid));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid->horizontalHeader()->setStretchLastSection(false);
  return grid;
}

QWidget *TfConclusions::CreateSinglePage() {
  auto *page = new QWidget(this);
  page->setObjectName(QStringLiteral("Single"));
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  gSingle = NewGrid(&FView.Organs());
  gSingle->setObjectName(QStringLiteral("gSingle"));
  gSingle->setParent(page);
  gSingle->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(gSingle);
  connect(gSingle->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current) { FView.OrganRowSelected(current.row()); });
  connect(gSingle, &QTableView::doubleClicked, this,
          [this](const QModelIndex &index) { OrganDoubleClicked(index); });
  // Changed organ data may change the pane texts, so the spans are recalculated.
  connect(&FView.Organs(), &QAbstractItemModel::dataChanged, this, [this] { UpdatePaneSpans(); });
  return page;
}

QWidget *TfConclusions::CreateMultiplePage() {
  auto *page = new QWidget(this);
  page->setObjectName(QStringLiteral("Multiple"));
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *split = new QSplitter(Qt::Horizontal, page);
  split->setObjectName(QStringLiteral("sMulti"));
  split->setHandleWidth(kSplitterHandle);
  split->setChildrenCollapsible(false);

  auto *left = new QWidget(split);
  auto *leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  pRisksSpacer = new QWidget(left);
  pRisksSpacer->setFixedHeight(kRisksHeight);
  leftLayout->addWidget(pRisksSpacer);
  gMultiLeft = NewGrid(&FView.MultiLeft());
  gMultiLeft->setObjectName(QStringLiteral("gMultiLeft"));
  gMultiLeft->setParent(left);
  leftLayout->addWidget(gMultiLeft, 1);
  mOrganInfo = NewMemo(left, true);
  mOrganInfo->setObjectName(QStringLiteral("mOrganInfo"));
  mOrganInfo->setFixedHeight(kOrganInfoHeight);
  leftLayout->addWidget(mOrganInfo);

  auto *right = new QWidget(split);
  auto *rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  pRisks = new QLabel(ResultTexts::RisksCaption, right);
  pRisks->setObjectName(QStringLiteral("pRisks"));
  pRisks->setAlignment(Qt::AlignCenter);
  pRisks->setFixedHeight(kRisksHeight);
  QFont bold = pRisks->font();
  bold.setBold(true);
  pRisks->setFont(bold);
  rightLayout->addWidget(pRisks);
  gMultiRight = NewGrid(&FView.MultiRight());
  gMultiRight->setObjectName(QStringLiteral("gMultiRight"));
  gMultiRight->setParent(right);
  rightLayout->addWidget(gMultiRight, 1);
  mNosolInfo = NewMemo(right, true);
  mNosolInfo->setObjectName(QStringLiteral("mNosolInfo"));
  mNosolInfo->setFixedHeight(kOrganInfoHeight);
  rightLayout->addWidget(mNosolInfo);

  split->addWidget(left);
  split->addWidget(right);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setSizes({kClientWidth - kRightWidth - kSplitterHandle, kRightWidth});
  layout->addWidget(split);

  // The two grids show row r side by side: they scroll and select together.
  for (auto [from, to] : {std::pair{gMultiLeft, gMultiRight}, std::pair{gMultiRight, gMultiLeft}}) {
    connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(from->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, from = from, to = to](const QModelIndex &current) { SyncRow(from, to, current.row()); });
  }
  return page;
}

QWidget *TfConclusions::CreateBottom() {
  pBottom = new QWidget(this);
  pBottom->setObjectName(QStringLiteral("pBottom"));
  pBottom->setMinimumHeight(60);
  auto *layout = new QHBoxLayout(pBottom);
  layout->setContentsMargins(0, 0, 0, 0);
  sResult = new QSplitter(Qt::Horizontal, pBottom);
  sResult->setObjectName(QStringLiteral("sResult"));
  sResult->setHandleWidth(kSplitterHandle);
  sResult->setChildrenCollapsible(false);
  gResultTable = NewGrid(&FView.Psycho());
  gResultTable->setObjectName(QStringLiteral("gResultTable"));
  gResultTable->setParent(sResult);
  mResultDesc = NewMemo(sResult, true);
  mResultDesc->setObjectName(QStringLiteral("mResultDesc"));
  sResult->addWidget(gResultTable);
  sResult->addWidget(mResultDesc);
  sResult->setStretchFactor(0, 1);
  sResult->setStretchFactor(1, 0);
  sResult->setSizes({kClientWidth - kResultDescWidth - kSplitterHandle, kResultDescWidth});
  layout->addWidget(sResult);
  connect(gResultTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current) {
            // Psycho rows are passed to the view only while the description memo is visible or the
            // single view is loaded.
            if (mResultDesc->isVisible() || FView.Kind() == TViewKind::Single)
              FView.PsychoRowSelected(current.row());
          });
  return pBottom;
}

QString TfConclusions::PatientInfo() const { return lPatientInfo->text(); }

int TfConclusions::CurrentRow() const {
  const QModelIndex current = gMeasures->currentIndex();
  // -1 when the list has no current row.
  return current.isValid() ? current.row() : -1;
}

void TfConclusions::SetCurrentRow(int row) {
  // Out-of-range rows, including -1 from an empty list, are ignored.
  if (row < 0 || row >= FMeasures.Count()) return;
  gMeasures->setCurrentIndex(FMeasures.index(row, TMeasuresModel::ColTime));
}

void TfConclusions::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // showEvent also runs on later shows, such as a restore; FOpened limits Opening to the first
  // one.
  if (FOpened) return;
  FOpened = true;
  Opening();
}

void TfConclusions::Opening() {
  // 1. Settings.
  cbShowAlgorithm->setChecked(ReadIniValue(SettingsIniPath(), ConclusionsTexts::IniSection,
                                           QStringLiteral("show_algo"), false, ivBoolean)
                                  .toBool());
  FOrgansWidth = ReadIniValue(SettingsIniPath(), ConclusionsTexts::IniSection, QStringLiteral("organs_width"),
                              kDefaultOrgansWidth, ivInteger)
                     .toInt();
  // Read per patient from FPatient.Id and used by each bad-measurement check.
  FNoMoreNo = TBadMeasCheck::ReadNoMoreNo(FPatient.Id);
  // 2. A screen smaller than the window: maximised.
  if (const QScreen *s = screen()) {
    const QRect available = s->availableGeometry();
    // frameGeometry includes the title bar. A window larger than the available area is maximised,
    // otherwise it is centred unless already maximised.
    if (available.width() < frameGeometry().width() || available.height() < frameGeometry().height())
      setWindowState(windowState() | Qt::WindowMaximized);
    else if (!(windowState() & Qt::WindowMaximized))
      move(available.center() - rect().center());
  }
  cbShowAlgorithm->hide();
  nbResults->setCurrentWidget(tsSingle);
  // 3. The header.
  lPatientInfo->setText(PatientInfoText(FPatient.Name, FView.Age()));
  // 4. The list; the newest result is checked, which shows it.
  SetViewMode(TMode::SingleMulti);
  try {
    FMeasures.Open(FPatient.Id);
  } catch (const std::exception &e) {
    // A failed read is logged and shown, and the window stays open.
    AddToLog(ConclusionsTexts::LoadFailed + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(ConclusionsTexts::LoadFailed + QString::fromUtf8(e.what()), this);
  }
  if (FMeasures.Count() > 0) {
    // Row 0 is made current and checked; checking it leads to its display.
    SetCurrentRow(0);
    FMeasures.SetChecked(0, true, this);
  }
  // 6. The deferred check, and the mail right after a session.
  tCheckBadMeas->start();
  // The mail runs only when the window opens right after a session.
  if (FFirstAfterMeas) tSendMail->start();
}

void TfConclusions::done(int result) {
  // Every way of closing a dialog ends in done, so the settings are written once for each close.
  WriteIniValue(SettingsIniPath(), ConclusionsTexts::IniSection, QStringLiteral("show_algo"),
                cbShowAlgorithm->isChecked(), ivBoolean);
  WriteIniValue(SettingsIniPath(), ConclusionsTexts::IniSection, QStringLiteral("organs_width"), FOrgansWidth,
                ivInteger);
  // Stopped so that neither timer fires during or after closing.
  tCheckBadMeas->stop();
  tSendMail->stop();
  QDialog::done(result);
}

void TfConclusions::SetTends(bool on) {
  // Trend and graphic exclude each other: turning one on clears the other in its action, menu item
  // and check box. For example, with the graphic on, a click on trends turns the graphic off and
  // trends on.
  for (QAction *a : {actGraphic, miGraphic}) a->setChecked(false);
  cbShowGraphic->setChecked(false);
  for (QAction *a : {actTends, miTends}) a->setChecked(on);
  cbShowTrend->setChecked(on);
  ShowResults();
}

void TfConclusions::SetGraphic(bool on) {
  for (QAction *a : {actTends, miTends}) a->setChecked(false);
  cbShowTrend->setChecked(false);
  for (QAction *a : {actGraphic, miGraphic}) a->setChecked(on);
  cbShowGraphic->setChecked(on);
  ShowResults();
}

void TfConclusions::ShowResults() {
  // With an empty list nothing changes.
  if (FMeasures.Count() == 0) return;
  const QVector<qint64> ids = FMeasures.CheckedIds();
  // Stored before any mode change, because SetViewMode and the diary action read it.
  FDataCount = ids.size();
  if (!ids.isEmpty()) {
    // Trends need at least two checked results. With trends on and one result checked, the graphic
    // or the single result is shown instead.
    if (cbShowTrend->isChecked() && FDataCount > 1)
      ShowTrends(ids);
    else if (cbShowGraphic->isChecked())
      ShowOrganList();
    else
      ShowMeasures(ids);
  } else {
    ClearResults();
    // With nothing checked, the graphic page still opens if its toggle is on; otherwise an empty
    // single page is shown.
    if (cbShowGraphic->isChecked())
      ShowOrganList();
    else
      SetViewMode(TMode::SingleMulti);
  }
}

void TfConclusions::ClearResults() {
  FView.Clear();
  pLightSignals->SetLights({});
  mSingleResult->clear();
  mResultDesc->clear();
  mOrganInfo->clear();
  mNosolInfo->clear();
  gSingle->clearSpans();
  // Diary and mail stay disabled until a view loads and enables them again.
  actComment->setEnabled(false);
  actSendMail->setEnabled(false);
}

void TfConclusions::SetViewMode(TMode mode) {
  // Every mode change starts from empty panes, so a failed load leaves no stale data.
  ClearResults();
  FMode = mode;
  const bool one = FDataCount == 1;
  switch (mode) {
    case TMode::SingleMulti:
      // More than one checked result opens the multi page; one or none opens the single page.
      nbResults->setCurrentWidget(FDataCount > 1 ? tsMultiple : tsSingle);
      mSingleResult->setVisible(one);
      mResultDesc->setVisible(one);
      lTopInfo->hide();
      pTopInfo->setVisible(one);
      for (QWidget *w : {static_cast<QWidget *>(mOrganInfo), static_cast<QWidget *>(mNosolInfo),
                         static_cast<QWidget *>(pRisks), pRisksSpacer})
        w->hide();
      pMeasures->show();
      pBottom->show();
      actGraphic->setEnabled(true);
      actDelete->setEnabled(true);
      actPrint->setEnabled(true);
      actSendMail->setEnabled(true);
      break;
    case TMode::Trend:
      nbResults->setCurrentWidget(tsMultiple);
      mSingleResult->hide();
      mResultDesc->show();
      lTopInfo->show();
      pTopInfo->show();
      for (QWidget *w : {static_cast<QWidget *>(mOrganInfo), static_cast<QWidget *>(mNosolInfo),
                         static_cast<QWidget *>(pRisks), pRisksSpacer})
        w->show();
      pMeasures->show();
      pBottom->show();
      actGraphic->setEnabled(true);
      actDelete->setEnabled(true);
      // Trends cannot be printed or mailed.
      actPrint->setEnabled(false);
      actSendMail->setEnabled(false);
      break;
    case TMode::Graphic:
      nbResults->setCurrentWidget(tsGraphic);
      mSingleResult->hide();
      lTopInfo->hide();
      // The graphic page hides the list strip and the bottom part, so the checks cannot be changed
      // while it is open.
      pMeasures->hide();
      pBottom->hide();
      actDelete->setEnabled(false);
      actPrint->setEnabled(true);
      actSendMail->setEnabled(false);
      FGr = {{255, 255, 255}};
      break;
  }
  // Enabled with at most one checked result; Diary itself acts only with exactly one.
  actComment->setEnabled(FDataCount < 2);
}

void TfConclusions::LoadView(const std::function<QVector<qint64>()> &load) {
  QVector<qint64> missing;
  try {
    // load returns the ids it could not find among the stored results.
    missing = load();
  } catch (const std::exception &e) {
    const QString text = ConclusionsTexts::LoadFailed + QString::fromUtf8(e.what());
    AddToLog(text, rtError);
    ClearResults();
    ShowErrorMsg(text, this);
    return;
  }
  // Each nested reload raises FReloads before ShowResults runs and lowers it afterwards, so ids
  // that keep going missing cause at most three nested reloads, at depths 0, 1 and 2, and then
  // stop.
  if (!missing.isEmpty() && FReloads < 3) {
    // A result deleted elsewhere: the list is read again and what is still checked is shown.
    ++FReloads;
    ReloadList();
    ShowResults();
    --FReloads;
  }
}

void TfConclusions::ReloadList() {
  const int row = CurrentRow();
  // The current row is remembered by id, since a reload can move it.
  const qint64 current = row >= 0 && row < FMeasures.Count() ? FMeasures.Row(row).Id : 0;
  try {
    FMeasures.Reload();
  } catch (const std::exception &e) {
    const QString text = ConclusionsTexts::LoadFailed + QString::fromUtf8(e.what());
    AddToLog(text, rtError);
    ShowErrorMsg(text, this);
    return;
  }
  const int found = FMeasures.IndexOf(current);
  // When the current result is gone, the same position is kept inside the new list: row 5 with 5
  // rows left becomes row 4. With an empty list the target is -1, which SetCurrentRow ignores.
  SetCurrentRow(found >= 0 ? found : qMin(qMax(row, 0), FMeasures.Count() - 1));
}

void TfConclusions::ShowMeasures(const QVector<qint64> &ids) {
  SetViewMode(TMode::SingleMulti);
  if (ids.size() == 1) {
    LoadView([&] { return FView.ShowSingle(ids.first()); });
    // Formatting runs only when the view now holds the kind just asked for; a failed load leaves
    // it otherwise.
    if (FView.Kind() == TViewKind::Single) FormatSingle();
  } else {
    LoadView([&] { return FView.ShowMulti(ids); });
    if (FView.Kind() == TViewKind::Multi) FormatMulti(false);
  }
  if (FView.Kind() != TViewKind::None) {
    // Repeated after loading because the mode change at the start cleared these actions.
    actComment->setEnabled(FDataCount < 2);
    actSendMail->setEnabled(true);
  }
  UpdateTexts();
}

void TfConclusions::ShowTrends(const QVector<qint64> &ids) {
  SetViewMode(TMode::Trend);
  LoadView([&] { return FView.ShowTrend(ids); });
  if (FView.Kind() == TViewKind::Trend) {
    FormatMulti(true);
    actComment->setEnabled(FDataCount < 2);
  }
  UpdateTexts();
}

void TfConclusions::ShowOrganList() {
  SetViewMode(TMode::Graphic);
  // The graphic page is filled only through the hook, if one is set.
  if (FHooks.ShowGraphic) FHooks.ShowGraphic(*this);
}

void TfConclusions::FormatSingle() {
  for (int c = 0; c < 5; ++c) gSingle->setColumnWidth(c, kSingleWidths[c]);
  SetGridHeader(gSingle, kTrendHeaderHeight);
  QFont cells = gResultTable->font();
  // The single view's psycho table uses an 11-point font, with row height taken from that font.
  cells.setPointSize(11);
  gResultTable->setFont(cells);
  gResultTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(cells).height() + 6);
  gResultTable->setColumnWidth(0, kPsychoNameWidth);
  gResultTable->setColumnWidth(1, kSingleGradeWidth);
  SetGridHeader(gResultTable, kTrendHeaderHeight);
  // Making the first rows current also reports them to the view through the selection connections.
  gSingle->setCurrentIndex(FView.Organs().index(0, 0));
  gResultTable->setCurrentIndex(FView.Psycho().index(0, 0));
  UpdatePaneSpans();
}

void TfConclusions::FormatMulti(bool trend) {
  const int header = trend ? kTrendHeaderHeight : kMultiHeaderHeight;
  QFont cells = gResultTable->font();
  // Back to the window's point size, since FormatSingle may have set 11 before.
  cells.setPointSize(font().pointSize());
  gResultTable->setFont(cells);
  gResultTable->verticalHeader()->setDefaultSectionSize(gMultiLeft->verticalHeader()->defaultSectionSize());
  // Grade columns are 50 wide, or as wide as their caption needs (a locale's longer date or time).
  QFont captionFont = font();
  captionFont.setBold(true);
  captionFont.setPointSize(10);
  const QFontMetrics captions(captionFont);
  for (QTableView *grid : {gMultiLeft, gMultiRight, gResultTable}) {
    SetGridHeader(grid, header);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
      int width = kGradeWidth;
      for (const QString &line :
           grid->model()->headerData(c, Qt::Horizontal).toString().split(QLatin1Char('\n')))
        width = qMax(width, captions.horizontalAdvance(line) + 10);
      grid->setColumnWidth(c, width);
    }
  }
  // The name columns are set after the loop and override its result.
  gMultiLeft->setColumnWidth(0, kMultiNameWidth);
  gResultTable->setColumnWidth(0, kPsychoNameWidth);
  // Setting both grids' first rows would otherwise make each call SyncRow on the other.
  FSyncing = true;
  gMultiLeft->setCurrentIndex(FView.MultiLeft().index(0, 0));
  gMultiRight->setCurrentIndex(FView.MultiRight().index(0, 0));
  FSyncing = false;
  gResultTable->setCurrentIndex(FView.Psycho().index(0, 0));
}

void TfConclusions::SyncRow(QTableView *from, QTableView *to, int row) {
  if (FSyncing || row < 0) return;
  FSyncing = true;
  // Only the other grid's current index is moved, and only when it has that row; the column set is
  // 0 when the left grid leads and 1 when the right grid leads.
  if (to->model()->rowCount() > row) to->setCurrentIndex(to->model()->index(row, from == gMultiLeft ? 0 : 1));
  FSyncing = false;
  // Called once per user move: the mirrored change in the other grid runs SyncRow while FSyncing
  // is still set and returns at once.
  FView.MultiRowSelected(row);
}

void TfConclusions::UpdatePaneSpans() {
  gSingle->clearSpans();
  const int rows = FView.Organs().rowCount();
  for (int column : {2, 4}) {
    const QString pane = column == 2 ? FView.Organs().FunctionalPane() : FView.Organs().EnergyPane();
    // Data row r shows line r + 1; below the last line the empty cells are one area.
    const int lines = pane.isEmpty() ? 0 : int(pane.split(QStringLiteral("\r\n")).size());
    const int first = qMax(0, lines - 1);
    if (rows - first > 1) gSingle->setSpan(first, column, rows - first, 1);
  }
}

void TfConclusions::UpdateTexts() {
  const QVector<TLevelLight> &lights = FView.Lights();
  // The lights panel is reset only when the count, the last label or the last colour code differs.
  if (pLightSignals->Lights().size() != lights.size() ||
      (!lights.isEmpty() && pLightSignals->Lights().last().Label != lights.last().Label) ||
      (!lights.isEmpty() && pLightSignals->Lights().last().ColourCode != lights.last().ColourCode))
    pLightSignals->SetLights(lights);
  // The centred result text is filled only for the single view and emptied for the others.
  SetCentredText(mSingleResult, FView.Kind() == TViewKind::Single ? FView.SingleResultText() : QString());
  SetMemoText(mResultDesc, FView.ResultDescText());
  SetMemoText(mOrganInfo, FView.OrganInfoText());
  SetMemoText(mNosolInfo, FView.NosolInfoText());
  if (FView.Kind() == TViewKind::Trend)
    SetMemoText(mTopInfo, FView.TrendLevelInfo());
  else if (FView.Kind() == TViewKind::Single)
    SetMemoText(mTopInfo, TopInfoComment());
  else
    SetMemoText(mTopInfo, QString());
}

QString TfConclusions::TopInfoComment() const {
  const QVector<qint64> ids = FMeasures.CheckedIds();
  if (ids.isEmpty()) return QString();
  // The note of the first checked result, or empty if it is no longer listed.
  const int row = FMeasures.IndexOf(ids.first());
  return row >= 0 ? TMeasuresModel::CommentText(FMeasures.Row(row).Comment) : QString();
}

void TfConclusions::OrganDoubleClicked(const QModelIndex &index) {
  const std::optional<TOrganMatrix> m = FView.OrganMatrix(index.row());
  // A row with no matrix, or no hook, opens nothing.
  if (m && FHooks.ShowMatrix)
    FHooks.ShowMatrix(m->MainColor, m->SemaphoreColor, m->AdditionalColor, m->Clr2, m->Clr1, m->Nosology,
                      this);
}

void TfConclusions::DeleteChecked() {
  const QVector<qint64> ids = FMeasures.CheckedIds();
  if (!AskYesNo(ids.size() == 1 ? ConclusionsTexts::DeleteOne : ConclusionsTexts::DeleteMany, 0, this))
    return;
  // Panes are cleared before the deletion, so nothing of the removed results stays on screen.
  ClearResults();
  const int row = CurrentRow();
  FMeasures.DeleteResults(ids, this);
  // Keeps the same position clamped to the shorter list.
  SetCurrentRow(qMin(qMax(row, 0), FMeasures.Count() - 1));
  ShowResults();
}

void TfConclusions::Diary() {
  const QVector<qint64> ids = FMeasures.CheckedIds();
  if (ids.size() != 1) return;
  const int row = FMeasures.IndexOf(ids.first());
  if (row < 0) return;
  const int current = CurrentRow();
  const qint64 currentId = current >= 0 ? FMeasures.Row(current).Id : 0;
  // The checked row is made current while the diary is open; afterwards the previous current row
  // is restored by id, also when the hook throws, and the exception is passed on.
  SetCurrentRow(row);
  try {
    if (FHooks.EditComment) FHooks.EditComment(FMeasures, row, this);
  } catch (...) {
    const int back = FMeasures.IndexOf(currentId);
    if (back >= 0) SetCurrentRow(back);
    throw;
  }
  const int back = FMeasures.IndexOf(currentId);
  if (back >= 0) SetCurrentRow(back);
}

void TfConclusions::Print() {
  // Checks the action's state because the method can be called directly, not only through the
  // action.
  if (actPrint->isEnabled() && FHooks.Print) FHooks.Print(*this);
}

void TfConclusions::SendMailAction() {
  if (actSendMail->isEnabled() && FHooks.AskMail) FHooks.AskMail(*this);
}

void TfConclusions::OpenEditor() {
  if (FHooks.OpenDesigner) FHooks.OpenDesigner(*this);
}

void TfConclusions::SendMailTimer() {
  // Stopped first, so a restart during the hook cannot run the mail twice from one tick.
  tSendMail->stop();
  if (FHooks.SendMail) FHooks.SendMail(*this);
}

TBadMeasReport TfConclusions::CheckBadMeas() {
  tCheckBadMeas->stop();
  const int row = CurrentRow();
  // Without a database or a current row the check returns an empty report.
  if (!FDataModule || !FDataModule->DB() || row < 0 || row >= FMeasures.Count()) return {};
  const QVector<qint64> checkedBefore = FMeasures.CheckedIds();
  TBadMeasCheck::THooks hooks;
  hooks.ShowBadMsg = [this](const QString &text, int width, int height) {
    if (FHooks.ShowBadMsg) FHooks.ShowBadMsg(text, width, height, this);
  };
  // The check can ask for the list to be read again; it reloads through ReloadList, which keeps
  // the current row.
  hooks.Reload = [this] { ReloadList(); };
  const TBadMeasReport report =
      TBadMeasCheck::Run(*FDataModule->DB(), FPatient.Id, FMeasures.Row(row).Id, FNoMoreNo, hooks, this);
  // The pages are rebuilt only when a deletion changed the set of checked results.
  if (report.Outcome == TBadMeasOutcome::Deleted && FMeasures.CheckedIds() != checkedBefore) ShowResults();
  return report;
}

void ShowConclusions(const TPatientData &patient, bool afterSession, QWidget *parent) {
  try {
    // Without the global data module no window is built.
    if (!fdmMain) throw std::runtime_error("база данных не подключена");
    TfConclusions window(fdmMain, patient, afterSession, parent);
    window.exec();
  } catch (const std::exception &e) {
    AddToLog(ConclusionsTexts::ShowFailed + QString::fromUtf8(e.what()), rtError);
    // The message is shown without a parent widget.
    ShowErrorMsg(ConclusionsTexts::ShowFailed + QString::fromUtf8(e.what()));
  }
}
