// A whole file in and out, for the tests' fixtures (header only: tests/common uses it without
// linking the support library).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes content as the whole file (its folder exists); false when it cannot be written.
inline bool WriteTestFile(const QString &path, const QByteArray &content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The whole file; empty when it cannot be read.
inline QByteArray ReadTestFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
