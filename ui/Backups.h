// TfBackups: "Резервные копии" — the backups of the program's database with their dates and sizes,
// "Создать копию сейчас" and "Восстановить…"; both run off the user-interface thread (the keeper's),
// so the window and the users window behind it stay responsive.
//
// Restoring asks first, saying which database is replaced (its file, users and results) by the
// copy of which date, and that a backup of the current database is made before. While a restore
// runs the window cannot be closed. After a restore the users window reads its list again.
#pragma once

#include "store/BackupKeeper.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TTavDataBase;

class TfBackups : public QDialog {
  Q_OBJECT
public:
  // Texts of the window's messages.
  static const QString kSelectBackup;     // "Выберите копию в списке."
  static const QString kRestoreQuestion;  // the start of the question (the rest names the files)
  static const QString kRestored;  // "База данных восстановлена из копии от "
  static const QString kBusy;      // "Идёт резервное копирование…"

  TfBackups(TBackupKeeper *keeper, TTavDataBase *db, QWidget *parent = nullptr);

  // True once a restore replaced the database (the users window reads its list again).
  bool Restored() const { return FRestored; }
  // The restore's question for a backup (what will be replaced by what).
  QString RestoreQuestion(const TBackupFile &backup) const;
  // Fills the list from the folder and the buttons from the keeper's state.
  void Refresh();

  QLabel *lFolder = nullptr;
  QTableWidget *gBackups = nullptr;
  QLabel *lStatus = nullptr;
  QProgressBar *pbWork = nullptr;
  QPushButton *bBackupNow = nullptr;
  QPushButton *bRestore = nullptr;
  QPushButton *bClose = nullptr;

protected:
  void reject() override;

private:
  void BackupNow();
  void Restore();
  void UpdateState();

  TBackupKeeper *FKeeper;
  TTavDataBase *FDb;
  QList<TBackupFile> FBackups;
  bool FRestored = false;
  bool FRestoring = false;
  QString FRestoreFrom;  // the date of the copy being restored, as shown
};

// Opens the window over the program's keeper and database (TBackupKeeper::Program(), fdmMain);
// true when the database was restored.
bool ShowBackupsWindow(QWidget *parent);

// Tells the operator once per run, with a warning, that a backup at start failed; while another
// window is modal (a session, for one) the warning waits until it has closed.
void TellBackupFailureOnce(TBackupKeeper *keeper, QWidget *window);

// A size for people: "850 КБ", "12,3 МБ", "1,2 ГБ".
QString BackupSizeText(qint64 bytes);
