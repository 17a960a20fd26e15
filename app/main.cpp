// Entry point of `ringguard`: parse the command line, then run the app.
#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::Options options;
  std::string error;
  if (!app::ParseOptions(args, options, error)) {
    std::fprintf(stderr, "ringguard: %s\nTry 'ringguard --help' for the list of options.\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(app::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(app::VersionText().c_str());
    return 0;
  }
  return app::RunApp(options);
}
