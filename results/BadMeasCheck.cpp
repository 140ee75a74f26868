/*
 * Runs the inconsistent-measurement check on the database. It uses ResultSql statements, some with
 * a placeholder replaced by one of two comparison directions, and each returns an integer. Run
 * first skips everything when the declined result is still the neighbour of the current one. It
 * then warns in both directions and asks whether to delete a recent result that stands out. A yes
 * deletes the result and reloads the list; a no stores the declined id in settings.ini under the
 * user's key, which ReadNoMoreNo reads for the next run. Failures are logged and shown, and the
 * outcome records them.
 */
#include "results/BadMeasCheck.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "common/IniValues.h"
#include "store/ResultQueries.h"
#include "store/TavDataBase.h"
#include "store/TavLogs.h"

namespace BadMeasTexts {
const QString FirstWarning = QStringLiteral(
    "Внимание!\r\nНаблюдается сильное отличие оценок между двумя последними тестированиями.\r\nВозможно, это "
    "связано с каким–либо воздействием.\r\n\r\nИли есть артефакты в связи с неправильно осуществлённым "
    "алгоритмом тестирования:\r\n- была плохо обработана кожная зона и датчик влажной салфеткой;\r\n- не "
    "соблюдён интервал времени после обработки влажной салфеткой и\r\n  установкой прибора на тестируемую "
    "кожную зону (интервал до 5 секунд);\r\n- во время тестирования был тремор руки или её напряжение;\r\n- "
    "датчик был установлен не на точку, предназначенную для тестирования;\r\n\r\nРекомендуем через 20 минут "
    "осуществить новое тестирование с учётом \r\nперечисленных неблагоприятных для тестирования факторов.");
const QString SecondWarning = QStringLiteral(
    "Внимание!\r\nНаблюдается сильное отличие оценок между двумя последними тестированиями.\r\nВозможно, это "
    "связано с каким–либо воздействием.\r\n\r\nИли есть артефакты в связи с неправильно осуществлённым "
    "алгоритмом тестирования: \r\n- чрезмерная обработка влажной салфеткой зоны тестирования. \r\n    "
    "Например, не дождались 20 минутного перерыва между тестированиями\r\n    и обработали кожную зону, а "
    "программа запретила новое тестирование. \r\n    Спустя 3 – 5 минут опять обработали и запустили "
    "процесс. \r\n    В этом случае, стимуляцией кожной зоны внесена помеха, \r\n    которая также будет "
    "влиять на точность тестирования. Тестируемая кожная \r\n    зона должна «отдыхать» в течение 20 минут, "
    "для получения корректных результатов;\r\n\r\n- датчик был установлен не на точку, предназначенную для "
    "тестирования.\r\n\r\nРекомендуем через 20 минут осуществить новое тестирование с учётом "
    "\r\nперечисленных неблагоприятных для тестирования факторов.");
const QString Error1 = QStringLiteral("Ошибка проверки результата тестирования (1)!");
const QString Error2 = QStringLiteral("Ошибка проверки результата тестирования (2)!");
const QString Error3 = QStringLiteral("Ошибка проверки результата тестирования (3)!");
const QString Error3a = QStringLiteral("Ошибка проверки результата тестирования (3а)!");
const QString DeleteQuestion =
    QStringLiteral("Удалить тестирование, где наблюдалось сильное отличие оценок: %0?");
const QString NoMoreNoSection = QStringLiteral("NoMoreNo");
}  // namespace BadMeasTexts

namespace {

// Logs the text first, then shows it in the error dialog on form.
void Report(const QString &text, QObject *form) {
  AddToLog(text, rtError);
  ShowErrorMsg(text, form);
}

// Substitutes the comparison direction into the statement text, then binds the user, the result
// and ResultSql::kCheckFin; the value is read from column RES as an integer.
int Block(TTavDataBase &db, const QString &block, const QString &calc, int patientId, qint64 measureId) {
  QString sql = block;
  sql.replace(ResultSql::CalcMark, calc);
  return db.ExecSQL(sql, {patientId, measureId, ResultSql::kCheckFin}, QStringLiteral("RES"), ertInteger)
      .toInt();
}

}  // namespace

// For example, user 42 gets the key p42.
QString TBadMeasCheck::NoMoreNoKey(int patientId) { return QStringLiteral("p") + QString::number(patientId); }

qint64 TBadMeasCheck::ReadNoMoreNo(int patientId) {
  // The value defaults to -1 when the user has no entry.
  return ReadIniValue(SettingsIniPath(), BadMeasTexts::NoMoreNoSection, NoMoreNoKey(patientId), -1, ivInteger)
      .toLongLong();
}

TBadMeasReport TBadMeasCheck::Run(TTavDataBase &db, int patientId, qint64 measureId, qint64 noMoreNo,
                                  const THooks &hooks, QObject *form) {
  TBadMeasReport report;
  // 2. The declined result still the latest within two hours: no check at all.
  const qint64 neighbour = db.ExecSQL(ResultSql::RecentNeighbour, {patientId, measureId, measureId},
                                      QStringLiteral("ID"), ertInt64)
                               .toLongLong();
  // If the neighbour is the declined id, the whole check is skipped, so a refused result is not
  // offered again while it is still the neighbour.
  if (neighbour == noMoreNo) {
    report.Outcome = TBadMeasOutcome::Skipped;
    return report;
  }
  // 3, 4. The current result against the latest other one within two days, both ways.
  const struct {
    const QString &calc;
    const QString &text;
    int width;
    int height;
    const QString &error;
    // A reference to the report's own flag, so setting it in the loop marks the report.
    bool &shown;
  } warnings[] = {
      {ResultSql::CalcOtherToMe, BadMeasTexts::FirstWarning, BadMeasTexts::kFirstWidth,
       BadMeasTexts::kFirstHeight, BadMeasTexts::Error1, report.FirstWarningShown},
      {ResultSql::CalcMeToOther, BadMeasTexts::SecondWarning, BadMeasTexts::kSecondWidth,
       BadMeasTexts::kSecondHeight, BadMeasTexts::Error2, report.SecondWarningShown},
  };
  // Both directions always run. A failure sets Failed but does not stop the second direction or
  // steps 5 and 6; 1 means a strong difference, 0 means none, and anything else is a failure.
  for (const auto &w : warnings) {
    const int res = Block(db, ResultSql::BadMeasBlockA, w.calc, patientId, measureId);
    if (res == 1) {
      w.shown = true;
      // The hooks are optional; without ShowBadMsg the flag is still set.
      if (hooks.ShowBadMsg) hooks.ShowBadMsg(w.text, w.width, w.height);
    } else if (res != 0) {
      report.Outcome = TBadMeasOutcome::Failed;
      Report(w.error, form);
    }
  }
  // 5, 6. The latest other result within two hours against the one before it within two days.
  int d = Block(db, ResultSql::BadMeasBlockB, ResultSql::CalcOtherToMe, patientId, measureId);
  // The second direction is queried only when the first finds nothing. A positive value is the id
  // of the result to offer.
  if (d == 0) d = Block(db, ResultSql::BadMeasBlockB, ResultSql::CalcMeToOther, patientId, measureId);
  // A negative value is a failure of step 5 or 6.
  if (d < 0) {
    report.Outcome = TBadMeasOutcome::Failed;
    Report(BadMeasTexts::Error3, form);
    return report;
  }
  // Nothing to offer: the outcome stays Nothing, or stays Failed if a warning query failed
  // earlier.
  if (d == 0) return report;
  // 7. Offer it for deletion; a refusal is remembered for the user.
  report.Offered = d;
  // The date-time for day -1 is treated as the value a failed time read returns.
  const QDateTime failed = TTavDataBase::DateTimeFromDays(-1);
  // Any exception in this block, including one thrown by the Reload hook, ends up in the handler
  // below.
  try {
    const QDateTime time =
        db.ExecSQL(ResultSql::MeasureTime, {d}, QStringLiteral("DT_CREATE"), ertDateTime).toDateTime();
    if (time == failed) throw std::runtime_error("the time of the result cannot be read");
    const QString timeText = time.toString(DateDisplayFormat() + QLatin1Char(' ') + ShortTimeDisplayFormat());
    const uint8_t answer = TavMessageDlg(DlgTitles::Information, BadMeasTexts::DeleteQuestion, {timeText},
                                         mtConfirmation, mbYes | mbNo, DlgCaptions::YesNo, 0, form);
    if (answer == mrYes) {
      // The delete must return true; anything else is handled as a failure.
      if (!db.ExecSQL(ResultSql::DeleteMeasure, {d}, QString(), ertBoolean).toBool())
        throw std::runtime_error("the result cannot be deleted");
      report.Outcome = TBadMeasOutcome::Deleted;
      // The outcome is already Deleted before Reload runs, so a throwing Reload still leaves the
      // outcome as Deleted.
      if (hooks.Reload) hooks.Reload();
    } else {
      report.Outcome = TBadMeasOutcome::Declined;
      // The refused id is stored as the user's NoMoreNo entry. A failed write is only logged, and
      // the outcome stays Declined.
      if (!WriteIniValue(SettingsIniPath(), BadMeasTexts::NoMoreNoSection, NoMoreNoKey(patientId), d,
                         ivInteger))
        AddToLog(QStringLiteral("Не удалось записать в settings.ini отказ от удаления тестирования ") +
                     QString::number(d),
                 rtError);
    }
  } catch (const std::exception &e) {
    AddToLog(BadMeasTexts::Error3a + QLatin1Char(' ') + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(BadMeasTexts::Error3a, form);
    // Deleted is kept when only the reload failed after the delete; any other exception turns the
    // outcome into Failed.
    if (report.Outcome != TBadMeasOutcome::Deleted) report.Outcome = TBadMeasOutcome::Failed;
  }
  return report;
}
