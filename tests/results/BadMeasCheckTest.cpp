// The inconsistent-measurement check on a real database: the 1.19 threshold both ways, the two-hour
// and two-day windows, the offer to delete, a refusal remembered per user and not repeated, and the
// failures' messages.
#include "common/IniValues.h"
#include "results/BadMeasCheck.h"
#include "results/MeasuresModel.h"
#include "tests/results/ResultsDbTest.h"

namespace {

// A fixed "now" keeps every case's time spacing exact; all results are placed relative to it.
const QDateTime kNow(QDate(2026, 5, 20), QTime(12, 0));

// Each test starts from a freshly prepared database with one user, and the hooks record the
// warnings shown and count the reloads.
class BadMeasCheckTest : public ResultsDbTest {
protected:
  void SetUp() override {
    ResultsDbTest::SetUp();
    FUser = AddTestUser(FDm, QStringLiteral("Козлов"), QDate(1975, 5, 5));
    // The warning's width picks the text it must carry: 706 means the first warning, any other
    // width the second. The tests compare the recorded "WxH" sizes with kFirst and kSecond.
    FHooks.ShowBadMsg = [this](const QString &text, int w, int h) {
      FShown << QStringLiteral("%1x%2").arg(w).arg(h);
      EXPECT_EQ(text, w == 706 ? BadMeasTexts::FirstWarning : BadMeasTexts::SecondWarning);
    };
    FHooks.Reload = [this] { ++FReloads; };
  }
  // The result is placed minutesBefore minutes before kNow with the given grade sum, and its
  // measurement id is returned.
  qint64 Result(int minutesBefore, int sum) {
    return AddResultWithSum(FDm, FUser, kNow.addSecs(-60 * minutesBefore), sum);
  }
  TBadMeasReport Run(qint64 current) {
    // The remembered refusal is read again on every call, so a refusal saved by one run affects
    // the next.
    return TBadMeasCheck::Run(*FDm.DB(), FUser, current, TBadMeasCheck::ReadNoMoreNo(FUser), FHooks);
  }
  int FUser = 0;
  TBadMeasCheck::THooks FHooks;
  QStringList FShown;
  int FReloads = 0;
};

const QString kFirst = QStringLiteral("706x308");
const QString kSecond = QStringLiteral("723x380");

// The ratio is the larger sum over the smaller: 56 / 47 ≈ 1.1915 reaches 1.19 and warns, 69 / 58 ≈
// 1.1896 stays below and does not. The first warning appears when the earlier result is higher. A
// warning alone is never an offer, so each case ends with Nothing and Offered 0.
TEST_F(BadMeasCheckTest, ThresholdBothWaysAndTheTwoDayWindow) {
  const struct {
    int earlierSum;
    int currentSum;
    int minutesApart;
    QStringList shown;
  } cases[] = {
      {60, 48, 10, {kFirst}},       // 1.25: the earlier one is higher
      {48, 60, 10, {kSecond}},      // the current one is higher
      {60, 51, 10, {}},             // 1.17
      {56, 47, 10, {kFirst}},       // 1.1915: at 1.19
      {47, 56, 10, {kSecond}},      // at 1.19 the other way
      {69, 58, 10, {}},             // 1.1896: below 1.19
      {58, 69, 10, {}},             // below 1.19 the other way
      {60, 48, 47 * 60, {kFirst}},  // 47 hours apart: within two days
      {60, 48, 49 * 60, {}},        // 49 hours apart: outside
      {48, 60, 49 * 60, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 -> %2, %3 min")
                     .arg(c.earlierSum)
                     .arg(c.currentSum)
                     .arg(c.minutesApart)
                     .toStdString());
    // Each case starts with an empty MEASURES table, so the check sees only that case's two
    // results.
    FDm.Post(QStringLiteral("delete from MEASURES"));
    FShown.clear();
    Result(c.minutesApart, c.earlierSum);
    const TBadMeasReport report = Run(Result(0, c.currentSum));
    EXPECT_EQ(FShown, c.shown);
    EXPECT_EQ(report.Outcome, TBadMeasOutcome::Nothing);
    EXPECT_EQ(report.Offered, 0);
  }
}

TEST_F(BadMeasCheckTest, FirstResultOfAUserWarnsOfNothing) {
  EXPECT_EQ(Run(Result(0, 54)).Outcome, TBadMeasOutcome::Nothing);
  EXPECT_TRUE(FShown.isEmpty());
}

// T1 comes a day before, T2 half an hour before and T3 now. The offer is expected to name T2, the
// result within two hours before T3.
TEST_F(BadMeasCheckTest, DeclinedOfferIsRememberedAndNotRepeated) {
  const qint64 t1 = Result(24 * 60, 48);
  const qint64 t2 = Result(30, 60);
  const qint64 t3 = Result(0, 60);
  // The queued answer is taken by the one question dialog this run is expected to open.
  FDialogs.answer(mrNo);
  TBadMeasReport report = Run(t3);
  EXPECT_EQ(report.Outcome, TBadMeasOutcome::Declined);
  EXPECT_EQ(report.Offered, t2);
  EXPECT_TRUE(FShown.isEmpty());
  ASSERT_EQ(FDialogs.records().size(), 1);
  const TMessageDlgRequest &question = FDialogs.last().message;
  EXPECT_EQ(question.caption, "Информация");
  EXPECT_EQ(question.text, "Удалить тестирование, где наблюдалось сильное отличие оценок: " +
                               TMeasuresModel::TimeText(kNow.addSecs(-30 * 60)) + "?");
  EXPECT_EQ(question.buttons, mbYes | mbNo);
  // The refusal is kept in the settings file under NoMoreNo, with the key p<user id> holding T2's
  // id.
  EXPECT_EQ(ReadIniValue(SettingsIniPath(), "NoMoreNo", QStringLiteral("p%1").arg(FUser), -1, ivInteger)
                .toLongLong(),
            t2);
  // the next opening: T2 is still the latest within two hours of T3, so nothing is checked
  EXPECT_EQ(Run(t3).Outcome, TBadMeasOutcome::Skipped);
  EXPECT_EQ(FDialogs.records().size(), 1);
  // a newer result whose latest neighbour is no longer T2 is checked again
  const qint64 t4 = AddResultWithSum(FDm, FUser, kNow.addSecs(600), 48);
  report = Run(t4);
  EXPECT_EQ(report.Outcome, TBadMeasOutcome::Nothing);
  EXPECT_EQ(FShown, QStringList{kFirst});  // T3 (60) against T4 (48)
  EXPECT_EQ(FDialogs.records().size(), 1);
  EXPECT_NE(t1, t4);
}

// Accepting the offer must delete T2, call Reload exactly once and reset the remembered refusal to
// -1.
TEST_F(BadMeasCheckTest, AcceptedOfferDeletesAndReloads) {
  Result(24 * 60, 48);
  const qint64 t2 = Result(30, 60);
  const qint64 t3 = Result(0, 60);
  FDialogs.answer(mrYes);
  const TBadMeasReport report = Run(t3);
  EXPECT_EQ(report.Outcome, TBadMeasOutcome::Deleted);
  EXPECT_EQ(FReloads, 1);
  EXPECT_EQ(FDm.Open(QStringLiteral("select count(*) N from MEASURES where ID_MEASURE=:ID"), {{"ID", t2}})
                .Value(0, "N")
                .toInt(),
            0);
  EXPECT_EQ(TBadMeasCheck::ReadNoMoreNo(FUser), -1);
}

TEST_F(BadMeasCheckTest, RecentResultOutsideTwoHoursIsNotOffered) {
  Result(24 * 60, 48);
  // At three hours before T3, this result falls outside the two-hour window, so no question dialog
  // opens at all.
  Result(3 * 60, 60);
  EXPECT_EQ(Run(Result(0, 60)).Offered, 0);
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(BadMeasCheckTest, FailingStatementsAreReportedByNumber) {
  const qint64 current = Result(0, 54);
  // A refusal is stored first, and then each statement that follows fails against the broken
  // database. Three OK answers are queued for the three error messages, numbered 1 to 3.
  WriteIniValue(SettingsIniPath(), "NoMoreNo", QStringLiteral("p%1").arg(FUser), 12345, ivInteger);
  BreakDatabase();
  for (int k = 0; k < 3; ++k) FDialogs.answer(mrOk);
  EXPECT_EQ(Run(current).Outcome, TBadMeasOutcome::Failed);
  EXPECT_EQ(FDialogs.texts(), (QStringList{"Ошибка проверки результата тестирования (1)!",
                                           "Ошибка проверки результата тестирования (2)!",
                                           "Ошибка проверки результата тестирования (3)!"}));
  EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
}

}  // namespace
