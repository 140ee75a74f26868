// Conversion between text and the Windows-1251 code page of the log and export files.
#pragma once

#include <QByteArray>
#include <QString>

// Text to Windows-1251 bytes; a character without a Windows-1251 form becomes '?'.
QByteArray ToCp1251(const QString &text);

// Windows-1251 bytes to text; the one unassigned byte (0x98) becomes '?'.
QString FromCp1251(const QByteArray &bytes);
