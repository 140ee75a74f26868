/*
 * Computes, without widgets, the texts and pixel geometry the message and input dialogs apply.
 * These cover countdown captions, accelerator stripping and line centring, button widths and
 * heights, the button row, fade steps, case conversion and the input dialog's rectangles. Callers
 * pass measured sizes, or a width callback for centring, and apply the results themselves.
 * RoundHalfEven is the one rounding rule used for centring spaces, fade steps and dialog-unit
 * scaling.
 */
#include "ui/MsgDlgRules.h"

#include <algorithm>
#include <cmath>

namespace MsgDlgRules {

int RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff > 0.5) return int(floor) + 1;
  if (diff < 0.5) return int(floor);
  // An exact half goes to the even neighbour; for negatives fmod of an odd floor is -1, so the
  // test is against 0. Example: -2.5 has floor -3, which is odd, giving -2.
  return (std::fmod(floor, 2.0) == 0.0) ? int(floor) : int(floor) + 1;
}

QString CountdownCaption(const QString &caption, int secondsLeft) {
  return caption + QStringLiteral(" (") + QString::number(secondsLeft) + QLatin1Char(')');
}

QString WithoutAccelerator(const QString &caption) {
  QString out;
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      // A "&&" pair yields one "&" and skips its second character; a lone "&", including a
      // trailing one, is dropped.
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

QString CenterCaptionLines(const QString &caption, const std::function<int(const QString &)> &width,
                           int spaceWidth) {
  const QStringList lines = caption.split(QLatin1Char('\n'));
  // A one-line caption or a space width of 0 or less is returned as it is, so the division below
  // never sees zero.
  if (lines.size() < 2 || spaceWidth <= 0) return caption;
  std::vector<int> widths;
  int widest = 0;
  for (const QString &line : lines) {
    widths.push_back(width(line));
    widest = std::max(widest, widths.back());
  }
  QStringList out;
  for (int i = 0; i < lines.size(); ++i) {
    const int k = RoundHalfEven(double(widest - widths[size_t(i)]) / spaceWidth / 2.0);
    out << QString(std::max(0, k), QLatin1Char(' ')) + lines[i];
  }
  return out.join(QLatin1Char('\n'));
}

int NeededButtonWidth(int measured, int platformWidth) {
  // The test is strict: 50 uses the platform width, 51 gives 64.
  return measured > 50 ? measured + 13 : platformWidth;
}

int CommonButtonWidth(const std::vector<int> &measured, int platformWidth) {
  int width = 0;
  // An empty list gives 0.
  for (int m : measured) width = std::max(width, NeededButtonWidth(m, platformWidth));
  return width;
}

// Example: 3 lines at a line height of 16 add 2 × 15 = 30 pixels.
int ExtraButtonHeight(int lines, int lineHeight) { return lines > 1 ? (lines - 1) * (lineHeight - 1) : 0; }

TButtonRow LayoutButtonRow(int count, int buttonWidth, int dialogWidth) {
  TButtonRow row;
  row.dialogWidth = dialogWidth;
  // Here no lefts are produced and the dialog width comes back unchanged.
  if (buttonWidth <= 63 || count <= 0) return row;
  row.custom = true;
  // Example: 3 buttons of 80 give 250; a 280-wide dialog becomes 304 with the row at 27 ((304 −
  // 250) / 2 is also 27); a 400-wide dialog keeps its width with the row at 75.
  const int rowWidth = count * buttonWidth + 5 * (count - 1);
  int left;
  if (dialogWidth < rowWidth + 54) {
    row.dialogWidth = rowWidth + 54;
    left = 27;
  } else {
    left = (dialogWidth - rowWidth) / 2;
  }
  for (int i = 0; i < count; ++i) row.lefts.push_back(left + i * (buttonWidth + 5));
  return row;
}

uint16_t FadeStartSec(uint16_t fadeSec, uint16_t timerSec) { return std::min(fadeSec, timerSec); }

uint8_t FadeStep(uint16_t fadeSec, uint16_t timerSec, uint8_t fadeAlpha) {
  const uint16_t sec = FadeStartSec(fadeSec, timerSec);
  // A zero fade time gives a step of 0, which also keeps the division below away from zero.
  if (sec == 0) return 0;
  // Example: 2 seconds make 33.3 ticks of 60 ms; with fadeAlpha 55, 200 / 33.3 = 6 per tick.
  const double steps = sec * 1000.0 / 60.0;
  return uint8_t(std::clamp(RoundHalfEven((255 - fadeAlpha) / steps), 0, 255));
}

int NextOpacity(int opacity, int step) { return std::max(0, opacity - step); }

QString ChangeCase(const QString &text, bool upper) {
  QString out = text;
  for (QChar &c : out) {
    const ushort u = c.unicode();
    if (upper) {
      // Cyrillic а..я lies exactly 32 code points above А..Я, as in ASCII; ё and Ё lie outside
      // that block and are mapped one to one.
      if ((u >= 'a' && u <= 'z') || (u >= 0x0430 && u <= 0x044F))
        c = QChar(ushort(u - 32));
      else if (u == 0x0451)
        c = QChar(0x0401);
    } else {
      if ((u >= 'A' && u <= 'Z') || (u >= 0x0410 && u <= 0x042F))
        c = QChar(ushort(u + 32));
      else if (u == 0x0401)
        c = QChar(0x0451);
    }
  }
  return out;
}

TInputGeometry InputDialogGeometry(int cx, int cy, int promptWidth, int promptHeight, int editHeight,
                                   int textWidth) {
  // Scales a dialog-unit size as a × b / c with halves to even; with cx 7 a button is 56 × 7 / 4 =
  // 98 pixels wide.
  auto mul = [](int a, int b, int c) { return RoundHalfEven(double(a) * b / c); };
  TInputGeometry g;
  const int labelLeft = mul(8, cx, 5);
  const int labelTop = mul(8, cy, 8);
  const int buttonWidth = mul(56, cx, 4);
  const int buttonHeight = mul(14, cy, 8);
  const int okLeft = mul(30, cx, 4);
  const int cancelLeft = mul(160, cx, 4);
  int width = std::max(mul(240, cx, 4), okLeft + buttonWidth + 110);
  width = std::max(width, promptWidth + 2 * labelLeft + 15);               // the prompt fits
  width = std::max(width, cancelLeft + buttonWidth + labelLeft);           // Cancel stays inside
  // Widening for the pre-filled text stops at 600 pixels, while widening for the prompt has no
  // cap.
  width = std::max(width, std::min(textWidth + 2 * labelLeft + 15, 600));  // the text fits
  g.clientWidth = width;
  // Label and edit are 232 units wide in the base window and grow with it (anchored right).
  const int grow = width - mul(240, cx, 4);
  g.label = QRect(labelLeft, labelTop, mul(232, cx, 4) + grow, promptHeight);
  // QRect::bottom() is top + height − 1, so +1 gives the first free pixel; the edit sits 5 pixels
  // below the label.
  g.edit = QRect(labelLeft, g.label.bottom() + 1 + 5, mul(232, cx, 4) + grow, editHeight);
  const int buttonsTop = g.edit.bottom() + 1 + 10;
  g.ok = QRect(okLeft, buttonsTop, buttonWidth, buttonHeight);
  g.cancel = QRect(cancelLeft, buttonsTop, buttonWidth, buttonHeight);
  // Leaves a 10-pixel margin under the buttons.
  g.clientHeight = buttonsTop + buttonHeight + 10;
  return g;
}

}  // namespace MsgDlgRules
