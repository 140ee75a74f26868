// The mail of what the results window shows: the single or the multi view of TResultsView turned
// into the texts the mail body is built from, so the window and sarvo-db mail the same bytes.
#pragma once

#include "results/MailBody.h"

#include <QString>

class TResultsView;

// The single view as displayed: the header's name and age, the shown result's time as the list
// shows it, the grade of its light, every organ row (name, functional grade, energy/risk grade;
// the panes are not mailed) and every psycho-emotional row (name, grade).
TSingleMailView SingleMailViewOf(const TResultsView &view);
// The multi view as displayed: the name and age, FScores, and the captions and displayed cell
// texts of the left, right and psycho-emotional grids, columns oldest first.
TMultiMailView MultiMailViewOf(const TResultsView &view);
// The body of the view on the screen: the single view's or the multi view's; empty when the view
// shows neither (the trend view, nothing checked).
QString ViewMailBody(const TResultsView &view);
