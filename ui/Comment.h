// TfComment ("Комментарий к тестированию"): the diary note of one result of the results window's
// list, with the template comments (COMMENTS) to pick from, add, change and delete.
//
// The note holds at most 1000 characters (UTF-16 code units, what the column and the export file's
// comment hold); typing or pasting beyond that is cut. Texts are shown and stored as typed (plain
// text everywhere, markup and quotes included). Picking a template replaces an empty note at once,
// a typed note after the question; a note that is still the template put in last (FLastText) is
// replaced without asking. A template deleted elsewhere in the meantime disappears from the list
// when it is picked, changed or deleted here. Database failures are logged and reported; the window
// stays open (a note that could not be saved is kept).
#pragma once

#include "results/CommentsModel.h"

#include <QDialog>
#include <QString>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class TLimitedTextEdit;
class TMeasuresModel;
class TfdmMain;

namespace CommentTexts {
extern const QString Caption;          // "Комментарий к тестированию"
extern const QString ReplaceQuestion;  // "Заменить существующий текст шаблонным?"
extern const QString DeleteQuestion;  // "Удалить выбранный шаблонный комментарий?"
extern const QString DeleteFailed;  // "Не удалось удалить шаблонный комментарий!"
extern const QString SaveQuestion;  // "Текст комментария был изменён.\r\nСохранить изменения?"
extern const QString AddCaption;   // "Новый комментарий"
extern const QString AddPrompt;    // "Напишите новый комментарий"
extern const QString EditCaption;  // "Изменение комментария"
extern const QString EditPrompt;   // "Напишите новый текст комментария"
extern const QString ShowFailed;   // "Не удалось показать окно комментария: "
}  // namespace CommentTexts

class TfComment : public QDialog {
  Q_OBJECT
public:
  static constexpr int kClientWidth = 594;
  static constexpr int kClientHeight = 234;
  static constexpr int kMinWidth = 516;
  static constexpr int kMinHeight = 183;
  static constexpr int kMaxNote = 1000;

  // The note of the list's row `row`; the templates are read through dataModule.
  TfComment(TfdmMain *dataModule, TMeasuresModel &measures, int row, QWidget *parent = nullptr);
  ~TfComment() override;

  // Picking the template at `index` of the drop-down (what choosing it in the list does).
  void PickTemplate(int index);
  void AddTemplate();     // "Добавить"
  void EditTemplate();    // "Изменить"
  void DeleteTemplate();  // "Удалить"
  bool Save();            // "Сохранить": false when the note could not be stored

  QString LastText() const { return FLastText; }
  TCommentsModel &Comments() { return FComments; }

  QLabel *lComments = nullptr;
  QComboBox *cbComments = nullptr;
  QPushButton *bAdd = nullptr;
  QPushButton *bEdit = nullptr;
  QPushButton *bDel = nullptr;
  TLimitedTextEdit *mComment = nullptr;
  QPushButton *bSave = nullptr;
  QPushButton *bClose = nullptr;
  QAction *actSave = nullptr;
  QAction *actClose = nullptr;
  QAction *actAdd = nullptr;
  QAction *actEdit = nullptr;
  QAction *actDel = nullptr;

public slots:
  void reject() override;  // Esc: closes as "Закрыть" does

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void NoteChanged();
  // Reads the templates again and shows the one with this id in the drop-down (none: -1).
  void ReadTemplates(qint64 show);
  void UpdateTemplateActions();
  // The template that "Изменить" and "Удалить" act on: the one shown, else the one last picked,
  // added or changed, else the first; shown in the drop-down. 0 when there is none.
  qint64 CurrentTemplate();
  void ShowTemplate(int index);  // in the drop-down, without picking it
  void ReplaceNote(const QString &text);
  bool CanClose();
  void Report(const QString &prefix, const std::exception &e);

  TCommentsModel FComments;
  TMeasuresModel &FMeasures;
  qint64 FResultId = 0;
  QString FLastText;
  qint64 FCursor = 0;  // the template last picked, added or changed
  bool FReplacing = false;
};

// Creates the diary window for a row of the results window's list, shows it modally and frees it;
// a failure is logged and reported with CommentTexts::ShowFailed and the error.
void ShowComment(TMeasuresModel &measures, int row, QWidget *parent);
