// Pure layout and text rules of the message and input dialogs (no widgets; measured widths in).
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace MsgDlgRules {

// Rounds to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double value);

// The text a button shows while its countdown runs: caption + " (" + n + ")".
QString CountdownCaption(const QString &caption, int secondsLeft);

// A caption as the button paints it: "&&" becomes "&", a single "&" (accelerator) disappears.
QString WithoutAccelerator(const QString &caption);

// Centres the lines of a caption of two or more lines: each line gets k leading spaces,
// k = (widest - width of the line) / space width / 2, rounded halves to even.
// A one-line caption comes back unchanged.
QString CenterCaptionLines(const QString &caption, const std::function<int(const QString &)> &width,
                           int spaceWidth);

// Needed width of one button from the measured width of its widest line with " (N)" appended:
// measured + 13 when above 50 pixels, else the platform's button width.
int NeededButtonWidth(int measured, int platformWidth);
// The largest needed width of all buttons.
int CommonButtonWidth(const std::vector<int> &measured, int platformWidth);

// Extra height of every button (and of the dialog) when a caption has LINES lines.
int ExtraButtonHeight(int lines, int lineHeight);

// The button row. With a common width above 63 pixels the row is n x width + 5 x (n - 1) wide;
// a dialog narrower than row + 54 is widened to it and the row starts 27 pixels from the left,
// otherwise the row is centred; buttons 5 pixels apart. With 63 pixels or less, custom is false
// and the platform's layout stays.
struct TButtonRow {
  bool custom = false;
  int dialogWidth = 0;
  std::vector<int> lefts;
};
TButtonRow LayoutButtonRow(int count, int buttonWidth, int dialogWidth);

// Fading: FABSec = FadeSec cut to TimerSec; the opacity step per 60 ms is
// (255 - FadeAlpha) / (FABSec x 1000 / 60), rounded halves to even.
uint16_t FadeStartSec(uint16_t fadeSec, uint16_t timerSec);
uint8_t FadeStep(uint16_t fadeSec, uint16_t timerSec, uint8_t fadeAlpha);
// One 60 ms fade step: the opacity (0..255) drops by STEP, never below 0.
int NextOpacity(int opacity, int step);

// Upper or lower case of the Latin letters, the Cyrillic letters "А" to "я" and "Ё"/"ё";
// every other character stays.
QString ChangeCase(const QString &text, bool upper);

// The input dialog's geometry from the font's dialog units (cx: average width of "A".."Z",
// "a".."z"; cy: text height) and the measured widths of the prompt and the pre-filled text.
struct TInputGeometry {
  int clientWidth = 0;   // initial width; also the minimum
  int clientHeight = 0;  // fixed
  QRect label;
  QRect edit;
  QRect ok;
  QRect cancel;
};
TInputGeometry InputDialogGeometry(int cx, int cy, int promptWidth, int promptHeight, int editHeight,
                                   int textWidth);

}  // namespace MsgDlgRules
