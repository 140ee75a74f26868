// The words of the results window: the description panes of the single view, the psycho-emotional
// state, the trend summaries and the overall-level texts. Each function answers for one pane; an
// empty optional means "leave the pane as it is".
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace ResultTexts {
extern const QString PatientInfoFormat;  // "%1. Возраст: %2" (name, age)
extern const QString TopInfo;            // the trend view's heading in the header strip
extern const QString CommentCaption;     // "Комментарий к измерению"
extern const QString RisksCaption;  // "Риски развития заболеваний с учётом тенденций"
extern const QString OrgansCaption;      // "Органы и системы"
extern const QString PsychoCaption;      // "Психоэмоциональные состояния"
extern const QString FunctionalCaption;  // "Функциональное состояние"
extern const QString EnergyCaption;  // "Энергетический ресурс, нагрузки и риски заболеваний (ситуационные)"
}  // namespace ResultTexts

// Whole years from the birth date to the day (|days| / 365.25, truncated).
int AgeOn(const QDate &birthDay, const QDate &day);
// "Name. Возраст: N".
QString PatientInfoText(const QString &name, int age);

// "Функциональное состояние" pane of the single view for the code a of coeff1 (1 ... 5).
std::optional<QString> FunctionalPaneText(int a);
// The energy pane for the displayed coeff2 text of the row, the row's organ name and the user's
// age: the age text when coeff2 is empty, a blank or has a "-"; else the text of its code, the
// low-grade note (codes 1 ... 3), the cycle note (uterus and tubes, age 12 ... 60, code <= 3) and
// the ectomy note (uterus, tubes, thyroid, kidneys), each after a line break.
std::optional<QString> EnergyPaneText(const QString &coeff2Text, const QString &organName, int age);
// The psycho-emotional pane (mResultDesc) of the single view for a state's code.
std::optional<QString> PsychoStateText(int code);

// The summary grade of five trend count cells (displayed texts): the weighted mean of the grades
// 1 ... 5, rounded with RoundValue; 0 when every count is 0.
int TrendSummaryGrade(const QStringList &countTexts);
// The trend memos by summary grade (0: empty).
QString OrganTrendText(int grade);   // mOrganInfo
QString NosolTrendText(int grade);   // mNosolInfo
QString PsychoTrendText(int grade);  // mResultDesc

// The overall-level texts by the light's colour code (1 red ... 5 green): mSingleResult of the
// single view, mTopInfo of the trend view.
QString SingleLevelText(int colourCode);
QString TrendLevelText(int colourCode);

// The line of a pane text shown in a grid row (row 0 is the header row), empty past its end.
QString PaneLine(const QString &paneText, int gridRow);
