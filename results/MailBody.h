// The results' e-mail: the HTML body of the single and the multi view, the subject and the rule
// that accepts a typed address. Pure functions over the texts the window displays.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A grid as displayed: the caption of every column and the displayed text of every cell.
struct TMailGrid {
  QStringList Captions;
  QList<QStringList> Rows;
};

// The single view (one measurement).
struct TSingleMailView {
  QString Info;               // the header's name and age ("Иванов Иван. Возраст: 40")
  QString Time;               // the measurement's date and time as the list shows it
  int Score = 0;              // grade 1..5 of the overall-level light
  QList<QStringList> Organs;  // every organ row: name, functional grade text, energy/risk grade text
  QList<QStringList> Psycho;  // every psycho-emotional row: name, grade text
};

// The multi view (two to five measurements, oldest first, one column each).
struct TMultiMailView {
  QString Info;      // the header's name and age
  QString Scores;    // one digit per measurement: the grade of its light, in column order
  TMailGrid Left;    // column 0 the organ name, then the functional grade of each measurement
  TMailGrid Right;   // the energy/risk grade of each measurement, same rows as Left
  TMailGrid Psycho;  // column 0 the state's name, then its grade in each measurement
};

// The colour a grade code is mailed with: 1 "Red", 2 "Orange", 3 "Yellow", 4 "Lime",
// 5 "#00BF00"; anything else "White" (as an empty cell).
QString MailColourName(int code);

// The bodies, line by line as the mail carries them (CR LF between lines, none at the end). Every
// displayed text (name and age, organ and state names, captions, cell texts) is HTML-escaped, so
// a stored name with markup in it stays text.
QString BuildSingleMailBody(const TSingleMailView &view);
QString BuildMultiMailBody(const TMultiMailView &view);

// A typed address is taken when its first "@" is the second character or later and at least four
// characters follow it; anything else is ignored without a word.
bool IsAcceptedMailAddress(const QString &address);

// "Тестирование от " + the user's name.
QString MailSubject(const QString &userName);

namespace MailBodyTexts {
extern const QString SubjectPrefix;     // "Тестирование от "
extern const QString ClosingParagraph;  // the paragraph both views end with
extern const QString HeaderColour;      // "#DFDFDF"
extern const QString EmptyCellColour;   // "White"
}  // namespace MailBodyTexts
