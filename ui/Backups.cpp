#include "ui/Backups.h"

#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "store/DBMain.h"
#include "store/TavLogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

const QString TfBackups::kSelectBackup = QStringLiteral("Выберите копию в списке.");
const QString TfBackups::kRestoreQuestion = QStringLiteral("Текущая база данных будет заменена копией от ");
const QString TfBackups::kRestored = QStringLiteral("База данных восстановлена из копии от ");
const QString TfBackups::kBusy = QStringLiteral("Идёт резервное копирование…");

namespace {

const QString kFailureNotice = QStringLiteral(
    "Не удалось сделать резервную копию базы данных. Программа работает как обычно; копию можно "
    "сделать позже кнопкой «Резервные копии…».\r\n\r\n");
const QString kNoKeeper = QStringLiteral("Резервные копии недоступны: база данных не подключена.");

QString Moment(const QDateTime &t) {
  return t.toString(DateDisplayFormat() + QLatin1Char(' ') + LongTimeDisplayFormat());
}

}  // namespace

QString BackupSizeText(qint64 bytes) {
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  if (bytes < 1000 * 1000)
    return ru.toString(std::max<qint64>(1, (bytes + 999) / 1000)) + QStringLiteral(" КБ");
  if (bytes < 1000LL * 1000 * 1000) return ru.toString(bytes / 1e6, 'f', 1) + QStringLiteral(" МБ");
  return ru.toString(bytes / 1e9, 'f', 1) + QStringLiteral(" ГБ");
}

TfBackups::TfBackups(TBackupKeeper *keeper, TTavDataBase *db, QWidget *parent)
    : QDialog(parent), FKeeper(keeper), FDb(db) {
  setWindowTitle(QStringLiteral("Резервные копии"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(620, 420);
  auto *root = new QVBoxLayout(this);
  lFolder = new QLabel(this);
  lFolder->setObjectName(QStringLiteral("lFolder"));
  lFolder->setTextFormat(Qt::PlainText);
  lFolder->setWordWrap(true);
  lFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lFolder->setText(
      QStringLiteral("Копии базы данных хранятся в папке ") + QDir::toNativeSeparators(keeper->Dir()) +
      QStringLiteral(". Программа делает копию каждый день при запуске и хранит копии последних 7 "
                     "дней и 4 недель."));
  root->addWidget(lFolder);

  gBackups = new QTableWidget(0, 3, this);
  gBackups->setObjectName(QStringLiteral("gBackups"));
  gBackups->setHorizontalHeaderLabels(
      {QStringLiteral("Дата и время"), QStringLiteral("Размер"), QStringLiteral("Файл")});
  gBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
  gBackups->setSelectionMode(QAbstractItemView::SingleSelection);
  gBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gBackups->verticalHeader()->hide();
  gBackups->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  gBackups->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  gBackups->horizontalHeader()->setStretchLastSection(true);
  root->addWidget(gBackups, 1);

  auto *status = new QHBoxLayout;
  lStatus = new QLabel(this);
  lStatus->setObjectName(QStringLiteral("lStatus"));
  lStatus->setWordWrap(true);
  lStatus->setTextFormat(Qt::PlainText);
  pbWork = new QProgressBar(this);
  pbWork->setObjectName(QStringLiteral("pbWork"));
  pbWork->setRange(0, 0);  // how long a backup takes is not known: a busy bar
  pbWork->setFixedWidth(140);
  pbWork->setTextVisible(false);
  status->addWidget(lStatus, 1);
  status->addWidget(pbWork);
  root->addLayout(status);

  auto *buttons = new QHBoxLayout;
  bBackupNow = new QPushButton(QStringLiteral("Создать копию сейчас"), this);
  bBackupNow->setObjectName(QStringLiteral("bBackupNow"));
  bBackupNow->setToolTip(QStringLiteral("Сделать резервную копию базы данных сейчас"));
  bRestore = new QPushButton(QStringLiteral("Восстановить…"), this);
  bRestore->setObjectName(QStringLiteral("bRestore"));
  bRestore->setToolTip(QStringLiteral("Заменить базу данных выбранной копией"));
  bClose = new QPushButton(QStringLiteral("Закрыть"), this);
  bClose->setObjectName(QStringLiteral("bClose"));
  for (QPushButton *b : {bBackupNow, bRestore, bClose}) {
    b->setMinimumHeight(34);
    b->setAutoDefault(false);
  }
  buttons->addWidget(bBackupNow);
  buttons->addWidget(bRestore);
  buttons->addStretch(1);
  buttons->addWidget(bClose);
  root->addLayout(buttons);

  connect(bBackupNow, &QPushButton::clicked, this, [this] { BackupNow(); });
  connect(bRestore, &QPushButton::clicked, this, [this] { Restore(); });
  connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(gBackups, &QTableWidget::itemSelectionChanged, this, [this] { UpdateState(); });
  connect(FKeeper, &TBackupKeeper::busyChanged, this, [this] { UpdateState(); });
  connect(FKeeper, &TBackupKeeper::backupFinished, this,
          [this](const TBackupOutcome &outcome, TBackupReason reason) {
            Refresh();
            if (reason == TBackupReason::BeforeRestore) return;
            if (outcome.Ok) {
              lStatus->setText(QStringLiteral("Копия создана: ") + QFileInfo(outcome.File).fileName() +
                               QStringLiteral(", ") + BackupSizeText(outcome.Bytes) + QLatin1Char('.'));
            } else {
              lStatus->setText(QStringLiteral("Копия не создана."));
              if (reason == TBackupReason::Requested) ShowErrorMsg(outcome.Error, this);
            }
          });
  connect(FKeeper, &TBackupKeeper::restoreFinished, this, [this](const TRestoreOutcome &outcome) {
    FRestoring = false;
    if (outcome.Ok) FRestored = true;
    Refresh();
    if (outcome.Ok) {
      lStatus->setText(QStringLiteral("База данных восстановлена."));
      TavMessageDlg(DlgTitles::Information,
                    kRestored + FRestoreFrom + QStringLiteral(".\r\nПрежняя база сохранена в копии ") +
                        QFileInfo(outcome.SafetyBackup).fileName() + QLatin1Char('.'),
                    mtInformation, mbOK, DlgCaptions::OK, 0, this);
    } else {
      lStatus->setText(QStringLiteral("База данных не восстановлена."));
      ShowErrorMsg(outcome.Error, this);
    }
  });
  Refresh();
  if (FKeeper->Busy()) lStatus->setText(kBusy);
}

void TfBackups::Refresh() {
  const QString selected = gBackups->currentRow() >= 0 && gBackups->currentRow() < FBackups.size()
                               ? FBackups[gBackups->currentRow()].Path
                               : QString();
  FBackups = FKeeper->Backups();
  gBackups->setRowCount(FBackups.size());
  int select = FBackups.isEmpty() ? -1 : 0;
  for (int r = 0; r < FBackups.size(); ++r) {
    const TBackupFile &b = FBackups[r];
    auto *when = new QTableWidgetItem(Moment(b.Made));
    auto *size = new QTableWidgetItem(BackupSizeText(b.Size));
    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *name = new QTableWidgetItem(QFileInfo(b.Path).fileName());
    name->setToolTip(QDir::toNativeSeparators(b.Path));
    gBackups->setItem(r, 0, when);
    gBackups->setItem(r, 1, size);
    gBackups->setItem(r, 2, name);
    if (b.Path == selected) select = r;
  }
  if (select >= 0) gBackups->selectRow(select);
  if (FBackups.isEmpty() && !FKeeper->Busy()) lStatus->setText(QStringLiteral("Копий пока нет."));
  UpdateState();
}

void TfBackups::UpdateState() {
  const bool busy = FKeeper->Busy();
  pbWork->setVisible(busy);
  bBackupNow->setEnabled(!busy);
  bRestore->setEnabled(!busy && FDb && gBackups->currentRow() >= 0);
  bClose->setEnabled(!FRestoring);
}

void TfBackups::BackupNow() {
  if (!FKeeper->StartBackup(TBackupReason::Requested)) return;
  lStatus->setText(kBusy);
}

QString TfBackups::RestoreQuestion(const TBackupFile &backup) const {
  int users = -1, results = -1;
  TBackupKeeper::DatabaseCounts(FDb, users, results);
  QString current = QStringLiteral("Будет заменена база ") + QDir::toNativeSeparators(FKeeper->Database());
  if (users >= 0 && results >= 0)
    current +=
        QStringLiteral("\r\n(сейчас в ней пользователей: %1, результатов: %2)").arg(users).arg(results);
  return kRestoreQuestion + Moment(backup.Made) + QStringLiteral(" (") + QFileInfo(backup.Path).fileName() +
         QStringLiteral(").\r\n") + current + QStringLiteral(".\r\nВсё, что сохранено после ") +
         Moment(backup.Made) +
         QStringLiteral(
             ", будет потеряно.\r\n\r\nПеред восстановлением будет сделана резервная копия текущей "
             "базы.\r\n\r\n"
             "Восстановить базу данных из этой копии?");
}

void TfBackups::Restore() {
  const int row = gBackups->currentRow();
  if (row < 0 || row >= FBackups.size()) {
    TavMessageDlg(DlgTitles::Information, kSelectBackup, mtInformation, mbOK, DlgCaptions::OK, 0, this);
    return;
  }
  const TBackupFile backup = FBackups[row];
  // "&Нет" is the default
  if (TavMessageDlg(DlgTitles::Question, RestoreQuestion(backup), mtConfirmation, mbYes | mbNo,
                    DlgCaptions::YesNo, 1, this) != mrYes)
    return;
  if (!FKeeper->StartRestore(backup.Path, FDb)) return;
  FRestoring = true;
  FRestoreFrom = Moment(backup.Made);
  lStatus->setText(QStringLiteral("Восстановление базы данных из копии от ") + FRestoreFrom +
                   QStringLiteral("…"));
  UpdateState();
}

void TfBackups::reject() {
  if (FRestoring) return;  // the restore ends with the database connected again; wait for it
  QDialog::reject();
}

bool ShowBackupsWindow(QWidget *parent) {
  TBackupKeeper *keeper = TBackupKeeper::Program();
  if (!keeper || !fdmMain) {
    ShowErrorMsg(kNoKeeper, parent);
    return false;
  }
  try {
    TfBackups window(keeper, fdmMain->DB(), parent);
    window.exec();
    return window.Restored();
  } catch (const std::exception &e) {
    ShowErrorMsg(
        QStringLiteral("Не удалось показать окно резервных копий: ") + QString::fromStdString(e.what()),
        parent);
    return false;
  }
}

void TellBackupFailureOnce(TBackupKeeper *keeper, QWidget *window) {
  auto told = std::make_shared<bool>(false);
  QPointer<QWidget> owner(window);
  QObject::connect(keeper, &TBackupKeeper::autoBackupFailed, window, [told, owner](const QString &error) {
    if (*told) return;
    *told = true;
    // shown when no other window is modal, checked twice a second
    auto *wait = new QTimer(owner);
    wait->setInterval(500);
    auto show = [wait, owner, error] {
      if (QApplication::activeModalWidget()) return;
      wait->stop();
      wait->deleteLater();
      ShowWarningMsg(kFailureNotice + error, owner);
    };
    QObject::connect(wait, &QTimer::timeout, owner, show);
    wait->start();
    show();
  });
}
