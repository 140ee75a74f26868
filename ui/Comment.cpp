/*
 * Shows a modal dialog for the note of one result row, with a shared list of template notes beside
 * it. The constructor keeps the result's id, wires five actions to buttons and shortcuts, loads
 * the row's note into the editor and reads the templates into FComments, which the drop-down
 * displays directly. After a template change the list is read again through ReadTemplates, which
 * sets the shown entry and FCursor, the fallback template for editing and deleting. textChanged
 * enables Save, and reject asks about unsaved text before FComments is closed. ShowComment
 * creates, runs and destroys the dialog in one call.
 */
#include "ui/Comment.h"

#include "common/DialogService.h"
#include "results/MeasuresModel.h"
#include "store/DBMain.h"
#include "store/TavLogs.h"
#include "ui/ActionKeysFirst.h"
#include "ui/EntryPoints.h"
#include "ui/LimitedTextEdit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace CommentTexts {
const QString Caption = QStringLiteral("Комментарий к тестированию");
const QString ReplaceQuestion = QStringLiteral("Заменить существующий текст шаблонным?");
const QString DeleteQuestion = QStringLiteral("Удалить выбранный шаблонный комментарий?");
const QString DeleteFailed = QStringLiteral("Не удалось удалить шаблонный комментарий!");
const QString SaveQuestion = QStringLiteral("Текст комментария был изменён.\r\nСохранить изменения?");
const QString AddCaption = QStringLiteral("Новый комментарий");
const QString AddPrompt = QStringLiteral("Напишите новый комментарий");
const QString EditCaption = QStringLiteral("Изменение комментария");
const QString EditPrompt = QStringLiteral("Напишите новый текст комментария");
const QString ShowFailed = QStringLiteral("Не удалось показать окно комментария: ");
}  // namespace CommentTexts

namespace {

using namespace CommentTexts;

// Each prefix is shown and logged with the exception's text appended by Report.
const QString kReadFailed = QStringLiteral("Не удалось прочитать шаблонные комментарии: ");
const QString kAddFailed = QStringLiteral("Не удалось добавить шаблонный комментарий: ");
const QString kEditFailed = QStringLiteral("Не удалось изменить шаблонный комментарий: ");
const QString kSaveFailed = QStringLiteral("Не удалось сохранить комментарий: ");

// The one-line input of a template: up to 1000 characters, as the column holds. False when it was
// not confirmed or the text is blank.
bool AskTemplateText(const QString &caption, const QString &prompt, const QString &start, QString &text) {
  TInputQueryRequest request;
  request.caption = caption;
  request.prompt = prompt;
  request.defaultValue = start;
  request.maxLength = TCommentsModel::kMaxLength;
  // The query edits a copy, so the caller's text is untouched on every false return.
  QString edited = start;
  if (!CurrentDialogService().inputQuery(request, edited)) return false;
  // Text made only of whitespace counts as declined, so no blank template can be stored.
  if (edited.trimmed().isEmpty()) return false;
  text = edited;
  return true;
}

}  // namespace

TfComment::TfComment(TfdmMain *dataModule, TMeasuresModel &measures, int row, QWidget *parent)
    : QDialog(parent), FComments(dataModule), FMeasures(measures) {
  setObjectName(QStringLiteral("fComment"));
  setWindowTitle(Caption);
  resize(kClientWidth, kClientHeight);
  setMinimumSize(kMinWidth, kMinHeight);
  // Checked before anything reads the row. The exception leaves the constructor, and ShowComment
  // reports it as a failure to show the window.
  if (row < 0 || row >= measures.Count()) throw std::out_of_range("нет такого тестирования");
  // Only the id is kept: Save looks the row up again, so a reloaded or reordered list still finds
  // its result, and a removed one fails with a message.
  FResultId = measures.Row(row).Id;

  // Each action belongs to the dialog and is added to it with a window-wide shortcut, so its keys
  // work whichever child has focus.
  auto make = [this](const char *name, const QString &caption, const QString &hint, const QKeySequence &key) {
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
  };
  actSave = make("actSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить изменения"),
                 QKeySequence(Qt::CTRL | Qt::Key_S));
  actClose = make("actClose", QStringLiteral("Закрыть"), QStringLiteral("Закрыть окно"),
                  QKeySequence(Qt::CTRL | Qt::Key_Q));
  actAdd = make("actAdd", QStringLiteral("Добавить"), QStringLiteral("Добавить шаблонный комментарий"),
                QKeySequence(Qt::Key_Insert));
  actEdit = make("actEdit", QStringLiteral("Изменить"), QStringLiteral("Изменить шаблонный комментарий"),
                 QKeySequence(Qt::Key_F2));
  actDel = make("actDel", QStringLiteral("Удалить"), QStringLiteral("Удалить шаблонный комментарий"),
                QKeySequence(Qt::CTRL | Qt::Key_Delete));
  connect(actSave, &QAction::triggered, this, [this] { Save(); });
  connect(actClose, &QAction::triggered, this, &QWidget::close);
  connect(actAdd, &QAction::triggered, this, &TfComment::AddTemplate);
  connect(actEdit, &QAction::triggered, this, &TfComment::EditTemplate);
  connect(actDel, &QAction::triggered, this, &TfComment::DeleteTemplate);

  // The button copies the action's enabled state now and on every change, and a click triggers the
  // action, so button and shortcut run the same slot. Auto-default is off so that Enter in the
  // dialog never presses one of them.
  auto button = [this](const char *name, QAction *action) {
    auto *b = new QPushButton(action->text(), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(action->toolTip());
    b->setAutoDefault(false);
    b->setEnabled(action->isEnabled());
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    return b;
  };

  lComments = new QLabel(QStringLiteral("Выбор шаблонного комментария"), this);
  lComments->setObjectName(QStringLiteral("lComments"));
  cbComments = new QComboBox(this);
  cbComments->setObjectName(QStringLiteral("cbComments"));
  // The combo shows the model itself, so a combo index is a row of FComments; PickTemplate and
  // CurrentTemplate rely on this.
  cbComments->setModel(&FComments);
  // the width follows the window, not the longest of maybe a thousand templates
  cbComments->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbComments->setMinimumContentsLength(10);
  cbComments->setMaxVisibleItems(20);
  // one line each: the list is laid out without measuring every template
  if (auto *list = qobject_cast<QListView *>(cbComments->view())) list->setUniformItemSizes(true);
  cbComments->installEventFilter(this);
  lComments->setBuddy(cbComments);
  // activated fires only on a user's choice, even when the same entry is chosen again, so
  // re-picking a template applies it once more.
  connect(cbComments, qOverload<int>(&QComboBox::activated), this, &TfComment::PickTemplate);
  bAdd = button("bAdd", actAdd);
  bEdit = button("bEdit", actEdit);
  bDel = button("bDel", actDel);

  mComment = new TLimitedTextEdit(kMaxNote, this);
  mComment->setObjectName(QStringLiteral("mComment"));
  mComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves the focus instead of typing a tab character into the note.
  mComment->setTabChangesFocus(true);

  new TActionKeysFirst(this, {mComment, cbComments});

  bSave = button("bSave", actSave);
  bClose = button("bClose", actClose);

  // the label over the drop-down, so that the templates get the width the buttons leave
  auto *top = new QGridLayout;
  // The label spans all four columns of the first row.
  top->addWidget(lComments, 0, 0, 1, 4);
  top->addWidget(cbComments, 1, 0);
  top->addWidget(bAdd, 1, 1);
  top->addWidget(bEdit, 1, 2);
  top->addWidget(bDel, 1, 3);
  top->setColumnStretch(0, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(bSave);
  bottom->addWidget(bClose);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(top);
  layout->addWidget(mComment, 1);
  layout->addLayout(bottom);

  // the note of the row, unsaved changes none, no template put in yet, the templates read
  mComment->setPlainText(TMeasuresModel::CommentText(measures.Row(row).Comment));
  mComment->moveCursor(QTextCursor::End);
  // Connected only after setPlainText, so loading the stored note neither enables Save nor clears
  // the drop-down.
  connect(mComment, &QPlainTextEdit::textChanged, this, &TfComment::NoteChanged);
  actSave->setEnabled(false);
  FLastText.clear();
  // With 0 nothing is shown, and FCursor, still 0, stays 0.
  ReadTemplates(0);
  mComment->setFocus();
}

TfComment::~TfComment() = default;

void TfComment::Report(const QString &prefix, const std::exception &e) {
  const QString text = prefix + QString::fromUtf8(e.what());
  AddToLog(text, rtError);
  ShowErrorMsg(text, this);
}

void TfComment::ReadTemplates(qint64 show) {
  try {
    // On failure the model is closed and the method carries on, so the drop-down and the action
    // states follow whatever the model then holds.
    FComments.Open();
  } catch (const std::exception &e) {
    FComments.Close();
    Report(kReadFailed, e);
  }
  // A show value of 0 or less, or an id that is no longer listed, clears the drop-down.
  ShowTemplate(show > 0 ? FComments.IndexOf(show) : -1);
  // FCursor is kept while it is still listed. Otherwise it becomes show if that is listed, else 0.
  // For example, with FCursor 7 removed elsewhere and show 0, FCursor becomes 0 and
  // CurrentTemplate falls back to row 0.
  if (FComments.IndexOf(FCursor) < 0) FCursor = show > 0 && FComments.IndexOf(show) >= 0 ? show : 0;
  UpdateTemplateActions();
}

void TfComment::UpdateTemplateActions() {
  // Adding needs no selection, so only Edit and Delete depend on the count.
  const bool any = FComments.Count() > 0;
  actEdit->setEnabled(any);
  actDel->setEnabled(any);
}

void TfComment::ShowTemplate(int index) {
  // Signals are blocked so that showing a row is never handled as a user's pick.
  const QSignalBlocker block(cbComments);
  cbComments->setCurrentIndex(index);
}

qint64 TfComment::CurrentTemplate() {
  if (FComments.Count() == 0) return 0;
  int index = cbComments->currentIndex();
  // Index -1 means nothing is shown, for example after typing. FCursor's row is used then, and if
  // FCursor is not listed, IndexOf is negative and max gives row 0.
  if (index < 0) index = std::max(FComments.IndexOf(FCursor), 0);
  // The template the next dialog will act on is shown to the user first.
  ShowTemplate(index);
  return FComments.Row(index).Id;
}

void TfComment::NoteChanged() {
  // Any edit enables Save, even one that brings back the stored text.
  actSave->setEnabled(true);
  // A typed change means the note no longer matches the shown template. ReplaceNote's own change
  // keeps the template shown.
  if (!FReplacing) ShowTemplate(-1);
}

void TfComment::ReplaceNote(const QString &text) {
  // textChanged is emitted synchronously inside insertText, so NoteChanged sees the flag still
  // set.
  FReplacing = true;
  // through the cursor, so that Undo brings the note back
  QTextCursor cursor(mComment->document());
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  // The caret ends after the inserted template text.
  mComment->setTextCursor(cursor);
  FReplacing = false;
}

void TfComment::PickTemplate(int index) {
  // Covers -1 and an index beyond a list that has shrunk.
  if (index < 0 || index >= FComments.Count()) return;
  const qint64 id = FComments.Row(index).Id;
  std::optional<QString> text;
  try {
    // The template is read again from the database rather than taken from the list. An empty
    // optional means it is gone.
    text = FComments.Refresh(id);
  } catch (const std::exception &e) {
    Report(kReadFailed, e);
    return;
  }
  if (!text) {
    // deleted elsewhere meanwhile
    AddToLog(
        QStringLiteral("Шаблонный комментарий удалён другим рабочим местом: ") + FComments.Row(index).Text,
        rtOther);
    ReadTemplates(0);
    return;
  }
  // An empty stored text changes nothing: the note, FCursor and FLastText stay as they were.
  if (text->isEmpty()) return;
  ShowTemplate(index);
  FCursor = id;
  // The note is replaced without a question when it is empty or still equals the template put in
  // last. For example, after picking A the note holds A's text, so picking B replaces it silently,
  // while a note typed after A leads to the question.
  const QString note = mComment->toPlainText();
  if (note.isEmpty() || (!FLastText.isEmpty() && note == FLastText) ||
      TavMessageDlg(DlgTitles::Question, ReplaceQuestion, mtConfirmation, mbYes | mbNo, DlgCaptions::YesNo, 0,
                    this) == mrYes)
    ReplaceNote(*text);
  // Set even when the user answered No, so a later pick asks again unless the note equals this
  // text.
  FLastText = *text;
  if (*text != FComments.Row(index).Text) ReadTemplates(id);  // changed elsewhere: the list follows
}

void TfComment::AddTemplate() {
  QString text;
  if (!AskTemplateText(AddCaption, AddPrompt, QString(), text)) return;
  try {
    // The new row's id becomes FCursor, and the re-read list shows it.
    const qint64 id = FComments.Add(text);
    FCursor = id;
    ReadTemplates(id);
  } catch (const std::exception &e) {
    Report(kAddFailed, e);
    // A failed add re-reads the list with nothing shown.
    ReadTemplates(0);
  }
}

void TfComment::EditTemplate() {
  const qint64 id = CurrentTemplate();
  if (id == 0) return;
  std::optional<QString> stored;
  try {
    // The prompt starts from the database's current text, not the list's possibly stale copy.
    stored = FComments.Refresh(id);
  } catch (const std::exception &e) {
    Report(kReadFailed, e);
    return;
  }
  if (!stored) {
    // A template removed elsewhere is not edited; the list is just re-read.
    ReadTemplates(0);
    return;
  }
  QString text;
  if (!AskTemplateText(EditCaption, EditPrompt, *stored, text)) return;
  try {
    FComments.Change(id, text);
    FCursor = id;
    ReadTemplates(id);
  } catch (const std::exception &e) {
    Report(kEditFailed, e);
    // After a failed change the list is re-read, still showing this template if it remains.
    ReadTemplates(id);
  }
}

void TfComment::DeleteTemplate() {
  const qint64 id = CurrentTemplate();
  if (id == 0) return;
  if (!AskYesNo(DeleteQuestion, 0, this)) return;
  // Taken before removal, so the neighbour can be found by position afterwards.
  const int position = FComments.IndexOf(id);
  try {
    FComments.Remove(id);
  } catch (const std::exception &e) {
    AddToLog(DeleteFailed + QLatin1Char(' ') + QString::fromUtf8(e.what()), rtError);
    // The message omits the exception text, which goes to the log only.
    ShowErrorMsg(DeleteFailed, this);
    ReadTemplates(id);
    return;
  }
  // the list's cursor goes to the template that took the deleted one's place
  FCursor = FComments.Count() > 0 ? FComments.Row(std::clamp(position, 0, FComments.Count() - 1)).Id : 0;
  ReadTemplates(0);
}

bool TfComment::Save() {
  const int row = FMeasures.IndexOf(FResultId);
  try {
    // Thrown inside the try so that a removed result is reported like any save failure.
    if (row < 0) throw std::runtime_error("результат тестирования удалён");
    FMeasures.PostComment(row, mComment->toPlainText());
  } catch (const std::exception &e) {
    Report(kSaveFailed, e);
    return false;
  }
  // Only a successful save disables Save. After a failure it stays enabled, so closing asks again.
  actSave->setEnabled(false);
  return true;
}

bool TfComment::CanClose() {
  // A disabled Save means there is nothing unsaved.
  if (!actSave->isEnabled()) return true;
  const uint8_t answer = TavMessageDlg(DlgTitles::Question, SaveQuestion, mtConfirmation,
                                       mbYes | mbNo | mbCancel, DlgCaptions::YesNoCancel, 0, this);
  // Yes closes only if the save succeeds; No closes without saving; Cancel keeps the window open.
  if (answer == mrYes) return Save();
  return answer == mrNo;
}

void TfComment::reject() {
  // "Закрыть", Esc and the window's close button all end here
  if (!CanClose()) return;
  // Reached only once closing is confirmed.
  FComments.Close();
  QDialog::reject();
}

bool TfComment::eventFilter(QObject *watched, QEvent *event) {
  // the drop-down opens on typing and the typed letters look for a template in it
  if (watched == cbComments && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    const QString typed = key->text();
    // The key must be printable, without Ctrl or Alt, and there must be templates to search.
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && FComments.Count() > 0) {
      cbComments->showPopup();
      // A copy of the key is sent to the opened popup's view, so the key that opened it also
      // starts the view's keyboard search. Returning true keeps the combo from handling the
      // original.
      QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), typed);
      QCoreApplication::sendEvent(cbComments->view(), &copy);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ShowComment(TMeasuresModel &measures, int row, QWidget *parent) {
  try {
    // Without the global data module no window is built.
    if (!fdmMain) throw std::runtime_error("база данных не подключена");
    // A stack object: it is destroyed when exec returns or when its constructor throws.
    TfComment window(fdmMain, measures, row, parent);
    window.exec();
  } catch (const std::exception &e) {
    AddToLog(ShowFailed + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(ShowFailed + QString::fromUtf8(e.what()), parent);
  }
}
