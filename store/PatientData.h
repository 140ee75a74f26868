// TPatientData: the current user as handed between the windows.
#pragma once

#include <QDate>
#include <QString>

struct TPatientData {
  int Id = 0;        // ID_PATIENT of PATIENTS
  QString Name;      // the user's name
  QDate BirthDay;    // date of birth
  bool Sex = false;  // true = male (SEX = 1), false = female
  QString Email;     // RECEIVER_EMAIL, several addresses separated by commas
  QString Pass;      // PASS as stored (a password hash); empty = no password
};
