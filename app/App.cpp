#include "app/App.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/Debug.h"
#include "engine/MainLoop.h"
#include "engine/Runtime.h"
#include "platform/DataDirectory.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"

namespace app {

int RunApp(const Options& options) {
  platform::ConsoleSink console(stderr);
  platform::FileSink file;
  platform::TeeSink tee;
  tee.Add(&console);
  if (!options.logFile.empty()) {
    std::string error;
    if (!file.Open(options.logFile, error)) {
      std::fprintf(stderr, "ringguard: cannot write the log file: %s\n", error.c_str());
      return 1;
    }
    tee.Add(&file);
  }
  engine::Debug::SetSink(&tee);

  std::filesystem::path dataDir =
      options.dataDir.empty() ? platform::DataDirectory::Default() : std::filesystem::path(options.dataDir);
  std::string error;
  if (!platform::DataDirectory::EnsureWritable(dataDir, error)) {
    engine::Debug::LogError("Cannot use the data directory: " + error);
    engine::Debug::SetSink(nullptr);
    return 1;
  }
  platform::PreferenceStore prefs(dataDir);
  platform::PlayerPrefs::Use(&prefs);

  int exitCode = 0;
  {
    engine::Runtime runtime;
    if (options.seedGiven) runtime.random().Seed(options.seed);
    engine::HeadlessBackend backend(options.fps);
    engine::RunLimits limits{.seconds = options.seconds};
    exitCode = engine::RunMainLoop(runtime, backend, limits);
  }
  platform::PlayerPrefs::Use(nullptr);
  engine::Debug::SetSink(nullptr);
  return exitCode;
}

}  // namespace app
