#include "common/MidasRegistration.h"

void PurgeMidasRegistration() {}
