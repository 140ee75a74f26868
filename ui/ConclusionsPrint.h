// Printing from the results window ("Печать", by the page shown) and its template editor
// (Ctrl+Shift+Alt+E): the questions, the graph pictures in Data/, the report data of results/
// and the print preview. The entry points PrintConclusions and OpenConclusionsDesigner
// (ui/ConclusionsParts.h) are defined here.
#pragma once

#include <QString>
#include <QStringList>

class TfConclusions;

namespace PrintTexts {
extern const QString ChooseType;       // "Выберите тип печати."
extern const QStringList TypeButtons;  // "Цветная", "Чёрно-белая", "&Отмена"
extern const QString ChooseLayout;     // "Выберите вариант печати."
extern const QStringList LayoutButtons;  // "На одном листе", "На разных листах", "&Отмена"
extern const QString PictureFailed;  // "Не удалось сохранить рисунок графика в файл \"%1\"."
}  // namespace PrintTexts

// Data/Pict1.bmp ... Data/Pict3.bmp: the picture of graph slot SLOT (0 ... 2) while it is printed.
QString GraphPicturePath(int slot);

// The template the designer opens: the one the window loaded last, else the one of the page shown
// (S, M, or Gr1 for the graphs).
QString DesignerTemplateName(TfConclusions &window);
