// Reading a written PDF back with poppler's tools: its text, its page count, a page as a picture.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

namespace PdfTools {

inline QString Run(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of every page in reading order (the lines of a table cell stay together).
inline QString Text(const QString &pdf) {
  return Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

inline int Pages(const QString &pdf) {
  const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
  const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Page PAGE (1-based) as a picture of DPI dots per inch.
inline QImage Page(const QString &pdf, int page, int dpi = 50) {
  QTemporaryDir dir;
  const QString prefix = dir.filePath(QStringLiteral("page"));
  Run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                   QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                   QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
  return QImage(prefix + QStringLiteral(".png"));
}

// Pixels of a bright strong colour (the grade colours, the graphs), as opposed to black, white,
// greys and the navy of headings.
inline int ColouredPixels(const QImage &image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.hsvSaturation() > 128 && c.value() > 180) ++count;
    }
  return count;
}

}  // namespace PdfTools
