// TfAddPatient: the user editor, a modal dialog that enters or changes one user profile: fields and
// their limits, captions by mode, the password panel (384 / 290 pixels high), the five checks, the
// Russian calendar with its line of today. A name is stored without the blanks around it; a name
// of blanks only is refused like an empty one. The date of birth is what was typed into the date
// field (TDateField: any separators or digits only, the year always with four digits, so a typed
// "10" is never taken for 1910); a text that is no date is refused with "Неверный формат даты!",
// a date before 1900 with "Уточните год рождения.".
//
// Passwords: a profile's PASS holds a salted PBKDF2-HMAC-SHA256 hash (common/PasswordHash.h), never
// the password. The editor shows a protected profile with the box ticked and both fields standing
// for the stored password; leaving both untouched keeps it, typing a new one stores its hash,
// clearing the box removes it.
#pragma once

#include "store/PatientData.h"

#include <QDateTime>
#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TDateField;

class TfAddPatient : public QDialog {
  Q_OBJECT
public:
  static constexpr int kHeightWithPassword = 384;
  static constexpr int kHeightWithoutPassword = 290;

  // Shows the editor for `data` (an empty Name means a new user). On confirmation writes the
  // edited fields back (Pass as a password hash, or the stored value when both password fields
  // were left untouched) and returns true; otherwise leaves `data` as it was.
  static bool Execute(TPatientData &data, QWidget *parent = nullptr);

  // The checks of the confirmation, in order; returns the message of the first that fails, or
  // an empty string. `dateText` is read as typed into a field showing `dateFormat`
  // (common/TypedDate.h); `now` is the present moment; a date of birth before `earliest` (the
  // field's first date; none when invalid) needs its year checked like one of over 150 years.
  static QString CheckInput(const QString &name, const QString &dateText, const QString &dateFormat,
                            bool passwordOn, const QString &pass1, const QString &pass2, const QDateTime &now,
                            const QDate &earliest = QDate());

  explicit TfAddPatient(QWidget *parent = nullptr);

  void SetData(const TPatientData &data);  // fills the fields (entry step 2)
  TPatientData Data() const;               // the confirmed result (entry step 4)
  void SetNowForTesting(const QDateTime &now) { FNow = now; }

  QLineEdit *eName = nullptr;
  TDateField *dtBirthDate = nullptr;
  QComboBox *cbSex = nullptr;
  QLineEdit *eEmail = nullptr;
  QCheckBox *cbPassword = nullptr;
  QWidget *pPass = nullptr;
  QLineEdit *ePassword1 = nullptr;
  QLineEdit *ePassword2 = nullptr;
  QPushButton *bbOk = nullptr;
  QPushButton *bbCancel = nullptr;
  QAction *actSetPassword = nullptr;
  QAction *actSave = nullptr;
  QAction *actCancel = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void ApplyPasswordBox();
  void Save();
  QDateTime Now() const;

  QString FStoredPass;       // the profile's stored password value
  bool FPassEdited = false;  // a password field was edited since SetData
  QDateTime FNow;            // the present moment for tests; invalid = the clock
};
