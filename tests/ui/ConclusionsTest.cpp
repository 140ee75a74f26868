// The results window on a real temporary database with the scripted dialogs: opening, the check
// marks, the three views, deletion, the diary, the organ-state window, the inconsistent-measurement
// check, the parts other units fill, failures and the window's rules.
#include "common/AppPaths.h"
#include "common/IniValues.h"
#include "results/BadMeasCheck.h"
#include "results/ResultTexts.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "tests/support/ResultRows.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "tests/ui/BadMeasWarnings.h"
#include "ui/Conclusions.h"
#include "ui/ConclusionsWidgets.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

const QDateTime kViewT0 = QDateTime::currentDateTime().addDays(-10);

class ConclusionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppDirForTesting(FDb.Dir());
    QDir(FDb.Dir()).mkpath(QStringLiteral("Data"));
    TDbSettings settings;
    settings.Path = FDb.Path();
    settings.Password.clear();
    ASSERT_TRUE(FDm.Start(settings));
    FUser.Name = QStringLiteral("Петрова Анна");
    FUser.BirthDay = QDate::currentDate().addYears(-40).addDays(-3);
    FUser.Sex = false;
    FUser.Id = AddTestUser(FDm, FUser.Name, FUser.BirthDay, 0);
  }
  void TearDown() override {
    FWindow.reset();
    SetAppDirForTesting(QString());
    EXPECT_TRUE(FDialogs.allAnswersUsed());
  }

  // Results a day apart, oldest first, each with organ codes summing to 54 (no warnings).
  QVector<qint64> AddResults(int n, int fillX = 3) {
    QVector<qint64> ids;
    for (int k = 0; k < n; ++k) {
      TResultRow row;
      row.Created = kViewT0.addDays(k);
      row.FillX = fillX;
      row.Val = 1 + k % 5;
      row.Tag = 2 + k % 4;
      row.Comment = QStringLiteral("Запись %1").arg(k);
      ids << AddTestResult(FDm, FUser.Id, row);
    }
    return ids;
  }

  // The window as ShowConclusions makes it, its parts recorded instead of shown; shown and opened.
  TfConclusions &Open(bool afterSession = false) {
    FWindow = std::make_unique<TfConclusions>(&FDm, FUser, afterSession);
    TConclusionsHooks &h = FWindow->Hooks();
    h.Print = [this](TfConclusions &) { FCalls << QStringLiteral("print"); };
    h.OpenDesigner = [this](TfConclusions &) { FCalls << QStringLiteral("designer"); };
    h.AskMail = [this](TfConclusions &) { FCalls << QStringLiteral("ask mail"); };
    h.SendMail = [this](TfConclusions &) { FCalls << QStringLiteral("send mail"); };
    h.ShowGraphic = [this](TfConclusions &) { FCalls << QStringLiteral("graphic"); };
    h.Help = [this](QWidget *) { FCalls << QStringLiteral("help"); };
    h.EditComment = [this](TMeasuresModel &m, int row, QWidget *) {
      FCalls << QStringLiteral("diary %1").arg(m.Row(row).Id);
      if (!FDiaryText.isNull()) m.PostComment(row, FDiaryText);
    };
    h.ShowMatrix = [this](int main, int semaphore, int additional, int clr2, int clr1, const QString &name,
                          QWidget *) {
      FCalls << QStringLiteral("matrix %1 %2 %3 %4 %5 %6")
                    .arg(main)
                    .arg(semaphore)
                    .arg(additional)
                    .arg(clr2)
                    .arg(clr1)
                    .arg(name);
    };
    h.ShowBadMsg = [this](const QString &text, int w, int h, QWidget *) {
      FCalls << QStringLiteral("bad %1x%2").arg(w).arg(h);
      EXPECT_EQ(text,
                w == BadMeasTexts::kFirstWidth ? BadMeasTexts::FirstWarning : BadMeasTexts::SecondWarning);
    };
    FWindow->show();
    QCoreApplication::processEvents();
    return *FWindow;
  }
  // Lets the deferred checks (100 ms) run.
  void WaitForTimers() { QTest::qWait(250); }

  // Clicks the "Выбор" cell of a list row.
  void ClickCheck(int row) {
    QTableView *list = FWindow->gMeasures;
    list->scrollTo(list->model()->index(row, 0));
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  }
  bool Checked(int row) { return FWindow->Measures().Row(row).Checked; }
  int Count(const QString &sql) { return FDm.Open(sql).Value(0, QStringLiteral("N")).toInt(); }
  void BreakDatabase() {
    FDm.Connection().ForceClose();
    FDm.Connection().SetPath(QDir(FDb.Dir()).filePath(QStringLiteral("missing/none.fdb")));
  }

  TTestDb FDb;
  TfdmMain FDm;
  TTestDialogs FDialogs;
  TPatientData FUser;
  std::unique_ptr<TfConclusions> FWindow;
  QStringList FCalls;
  QString FDiaryText;
};

TEST_F(ConclusionsTest, OpensOnTheSingleViewOfTheNewestResult) {
  const QVector<qint64> ids = AddResults(3);
  TfConclusions &w = Open();
  EXPECT_EQ(w.windowTitle(), "Анализ тестов");
  EXPECT_EQ(w.lPatientInfo->text(), "Петрова Анна. Возраст: 40");
  ASSERT_EQ(w.Measures().Count(), 3);
  EXPECT_EQ(w.Measures().Row(0).Id, ids[2]);
  EXPECT_TRUE(Checked(0));
  EXPECT_FALSE(Checked(1));
  EXPECT_EQ(w.CurrentRow(), 0);
  EXPECT_EQ(w.DataCount(), 1);
  EXPECT_EQ(w.nbResults->currentWidget(), w.tsSingle);
  EXPECT_EQ(w.View().Kind(), TViewKind::Single);
  EXPECT_EQ(w.gSingle->model()->rowCount(), 18);
  EXPECT_EQ(w.gResultTable->model()->rowCount(), 3);
  EXPECT_EQ(w.pLightSignals->Lights().size(), 1);
  EXPECT_EQ(w.Score(), 3);  // stored grade of the third result
  EXPECT_EQ(w.FirstShapeLevel(), 4);
  EXPECT_EQ(w.mSingleResult->toPlainText(), SingleLevelText(3));
  EXPECT_EQ(w.mTopInfo->toPlainText(), "Запись 2");
  EXPECT_TRUE(w.mSingleResult->isVisible());
  EXPECT_TRUE(w.pTopInfo->isVisible());
  EXPECT_TRUE(w.mResultDesc->isVisible());
  EXPECT_FALSE(w.lTopInfo->isVisible());
  EXPECT_FALSE(w.cbShowAlgorithm->isVisible());
  EXPECT_TRUE(w.actComment->isEnabled());
  EXPECT_TRUE(w.actSendMail->isEnabled());
  EXPECT_TRUE(w.actPrint->isEnabled());
  EXPECT_TRUE(w.actDelete->isEnabled());
  for (int c = 0; c < 5; ++c) EXPECT_EQ(w.gSingle->columnWidth(c), (QList<int>{385, 70, 276, 70, 556}[c]));
  WaitForTimers();
  EXPECT_TRUE(FCalls.isEmpty());  // no mail when not right after a session; nothing inconsistent
}

TEST_F(ConclusionsTest, ActionsCarryTheirCaptionsHintsAndShortcuts) {
  TfConclusions &w = Open();
  const struct {
    QAction *action;
    const char *caption;
    const char *hint;
    QList<QKeySequence> keys;
  } cases[] = {
      {w.actShowResults, "Показать результаты", "Показать результаты", {}},
      {w.actTends, "Тенденции", "Показать/спрятать тенденции", {}},
      {w.actGraphic, "Показать график", "Показать/скрыть график", {}},
      {w.actPrint, "Печать", "Печать", {QKeySequence(Qt::CTRL | Qt::Key_P)}},
      {w.actComment, "Дневник", "Информация о тесте", {}},
      {w.actSendMail, "Отправить по почте", "Отправить данные результаты по почте", {}},
      {w.actDelete,
       "Удалить",
       "Удалить данные выделенного теста",
       {QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_D)}},
      {w.actHelp, "Помощь", "Открыть файл справки", {QKeySequence(Qt::Key_F1)}},
      {w.actClose,
       "Закрыть",
       "Закрыть окно",
       {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::Key_Escape)}},
      {w.actOpenEditor,
       "Открыть редактор",
       "Открыть редактор",
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_E)}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.action->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(c.action->toolTip(), QString::fromUtf8(c.hint));
    EXPECT_EQ(c.action->shortcuts(), c.keys);
  }
  EXPECT_TRUE(w.actTends->isCheckable());
  EXPECT_TRUE(w.actGraphic->isCheckable());
  QStringList menus;
  for (QAction *a : w.mMenu->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"Тесты", "Действия", "Помощь"}));
  QStringList tests;
  for (QAction *a : w.mMenu->actions()[0]->menu()->actions()) tests << a->text();
  EXPECT_EQ(tests, (QStringList{"Показать тенденции", "Показать график"}));
  QStringList actions;
  for (QAction *a : w.mMenu->actions()[1]->menu()->actions()) actions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(actions, (QStringList{"Печать", "Дневник", "Отправить по почте", "-", "Экспорт записей (EDF)…",
                                  "Экспорт результатов (CSV)…", "-", "Удалить"}));
  QStringList buttons;
  for (QPushButton *b : {w.bHelp, w.bPrint, w.bComment, w.bDelete}) buttons << b->text();
  EXPECT_EQ(buttons, (QStringList{"Помощь", "Печать", "Дневник", "Удалить"}));
  EXPECT_EQ(w.cbShowTrend->text(), "Тенденции");
  EXPECT_EQ(w.cbShowGraphic->text(), "График");
  EXPECT_EQ(w.lMailSending->text(), "Отправка писем...");
  EXPECT_FALSE(w.lMailSending->isVisible());
  // sizes: maximised on a screen smaller than the window (the offscreen screen is 800 x 600); the
  // client area at design size; the strips; the minimum
  EXPECT_TRUE(w.isMaximized());
  TfConclusions design(&FDm, FUser, false);
  EXPECT_EQ(design.width(), TfConclusions::kClientWidth);
  EXPECT_EQ(design.height() - design.mMenu->sizeHint().height(), TfConclusions::kClientHeight);
  EXPECT_EQ(w.minimumSize(), QSize(800, 600));
  EXPECT_EQ(w.pHeader->height(), 55);
  EXPECT_EQ(w.pMeasures->height(), 134);
  EXPECT_EQ(w.gMeasures->columnWidth(0), 60);
  EXPECT_EQ(w.gMeasures->columnWidth(1), 151);
  EXPECT_EQ(w.gMeasures->columnWidth(2), 80);
  QStringList headers;
  for (int c = 0; c < 3; ++c) headers << w.gMeasures->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{"Выбор", "Время теста", "Дневник"}));
}

TEST_F(ConclusionsTest, SixthCheckMarkIsRefusedWithTheMessage) {
  AddResults(7);
  TfConclusions &w = Open();
  for (int r = 1; r < 5; ++r) ClickCheck(r);
  EXPECT_EQ(w.DataCount(), 5);
  EXPECT_EQ(w.nbResults->currentWidget(), w.tsMultiple);
  FDialogs.answer(mrOk);
  ClickCheck(5);
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, "Для анализа тестов достаточно 5 тестирований.");
  EXPECT_EQ(FDialogs.last().message.caption, "Информация");
  EXPECT_FALSE(Checked(5));
  EXPECT_EQ(w.Measures().CheckedCount(), 5);
  // the multi view of five: five lights, five code columns in each grid, five digits oldest first
  EXPECT_EQ(w.pLightSignals->Lights().size(), 5);
  EXPECT_EQ(w.gMultiLeft->model()->columnCount(), 6);
  EXPECT_EQ(w.gMultiRight->model()->columnCount(), 5);
  EXPECT_EQ(w.gResultTable->model()->columnCount(), 6);
  EXPECT_EQ(w.Scores(), "34512");  // results 3 ... 7 have the stored grades 3, 4, 5, 1, 2
  EXPECT_EQ(w.Scores().size(), 5);
  EXPECT_EQ(w.gMultiLeft->columnWidth(0), 400);
  EXPECT_EQ(w.gMultiLeft->horizontalHeader()->height(), 40);
  EXPECT_FALSE(w.actComment->isEnabled());
  EXPECT_FALSE(w.mSingleResult->isVisible());
  EXPECT_FALSE(w.mResultDesc->isVisible());
  EXPECT_FALSE(w.pRisks->isVisible());
  // the two grids select and scroll together
  w.gMultiLeft->setCurrentIndex(w.gMultiLeft->model()->index(7, 0));
  EXPECT_EQ(w.gMultiRight->currentIndex().row(), 7);
  w.gMultiRight->setCurrentIndex(w.gMultiRight->model()->index(2, 1));
  EXPECT_EQ(w.gMultiLeft->currentIndex().row(), 2);
  w.gMultiLeft->verticalScrollBar()->setValue(w.gMultiLeft->verticalScrollBar()->maximum());
  EXPECT_EQ(w.gMultiRight->verticalScrollBar()->value(), w.gMultiLeft->verticalScrollBar()->value());
}

TEST_F(ConclusionsTest, TrendsNeedTwoResultsAndGraphicShowsItsPage) {
  AddResults(3);
  TfConclusions &w = Open();
  w.cbShowTrend->click();  // one result checked: still the single view
  EXPECT_TRUE(w.actTends->isChecked());
  EXPECT_EQ(w.View().Kind(), TViewKind::Single);
  EXPECT_EQ(w.nbResults->currentWidget(), w.tsSingle);
  ClickCheck(1);
  EXPECT_EQ(w.View().Kind(), TViewKind::Trend);
  EXPECT_EQ(w.nbResults->currentWidget(), w.tsMultiple);
  EXPECT_TRUE(w.lTopInfo->isVisible());
  EXPECT_EQ(w.lTopInfo->text(), ResultTexts::TopInfo);
  EXPECT_TRUE(w.pRisks->isVisible());
  EXPECT_TRUE(w.mOrganInfo->isVisible());
  EXPECT_EQ(w.pLightSignals->Lights().size(), 1);
  EXPECT_EQ(w.mTopInfo->toPlainText(),
            QString(TrendLevelText(w.pLightSignals->Lights()[0].ColourCode)).replace("\r\n", "\n"));
  EXPECT_FALSE(w.actPrint->isEnabled());
  EXPECT_FALSE(w.actSendMail->isEnabled());
  EXPECT_EQ(w.gMultiLeft->horizontalHeader()->height(), 25);
  EXPECT_EQ(w.gMultiLeft->model()->headerData(1, Qt::Horizontal).toString(), "1");
  w.actPrint->trigger();
  w.actSendMail->trigger();
  EXPECT_TRUE(FCalls.isEmpty());

  // "График": the graphic page whatever is checked; unchecking returns to the checked results
  w.cbShowGraphic->click();
  EXPECT_FALSE(w.actTends->isChecked());
  EXPECT_FALSE(w.cbShowTrend->isChecked());
  EXPECT_EQ(w.nbResults->currentWidget(), w.tsGraphic);
  EXPECT_FALSE(w.pMeasures->isVisible());
  EXPECT_FALSE(w.pBottom->isVisible());
  EXPECT_FALSE(w.actDelete->isEnabled());
  EXPECT_TRUE(w.actPrint->isEnabled());
  EXPECT_EQ(FCalls, QStringList{"graphic"});
  w.actPrint->trigger();
  EXPECT_EQ(FCalls.last(), "print");
  w.miGraphic->trigger();
  EXPECT_FALSE(w.cbShowGraphic->isChecked());
  EXPECT_EQ(w.View().Kind(), TViewKind::Multi);
  EXPECT_TRUE(w.pMeasures->isVisible());
  w.actSendMail->trigger();
  EXPECT_EQ(FCalls.last(), "ask mail");
}

TEST_F(ConclusionsTest, DeletionAsksWithThePluralQuestion) {
  const QVector<qint64> ids = AddResults(4);
  TfConclusions &w = Open();
  // one checked: the singular question; "&Нет" deletes nothing
  FDialogs.answer(mrNo);
  w.actDelete->trigger();
  EXPECT_EQ(FDialogs.last().message.text, "Удалить отмеченный результат тестирования?");
  EXPECT_EQ(FDialogs.last().message.caption, "Вопрос");
  EXPECT_EQ(Count("select count(*) N from MEASURES"), 4);
  // two checked: the plural question; "&Да" deletes both, the others stay
  ClickCheck(2);
  FDialogs.answer(mrYes);
  w.actDelete->trigger();
  EXPECT_EQ(FDialogs.last().message.text, "Удалить отмеченные результаты тестирований?");
  EXPECT_EQ(Count("select count(*) N from MEASURES"), 2);
  ASSERT_EQ(w.Measures().Count(), 2);
  EXPECT_EQ(w.Measures().Row(0).Id, ids[2]);
  EXPECT_EQ(w.Measures().Row(1).Id, ids[0]);
  EXPECT_EQ(w.Measures().CheckedCount(), 0);
  EXPECT_EQ(w.View().Kind(), TViewKind::None);
  EXPECT_TRUE(w.pLightSignals->Lights().isEmpty());
  // none checked: the plural question, and nothing is deleted
  FDialogs.answer(mrYes);
  w.actDelete->trigger();
  EXPECT_EQ(FDialogs.last().message.text, "Удалить отмеченные результаты тестирований?");
  EXPECT_EQ(Count("select count(*) N from MEASURES"), 2);
}

TEST_F(ConclusionsTest, UserWithoutResultsGetsTheEmptySingleView) {
  TfConclusions &w = Open();
  EXPECT_EQ(w.Measures().Count(), 0);
  EXPECT_EQ(w.nbResults->currentWidget(), w.tsSingle);
  EXPECT_EQ(w.gSingle->model()->rowCount(), 0);
  EXPECT_TRUE(w.pLightSignals->Lights().isEmpty());
  EXPECT_TRUE(w.actComment->isEnabled());
  w.actComment->trigger();  // needs exactly one checked result: does nothing
  FDialogs.answer(mrNo);
  w.actDelete->trigger();
  WaitForTimers();
  EXPECT_TRUE(FCalls.isEmpty());
}

TEST_F(ConclusionsTest, UncheckingEverythingLeavesAnEmptyViewAndTheDiaryNeedsOneResult) {
  const QVector<qint64> ids = AddResults(2);
  TfConclusions &w = Open();
  FDiaryText = QStringLiteral("Новая <i>запись</i>");
  w.actComment->trigger();
  EXPECT_EQ(FCalls, QStringList{QStringLiteral("diary %1").arg(ids[1])});
  EXPECT_EQ(w.mTopInfo->toPlainText(), "Новая <i>запись</i>");  // the refresh after the post, as text
  ClickCheck(0);
  EXPECT_EQ(w.DataCount(), 0);
  EXPECT_EQ(w.View().Kind(), TViewKind::None);
  EXPECT_TRUE(w.pLightSignals->Lights().isEmpty());
  EXPECT_EQ(w.nbResults->currentWidget(), w.tsSingle);
  EXPECT_TRUE(w.actComment->isEnabled());
  w.actComment->trigger();
  EXPECT_EQ(FCalls.size(), 1);
}

TEST_F(ConclusionsTest, AResultDeletedElsewhereIsRefreshedAway) {
  const QVector<qint64> ids = AddResults(3);
  TfConclusions &w = Open();
  FDm.Post(QStringLiteral("delete from MEASURES where ID_MEASURE=:ID"), {{QStringLiteral("ID"), ids[2]}});
  ClickCheck(1);  // the multi view of the vanished newest and the second
  EXPECT_EQ(w.Measures().Count(), 2);
  EXPECT_EQ(w.Measures().IndexOf(ids[2]), -1);
  EXPECT_EQ(w.View().Kind(), TViewKind::Single);
  EXPECT_EQ(w.View().Ids(), QVector<qint64>{ids[1]});
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(ConclusionsTest, DatabaseFailureWhileLoadingIsReportedAndTheWindowStays) {
  AddResults(2);
  TfConclusions &w = Open();
  BreakDatabase();
  FDialogs.answer(mrOk);
  ClickCheck(1);
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
  EXPECT_TRUE(FDialogs.last().message.text.startsWith("Не удалось загрузить результаты тестирований: "));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.View().Kind(), TViewKind::None);
  WaitForTimers();  // the check fails quietly: its first statement answers -1, which is FNoMoreNo
}

TEST_F(ConclusionsTest, DoubleClickOpensTheOrganStateWindowWithTheLightsLevel) {
  TResultRow row;
  row.Created = kViewT0;
  row.Y = {5, 2};
  row.X = {4, -1};
  row.Val = 4;
  row.Tag = 3;
  AddTestResult(FDm, FUser.Id, row);
  TfConclusions &w = Open();
  auto doubleClick = [&](int r) {
    const QRect cell = w.gSingle->visualRect(w.gSingle->model()->index(r, 0));
    QTest::mouseClick(w.gSingle->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(w.gSingle->viewport(), Qt::LeftButton, {}, cell.center());
  };
  doubleClick(0);
  ASSERT_EQ(FCalls.size(), 1);
  // main -1, the light's level 3, additional -1, risk grade of code 4 (1), state grade of code 5 (1)
  EXPECT_EQ(FCalls[0], "matrix -1 3 -1 1 1 Иммунная система");
  doubleClick(1);  // risk not computed: nothing
  EXPECT_EQ(FCalls.size(), 1);
  EXPECT_EQ(w.gSingle->model()->index(1, 3).data().toString(), "");
  EXPECT_EQ(w.View().Organs().EnergyPane(), *EnergyPaneText("", "Сердечно-сосудистая система", 40));
}

TEST_F(ConclusionsTest, InconsistentResultsAreWarnedAboutAfterOpening) {
  AddResultWithSum(FDm, FUser.Id, kViewT0, 60);
  AddResultWithSum(FDm, FUser.Id, kViewT0.addSecs(600), 48);
  Open();
  EXPECT_TRUE(FCalls.isEmpty());  // 100 ms after showing
  WaitForTimers();
  EXPECT_EQ(FCalls, QStringList{"bad 706x308"});
}

TEST(ConclusionsWarningsTest, TheCheckShowsTheWarningsTheDialogWasMadeFor) {
  EXPECT_EQ(BadMeasTexts::FirstWarning, BadMeasWarning1().text);
  EXPECT_EQ(BadMeasTexts::kFirstWidth, BadMeasWarning1().width);
  EXPECT_EQ(BadMeasTexts::kFirstHeight, BadMeasWarning1().height);
  EXPECT_EQ(BadMeasTexts::SecondWarning, BadMeasWarning2().text);
  EXPECT_EQ(BadMeasTexts::kSecondWidth, BadMeasWarning2().width);
  EXPECT_EQ(BadMeasTexts::kSecondHeight, BadMeasWarning2().height);
}

TEST_F(ConclusionsTest, DeclinedDeletionIsNotOfferedAtTheNextOpening) {
  AddResultWithSum(FDm, FUser.Id, kViewT0, 48);
  const qint64 t2 = AddResultWithSum(FDm, FUser.Id, kViewT0.addDays(1), 60);
  AddResultWithSum(FDm, FUser.Id, kViewT0.addDays(1).addSecs(1800), 60);
  FDialogs.answer(mrNo);
  Open();
  WaitForTimers();
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_TRUE(
      FDialogs.last().message.text.startsWith("Удалить тестирование, где наблюдалось сильное отличие"));
  EXPECT_EQ(ReadIniValue(SettingsIniPath(), "NoMoreNo", QStringLiteral("p%1").arg(FUser.Id), -1, ivInteger)
                .toLongLong(),
            t2);
  FWindow->close();
  TfConclusions &again = Open();
  EXPECT_EQ(again.NoMoreNo(), t2);
  WaitForTimers();
  EXPECT_EQ(FDialogs.records().size(), 1);
}

TEST_F(ConclusionsTest, AfterASessionTheMailIsSentOnceAndThePartsAreCalled) {
  AddResults(1);
  TfConclusions &w = Open(true);
  WaitForTimers();
  EXPECT_EQ(FCalls, QStringList{"send mail"});
  w.actPrint->trigger();
  w.actSendMail->trigger();
  w.actHelp->trigger();
  w.actOpenEditor->trigger();
  EXPECT_EQ(FCalls, (QStringList{"send mail", "print", "ask mail", "help", "designer"}));
}

TEST_F(ConclusionsTest, NamesAndCommentsAreShownAsPlainText) {
  FUser.Name = QStringLiteral("<b>Иван</b> & <img src=x>");
  TResultRow row;
  row.Created = kViewT0;
  row.Comment = QStringLiteral("<h1>крупно</h1>");
  AddTestResult(FDm, FUser.Id, row);
  TfConclusions &w = Open();
  EXPECT_EQ(w.lPatientInfo->textFormat(), Qt::PlainText);
  EXPECT_TRUE(w.lPatientInfo->text().startsWith("<b>Иван</b> & <img src=x>. Возраст: "));
  EXPECT_EQ(w.mTopInfo->toPlainText(), "<h1>крупно</h1>");
}

TEST_F(ConclusionsTest, SettingsAreReadOnShowingAndWrittenOnClosing) {
  const QString ini = SettingsIniPath();
  WriteIniValue(ini, "concl", "show_algo", true, ivBoolean);
  WriteIniValue(ini, "concl", "organs_width", 222, ivInteger);
  WriteIniValue(ini, "NoMoreNo", QStringLiteral("p%1").arg(FUser.Id), 77, ivInteger);
  TfConclusions &w = Open();
  EXPECT_TRUE(w.cbShowAlgorithm->isChecked());
  EXPECT_FALSE(w.cbShowAlgorithm->isVisible());
  EXPECT_EQ(w.FOrgansWidth, 222);
  EXPECT_EQ(w.NoMoreNo(), 77);
  w.cbShowAlgorithm->setChecked(false);
  w.FOrgansWidth = 190;
  w.actClose->trigger();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(ReadIniValue(ini, "concl", "show_algo", true, ivBoolean).toBool());
  EXPECT_EQ(ReadIniValue(ini, "concl", "organs_width", 0, ivInteger).toInt(), 190);
}

}  // namespace
