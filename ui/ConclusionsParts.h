// The parts of the results window that other units fill: printing and the template designer, the
// e-mail and the graphic page. The window calls these through TConclusionsHooks (which also lead to
// ShowMatrix, ShowBadMsgDlg, ShowHelp and ShowComment); until a unit fills its part, the call does
// nothing.
#pragma once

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
// "Экспорт записей (EDF)…": the recordings behind the checked results as EDF+ files (one: a file of
// the operator's choice; several: one file each in a chosen folder).
void ExportConclusionsEdf(TfConclusions &window);
// "Экспорт результатов (CSV)…": the checked results as one CSV table.
void ExportConclusionsCsv(TfConclusions &window);
