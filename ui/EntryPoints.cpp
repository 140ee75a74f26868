#include "ui/EntryPoints.h"

// Each entry point lives with its window: ShowConclusions in Conclusions.cpp, ShowComment in
// Comment.cpp, ShowExchangeExport and RunExchangeImport in Exchange.cpp, ShowAboutWindow in About.cpp,
// ShowEngineeringWindow in Main.cpp.
