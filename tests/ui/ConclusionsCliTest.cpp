// `sarvo-db show --json` reads what the results window's models hold: the single, multi and trend
// views of the same results, cell by cell, light by light, text by text.
#include "common/AppPaths.h"
#include "engine/OrganStateText.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "tests/support/ResultRows.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "ui/Conclusions.h"
#include "ui/ConclusionsWidgets.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <tuple>

namespace {

// What the window shows of one view, read from its widgets' models.
struct TShown {
  // The view's name as the tool writes it: "single", "multi" or "trend".
  QString view;
  // Named grids: "organs" in the single view, "multi_left" and "multi_right" otherwise, and
  // "psycho" always.
  QJsonObject grids;
  QJsonArray lights;
  QString scores;
  QString singleResult;
  QString resultDesc;
  QString organInfo;
  QString nosolInfo;
  // Ids of the results the view shows, in the order the view keeps them.
  QVector<qint64> ids;
  // "none" marks a row whose double click opened nothing.
  QStringList states;  // single view: the organ-state text a double click on each row opens, or none
};

// Turns a grid model into header captions plus rows of cells; each cell holds its display text,
// raw text, fill colour name and dominant flag, the same shape the tool's JSON uses.
QJsonObject GridOf(const QAbstractItemModel &model) {
  QJsonArray captions;
  for (int c = 0; c < model.columnCount(); ++c)
    captions << model.headerData(c, Qt::Horizontal, TGradeGridModel::CaptionRole).toString();
  QJsonArray rows;
  for (int r = 0; r < model.rowCount(); ++r) {
    QJsonArray row;
    for (int c = 0; c < model.columnCount(); ++c) {
      const QModelIndex i = model.index(r, c);
      const QVariant fill = i.data(TGradeGridModel::FillRole);
      row << QJsonObject{{"text", i.data().toString()},
                         {"raw", i.data(TGradeGridModel::RawTextRole).toString()},
                         {"colour", fill.isValid() ? QJsonValue(fill.value<QColor>().name()) : QJsonValue()},
                         {"dominant", i.data(TGradeGridModel::DominantRole).toBool()}};
    }
    rows << row;
  }
  return {{"captions", captions}, {"rows", rows}};
}

class ConclusionsCliTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppDirForTesting(FDb.Dir());
    QDir(FDb.Dir()).mkpath(QStringLiteral("Data"));
    TDbSettings settings;
    settings.Path = FDb.Path();
    settings.Password.clear();
    ASSERT_TRUE(FDm.Start(settings));
    // A name with angle brackets must come back unchanged from the tool.
    FUser.Name = QStringLiteral("Ребёнок <Тест>");
    // Born nine years and three days ago, so the age is 9 whatever the current date is.
    FUser.BirthDay = QDate::currentDate().addYears(-9).addDays(-3);
    FUser.Sex = true;
    FUser.Id = AddTestUser(FDm, FUser.Name, FUser.BirthDay, 1);
  }
  void TearDown() override { SetAppDirForTesting(QString()); }

  TShown Capture(TfConclusions &w) {
    TShown s;
    const TViewKind kind = w.View().Kind();
    s.view = kind == TViewKind::Single ? "single" : kind == TViewKind::Multi ? "multi" : "trend";
    if (kind == TViewKind::Single) {
      s.grids["organs"] = GridOf(*w.gSingle->model());
      QString opened;
      // Replaces the matrix hook so a double click records the organ-state text instead of opening
      // a window; the hook's arguments are passed to GetText in a different order.
      w.Hooks().ShowMatrix = [&opened](int main, int semaphore, int additional, int clr2, int clr1,
                                       const QString &, QWidget *) {
        opened = QString::fromStdString(GetText(main, additional, clr2, clr1, semaphore));
      };
      for (int r = 0; r < w.gSingle->model()->rowCount(); ++r) {
        // "none" is preset before each double click, so a row that opens nothing keeps it.
        opened = QStringLiteral("none");
        // The signal is emitted directly on column 0 of each row, with no mouse involved.
        emit w.gSingle->doubleClicked(w.gSingle->model()->index(r, 0));
        s.states << opened;
      }
    } else {
      s.grids["multi_left"] = GridOf(*w.gMultiLeft->model());
      s.grids["multi_right"] = GridOf(*w.gMultiRight->model());
    }
    s.grids["psycho"] = GridOf(*w.gResultTable->model());
    // Each level light becomes an object holding its grade, level, colour name, label and outline
    // flag.
    for (const TLevelLight &l : w.pLightSignals->Lights())
      s.lights << QJsonObject{{"grade", l.Grade},
                              {"level", l.Level},
                              {"colour", l.Colour().name()},
                              {"label", l.Label},
                              {"thick_outline", l.ThickOutline}};
    s.scores = w.Scores();
    s.singleResult = w.View().SingleResultText();
    s.resultDesc = w.View().ResultDescText();
    s.organInfo = w.View().OrganInfoText();
    s.nosolInfo = w.View().NosolInfoText();
    s.ids = w.View().Ids();
    return s;
  }

  // Runs sarvo-db; the exit code, stdout and stderr.
  static std::tuple<int, QByteArray, QString> Tool(const QStringList &args) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool takes its database user and password from these environment variables.
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", "");
    tool.setProcessEnvironment(env);
    // The binary path comes from the SARVO_BINARY_DIR macro set at build time.
    tool.start(QStringLiteral(SARVO_BINARY_DIR "/sarvo-db"), args);
    EXPECT_TRUE(tool.waitForFinished(120000));
    // A tool that crashed reports -1 instead of whatever exit code was left behind.
    const int code = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return {code, tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError())};
  }

  // Joins the ids with commas, adds --trend if asked, runs the tool, and parses its standard
  // output as JSON, printing stderr when the exit code is not 0.
  QJsonObject RunShow(const QVector<qint64> &ids, bool trend) {
    QStringList list;
    for (qint64 id : ids) list << QString::number(id);
    QStringList args = {"show", FDb.Path(), "--result", list.join(','), "--json"};
    if (trend) args << "--trend";
    const auto [code, out, err] = Tool(args);
    EXPECT_EQ(code, 0) << err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
  }

  void Compare(const TShown &shown, const QJsonObject &tool) {
    SCOPED_TRACE(shown.view.toStdString());
    EXPECT_EQ(tool["view"].toString(), shown.view);
    const QJsonObject grids = tool["grids"].toObject();
    // Both sides must hold the same set of grid names.
    EXPECT_EQ(grids.keys(), shown.grids.keys());
    for (const QString &name : shown.grids.keys()) {
      SCOPED_TRACE(name.toStdString());
      const QJsonObject mine = shown.grids[name].toObject();
      const QJsonObject theirs = grids[name].toObject();
      EXPECT_EQ(theirs["captions"], mine["captions"]);
      const QJsonArray a = mine["rows"].toArray();
      const QJsonArray b = theirs["rows"].toArray();
      ASSERT_EQ(a.size(), b.size());
      // Compared row by row, printing the tool's row whenever it differs.
      for (int r = 0; r < a.size(); ++r)
        EXPECT_EQ(a[r], b[r]) << "row " << r << ": " << QJsonDocument(b[r].toArray()).toJson().toStdString();
    }
    const QJsonArray lights = tool["lights"].toArray();
    ASSERT_EQ(lights.size(), shown.lights.size());
    for (int k = 0; k < lights.size(); ++k) {
      const QJsonObject mine = shown.lights[k].toObject();
      const QJsonObject theirs = lights[k].toObject();
      // Only keys the window side holds are compared, so extra keys in the tool's output are
      // ignored.
      for (const QString &key : mine.keys()) EXPECT_EQ(theirs[key], mine[key]) << key.toStdString();
    }
    EXPECT_EQ(tool["scores"].toString(), shown.scores);
    const QJsonObject texts = tool["texts"].toObject();
    EXPECT_EQ(texts["single_result"].toString(), shown.singleResult);
    EXPECT_EQ(texts["result_desc"].toString(), shown.resultDesc);
    EXPECT_EQ(texts["organ_info"].toString(), shown.organInfo);
    EXPECT_EQ(texts["nosol_info"].toString(), shown.nosolInfo);
    QStringList states;
    for (const QJsonValue &o : tool["organ_texts"].toArray()) {
      const QJsonValue state = o.toObject()["state"];
      // A null state from the tool maps to "none", matching the marker preset in Capture.
      states << (state.isNull() ? QStringLiteral("none") : state.toString());
    }
    EXPECT_EQ(states, shown.states);
    QVector<qint64> ids;
    for (const QJsonValue &r : tool["results"].toArray()) ids << r.toObject()["id"].toInteger();
    EXPECT_EQ(ids, shown.ids);
  }

  TTestDb FDb;
  TfdmMain FDm;
  TTestDialogs FDialogs;
  TPatientData FUser;
};

TEST_F(ConclusionsCliTest, ShowJsonMatchesTheWindowsModels) {
  // A child's results: some risks not computed, a few grades away from the rest.
  const QDateTime t0 = QDateTime::currentDateTime().addDays(-20);
  QVector<qint64> ids;
  for (int k = 0; k < 4; ++k) {
    TResultRow row;
    row.Created = t0.addDays(k);
    // Some grades depend on k so the four results differ; for k = 3, Y[2] = 2, Y[4] = 4, Y[15] = 3
    // and Y[19] = 3.
    row.Y = {5, 4, 3 - k % 2, 2, 1 + k, 3, 4, 5, 4, 3, 2, 1, 3, 4, 5, 3 + k % 3, -1, -1, 4, 3 - k % 3, 5};
    row.X = {4, -1, 3, k == 0 ? -1 : 2, 5, 1 + k, 3, 3, 2, 2, 5, 4, 3, 2, 1, 3};
    row.OT = 2 + k;
    row.AddOr = k % 2;
    row.AddNo = 2;
    // Only the third result gets Val and Tag.
    if (k == 2) {
      row.Val = 4;
      row.Tag = 3;
    }
    ids << AddTestResult(FDm, FUser.Id, row);
  }
  TShown single;
  TShown multi;
  TShown trend;
  {
    TfConclusions w(&FDm, FUser, false);
    // The hook for bad-measure messages is silenced so no message box blocks the run.
    w.Hooks().ShowBadMsg = [](const QString &, int, int, QWidget *) {};
    w.show();
    QCoreApplication::processEvents();
    // At first only the newest result is checked, which gives the single view of ids[3].
    single = Capture(w);
    // Checking rows 1 to 3 as well gives the multi view of all four results.
    for (int r = 1; r < 4; ++r) w.Measures().SetChecked(r, true);
    multi = Capture(w);
    w.cbShowTrend->click();
    trend = Capture(w);
    // The window's bad-measure timer is stopped before the window goes out of scope.
    w.tCheckBadMeas->stop();
  }
  EXPECT_EQ(single.ids, QVector<qint64>{ids[3]});
  EXPECT_TRUE(single.states.contains("none"));  // a risk not computed opens nothing
  // More than ten organ rows open a state text containing this phrase.
  EXPECT_GT(single.states.filter("В настоящий момент времени").size(), 10);
  EXPECT_EQ(multi.ids, ids);
  EXPECT_EQ(trend.view, "trend");
  FDm.Connection().Close();  // the tool opens the file itself

  Compare(single, RunShow({ids[3]}, false));
  // The ids are passed shuffled, and both the tool and the window list them oldest first.
  Compare(multi, RunShow({ids[2], ids[0], ids[3], ids[1]}, false));  // any order: shown oldest first
  Compare(trend, RunShow(ids, true));
  // The tool's user block gives the name as stored and the age computed from the birthday.
  const QJsonObject user = RunShow({ids[0]}, true)["user"].toObject();
  EXPECT_EQ(user["name"].toString(), FUser.Name);
  EXPECT_EQ(user["age"].toInt(), 9);
}

TEST_F(ConclusionsCliTest, ResultsListAndBadArguments) {
  const QDateTime t0 = QDateTime::currentDateTime().addDays(-3);
  TResultRow row;
  row.Created = t0;
  row.Comment = QStringLiteral("Записка");
  const qint64 a = AddTestResult(FDm, FUser.Id, row);
  // b and c each get a result with the sum 54, but c belongs to a second user.
  const qint64 b = AddResultWithSum(FDm, FUser.Id, t0.addDays(1), 54);
  const int other = AddTestUser(FDm, QStringLiteral("Другой"), QDate(1980, 1, 1));
  const qint64 c = AddResultWithSum(FDm, other, t0, 54);
  FDm.Connection().Close();

  // Only FUser's two results are listed, and the other user's result c is left out.
  const auto [code, out, err] = Tool({"results", FDb.Path(), "--user", QString::number(FUser.Id), "--json"});
  ASSERT_EQ(code, 0) << err.toStdString();
  const QJsonArray list = QJsonDocument::fromJson(out).object()["results"].toArray();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].toObject()["id"].toInteger(), b);  // newest first
  EXPECT_EQ(list[1].toObject()["comment"].toString(), "Записка");
  EXPECT_TRUE(list[1].toObject()["has_comment"].toBool());

  const QString path = FDb.Path();
  // Each refused call must exit with code 1 and have this text somewhere in its stderr.
  const struct {
    QStringList args;
    const char *error;
  } refused[] = {
      {{"show", path}, "использование: sarvo-db show"},
      {{"show", path, "--result", "1,x"}, "--result: нужны номера результатов"},
      {{"show", path, "--result", "1,2,3,4,5,6"}, "не больше 5 результатов"},
      {{"show", path, "--result", "999"}, "нет результата 999"},
      {{"show", path, "--result", QStringLiteral("%1,%2").arg(a).arg(c)}, "разным пользователям"},
      {{"show", path + ".none", "--result", "1"}, "нет такой базы данных"},
      {{"results", path, "--user", "999"}, "нет пользователя 999"},
      {{"results", path, "--user", "0"}, "использование: sarvo-db results"},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.args.join(' ').toStdString());
    const auto [code, out, err] = Tool(r.args);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains(QString::fromUtf8(r.error))) << err.toStdString();
  }
}

}  // namespace
