/*
 * Builds the results' mail as HTML by joining strings: an info paragraph, the overall-level table,
 * the organ table, the psycho-emotional table and a closing paragraph. The single and the multi
 * view differ only in how many grade columns each table has. Each grade cell is coloured by
 * MailColourName from the first digit of its displayed text, and each displayed text is escaped
 * before it goes into markup. Lines are joined with CR LF.
 */
#include "results/MailBody.h"

namespace MailBodyTexts {
const QString SubjectPrefix = QStringLiteral("Тестирование от ");
const QString ClosingParagraph = QStringLiteral(
    "<p><b>Внимание!</b> Настоящая сарвограмма показывает состояние Вашего организма только на данный "
    "момент. "
    "Отклонения от нормы на сарвограмме могут быть вызваны нагрузками, стрессом, воздействием окружающей "
    "среды и "
    "пищи. Чтобы получить картину, свободную от внешних воздействий, необходимо сделать не менее пяти "
    "измерений в "
    "течении недели (в спокойной обстановке, лучше утром до еды, душа и приёма лекарств) и проанализировать "
    "их, "
    "построив тенденцию.</p>");
const QString HeaderColour = QStringLiteral("#DFDFDF");
const QString EmptyCellColour = QStringLiteral("White");
}  // namespace MailBodyTexts

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTable = QStringLiteral(
    "<table cellpadding=\"2\" width=\"100%\" border=\"1\" style=\"border-collapse: collapse;\"><tbody>");
const QString kOverall = QStringLiteral("Общий уровень здоровья");

QString Html(const QString &text) { return text.toHtmlEscaped(); }

// The grade code a displayed text stands for: its first character as a digit, else 0.
int FirstDigitCode(const QString &text) {
  // "4" gives 4, while "-2", "" and "abc" give 0, and "0" gives 0 as well. Codes 6 ... 9 come
  // through here unchanged and are left to the callers.
  return !text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9') ? text[0].digitValue()
                                                                                       : 0;
}

QString CellAt(const QStringList &row, qsizetype column) {
  // A row shorter than expected yields an empty cell instead of reading past its end.
  return column < row.size() ? row[column] : QString();
}

// A single view grade cell: white when its text is empty, else the colour of its first digit.
QString SingleGradeCell(const QString &text, const QString &extra = QString()) {
  // Text "3" gives Yellow. Non-empty text without a leading 1 ... 5 also falls through to White by
  // MailColourName's default.
  const QString colour =
      text.isEmpty() ? MailBodyTexts::EmptyCellColour : MailColourName(FirstDigitCode(text));
  return QStringLiteral("<td bgcolor=\"%1\" align=\"center\"%2>%3</td>").arg(colour, extra, Html(text));
}

// A multi view data cell: coloured when its text starts with a grade digit, plain otherwise
// (names, blanks, negative values).
QString MultiCell(const QString &text) {
  // Text "-1" starts with '-', so its code is 0 and the cell is plain. A leading 6 ... 9 is plain
  // too.
  const int code = FirstDigitCode(text);
  if (code >= 1 && code <= 5)
    return QStringLiteral("<td bgcolor=\"%1\" align=\"center\">%2</td>")
        .arg(MailColourName(code), Html(text));
  return QStringLiteral("<td>%1</td>").arg(Html(text));
}

// LEAD is the start of the opening tag, so a caller can put attributes before bgcolor. The default
// gives "<td bgcolor=...".
QString CaptionCell(const QString &caption, const QString &lead = QStringLiteral("<td")) {
  return QStringLiteral("%1 bgcolor=\"%2\" align=\"center\"><b>%3</b></td>")
      .arg(lead, MailBodyTexts::HeaderColour, Html(caption));
}

}  // namespace

QString MailColourName(int code) {
  switch (code) {
    case 1: return QStringLiteral("Red");
    case 2: return QStringLiteral("Orange");
    case 3: return QStringLiteral("Yellow");
    case 4: return QStringLiteral("Lime");
    case 5: return QStringLiteral("#00BF00");
    // This covers 0, negative codes and anything above 5.
    default: return MailBodyTexts::EmptyCellColour;
  }
}

QString BuildSingleMailBody(const TSingleMailView &view) {
  QString body;
  body.reserve(8192);
  body += QStringLiteral("<p>%1</p>").arg(Html(view.Info)) + kCrLf;
  body += QStringLiteral("<p>Тестирование от %1</p>").arg(Html(view.Time)) + kTable +
          QStringLiteral("<tr bgcolor=\"#DFDFDF\" align=\"center\"><td colspan=\"2\"><b>") + kOverall +
          QStringLiteral("</b></td>") + kCrLf;
  body += QStringLiteral("<tr><td width=\"70%\">") + kOverall + QStringLiteral("</td>") + kCrLf;
  // Score gives both the colour and the printed number, so Score 0 prints "0" on White.
  body += QStringLiteral("<td bgcolor=\"%1\" align=\"center\">%2</td></tr>")
              .arg(MailColourName(view.Score))
              .arg(view.Score) +
          kCrLf;
  body += QStringLiteral("</tbody></table>") + kCrLf;
  body += QStringLiteral("<br />") + kTable + kCrLf;
  body += QStringLiteral(
              "<tr bgcolor=\"#DFDFDF\" align=\"center\"><td><b>Органы и системы</b></td><td align=\"center\">"
              "<b>Функциональное состояние</b></td><td align=\"center\"><b>Ресурс, нагрузки и "
              "риски</b></td></tr>") +
          kCrLf;
  // Each organ row is the escaped name followed by two grade cells: the functional grade and then
  // the energy/risk grade.
  for (const QStringList &row : view.Organs)
    body += QStringLiteral("<tr><td>%1</td>").arg(Html(CellAt(row, 0))) + SingleGradeCell(CellAt(row, 1)) +
            SingleGradeCell(CellAt(row, 2)) + QStringLiteral("</tr>") + kCrLf;
  body += QStringLiteral("</tbody></table><br />") + kTable + kCrLf;
  body += QStringLiteral(
              "<tr bgcolor=\"#DFDFDF\" align=\"center\"><td colspan=\"2\"><b>Психоэмоциональные "
              "состояния</b></td>"
              "</tr>") +
          kCrLf;
  for (const QStringList &row : view.Psycho)
    body += QStringLiteral("<tr><td>%1</td>").arg(Html(CellAt(row, 0))) +
            SingleGradeCell(CellAt(row, 1), QStringLiteral(" width=\"10%\"")) + QStringLiteral("</tr>") +
            kCrLf;
  // No CR LF follows the last table, so the body ends with the closing paragraph.
  body += QStringLiteral("</tbody></table>") + MailBodyTexts::ClosingParagraph;
  return body;
}

QString BuildMultiMailBody(const TMultiMailView &view) {
  // n is the number of measurement columns, which is Left's captions minus the name column. With
  // no captions n is 0 and the header loops write nothing.
  const qsizetype n = qMax<qsizetype>(0, view.Left.Captions.size() - 1);
  QString body;
  body.reserve(16384);
  body += QStringLiteral("<p>%1</p>").arg(Html(view.Info)) + kTable + kCrLf;
  body += QStringLiteral("<tr bgcolor=\"#DFDFDF\" align=\"center\"><td width=\"70%\" align=\"center\"><b>") +
          kOverall + QStringLiteral("</b></td>") + kCrLf;
  for (qsizetype c = 1; c <= n; ++c)
    body += QStringLiteral("<td align=\"center\"><b>%1</b></td>").arg(Html(view.Left.Captions[c])) + kCrLf;
  body += QStringLiteral("</tr><tr><td width=\"65%\">") + kOverall + QStringLiteral("</td>") + kCrLf;
  for (qsizetype c = 0; c < n; ++c) {
    // Scores holds one character per column. A missing character gives an empty cell on White.
    const QString digit = c < view.Scores.size() ? QString(view.Scores[c]) : QString();
    body += QStringLiteral("<td bgcolor=\"%1\" align=\"center\">%2</td>")
                .arg(MailColourName(FirstDigitCode(digit)), Html(digit)) +
            kCrLf;
  }
  body += QStringLiteral("</tr></tbody></table>") + kCrLf;
  body += QStringLiteral("<br />") + kTable + kCrLf;
  body += QStringLiteral(
              "<tr bgcolor=\"#DFDFDF\"><td rowspan=\"2\" align=\"center\" width=\"40%\"><b>Органы и "
              "системы</b></td>") +
          kCrLf;
  // Both group headers span n columns: the first for the functional grades, the second for the
  // energy/risk grades.
  body +=
      QStringLiteral("<td colspan=\"%1\" align=\"center\" width=\"30%\"><b>Функциональное состояние</b></td>")
          .arg(n) +
      kCrLf;
  body += QStringLiteral(
              "<td colspan=\"%1\" align=\"center\" width=\"30%\"><b>Ресурс, нагрузки и риски</b></td></tr>")
              .arg(n) +
          kCrLf;

  // The caption row: every column but the left grid's first (under the row span above).
  body += QStringLiteral("<tr>");
  for (qsizetype c = 1; c < view.Left.Captions.size(); ++c) body += CaptionCell(view.Left.Captions[c]);
  // All of Right's captions are written, since Right has no name column.
  for (const QString &caption : view.Right.Captions) body += CaptionCell(caption);
  body += QStringLiteral("</tr>") + kCrLf;
  for (qsizetype r = 0; r < view.Left.Rows.size(); ++r) {
    body += QStringLiteral("<tr>");
    for (const QString &cell : view.Left.Rows[r]) body += MultiCell(cell);
    // Left's rows set the row count. A missing Right row leaves that row with Left's cells only,
    // and Right rows beyond Left's count are never written.
    if (r < view.Right.Rows.size())
      for (const QString &cell : view.Right.Rows[r]) body += MultiCell(cell);
    body += QStringLiteral("</tr>") + kCrLf;
  }

  body += QStringLiteral("</tbody></table><br />") + kTable + kCrLf;
  body += QStringLiteral("<tr>");
  // Only the first caption cell, the state name column, gets the 70% width.
  for (qsizetype c = 0; c < view.Psycho.Captions.size(); ++c)
    body += c == 0 ? CaptionCell(view.Psycho.Captions[c], QStringLiteral("<td width=\"70%\""))
                   : CaptionCell(view.Psycho.Captions[c], QStringLiteral("<td "));
  body += QStringLiteral("</tr>") + kCrLf;
  for (const QStringList &row : view.Psycho.Rows) {
    body += QStringLiteral("<tr>");
    for (const QString &cell : row) body += MultiCell(cell);
    body += QStringLiteral("</tr>") + kCrLf;
  }
  body += QStringLiteral("</tbody></table>") + MailBodyTexts::ClosingParagraph;
  return body;
}

bool IsAcceptedMailAddress(const QString &address) {
  // at is the position of the first "@" counted from 1. "a@bcde" gives 2 and size 6 ≥ 6, so it is
  // taken. "@abcd" gives 1 and "a@bcd" has size 5 < 6, so both are refused; no "@" gives 0.
  const qsizetype at = address.indexOf(QLatin1Char('@')) + 1;  // counting from 1; 0 when absent
  return at >= 2 && address.size() >= at + 4;
}

QString MailSubject(const QString &userName) { return MailBodyTexts::SubjectPrefix + userName; }
