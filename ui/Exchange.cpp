#include "ui/Exchange.h"

#include "common/DialogService.h"
#include "store/DBMain.h"
#include "store/ExportFolders.h"
#include "store/TavLogs.h"
#include "ui/ActionKeysFirst.h"
#include "ui/DateField.h"
#include "ui/EntryPoints.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ExchangeWindowTexts {
const QString Caption = QStringLiteral("Управление данными");
const QString ChooseFile = QStringLiteral("Выберите файл для загрузки");
const QString FileFilter = QStringLiteral("Файлы экспорта Sarvo (.sxp) (*.sxp);;Все файлы (*)");
const QString ShowFailed = QStringLiteral("Не удалось показать окно импорта/экспорта: ");
}  // namespace ExchangeWindowTexts

namespace {

using namespace ExchangeWindowTexts;

const QString kPickerFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
const QString kPickerHint = QStringLiteral("Выберите начало периода выгрузки");
constexpr qint64 kRepaintEveryMs = 40;  // the window repaints at least this often while it works

// While an export or import writes or stores its records: the busy cursor, and the window
// repainting now and then (input stays blocked: the work is not re-entered).
class TBusyWindow {
public:
  explicit TBusyWindow(qint64 &longestPause) : FLongestPause(longestPause) { FLongestPause = 0; }
  ~TBusyWindow() { Busy(false); }
  TBusyWindow(const TBusyWindow &) = delete;
  TBusyWindow &operator=(const TBusyWindow &) = delete;

  TExchangeProgress Progress() {
    return {[this](bool on) { Busy(on); }, [this](int) { Step(); }};
  }

private:
  void Busy(bool on) {
    if (on == FBusy) return;
    FBusy = on;
    if (on) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      Repaint();
    } else {
      Pause();
      QApplication::restoreOverrideCursor();
    }
  }
  void Step() {
    if (FSince.elapsed() >= kRepaintEveryMs) Repaint();
  }
  void Pause() {
    if (FSince.isValid()) FLongestPause = std::max(FLongestPause, FSince.elapsed());
  }
  void Repaint() {
    Pause();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FSince.start();
  }

  qint64 &FLongestPause;
  QElapsedTimer FSince;
  bool FBusy = false;
};

TExchangeUser ExchangeUser(const TPatientData &p) {
  TExchangeUser user;
  user.Id = p.Id;
  user.Name = p.Name;
  user.BirthDay = p.BirthDay;
  user.Sex = p.Sex ? 1 : 0;
  user.Email = p.Email;
  return user;
}

}  // namespace

TExchangeHooks::TExchangeHooks()
    : OpenFileName([](QWidget *parent, const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
      }),
      MakeExchange([](TTavDataBase &db) { return std::make_unique<TDataExchange>(db); }) {}

TfExchange::TfExchange(TfdmMain *dataModule, bool exportData, const TPatientData &patient, QWidget *parent)
    : QDialog(parent), FDataModule(dataModule), FExportData(exportData), FPatient(patient) {
  setObjectName(QStringLiteral("fExchange"));
  setWindowTitle(Caption);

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
  actExport =
      make("actExport", QStringLiteral("Выгрузить"), QStringLiteral("Выгрузить данные за указанный период"),
           QKeySequence(Qt::CTRL | Qt::Key_E));
  actImport = make("actImport", QStringLiteral("Загрузка"), QStringLiteral("Загрузка данных"),
                   QKeySequence(Qt::CTRL | Qt::Key_I));
  actExit = make("actExit", QStringLiteral("Закрыть"), QStringLiteral("Закрыть окно"),
                 QKeySequence(Qt::CTRL | Qt::Key_Q));
  // nothing escapes into the event loop: a failure is logged and reported
  auto guarded = [this](TExchangeOutcome (TfExchange::*work)()) {
    return [this, work] {
      try {
        (this->*work)();
      } catch (const std::exception &e) {
        AddToLog(QString::fromUtf8(e.what()), rtError);
        ShowErrorMsg(QString::fromUtf8(e.what()), this);
      }
    };
  };
  connect(actExport, &QAction::triggered, this, guarded(&TfExchange::Export));
  connect(actImport, &QAction::triggered, this, guarded(&TfExchange::Import));
  connect(actExit, &QAction::triggered, this, &QDialog::accept);

  auto button = [this](const char *name, QAction *action, QWidget *parent) {
    auto *b = new QPushButton(action->text(), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(action->toolTip());
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    return b;
  };
  auto picker = [this](const char *name, QWidget *parent) {
    auto *dt = new TDateField(kPickerFormat, parent);
    dt->setObjectName(QString::fromLatin1(name));
    dt->setToolTip(kPickerHint);
    return dt;
  };

  gbExport = new QGroupBox(QStringLiteral("Выгрузка данных"), this);
  gbExport->setObjectName(QStringLiteral("gbExport"));
  lPeriod = new QLabel(QStringLiteral("Период выгрузки: с"), gbExport);
  lPeriod->setObjectName(QStringLiteral("lPeriod"));
  dtBegin = picker("dtBegin", gbExport);
  lTo = new QLabel(QStringLiteral("по"), gbExport);
  lTo->setObjectName(QStringLiteral("lTo"));
  dtEnd = picker("dtEnd", gbExport);
  bExport = button("bExport", actExport, gbExport);
  auto *exportRow = new QHBoxLayout(gbExport);
  exportRow->addWidget(lPeriod);
  exportRow->addWidget(dtBegin);
  exportRow->addWidget(lTo);
  exportRow->addWidget(dtEnd);
  exportRow->addSpacing(8);
  exportRow->addWidget(bExport);

  gbImport = new QGroupBox(QStringLiteral("Загрузка даных"), this);
  gbImport->setObjectName(QStringLiteral("gbImport"));
  bImport = button("bImport", actImport, gbImport);
  auto *importRow = new QHBoxLayout(gbImport);
  importRow->addStretch();
  importRow->addWidget(bImport);
  importRow->addStretch();

  pBottom = new QWidget(this);
  pBottom->setObjectName(QStringLiteral("pBottom"));
  bExit = button("bExit", actExit, pBottom);
  auto *bottomRow = new QHBoxLayout(pBottom);
  bottomRow->setContentsMargins(0, 0, 0, 0);
  bottomRow->addStretch();
  bottomRow->addWidget(bExit);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(gbExport);
  layout->addWidget(gbImport);
  layout->addWidget(pBottom);
  // a fixed dialog whose height fits the shown group and the bottom panel
  layout->setSizeConstraint(QLayout::SetFixedSize);

  new TActionKeysFirst(this, {dtBegin, dtEnd});

  // only the mode's group is shown and enabled
  gbExport->setVisible(FExportData);
  gbExport->setEnabled(FExportData);
  actExport->setEnabled(FExportData);
  gbImport->setVisible(!FExportData);
  gbImport->setEnabled(!FExportData);
  actImport->setEnabled(!FExportData);

  // the period: from today 00:00 (not after today) to now (not after tomorrow)
  const QDateTime now = QDateTime::currentDateTime();
  const QDate today = now.date();
  dtBegin->SetMaximumDateTime(QDateTime(today, QTime(23, 59, 59)));
  dtBegin->SetDateTime(QDateTime(today, QTime(0, 0)));
  dtEnd->SetMaximumDateTime(QDateTime(today.addDays(1), QTime(23, 59, 59)));
  dtEnd->SetDateTime(QDateTime(today, QTime(now.time().hour(), now.time().minute(), now.time().second())));
}

TfExchange::~TfExchange() = default;

std::unique_ptr<TDataExchange> TfExchange::MakeExchange() {
  if (!FDataModule || !FDataModule->DB()) throw TDbError(QStringLiteral("База данных не подключена."));
  return FHooks.MakeExchange(*FDataModule->DB());
}

TExchangeOutcome TfExchange::Export() {
  if (!FExportData) return TExchangeOutcome::Cancelled;
  FExportedFile.clear();
  // a period field whose text is no moment (or lies past its limit) is refused, never replaced
  if (!CheckDateFields({dtBegin, dtEnd}, this)) return TExchangeOutcome::Cancelled;
  std::unique_ptr<TDataExchange> exchange = MakeExchange();
  TBusyWindow busy(FLongestPause);
  exchange->SetProgress(busy.Progress());
  const TExchangeOutcome outcome =
      exchange->Export(ExchangeUser(FPatient), dtBegin->DateTime(), dtEnd->DateTime());
  FExportedFile = exchange->ExportedFile();
  return outcome;
}

TExchangeOutcome TfExchange::Import() {
  if (FExportData) return TExchangeOutcome::Cancelled;
  FImportedInto = 0;
  FImportedCount = 0;
  const QString folder = ExportParentFolder();
  QDir().mkpath(folder);  // the dialog starts there also before the first export
  const QString file =
      FHooks.OpenFileName(isVisible() ? this : parentWidget(), ChooseFile, folder, FileFilter);
  if (file.isEmpty()) return TExchangeOutcome::Cancelled;
  std::unique_ptr<TDataExchange> exchange = MakeExchange();
  TBusyWindow busy(FLongestPause);
  exchange->SetProgress(busy.Progress());
  const TExchangeOutcome outcome = exchange->Import(file);
  FImportedInto = exchange->ImportedInto();
  FImportedCount = exchange->ImportedCount();
  return outcome;
}

void ShowExchangeExport(const TPatientData &patient, QWidget *parent) {
  try {
    if (!fdmMain) throw std::runtime_error("база данных не подключена");
    TfExchange window(fdmMain, true, patient, parent);
    window.exec();
  } catch (const std::exception &e) {
    AddToLog(ShowFailed + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(ShowFailed + QString::fromUtf8(e.what()), parent);
  }
}

void RunExchangeImport(QWidget *parent) {
  try {
    if (!fdmMain) throw std::runtime_error("база данных не подключена");
    TfExchange window(fdmMain, false, TPatientData(), parent);
    window.Import();
  } catch (const std::exception &e) {
    AddToLog(ShowFailed + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(ShowFailed + QString::fromUtf8(e.what()), parent);
  }
}
