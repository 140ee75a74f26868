#include "ui/DlgFont.h"

#include <QColor>
#include <QWidget>

QFont DlgFontOver(QFont base, const std::optional<TDlgFont> &font) {
  if (!font) return base;
  if (!font->name.isEmpty()) base.setFamily(font->name);
  if (font->pointSize > 0) base.setPointSize(font->pointSize);
  base.setBold(font->bold);
  base.setItalic(font->italic);
  base.setUnderline(font->underline);
  base.setStrikeOut(font->strikeOut);
  return base;
}

void ApplyDlgFontColour(QWidget *widget, const std::optional<TDlgFont> &font, QPalette::ColorRole second) {
  if (!font || font->color.isEmpty() || !QColor::isValidColorName(font->color)) return;
  QPalette pal = widget->palette();
  pal.setColor(QPalette::WindowText, QColor::fromString(font->color));
  pal.setColor(second, QColor::fromString(font->color));
  widget->setPalette(pal);
}

int AverageLetterWidth(const QFontMetrics &fm) {
  return fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
}
