// TSxSettings: the engineering settings and the device port kept in Data/sx.dat.
//
// File layout: an XML document, root element <settings>, one child element per setting whose text
// is the value, written in this order: coridorNorm, freqDelt, freqDeltRange, fluctuation,
// numMeas, port, version, server, semaphoreDelts, age, allowMeas. Numbers are the edits' texts
// exactly as typed ("0,001" keeps its comma). Check boxes are written -1 (checked) or 0 and read
// with the boolean-string rule of the settings files (ParseBoolText, common/IniValues.h): 0 false,
// any other integer or "True" true ("False" false).
// Note the names: freqDelt holds the significance threshold (about 0.001) and freqDeltRange the
// frequency window (about 20).
#pragma once

#include <QString>

class TSxSettings {
public:
  // Defaults: the initial values of the engineering window's controls.
  QString coridorNorm = QStringLiteral("7");     // "КорN для ОтноКор (%)"
  QString freqDelt = QStringLiteral("0,001");    // "Уровень значимости"
  QString freqDeltRange = QStringLiteral("20");  // "Дельта по частоте"
  QString fluctuation = QStringLiteral("20");    // "Порог флюктуаций"
  QString numMeas = QStringLiteral("3");         // "Число измерений"
  QString port;                                  // serial port name; empty = not chosen yet
  bool version = false;                          // "Врачебная"
  bool server = true;                            // "Сервер"
  bool semaphoreDelts = false;                   // "Относит дельты"
  bool age = false;                              // "Без учета возраста"
  bool allowMeas = true;                         // "Разрешать мерять всегда"

  // Which elements the last Load found (a missing one left its field unchanged).
  struct Present {
    bool coridorNorm = false;
    bool freqDelt = false;
    bool freqDeltRange = false;
    bool fluctuation = false;
    bool numMeas = false;
    bool port = false;
    bool version = false;
    bool server = false;
    bool semaphoreDelts = false;
    bool age = false;
    bool allowMeas = false;
  } present;

  // Applies every element present in the file to its field; others keep their values.
  // A missing file is not an error (true, nothing changes). A file that is not a well-formed
  // settings document changes nothing and gives false with a Russian message in *error.
  // A check-box element whose text is not a boolean is skipped.
  bool Load(const QString &path, QString *error = nullptr);

  // Writes the whole document (creating the folder), replacing the file only when the new one is
  // complete. False with a Russian message in *error when it cannot be written.
  bool Save(const QString &path, QString *error = nullptr) const;

  // Makes port the remembered device port of the file at path; every other setting stays as the
  // file holds it, and a missing file is created with the defaults. A file that exists but is not a
  // settings document is never written (it would lose the settings it holds): false with the
  // Russian message in *error, as when the file cannot be written. The users window and
  // `sarvo-device remember-port` (./run.sh --demo) remember the port through it.
  static bool RememberPort(const QString &path, const QString &port, QString *error = nullptr);
};
