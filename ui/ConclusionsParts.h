// The parts of the results window that other units fill: printing and the template designer, the
// e-mail, the graphic page, the organ-state window and the long-warning dialog. The window calls
// these through TConclusionsHooks; until a unit fills its part, the call does nothing.
#pragma once

#include <QString>

class QWidget;
class TfConclusions;

// "Печать" (Ctrl+P), enabled in the single, multi and graphic views: prints the page shown.
void PrintConclusions(TfConclusions &window);
// Ctrl+Shift+Alt+E: the report designer with the window's sample values.
void OpenConclusionsDesigner(TfConclusions &window);
// "Отправить по почте", enabled in the single and multi views: asks the address, sets FReceiver and
// starts tSendMail.
void AskConclusionsMail(TfConclusions &window);
// tSendMail (also started 100 ms after showing when the window opened right after a session): the
// mail of the view on the screen to FReceiver (the user's stored address when empty).
void SendConclusionsMail(TfConclusions &window);
// The graphic page was (re)entered (FGr all free): the organ list and the graphs of the page.
void ShowConclusionsGraphic(TfConclusions &window);
// The organ-state window of an organ's row (double click in the single view).
void ShowConclusionsMatrix(int mainColor, int semaphoreColor, int additionalColor, int clr2, int clr1,
                           const QString &nosology, QWidget *parent);
// A long warning of the inconsistent-measurement check in the information dialog of that size.
void ShowConclusionsBadMsg(const QString &text, int width, int height, QWidget *parent);
