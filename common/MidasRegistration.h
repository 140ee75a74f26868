// PurgeMidasRegistration: recovery step after a failure of the in-memory dataset library.
#pragma once

// Called after a database operation failed with an error that mentions "midas.dll".
// The in-memory tables here are Qt's own and need no registration anywhere, so there is nothing
// to clean up: the routine does nothing.
void PurgeMidasRegistration();
