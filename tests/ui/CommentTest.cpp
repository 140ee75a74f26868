// The diary window on a real temporary database with the scripted dialogs: the note, picking
// templates into an empty and a typed note, adding, changing and deleting templates (also ones
// deleted elsewhere), the 1000-character limit, saving and closing, and the way in from the results
// window.
#include "common/AppPaths.h"
#include "results/MeasuresModel.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "tests/support/ResultRows.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "tests/ui/ModalHelper.h"
#include "ui/Comment.h"
#include "ui/Conclusions.h"
#include "ui/LimitedTextEdit.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

using namespace CommentTexts;

// Types a text into a widget key by key (QTest::keyClicks takes Latin letters only).
void TypeText(QWidget *widget, const QString &text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
  }
}

// Template text with tags, an ampersand, both kinds of quote and a link; the tests expect it to be
// stored, listed, typed and saved character for character, so nothing in it may be read as markup.
const QString kMarkup = QStringLiteral("<b>жирно</b> & \"кавычки\" 'апострофы' <a href=\"x\">ссылка</a>");

// Each test gets a fresh temporary database holding one user with two results, plus scripted
// dialogs that answer every question the window asks, in the order the answers were queued.
class CommentTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The application folder is pointed at the temporary folder and given a Data subfolder before
    // the database starts.
    SetAppDirForTesting(FDb.Dir());
    QDir(FDb.Dir()).mkpath(QStringLiteral("Data"));
    TDbSettings settings;
    settings.Path = FDb.Path();
    settings.Password.clear();
    // ASSERT stops the test at once if the database cannot be started, since nothing below could
    // work without it.
    ASSERT_TRUE(FDm.Start(settings));
    FUser = AddTestUser(FDm, QStringLiteral("Дневников Пётр"), QDate(1970, 5, 6), 1);
    TResultRow row;
    // FResult is two days old and has no note; FNoted is one day old and carries one, so FNoted is
    // the newer of the two.
    row.Created = QDateTime::currentDateTime().addDays(-2);
    FResult = AddTestResult(FDm, FUser, row);
    row.Created = QDateTime::currentDateTime().addDays(-1);
    row.Comment = QStringLiteral("Было хорошо");
    FNoted = AddTestResult(FDm, FUser, row);
    // The measures model is opened once for the user; Open() finds each result's row in it by id.
    FMeasures.Open(FUser);
  }
  // The window is destroyed first, then the check fails any test that queued an answer the window
  // never asked for.
  void TearDown() override {
    FWindow.reset();
    SetAppDirForTesting(QString());
    EXPECT_TRUE(FDialogs.allAnswersUsed());
  }

  // Inserts a template row straight into COMMENTS with a key from the generator, bypassing the
  // window, and returns the key so a test can delete that row behind the window's back.
  qint64 AddTemplate(const QString &text) {
    const qint64 id = FDm.NextKey(QStringLiteral("GEN_COMMENTS_ID"));
    FDm.Post(QStringLiteral("insert into COMMENTS (ID_COMMENTS, TEXT_COMMENTS) values (:ID, :T)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("T"), text}});
    return id;
  }
  QStringList StoredTemplates() {
    QStringList texts;
    // Rows come in the order of the comments dataset's select; column 1 holds the template text.
    for (const QVariantList &r : FDm.Open(DataSets::qComments.select).rows) texts << r[1].toString();
    return texts;
  }
  QStringList Listed() {
    QStringList texts;
    // The texts in the window's combo box, in the order it lists them.
    for (int i = 0; i < FWindow->cbComments->count(); ++i) texts << FWindow->cbComments->itemText(i);
    return texts;
  }
  QString StoredComment(qint64 id) {
    // Reads the note stored for one result directly from MEASURES, so saves are checked in the
    // database and not in the window.
    return FDm
        .Open(QStringLiteral("select COMMENT from MEASURES where ID_MEASURE=:ID"),
              {{QStringLiteral("ID"), id}})
        .Value(0, QStringLiteral("COMMENT"))
        .toString();
  }

  TfComment &Open(qint64 result) {
    // Assigning destroys any window left from an earlier Open, so a test can open a second result
    // after closing the first.
    FWindow = std::make_unique<TfComment>(&FDm, FMeasures, FMeasures.IndexOf(result));
    FWindow->show();
    // Pending events are processed so the window is shown and laid out before anything is checked.
    QCoreApplication::processEvents();
    return *FWindow;
  }
  void Type(const QString &text) {
    // Focus goes to the note first so the key events land in the edit and not in the combo box.
    FWindow->mComment->setFocus();
    TypeText(FWindow->mComment, text);
  }

  // FDb is declared before FDm, and FDm before FMeasures, which takes &FDm, so members are built
  // in that order and torn down in reverse.
  TTestDb FDb;
  TfdmMain FDm;
  TTestDialogs FDialogs;
  TMeasuresModel FMeasures{&FDm};
  int FUser = 0;
  qint64 FResult = 0;
  qint64 FNoted = 0;
  std::unique_ptr<TfComment> FWindow;
};

TEST_F(CommentTest, OpensWithTheNoteNothingToSaveAndNoTemplatesToChange) {
  TfComment &w = Open(FResult);
  EXPECT_EQ(w.windowTitle(), "Комментарий к тестированию");
  EXPECT_EQ(w.lComments->text(), "Выбор шаблонного комментария");
  EXPECT_EQ(w.mComment->toPlainText(), "");
  EXPECT_FALSE(w.actSave->isEnabled());
  EXPECT_FALSE(w.bSave->isEnabled());
  // An empty LastText means no template has been put into the note yet.
  EXPECT_TRUE(w.LastText().isEmpty());
  EXPECT_EQ(w.cbComments->count(), 0);
  // no templates: nothing to change or delete
  EXPECT_FALSE(w.actEdit->isEnabled());
  EXPECT_FALSE(w.bEdit->isEnabled());
  EXPECT_FALSE(w.actDel->isEnabled());
  EXPECT_FALSE(w.bDel->isEnabled());
  EXPECT_TRUE(w.actAdd->isEnabled());
  // the actions with their hints and keys
  const struct {
    QAction *action;
    const char *caption, *hint, *key;
  } actions[] = {{w.actSave, "Сохранить", "Сохранить изменения", "Ctrl+S"},
                 {w.actClose, "Закрыть", "Закрыть окно", "Ctrl+Q"},
                 {w.actAdd, "Добавить", "Добавить шаблонный комментарий", "Ins"},
                 {w.actEdit, "Изменить", "Изменить шаблонный комментарий", "F2"},
                 {w.actDel, "Удалить", "Удалить шаблонный комментарий", "Ctrl+Del"}};
  for (const auto &a : actions) {
    EXPECT_EQ(a.action->text(), QString::fromUtf8(a.caption));
    EXPECT_EQ(a.action->toolTip(), QString::fromUtf8(a.hint));
    EXPECT_EQ(a.action->shortcut().toString(), QString::fromLatin1(a.key));
  }
  EXPECT_EQ(w.size(), QSize(TfComment::kClientWidth, TfComment::kClientHeight));
  EXPECT_EQ(w.minimumSize(), QSize(TfComment::kMinWidth, TfComment::kMinHeight));
  // closing at once asks nothing and stores nothing
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(FDialogs.records().isEmpty());

  // a result with a note shows it
  TfComment &noted = Open(FNoted);
  EXPECT_EQ(noted.mComment->toPlainText(), "Было хорошо");
  EXPECT_FALSE(noted.actSave->isEnabled());
}

// The order ignores case, so "бодрость" falls between "Бессонница" and "Усталость"; kMarkup starts
// with "<", which sorts before any Cyrillic letter.
TEST_F(CommentTest, TemplatesAreListedByTheirLowerCaseText) {
  AddTemplate(QStringLiteral("Усталость"));
  AddTemplate(QStringLiteral("бодрость"));
  AddTemplate(QStringLiteral("Бессонница"));
  AddTemplate(kMarkup);
  TfComment &w = Open(FResult);
  EXPECT_EQ(Listed(), QStringList({kMarkup, "Бессонница", "бодрость", "Усталость"}));
  EXPECT_EQ(w.cbComments->currentIndex(), -1);  // none picked yet
  EXPECT_TRUE(w.actEdit->isEnabled());
  EXPECT_TRUE(w.actDel->isEnabled());
}

TEST_F(CommentTest, PickingIntoAnEmptyNoteAsksNothingIntoATypedNoteAsksFirst) {
  AddTemplate(QStringLiteral("Бодрость"));
  AddTemplate(QStringLiteral("Головная боль"));
  AddTemplate(kMarkup);
  TfComment &w = Open(FResult);
  ASSERT_EQ(Listed(), QStringList({kMarkup, "Бодрость", "Головная боль"}));

  // into the empty note: at once
  w.PickTemplate(1);
  EXPECT_EQ(w.mComment->toPlainText(), "Бодрость");
  EXPECT_EQ(w.LastText(), "Бодрость");
  EXPECT_TRUE(w.actSave->isEnabled());
  EXPECT_EQ(w.cbComments->currentIndex(), 1);
  EXPECT_TRUE(FDialogs.records().isEmpty());

  // the note is still the template put in last: replaced without asking
  w.PickTemplate(2);
  EXPECT_EQ(w.mComment->toPlainText(), "Головная боль");
  EXPECT_EQ(w.LastText(), "Головная боль");
  EXPECT_TRUE(FDialogs.records().isEmpty());

  // the user types: the template selection is cleared; picking now asks, "&Нет" keeps the note
  Type(QStringLiteral(", вечером"));
  EXPECT_EQ(w.cbComments->currentIndex(), -1);
  FDialogs.answer(mrNo);
  w.PickTemplate(1);
  ASSERT_EQ(FDialogs.records().size(), 1);
  const TMessageDlgRequest &q = FDialogs.last().message;
  EXPECT_EQ(q.caption, "Вопрос");
  EXPECT_EQ(q.text, ReplaceQuestion);
  EXPECT_EQ(FDialogs.last().buttonCaptions, QStringList({"&Да", "&Нет"}));
  EXPECT_EQ(w.mComment->toPlainText(), "Головная боль, вечером");
  // LastText already names the newly picked template, even though the note kept the typed text.
  EXPECT_EQ(w.LastText(), "Бодрость");

  // "&Да" replaces it; a template with markup and quotes comes in as typed
  FDialogs.answer(mrYes);
  // Index 0 is kMarkup, which is put in as plain characters.
  w.PickTemplate(0);
  EXPECT_EQ(w.mComment->toPlainText(), kMarkup);
  // Undo brings the typed note back
  w.mComment->undo();
  EXPECT_EQ(w.mComment->toPlainText(), "Головная боль, вечером");
}

TEST_F(CommentTest, TheDropDownOpensOnTypingAndAChoiceThereIsAPick) {
  AddTemplate(QStringLiteral("Бодрость"));
  AddTemplate(QStringLiteral("Головная боль"));
  TfComment &w = Open(FResult);
  w.activateWindow();
  w.cbComments->setFocus();
  // "Г" matches only "Головная боль", so the popup opens with its row 1 current while the note
  // stays untouched.
  TypeText(w.cbComments, QStringLiteral("Г"));
  ASSERT_TRUE(w.cbComments->view()->isVisible());
  EXPECT_EQ(w.cbComments->view()->currentIndex().row(), 1);
  EXPECT_TRUE(w.mComment->toPlainText().isEmpty());  // looking is not picking
  // Return inside the popup is what counts as the pick, filling the note.
  QTest::keyClick(w.cbComments->view(), Qt::Key_Return);
  EXPECT_EQ(w.mComment->toPlainText(), "Головная боль");
}

TEST_F(CommentTest, AddingChangingAndDeletingTemplates) {
  TfComment &w = Open(FResult);
  // "Добавить": cancelled, or confirmed blank, adds nothing
  FDialogs.cancelInput();
  w.actAdd->trigger();
  FDialogs.answerInput(QStringLiteral("   "));
  w.actAdd->trigger();
  EXPECT_TRUE(StoredTemplates().isEmpty());
  // Both dialogs are recorded even though neither stored anything.
  ASSERT_EQ(FDialogs.records().size(), 2);
  const TInputQueryRequest &add = FDialogs.records()[0].input;
  EXPECT_EQ(add.caption, "Новый комментарий");
  EXPECT_EQ(add.prompt, "Напишите новый комментарий");
  EXPECT_EQ(add.defaultValue, "");
  // The input dialog caps a template at 1000 characters, the same limit the note has.
  EXPECT_EQ(add.maxLength, 1000);

  // a new template is stored as typed, listed and shown; "Изменить"/"Удалить" come alive
  FDialogs.answerInput(kMarkup);
  w.actAdd->trigger();
  FDialogs.answerInput(QStringLiteral("Бодрость"));
  w.actAdd->trigger();
  EXPECT_EQ(StoredTemplates(), QStringList({kMarkup, "Бодрость"}));
  EXPECT_EQ(Listed(), StoredTemplates());
  // The newly added template becomes the combo's current entry.
  EXPECT_EQ(w.cbComments->currentText(), "Бодрость");
  EXPECT_TRUE(w.actEdit->isEnabled());
  EXPECT_TRUE(w.actDel->isEnabled());
  EXPECT_TRUE(w.mComment->toPlainText().isEmpty());  // adding is not picking

  // "Изменить" asks with the current template's text
  FDialogs.answerInput(QStringLiteral("Апатия"));
  // Edit opens with the current template "Бодрость" as the default and replaces it in place.
  w.actEdit->trigger();
  const TInputQueryRequest &edit = FDialogs.last().input;
  EXPECT_EQ(edit.caption, "Изменение комментария");
  EXPECT_EQ(edit.prompt, "Напишите новый текст комментария");
  EXPECT_EQ(edit.defaultValue, "Бодрость");
  EXPECT_EQ(StoredTemplates(), QStringList({kMarkup, "Апатия"}));
  EXPECT_EQ(w.cbComments->currentText(), "Апатия");
  // cancelled or blank changes nothing
  FDialogs.cancelInput();
  w.actEdit->trigger();
  // An empty string counts as blank, just as spaces do when adding.
  FDialogs.answerInput(QString());
  w.actEdit->trigger();
  EXPECT_EQ(StoredTemplates(), QStringList({kMarkup, "Апатия"}));

  // "Удалить": "&Нет" keeps it, "&Да" deletes it
  FDialogs.answer(mrNo);
  // "&Нет" on the delete question leaves both templates stored.
  w.actDel->trigger();
  EXPECT_EQ(FDialogs.last().message.text, DeleteQuestion);
  EXPECT_EQ(FDialogs.last().message.caption, "Вопрос");
  EXPECT_EQ(StoredTemplates().size(), 2);
  FDialogs.answer(mrYes);
  w.actDel->trigger();
  EXPECT_EQ(StoredTemplates(), QStringList({kMarkup}));
  EXPECT_EQ(Listed(), StoredTemplates());
  // After a deletion nothing is current in the combo.
  EXPECT_EQ(w.cbComments->currentIndex(), -1);
  // with nothing shown the list's current template is the one acted on, shown first
  FDialogs.answer(mrYes);
  // Only kMarkup is left, so this second deletion empties the table and disables Edit and Delete.
  w.actDel->trigger();
  EXPECT_EQ(FDialogs.last().message.text, DeleteQuestion);
  EXPECT_TRUE(StoredTemplates().isEmpty());
  EXPECT_FALSE(w.actEdit->isEnabled());
  EXPECT_FALSE(w.actDel->isEnabled());
  w.actEdit->trigger();  // disabled: nothing happens
  // Save stays off throughout, since no template ever reached the note.
  EXPECT_FALSE(w.actSave->isEnabled());
}

TEST_F(CommentTest, TheWindowsKeysWorkAlsoInTheNote) {
  AddTemplate(QStringLiteral("Бодрость"));
  TfComment &w = Open(FResult);
  w.activateWindow();
  // Shortcuts fire only in an active window, so the test waits for activation before sending keys.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  Type(QStringLiteral("запись"));
  // Ctrl+Del is the template's deletion (it asks), not the note's "delete word"
  FDialogs.answer(mrNo);
  // Ctrl+Del sent to the note reaches the window's Delete action, which asks; "&Нет" keeps the
  // template and the note.
  QTest::keyClick(w.mComment, Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, DeleteQuestion);
  EXPECT_EQ(w.mComment->toPlainText(), "запись");
  // Ctrl+S saves
  QTest::keyClick(w.mComment, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(StoredComment(FResult), "запись");
  EXPECT_FALSE(w.actSave->isEnabled());
}

TEST_F(CommentTest, ATemplateDeletedElsewhereIsRefreshedAway) {
  const qint64 gone = AddTemplate(QStringLiteral("Исчезнет"));
  AddTemplate(QStringLiteral("Останется"));
  TfComment &w = Open(FResult);
  ASSERT_EQ(Listed(), QStringList({"Исчезнет", "Останется"}));
  // Deleted through the dataset's delete statement, so the window's list is now stale.
  FDm.Post(DataSets::qComments.del, {{QStringLiteral("ID_COMMENTS"), gone}});

  // picking it: no text comes in, the list no longer holds it
  w.PickTemplate(0);
  EXPECT_TRUE(w.mComment->toPlainText().isEmpty());
  EXPECT_EQ(Listed(), QStringList({"Останется"}));

  // changing one deleted meanwhile asks nothing; deleting one asks, then the list follows
  const qint64 second = AddTemplate(QStringLiteral("Тоже исчезнет"));
  // The window's template dataset is reopened so the new row is listed, made current, and then
  // deleted behind the window.
  w.Comments().Open();
  w.cbComments->setCurrentIndex(w.Comments().IndexOf(second));
  FDm.Post(DataSets::qComments.del, {{QStringLiteral("ID_COMMENTS"), second}});
  // Editing the vanished template opens no input dialog and only refreshes the list.
  w.actEdit->trigger();
  EXPECT_EQ(Listed(), QStringList({"Останется"}));
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(CommentTest, TheNoteHoldsAtMostAThousandCharactersHoweverItComesIn) {
  TfComment &w = Open(FResult);
  TLimitedTextEdit *m = w.mComment;
  // a paste of 1500 characters keeps the first 1000
  const QString longText = QString(1500, QChar(u'ж'));
  QApplication::clipboard()->setText(longText);
  m->setFocus();
  m->paste();
  EXPECT_EQ(m->toPlainText(), longText.left(1000));
  // typing at the limit adds nothing
  TypeText(m, QStringLiteral("ещё"));
  EXPECT_EQ(m->toPlainText().size(), 1000);
  // a paste over a selection takes only the room the selection leaves
  QTextCursor c = m->textCursor();
  c.setPosition(10);
  c.setPosition(20, QTextCursor::KeepAnchor);
  m->setTextCursor(c);
  QApplication::clipboard()->setText(QString(50, QChar(u'ю')));
  m->paste();
  EXPECT_EQ(m->toPlainText().size(), 1000);
  // Ten pasted letters fill 10..19, and the text from 20 on is the original longText.mid(20, 980).
  EXPECT_EQ(m->toPlainText().mid(10, 10), QString(10, QChar(u'ю')));
  EXPECT_EQ(m->toPlainText().mid(20), longText.mid(20, 980));
  // any other way in (here a program's insertion) is cut as well, never inside a surrogate pair
  m->clear();
  // 999 letters plus one emoji, which takes two UTF-16 units, make 1001; cutting at 1000 would
  // split the pair, so the whole emoji is dropped.
  m->insertPlainText(QString(999, QChar(u'а')) + QString::fromUtf8("😀"));
  EXPECT_EQ(m->toPlainText(), QString(999, QChar(u'а')));
  // the longest note is stored and shown whole
  m->setPlainText(longText.left(1000));
  // Exactly 1000 characters are allowed in, and Save stores them in full.
  ASSERT_TRUE(w.Save());
  EXPECT_EQ(StoredComment(FResult), longText.left(1000));
}

TEST_F(CommentTest, SavingStoresTheNoteAsTypedAndTheDiaryMarkFollows) {
  TfComment &w = Open(FResult);
  // Counts the model's Posted signal, which fires once per save.
  QSignalSpy posted(&FMeasures, &TMeasuresModel::Posted);
  const int row = FMeasures.IndexOf(FResult);
  Type(kMarkup);
  EXPECT_TRUE(w.actSave->isEnabled());
  w.actSave->trigger();
  EXPECT_FALSE(w.actSave->isEnabled());
  EXPECT_EQ(StoredComment(FResult), kMarkup);
  // After a save the model row's HasComment flag and the diary column's check state follow the
  // note without a reload.
  EXPECT_TRUE(FMeasures.Row(row).HasComment);
  EXPECT_EQ(FMeasures.data(FMeasures.index(row, TMeasuresModel::ColDiary), Qt::CheckStateRole).toInt(),
            Qt::Checked);
  EXPECT_EQ(posted.count(), 1);
  // an emptied note is stored empty and clears the mark
  w.mComment->selectAll();
  QTest::keyClick(w.mComment, Qt::Key_Delete);
  w.actSave->trigger();
  EXPECT_EQ(StoredComment(FResult), "");
  EXPECT_FALSE(FMeasures.Row(row).HasComment);
  EXPECT_EQ(posted.count(), 2);
  w.close();
  // No question on closing, since everything was saved.
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(CommentTest, ClosingWithUnsavedChangesAsks) {
  // Each row gives the dialog answer, whether the window then closes, and what the database holds
  // afterwards.
  const struct {
    uint8_t answer;
    bool closes;
    QString stored;
  } rows[] = {{mrCancel, false, ""}, {mrNone, false, ""}, {mrNo, true, ""}, {mrYes, true, "новое"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(int(r.answer));
    // Each round resets the note in the database and reloads the model, so the mrYes round starts
    // from an empty note like the others.
    FDm.Post(QStringLiteral("update MEASURES set COMMENT='' where ID_MEASURE=:ID"),
             {{QStringLiteral("ID"), FResult}});
    FMeasures.Reload();
    TfComment &w = Open(FResult);
    Type(QStringLiteral("новое"));
    // Records from the previous round are dropped, so each round sees exactly one question.
    FDialogs.clear();
    FDialogs.answer(r.answer);
    QTest::keyClick(&w, Qt::Key_Escape);  // Esc closes as "Закрыть" does
    ASSERT_EQ(FDialogs.records().size(), 1);
    EXPECT_EQ(FDialogs.last().message.text, SaveQuestion);
    EXPECT_EQ(FDialogs.last().buttonCaptions, QStringList({"&Да", "&Нет", "&Отмена"}));
    EXPECT_EQ(w.isVisible(), !r.closes);
    EXPECT_EQ(StoredComment(FResult), r.stored);
    // A window left open is closed by declining the save, which uses up that round's extra answer.
    if (w.isVisible()) {
      FDialogs.answer(mrNo);
      w.actClose->trigger();
      EXPECT_FALSE(w.isVisible());
    }
  }
}

TEST_F(CommentTest, AFailedSaveKeepsTheWindowAndTheNote) {
  TfComment &w = Open(FResult);
  Type(QStringLiteral("не пропадёт"));
  // The connection is forced shut and pointed at a file in a folder that does not exist, so the
  // save must fail.
  FDm.Connection().ForceClose();
  FDm.Connection().SetPath(QDir(FDb.Dir()).filePath(QStringLiteral("missing/none.fdb")));
  // Answers in the order asked: "save?" is answered yes, then the error message is acknowledged.
  FDialogs.answer(mrYes);  // save?
  FDialogs.answer(mrOk);   // the failure
  w.actClose->trigger();
  ASSERT_EQ(FDialogs.records().size(), 2);
  EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
  EXPECT_TRUE(FDialogs.last().message.text.startsWith("Не удалось сохранить комментарий: "));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.mComment->toPlainText(), "не пропадёт");
  // Save stays enabled because the note is still unsaved.
  EXPECT_TRUE(w.actSave->isEnabled());
  // Declining the save closes the window and uses up the last queued answer, which TearDown
  // checks.
  FDialogs.answer(mrNo);
  w.actClose->trigger();
}

TEST_F(CommentTest, TheResultsWindowsDiaryOpensItAndSavingRefreshesTheListAndThePane) {
  // The results window uses the global fdmMain; the guard resets it to null however the test ends,
  // and the last test relies on that.
  fdmMain = &FDm;
  const auto restore = qScopeGuard([] { fdmMain = nullptr; });
  TPatientData user;
  user.Id = FUser;
  user.Name = QStringLiteral("Дневников Пётр");
  user.BirthDay = QDate(1970, 5, 6);
  user.Sex = true;
  TfConclusions results(&FDm, user, false);
  results.show();
  QCoreApplication::processEvents();
  // Row 0 holds the newest result, which is checked, so the top pane shows its note.
  ASSERT_EQ(results.Measures().Row(0).Id, FNoted);  // the newest, checked
  EXPECT_EQ(results.mTopInfo->toPlainText(), "Было хорошо");

  // The first lambda triggers the results window's diary action; the second acts on the TfComment
  // window it opens.
  WithDialog<TfComment>([&] { results.actComment->trigger(); },
                        [&](TfComment &w) {
                          EXPECT_EQ(w.mComment->toPlainText(), "Было хорошо");
                          // Selecting everything first means the typed text replaces the old note
                          // instead of being added to it.
                          w.mComment->selectAll();
                          TypeText(w.mComment, kMarkup);
                          w.actSave->trigger();
                          w.actClose->trigger();
                        });
  EXPECT_EQ(StoredComment(FNoted), kMarkup);
  // Once the comment window closes, the top pane and the diary check both show the new note.
  EXPECT_EQ(results.mTopInfo->toPlainText(), kMarkup);
  EXPECT_EQ(results.Measures()
                .data(results.Measures().index(0, TMeasuresModel::ColDiary), Qt::CheckStateRole)
                .toInt(),
            Qt::Checked);
}

TEST_F(CommentTest, AWindowThatCannotBeShownIsReported) {
  // Relies on the previous test's guard having reset fdmMain to null.
  ASSERT_EQ(fdmMain, nullptr);
  FDialogs.answer(mrOk);
  // With no database connected, ShowComment reports an error in a message instead of opening a
  // window.
  ShowComment(FMeasures, 0, nullptr);
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
  EXPECT_EQ(FDialogs.last().message.text, "Не удалось показать окно комментария: база данных не подключена");
}

}  // namespace
