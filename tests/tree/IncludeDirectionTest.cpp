// Reads the include lines of every source file of the tree and checks them against the map of layers
// in docs/architecture.md: a layer includes itself and the layers below it, never one above, and only
// app/ and backends/ see SDL; no game-layer file sees curl or stb.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Folder -> the project folders its files may include (its own folder is always allowed).
const std::map<std::string, std::set<std::string>>& AllowedLayers() {
  static const std::map<std::string, std::set<std::string>> map = {
      {"engine", {}},
      {"platform", {"engine"}},
      {"foundation", {"platform", "engine"}},
      {"services", {"foundation", "platform", "engine"}},
      {"screens", {"services", "foundation", "platform", "engine"}},
      {"game", {"screens", "services", "foundation", "platform", "engine"}},
      {"scenes", {"game", "screens", "services", "foundation", "platform", "engine"}},
      {"backends", {"platform", "engine"}},
      {"app", {"scenes", "game", "screens", "services", "foundation", "platform", "engine", "backends"}},
      {"server", {"services", "platform", "engine"}},
      {"tools", {"scenes", "game", "screens", "services", "foundation", "platform", "engine", "backends"}},
  };
  return map;
}

// Libraries that belong to the device side: which folders may include them.
struct LibraryRule {
  std::regex header;
  std::set<std::string> allowedIn;
  const char* what;
};
const std::vector<LibraryRule>& LibraryRules() {
  static const std::vector<LibraryRule> rules = {
      {std::regex(R"(^SDL)"), {"backends", "app", "tools"}, "SDL"},
      {std::regex(R"(^curl/)"), {"platform"}, "curl"},
      {std::regex(R"(^stb)"), {"platform", "backends", "tools"}, "stb"},
      {std::regex(R"(^(png|pngconf|jpeglib|jerror|jconfig|jmorecfg|zlib)\.h$)"),
       {"platform"},
       "libpng and libjpeg"},
  };
  return rules;
}

struct Violation {
  std::string where;  // file:line
  std::string line;
  std::string why;
};

std::vector<Violation> CheckTree(const fs::path& root) {
  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Violation> out;
  for (const auto& [layer, allowed] : AllowedLayers()) {
    if (!fs::exists(root / layer)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::string text;
      for (int number = 1; std::getline(in, text); ++number) {
        std::smatch m;
        if (!std::regex_search(text, m, includeLine)) continue;
        const std::string header = m[2];
        const std::string where = fs::relative(entry.path(), root).string() + ":" + std::to_string(number);
        const std::string top = header.substr(0, header.find('/'));
        if (m[1] == "\"" && header.find('/') != std::string::npos && AllowedLayers().count(top) &&
            top != layer && !allowed.count(top)) {
          out.push_back({where, text, layer + "/ may not include " + top + "/"});
        }
        for (const LibraryRule& rule : LibraryRules()) {
          if (std::regex_search(header, rule.header) && !rule.allowedIn.count(layer))
            out.push_back({where, text, std::string(rule.what) + " is not for " + layer + "/"});
        }
      }
    }
  }
  return out;
}

TEST(IncludeDirection, EveryIncludePointsDownTheLayers) {
  const std::vector<Violation> violations = CheckTree(RG_SOURCE_DIR);
  for (const Violation& v : violations) ADD_FAILURE() << v.where << ": " << v.why << "\n    " << v.line;
  EXPECT_TRUE(violations.empty());
}

// The checker itself: a tree with one upward include, one SDL include in the game and one clean file.
TEST(IncludeDirection, TheCheckerNamesTheFileAndLineOfAnUpwardInclude) {
  const fs::path root = fs::temp_directory_path() / ("rg-include-direction-" + std::to_string(::getpid()));
  fs::create_directories(root / "services");
  fs::create_directories(root / "game");
  std::ofstream(root / "services" / "Up.cpp") << "#include <string>\n\n#include \"game/GameManager.h\"\n";
  std::ofstream(root / "game" / "Sdl.cpp") << "#include <SDL2/SDL.h>\n";
  std::ofstream(root / "game" / "Fine.cpp")
      << "#include \"services/SoundManager.h\"\n#include \"game/Data.h\"\n";
  const std::vector<Violation> violations = CheckTree(root);
  fs::remove_all(root);
  ASSERT_EQ(violations.size(), 2u);
  std::set<std::string> where;
  for (const Violation& v : violations) where.insert(v.where + " " + v.why);
  EXPECT_TRUE(where.count("services/Up.cpp:3 services/ may not include game/"));
  EXPECT_TRUE(where.count("game/Sdl.cpp:1 SDL is not for game/"));
}

}  // namespace
