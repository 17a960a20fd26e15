// The map of the tree stays true: every source file that docs/architecture.md names exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

TEST(ArchitectureDoc, EveryFileItNamesExists) {
  const std::filesystem::path root = RG_SOURCE_DIR;
  std::ifstream in(root / "docs" / "architecture.md");
  ASSERT_TRUE(in) << "docs/architecture.md is missing";
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  // The path must have at least one folder, so a bare "README.md" is not checked. The lookahead
  // stops "web/index.html" from matching as "web/index.h".
  static const std::regex path(
      R"(\b((?:[A-Za-z0-9_]+/)+[A-Za-z0-9_.]+\.(?:cpp|h|md|sh|html|js|mjs|txt))(?![A-Za-z0-9_]))");
  int named = 0;
  for (std::sregex_iterator it(doc.begin(), doc.end(), path), end; it != end; ++it, ++named)
    EXPECT_TRUE(std::filesystem::exists(root / (*it)[1].str())) << (*it)[1].str() << " is named but missing";
  // Without this floor, a map with no matching paths would pass with nothing checked. Repeated
  // mentions count again.
  EXPECT_GT(named, 20) << "the map names the files of the road of a kill and a loss";
}

}  // namespace
