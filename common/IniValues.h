// Typed reading and writing of single values in ini files (settings.ini beside the program).
#pragma once

#include <QString>
#include <QVariant>

// Value type codes of ReadIniValue / WriteIniValue.
enum TIniValueType : int {
  ivInteger = 3,   // whole number
  ivFloat = 5,     // floating point
  ivCurrency = 6,  // floating point as well
  ivBoolean = 11,  // stored as 1 / 0
  ivString = 256   // text
};

// The boolean-string rule of the settings files (settings.ini and Data/sx.dat): "0" is false, any
// other integer (decimal, "$" or "0x" hex) true, "true"/"false" in any case are read as such.
// False, with value unchanged, when the text is none of them.
bool ParseBoolText(const QString &text, bool &value);

// Writes Value under [Section] Key with the writer of its type, as plain text (QSettings' ini
// format without its @Variant wrapping, so the file stays readable). Floating point numbers are
// written with a decimal point, booleans as 1 / 0. True on success; false when the type is unknown, the value
// does not convert to the type or the file cannot be written. Never throws.
bool WriteIniValue(const QString &iniFile, const QString &section, const QString &key, const QVariant &value,
                   int valueType);

// Reads [Section] Key with the reader of the type. The default comes back when the file does not
// exist, the key is missing, the text does not read as the type, or the type is unknown.
// Integers: decimal, "$" or "0x" hex. Floats: a decimal point or comma. Booleans: "0" false,
// any other integer true; "true"/"false" in any case are accepted too. Never throws.
QVariant ReadIniValue(const QString &iniFile, const QString &section, const QString &key,
                      const QVariant &defaultValue, int valueType);
