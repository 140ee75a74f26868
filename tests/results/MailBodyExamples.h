// A single and a multi view and the bodies they are mailed as, written out line by line.
#pragma once

#include "results/MailBody.h"

#include <QStringList>

namespace MailExamples {

// Every table in both bodies starts with this text. It is always added to the end of the line
// before it, so it never gets a line of its own.
inline const QString kTable = QStringLiteral(
    "<table cellpadding=\"2\" width=\"100%\" border=\"1\" style=\"border-collapse: collapse;\"><tbody>");
// The closing warning follows the last table's closing tag on the same line, so it ends both
// bodies with no line break after it.
inline const QString kClosing = QStringLiteral(
    "<p><b>Внимание!</b> Настоящая сарвограмма показывает состояние Вашего организма только на данный "
    "момент. "
    "Отклонения от нормы на сарвограмме могут быть вызваны нагрузками, стрессом, воздействием окружающей "
    "среды и "
    "пищи. Чтобы получить картину, свободную от внешних воздействий, необходимо сделать не менее пяти "
    "измерений в "
    "течении недели (в спокойной обстановке, лучше утром до еды, душа и приёма лекарств) и проанализировать "
    "их, "
    "построив тенденцию.</p>");

// Each organ row holds a caption, a functional grade and a risk grade; each psycho row holds a
// caption and a grade. The empty grades of "Матка" and "Депрессия" show how a missing grade comes
// out: a White cell with no text.
inline TSingleMailView SingleView() {
  TSingleMailView view;
  view.Info = QStringLiteral("Иванов Иван. Возраст: 40");
  view.Time = QStringLiteral("01.09.2024 12:00");
  view.Score = 4;
  view.Organs = {{"Сердце", "4", "3"}, {"Матка", "2", ""}, {"Печень", "5", "1"}};
  view.Psycho = {{"Тревожность", "3"}, {"Депрессия", ""}};
  return view;
}

// The single body's lines are joined by CRLF with none after the last line. Grades map to colours:
// 1 Red, 2 Orange, 3 Yellow, 4 Lime, 5 #00BF00, and empty to White.
inline QString SingleBody() {
  return QStringList{
      "<p>Иванов Иван. Возраст: 40</p>",
      "<p>Тестирование от 01.09.2024 12:00</p>" + kTable +
          "<tr bgcolor=\"#DFDFDF\" align=\"center\"><td colspan=\"2\"><b>Общий уровень здоровья</b></td>",
      "<tr><td width=\"70%\">Общий уровень здоровья</td>",
      "<td bgcolor=\"Lime\" align=\"center\">4</td></tr>",
      "</tbody></table>",
      "<br />" + kTable,
      "<tr bgcolor=\"#DFDFDF\" align=\"center\"><td><b>Органы и системы</b></td><td align=\"center\">"
      "<b>Функциональное состояние</b></td><td align=\"center\"><b>Ресурс, нагрузки и риски</b></td></tr>",
      "<tr><td>Сердце</td><td bgcolor=\"Lime\" align=\"center\">4</td>"
      "<td bgcolor=\"Yellow\" align=\"center\">3</td></tr>",
      "<tr><td>Матка</td><td bgcolor=\"Orange\" align=\"center\">2</td>"
      "<td bgcolor=\"White\" align=\"center\"></td></tr>",
      "<tr><td>Печень</td><td bgcolor=\"#00BF00\" align=\"center\">5</td>"
      "<td bgcolor=\"Red\" align=\"center\">1</td></tr>",
      "</tbody></table><br />" + kTable,
      "<tr bgcolor=\"#DFDFDF\" align=\"center\"><td colspan=\"2\"><b>Психоэмоциональные "
      "состояния</b></td></tr>",
      "<tr><td>Тревожность</td><td bgcolor=\"Yellow\" align=\"center\" width=\"10%\">3</td></tr>",
      "<tr><td>Депрессия</td><td bgcolor=\"White\" align=\"center\" width=\"10%\"></td></tr>",
      "</tbody></table>" + kClosing,
  }
      .join("\r\n");
}

// Each date caption holds the date and time separated by CRLF. Scores has one digit per column, so
// "45" gives 4 and 5. Right rows have no caption cell, and their columns follow the two dates of
// Left.
inline TMultiMailView MultiView() {
  const QString first = QStringLiteral("01.09\r\n12:00"), second = QStringLiteral("02.09\r\n08:30");
  TMultiMailView view;
  view.Info = QStringLiteral("Иванов Иван. Возраст: 40");
  view.Scores = QStringLiteral("45");
  view.Left.Captions = {"Органы и системы", first, second};
  // The grades "0" and "-1" are outside 1 to 5; the body writes them as plain cells with no colour
  // or alignment.
  view.Left.Rows = {{"Сердце", "4", "0"}, {"Почки", "-1", "5"}};
  view.Right.Captions = {first, second};
  // A blank " " risk grade also becomes a plain cell that keeps its space, unlike the White cell
  // of the single view.
  view.Right.Rows = {{"3", " "}, {"2", "1"}};
  view.Psycho.Captions = {"Психоэмоциональные состояния", first, second};
  view.Psycho.Rows = {{"Тревожность", "3", "4"}};
  return view;
}

// The captions' own CRLFs are joined into the lines here, so splitting on CRLF also splits inside
// a caption. This is harmless because both sides are split the same way.
inline QString MultiBody() {
  const QString first = QStringLiteral("01.09\r\n12:00"), second = QStringLiteral("02.09\r\n08:30");
  // This grey header cell is used four times in the organ table's second header row: two date
  // columns for the functional state and two for the risks.
  const QString cap = QStringLiteral("<td bgcolor=\"#DFDFDF\" align=\"center\"><b>%1</b></td>");
  return QStringList{
      "<p>Иванов Иван. Возраст: 40</p>" + kTable,
      "<tr bgcolor=\"#DFDFDF\" align=\"center\"><td width=\"70%\" align=\"center\"><b>Общий уровень "
      "здоровья</b></td>",
      "<td align=\"center\"><b>" + first + "</b></td>",
      "<td align=\"center\"><b>" + second + "</b></td>",
      "</tr><tr><td width=\"65%\">Общий уровень здоровья</td>",
      "<td bgcolor=\"Lime\" align=\"center\">4</td>",
      "<td bgcolor=\"#00BF00\" align=\"center\">5</td>",
      "</tr></tbody></table>",
      "<br />" + kTable,
      "<tr bgcolor=\"#DFDFDF\"><td rowspan=\"2\" align=\"center\" width=\"40%\"><b>Органы и системы</b></td>",
      "<td colspan=\"2\" align=\"center\" width=\"30%\"><b>Функциональное состояние</b></td>",
      "<td colspan=\"2\" align=\"center\" width=\"30%\"><b>Ресурс, нагрузки и риски</b></td></tr>",
      "<tr>" + cap.arg(first) + cap.arg(second) + cap.arg(first) + cap.arg(second) + "</tr>",
      "<tr><td>Сердце</td><td bgcolor=\"Lime\" align=\"center\">4</td><td>0</td>"
      "<td bgcolor=\"Yellow\" align=\"center\">3</td><td> </td></tr>",
      "<tr><td>Почки</td><td>-1</td><td bgcolor=\"#00BF00\" align=\"center\">5</td>"
      "<td bgcolor=\"Orange\" align=\"center\">2</td><td bgcolor=\"Red\" align=\"center\">1</td></tr>",
      "</tbody></table><br />" + kTable,
      "<tr><td width=\"70%\" bgcolor=\"#DFDFDF\" align=\"center\"><b>Психоэмоциональные состояния</b></td>"
      "<td  bgcolor=\"#DFDFDF\" align=\"center\"><b>" +
          first + "</b></td><td  bgcolor=\"#DFDFDF\" align=\"center\"><b>" + second + "</b></td></tr>",
      "<tr><td>Тревожность</td><td bgcolor=\"Yellow\" align=\"center\">3</td>"
      "<td bgcolor=\"Lime\" align=\"center\">4</td></tr>",
      "</tbody></table>" + kClosing,
  }
      .join("\r\n");
}

}  // namespace MailExamples
