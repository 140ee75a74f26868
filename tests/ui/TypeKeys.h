// Typing as a person does: every key goes through the window system to whatever has the focus at
// that moment (a field, the drop-down calendar it opened, the next field after Tab), shortcuts and
// all.
#pragma once

#include "common/DisplayFormats.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

// The keys reach the focus window: WaitForKeyboard first.
// SCRIPT is typed character by character; a key name in braces ("{Tab}", "{End}", "{Backspace}",
// "{Ctrl+V}", "{Alt+Down}", "{Return}") is one key press with its modifiers.
// Waits until WINDOW has the keyboard (a dialog shown over another window is active a moment
// before the keys go to it).
inline bool WaitForKeyboard(QWidget &window) {
  return QTest::qWaitFor(
      [&] { return window.windowHandle() && QGuiApplication::focusWindow() == window.windowHandle(); });
}

inline void TypeKeys(const QString &script) {
  for (int i = 0; i < script.size(); ++i) {
    if (script[i] == QLatin1Char('{')) {
      const int end = script.indexOf(QLatin1Char('}'), i);
      const QKeyCombination key = QKeySequence::fromString(script.mid(i + 1, end - i - 1))[0];
      QTest::sendKeyEvent(QTest::Click, static_cast<QWidget *>(nullptr), key.key(), QString(),
                          key.keyboardModifiers());
      i = end;
      continue;
    }
    const QChar c = script[i];
    // a letter's key is its capital (Qt::Key_A, or 0x42E for "ю"); other characters are their own key
    QTest::sendKeyEvent(QTest::Click, static_cast<QWidget *>(nullptr), Qt::Key(c.toUpper().unicode()),
                        QString(c), Qt::NoModifier);
  }
}

// A date as an operator types it: DAY, MONTH and YEAR in the order of the program's date format
// (day first under a Russian system), joined by SEPARATOR.
inline QString DateAsTyped(const QString &day, const QString &month, const QString &year,
                           const QString &separator) {
  const QString format = DateDisplayFormat();
  QList<std::pair<qsizetype, QString>> parts{{format.indexOf(QLatin1Char('d')), day},
                                             {format.indexOf(QLatin1Char('M')), month},
                                             {format.indexOf(QLatin1Char('y')), year}};
  std::sort(parts.begin(), parts.end());
  QStringList ordered;
  for (const auto &part : parts) ordered << part.second;
  return ordered.join(separator);
}
