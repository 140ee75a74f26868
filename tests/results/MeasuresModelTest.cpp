// The measurement list: newest first, the check-mark rule with its sixth-mark refusal, the ids
// oldest first, deletion, the diary note and a re-read that keeps the check marks.
#include "results/MeasuresModel.h"
#include "tests/results/ResultsDbTest.h"

#include <QSignalSpy>

namespace {

// Results added by AddResults lie one hour apart, counting from this time.
const QDateTime kModelT0(QDate(2026, 5, 20), QTime(9, 30));

// FModel is built on the base fixture's data module, which exists before it. Open must be called
// after the results are added, because the model reads them only then.
class MeasuresModelTest : public ResultsDbTest {
protected:
  void SetUp() override {
    ResultsDbTest::SetUp();
    FUser = AddTestUser(FDm, QStringLiteral("Сидоров"), QDate(1970, 1, 1));
  }
  QVector<qint64> AddResults(int n) {
    QVector<qint64> ids;
    // Result k lies k hours after kModelT0, so ids come oldest first while the model lists newest
    // first. Every result is stored with the same sum argument, 54.
    for (int k = 0; k < n; ++k) ids << AddResultWithSum(FDm, FUser, kModelT0.addSecs(3600 * k), 54);
    return ids;
  }
  int FUser = 0;
  TMeasuresModel FModel{&FDm};
};

TEST_F(MeasuresModelTest, NewestFirstAndNothingChecked) {
  const QVector<qint64> ids = AddResults(3);
  FModel.Open(FUser);
  ASSERT_EQ(FModel.rowCount(), 3);
  EXPECT_EQ(FModel.Row(0).Id, ids[2]);
  // Row 0 is the newest result, ids[2], and row 2 the oldest, ids[0].
  EXPECT_EQ(FModel.Row(2).Id, ids[0]);
  EXPECT_EQ(FModel.CheckedCount(), 0);
  EXPECT_EQ(FModel.headerData(1, Qt::Horizontal).toString(), "Время теста");
  // The newest row's time is kModelT0 + 7200 s (k = 2), shown through TimeText.
  EXPECT_EQ(FModel.data(FModel.index(0, 1)).toString(), TMeasuresModel::TimeText(kModelT0.addSecs(7200)));
  // Only column 0 has a check box; column 2 can show a check state (see the diary test) but cannot
  // be checked by the user.
  EXPECT_TRUE(FModel.flags(FModel.index(0, 0)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(FModel.flags(FModel.index(0, 2)) & Qt::ItemIsUserCheckable);
}

TEST_F(MeasuresModelTest, SixthCheckMarkIsRefused) {
  AddResults(7);
  FModel.Open(FUser);
  QSignalSpy posted(&FModel, &TMeasuresModel::Posted);
  for (int r = 0; r < 5; ++r)
    EXPECT_TRUE(FModel.setData(FModel.index(r, 0), Qt::Checked, Qt::CheckStateRole));
  // Each accepted check mark emits Posted once.
  EXPECT_EQ(posted.count(), 5);
  // The refusal shows an information dialog, so its answer must be queued before the sixth
  // setData; TearDown fails if a queued answer goes unused.
  FDialogs.answer(mrOk);
  EXPECT_FALSE(FModel.setData(FModel.index(5, 0), Qt::Checked, Qt::CheckStateRole));
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.caption, "Информация");
  EXPECT_EQ(FDialogs.last().message.text, "Для анализа тестов достаточно 5 тестирований.");
  EXPECT_EQ(FModel.data(FModel.index(5, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(FModel.CheckedCount(), 5);
  // The refused mark leaves the count at five and emits no sixth Posted.
  EXPECT_EQ(posted.count(), 5);
  // unchecking one makes room again
  EXPECT_TRUE(FModel.SetChecked(0, false));
  EXPECT_TRUE(FModel.SetChecked(6, true));
  EXPECT_EQ(FModel.CheckedIds().size(), 5);
  // Rows are newest first, so row 6 is the oldest result, and CheckedIds lists it first.
  EXPECT_EQ(FModel.CheckedIds().first(), FModel.Row(6).Id);  // oldest first
}

TEST_F(MeasuresModelTest, DeletionRemovesTheResultsAndKeepsTheOthersChecked) {
  const QVector<qint64> ids = AddResults(4);
  FModel.Open(FUser);
  FModel.SetChecked(FModel.IndexOf(ids[1]), true);
  FModel.SetChecked(FModel.IndexOf(ids[3]), true);
  // DeleteResults returns how many results it removed, and it drops the deleted id's check mark
  // along with its row.
  EXPECT_EQ(FModel.DeleteResults({ids[3]}), 1);
  EXPECT_EQ(FModel.Count(), 3);
  EXPECT_EQ(FModel.IndexOf(ids[3]), -1);
  EXPECT_EQ(FModel.CheckedIds(), QVector<qint64>{ids[1]});
  EXPECT_EQ(FModel.CheckedCount(), 1);
  // a result deleted elsewhere meanwhile goes without a word
  FDm.Post(QStringLiteral("delete from MEASURES where ID_MEASURE=:ID"), {{QStringLiteral("ID"), ids[0]}});
  // The result already gone still counts as removed, and no dialog is queued for it.
  EXPECT_EQ(FModel.DeleteResults({ids[0], ids[1]}), 2);
  EXPECT_EQ(FModel.Count(), 1);
  EXPECT_EQ(FModel.Row(0).Id, ids[2]);
}

TEST_F(MeasuresModelTest, FailedDeletionIsReportedAndTheOthersGoOn) {
  const QVector<qint64> ids = AddResults(2);
  FModel.Open(FUser);
  BreakDatabase();
  // Two answers are queued, one for each failed deletion; the rows go on being tried after the
  // first failure.
  FDialogs.answer(mrOk);
  FDialogs.answer(mrOk);
  EXPECT_EQ(FModel.DeleteResults(ids), 0);
  ASSERT_EQ(FDialogs.records().size(), 2);
  // The first message names kModelT0, the time of ids[0], so deletions follow the order of the ids
  // given.
  EXPECT_EQ(FDialogs.records()[0].message.text,
            "Ошибка удаления результата тестирования от " + TMeasuresModel::TimeText(kModelT0) + "!");
}

TEST_F(MeasuresModelTest, DiaryNoteIsStoredAndMarked) {
  AddResults(1);
  FModel.Open(FUser);
  QSignalSpy posted(&FModel, &TMeasuresModel::Posted);
  // Markup in the note is stored as written; a re-read returns it character for character.
  FModel.PostComment(0, QStringLiteral("Хорошо <b>спал</b>"));
  EXPECT_EQ(posted.count(), 1);
  // A stored note shows as a check state in column 2 right away, before any re-read.
  EXPECT_EQ(FModel.data(FModel.index(0, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
  FModel.Open(FUser);
  EXPECT_EQ(FModel.Row(0).Comment, "Хорошо <b>спал</b>");
  EXPECT_TRUE(FModel.Row(0).HasComment);
  // An empty note clears HasComment once the list is read again.
  FModel.PostComment(0, QString());
  FModel.Open(FUser);
  EXPECT_FALSE(FModel.Row(0).HasComment);
}

TEST_F(MeasuresModelTest, UserWithoutResults) {
  FModel.Open(FUser);
  EXPECT_EQ(FModel.Count(), 0);
  EXPECT_TRUE(FModel.CheckedIds().isEmpty());
  // With no rows, SetChecked on row 0 returns false instead of touching a missing row.
  EXPECT_FALSE(FModel.SetChecked(0, true));
}

}  // namespace
