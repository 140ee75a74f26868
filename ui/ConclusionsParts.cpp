#include "ui/ConclusionsParts.h"

// Each part is filled by its own unit; until then the call does nothing.

void AskConclusionsMail(TfConclusions &) {}

void SendConclusionsMail(TfConclusions &) {}
