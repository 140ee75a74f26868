// TfExchange ("Управление данными"): the export of the current user's results of a period into an
// ".sxp" file of the user's export folder (export mode, from the user page), and the import of such
// a file (import mode, from the start page, without showing the window). The work itself, with
// every question and message, is TDataExchange's; the window adds the period pickers, the file
// dialog, a busy cursor and repainting while the records are written or stored.
#pragma once

#include "store/DataExchange.h"
#include "store/PatientData.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;
class TDateField;
class TTavDataBase;
class TfdmMain;

namespace ExchangeWindowTexts {
extern const QString Caption;     // "Управление данными"
extern const QString ChooseFile;  // "Выберите файл для загрузки"
extern const QString FileFilter;  // the file dialog's filter: export files, all files
extern const QString ShowFailed;  // "Не удалось показать окно импорта/экспорта: "
}  // namespace ExchangeWindowTexts

// What the window takes from outside; tests replace them.
struct TExchangeHooks {
  // The file to import: caption, starting folder, filter; empty when cancelled.
  std::function<QString(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter)>
      OpenFileName;
  // The exchange over the database.
  std::function<std::unique_ptr<TDataExchange>(TTavDataBase &db)> MakeExchange;
  TExchangeHooks();  // the system's file dialog and TDataExchange
};

class TfExchange : public QDialog {
  Q_OBJECT
public:
  // exportData: FExportData, the mode. The export's user is `patient` (ignored for an import).
  TfExchange(TfdmMain *dataModule, bool exportData, const TPatientData &patient = TPatientData(),
             QWidget *parent = nullptr);
  ~TfExchange() override;

  TExchangeHooks &Hooks() { return FHooks; }
  bool ExportData() const { return FExportData; }

  // actExport: the results of dtBegin … dtEnd into a new file of the user's export folder; a
  // period field that holds no moment within its limits is refused ("Неверный формат даты!").
  TExchangeOutcome Export();
  // actImport: the file dialog, then the import with its questions.
  TExchangeOutcome Import();
  qint64 ImportedInto() const { return FImportedInto; }  // the user of the last import, 0 none
  int ImportedCount() const { return FImportedCount; }
  QString ExportedFile() const { return FExportedFile; }
  // The longest time the window went without repainting during the last export or import (ms).
  qint64 LongestPause() const { return FLongestPause; }

  QGroupBox *gbExport = nullptr;
  QLabel *lPeriod = nullptr;
  TDateField *dtBegin = nullptr;
  QLabel *lTo = nullptr;
  TDateField *dtEnd = nullptr;
  QPushButton *bExport = nullptr;
  QGroupBox *gbImport = nullptr;
  QPushButton *bImport = nullptr;
  QWidget *pBottom = nullptr;
  QPushButton *bExit = nullptr;
  QAction *actExport = nullptr;
  QAction *actImport = nullptr;
  QAction *actExit = nullptr;

private:
  std::unique_ptr<TDataExchange> MakeExchange();

  TfdmMain *FDataModule;
  bool FExportData;
  TPatientData FPatient;
  TExchangeHooks FHooks;
  qint64 FImportedInto = 0;
  int FImportedCount = 0;
  QString FExportedFile;
  qint64 FLongestPause = 0;
};

// The entry operations (ui/EntryPoints.h): the window in export mode for a user, shown modally; the
// import (the window in import mode, never shown). A window that cannot be made or shown is logged
// and reported with ExchangeWindowTexts::ShowFailed and the error.
void ShowExchangeExport(const TPatientData &patient, QWidget *parent);
void RunExchangeImport(QWidget *parent);
