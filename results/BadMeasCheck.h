// The inconsistent-measurement check of the results window: the current result against the user's
// recent ones; a strong difference of the organ sums is warned about, and a recent result that
// stands out is offered for deletion. A refusal is remembered per user in settings.ini.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class TTavDataBase;

namespace BadMeasTexts {
extern const QString FirstWarning;   // the other result's sum is 1.19 times the current one's or more
extern const QString SecondWarning;  // the current sum is 1.19 times the other's or more
constexpr int kFirstWidth = 706;
constexpr int kFirstHeight = 308;
constexpr int kSecondWidth = 723;
constexpr int kSecondHeight = 380;
extern const QString Error1;  // "Ошибка проверки результата тестирования (1)!"
extern const QString Error2;   // "... (2)!"
extern const QString Error3;   // "... (3)!"
extern const QString Error3a;  // "... (3а)!"
// "Удалить тестирование, где наблюдалось сильное отличие оценок: %0?" (%0: the result's time)
extern const QString DeleteQuestion;
extern const QString NoMoreNoSection;  // "NoMoreNo"
}  // namespace BadMeasTexts

// What the check did.
enum class TBadMeasOutcome {
  Skipped,   // the declined result is still the latest within two hours: nothing was checked
  Nothing,   // no result to offer for deletion
  Declined,  // the offer was declined; the result's id is remembered for the user
  Deleted,   // the offered result was deleted
  Failed     // a statement failed (reported)
};

struct TBadMeasReport {
  TBadMeasOutcome Outcome = TBadMeasOutcome::Nothing;
  bool FirstWarningShown = false;
  bool SecondWarningShown = false;
  qint64 Offered = 0;  // the result offered for deletion, 0 for none
};

class TBadMeasCheck {
public:
  // ShowBadMsg shows a long warning in the information dialog of the given size; Reload reads the
  // measurement list again keeping its current row (it may throw).
  struct THooks {
    std::function<void(const QString &text, int width, int height)> ShowBadMsg;
    std::function<void()> Reload;
  };

  // The key of a user in the section NoMoreNo: "p" followed by the user id.
  static QString NoMoreNoKey(int patientId);
  // The declined result of a user (settings.ini beside the program), -1 when none.
  static qint64 ReadNoMoreNo(int patientId);

  // Runs the check for the user's result measureId (the current row of the list), with the result
  // the user declined to delete (FNoMoreNo). Every failure is logged and shown in the error dialog
  // centred on form.
  static TBadMeasReport Run(TTavDataBase &db, int patientId, qint64 measureId, qint64 noMoreNo,
                            const THooks &hooks, QObject *form = nullptr);
};
