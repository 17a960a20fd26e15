#pragma once
#include "app/Options.h"

namespace app {

/// Sets up the log, the data directory and the preference store, picks the backend, loads the first
/// scene and runs the main loop. Returns the process exit code (1 for a start-up failure).
int RunApp(const Options& options);

}  // namespace app
