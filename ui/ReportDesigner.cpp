#include "ui/ReportDesigner.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "report/ReportError.h"
#include "report/ReportTemplates.h"
#include "store/TavLogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

const QString kDesignerShowError = QStringLiteral("Не удалось показать окно редактора шаблонов: ");
const QString kSaveFailed = QStringLiteral("Не удалось сохранить шаблон в файл \"%1\".");
const QString kReadFailed =
    QStringLiteral("Не удалось прочитать файл шаблона отчёта \"%1\". Показан исходный шаблон.");
const QString kRestoreQuestion =
    QStringLiteral("Восстановить исходный шаблон? Текущий текст шаблона в файле \"%1\" будет заменён.");
const QString kSaveQuestion = QStringLiteral("Шаблон изменён. Сохранить изменения?");
constexpr int kRefreshDelayMs = 400;

}  // namespace

TfReportDesigner::TfReportDesigner(const QString &templateName, const TReportSample &sample, QWidget *parent)
    : QDialog(parent), FName(templateName), FPrinter(QPrinter::ScreenResolution) {
  setObjectName(QStringLiteral("fReportDesigner"));
  setWindowTitle(QStringLiteral("Редактор шаблона отчёта — %1").arg(ReportTemplates::FileName(templateName)));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(1400, 900);

  for (auto it = sample.Variables.cbegin(); it != sample.Variables.cend(); ++it)
    FReport.SetVariable(it.key(), it.value());
  for (const auto &[name, rows] : sample.Datasets) FReport.SetDataset(name, rows);
  FPrinter.setPageLayout(TTavReport::DefaultPageLayout());

  eTemplate = new QPlainTextEdit(this);
  eTemplate->setObjectName(QStringLiteral("eTemplate"));
  eTemplate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  eTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
  pvPreview = new QPrintPreviewWidget(&FPrinter, this);
  pvPreview->setObjectName(QStringLiteral("pvPreview"));
  pvPreview->setZoomMode(QPrintPreviewWidget::FitToWidth);
  connect(pvPreview, &QPrintPreviewWidget::paintRequested, this, &TfReportDesigner::PaintPreview);

  auto *splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(eTemplate);
  splitter->addWidget(pvPreview);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({700, 700});

  cbInColor = new QCheckBox(QStringLiteral("Цветная"), this);
  cbInColor->setObjectName(QStringLiteral("cbInColor"));
  cbInColor->setToolTip(QStringLiteral("Просмотр цветного или чёрно-белого варианта"));
  cbInColor->setChecked(!sample.Variables.contains(QStringLiteral("InColor")) ||
                        sample.Variables.value(QStringLiteral("InColor")).toBool());
  connect(cbInColor, &QCheckBox::toggled, this, [this](bool on) {
    FReport.SetVariable(QStringLiteral("InColor"), on);
    if (FValid) pvPreview->updatePreview();
  });
  lStatus = new QLabel(this);
  lStatus->setObjectName(QStringLiteral("lStatus"));
  lStatus->setTextFormat(Qt::PlainText);
  lStatus->setWordWrap(true);
  bSave = new QPushButton(QStringLiteral("Сохранить"), this);
  bSave->setObjectName(QStringLiteral("bSave"));
  bSave->setToolTip(QStringLiteral("Сохранить шаблон в папку Data (Ctrl+S)"));
  bRestore = new QPushButton(QStringLiteral("Восстановить исходный шаблон"), this);
  bRestore->setObjectName(QStringLiteral("bRestore"));
  bRestore->setEnabled(!ReportTemplates::ShippedText(FName).isEmpty());
  bClose = new QPushButton(QStringLiteral("Закрыть"), this);
  bClose->setObjectName(QStringLiteral("bClose"));
  for (QPushButton *button : {bSave, bRestore, bClose}) button->setAutoDefault(false);
  connect(bSave, &QPushButton::clicked, this, &TfReportDesigner::Save);
  connect(bRestore, &QPushButton::clicked, this, &TfReportDesigner::Restore);
  connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
  auto *saveKey = new QShortcut(QKeySequence::Save, this);
  connect(saveKey, &QShortcut::activated, this, &TfReportDesigner::Save);

  auto *bottom = new QHBoxLayout;
  bottom->addWidget(cbInColor);
  bottom->addWidget(lStatus, 1);
  bottom->addWidget(bSave);
  bottom->addWidget(bRestore);
  bottom->addWidget(bClose);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(bottom);

  // The text in Data/ (also a broken one: it is here to be mended), else the shipped one.
  QString text = ReportTemplates::ShippedText(FName);
  QFile file(FilePath());
  if (file.exists()) {
    if (file.open(QIODevice::ReadOnly)) {
      text = QString::fromUtf8(file.readAll());
    } else {
      AddToLog(QStringLiteral("Шаблон не прочитан: ") + FilePath(), rtError);
      ShowErrorMsg(kReadFailed.arg(QDir::toNativeSeparators(FilePath())), this);
    }
  }
  eTemplate->setPlainText(text);
  eTemplate->document()->setModified(false);

  FDelay.setSingleShot(true);
  FDelay.setInterval(kRefreshDelayMs);
  connect(&FDelay, &QTimer::timeout, this, &TfReportDesigner::Refresh);
  connect(eTemplate, &QPlainTextEdit::textChanged, &FDelay, qOverload<>(&QTimer::start));
  Refresh();
}

QString TfReportDesigner::FilePath() const { return ReportTemplates::Path(FName); }

void TfReportDesigner::ShowStatus(const QString &text, bool error) {
  lStatus->setStyleSheet(error ? QStringLiteral("color: #C00000;") : QString());
  lStatus->setText(text);
}

void TfReportDesigner::Refresh() {
  FDelay.stop();
  QList<QTextEdit::ExtraSelection> marks;
  try {
    FReport.LoadFromText(eTemplate->toPlainText(), FilePath());
    FValid = true;
    ShowStatus(QStringLiteral("Шаблон без ошибок."), false);
    pvPreview->updatePreview();
  } catch (const TReportTemplateError &e) {
    FValid = false;
    ShowStatus(ReportErrorText(e), true);
    const QTextBlock block = eTemplate->document()->findBlockByNumber(e.Line() - 1);
    if (block.isValid()) {
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(block);
      mark.format.setBackground(QColor(0xFF, 0xD8, 0xD8));
      mark.format.setProperty(QTextFormat::FullWidthSelection, true);
      marks.append(mark);
    }
  }
  eTemplate->setExtraSelections(marks);
}

void TfReportDesigner::PaintPreview(QPrinter *printer) {
  if (!FReport.IsLoaded()) return;
  try {
    FPages = FReport.Print(printer);
  } catch (const TReportTemplateError &e) {
    FValid = false;
    ShowStatus(ReportErrorText(e), true);
  } catch (const TReportOutputError &e) {
    ShowStatus(ReportErrorText(e), true);
  }
}

bool TfReportDesigner::Save() {
  const QString path = FilePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  const QByteArray bytes = eTemplate->toPlainText().toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    AddToLog(QStringLiteral("Шаблон не сохранён: ") + path + QStringLiteral(": ") + file.errorString(),
             rtError);
    ShowErrorMsg(kSaveFailed.arg(QDir::toNativeSeparators(path)), this);
    return false;
  }
  eTemplate->document()->setModified(false);
  Refresh();
  if (FValid) ShowStatus(QStringLiteral("Шаблон сохранён: %1").arg(QDir::toNativeSeparators(path)), false);
  return true;
}

void TfReportDesigner::Restore() {
  const QString shipped = ReportTemplates::ShippedText(FName);
  if (shipped.isEmpty()) return;
  if (!AskYesNo(kRestoreQuestion.arg(QDir::toNativeSeparators(FilePath())), 1, this)) return;
  eTemplate->setPlainText(shipped);
  Save();
}

void TfReportDesigner::done(int result) {
  if (eTemplate->document()->isModified() && AskYesNo(kSaveQuestion, 0, this) && !Save()) return;
  QDialog::done(result);
}

void ShowReportDesigner(const QString &templateName, const TReportSample &sample, QWidget *parent) {
  try {
    TfReportDesigner window(templateName, sample, parent);
    window.exec();
  } catch (const std::exception &e) {
    AddToLog(kDesignerShowError + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(kDesignerShowError + QString::fromUtf8(e.what()), parent);
  }
}
