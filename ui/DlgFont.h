// The font of a message or input dialog: the caller's TDlgFont over a base font, its colour, and
// the average letter width the dialog units are measured in.
#pragma once

#include "common/DialogService.h"

#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <optional>

class QWidget;

// The base font with the caller's name (when not empty), size and style applied.
QFont DlgFontOver(QFont base, const std::optional<TDlgFont> &font);
// Gives the widget's window text and the given second role the caller's colour, when it names one.
void ApplyDlgFontColour(QWidget *widget, const std::optional<TDlgFont> &font, QPalette::ColorRole second);
// Average width of the 52 letters "A" to "Z" and "a" to "z".
int AverageLetterWidth(const QFontMetrics &fm);
