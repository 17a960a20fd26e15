// The files whose results decide a game (the game's rules, the engine's objects, transforms, physics
// and random draws, the built-in player) compute sines, angles, powers ... through the engine's own
// functions (engine/RuleMath.h, engine::Mathf), never the C library's, whose last bits differ between
// the desktop and the browser. Drawing, sound, UI layout and video may call <cmath> freely.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders and files of the rules; under engine/, the presentation's folders stay out.
const std::vector<std::string> kRuleRoots = {"game", "engine", "app/AutoPlayer.cpp"};
const std::vector<std::string> kPresentation = {"engine/render/", "engine/audio/", "engine/video/",
                                                "engine/ui/"};

// A call of a transcendental of <cmath> or <math.h>, in any spelling (std::sin, ::sinf, sinl,
// __builtin_sinf), that is not a member or another namespace's function.
const std::regex& CallPattern() {
  static const std::regex call(
      R"((^|[^\w.:>])(std::|::)?(__builtin_)?(sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|)"
      R"(sincos|exp|exp2|expm1|log|log2|log10|log1p|pow|hypot|cbrt|erf|erfc|tgamma|lgamma)[fl]?\s*\()");
  return call;
}

// The line without its // comment and with its string and character literals emptied.
std::string Code(const std::string& line, bool& inBlockComment) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (inBlockComment) {
      if (line.compare(i, 2, "*/") == 0) {
        inBlockComment = false;
        ++i;
      }
      continue;
    }
    if (line.compare(i, 2, "//") == 0) break;
    if (line.compare(i, 2, "/*") == 0) {
      inBlockComment = true;
      ++i;
      continue;
    }
    const char c = line[i];
    if (c == '"' || c == '\'') {
      out += c;
      for (++i; i < line.size() && line[i] != c; ++i)
        if (line[i] == '\\') ++i;
      out += c;
      continue;
    }
    out += c;
  }
  return out;
}

bool CallsLibm(const std::string& line) {
  bool inComment = false;
  return std::regex_search(Code(line, inComment), CallPattern());
}

bool IsRuleFile(const std::string& relative) {
  if (!relative.ends_with(".cpp") && !relative.ends_with(".h")) return false;
  for (const std::string& p : kPresentation)
    if (relative.starts_with(p)) return false;
  return true;
}

TEST(RuleMathCalls, ThePatternTellsCallsFromLookAlikes) {
  struct Case {
    const char* line;
    bool flagged;
  };
  const Case cases[] = {
      {"float s = std::sin(a);", true},
      {"return {std::cos(h), 0};", true},
      {"x = sinf(angle) * r;", true},
      {"y = ::atan2f(p.y, p.x);", true},
      {"z = std::pow (2.0f, k);", true},
      {"w = __builtin_expf(v);", true},
      {"d = hypot(x, y);", true},
      {"q = logl(v);", true},
      {"float s = engine::Mathf::Sin(a);", false},
      {"float s = rulemath::Atan2(y, x);", false},
      {"Debug::Log(\"std::sin(x)\");", false},
      {"audio.log().size();", false},
      {"ring->exp(3);", false},
      {"// std::sin(a) would differ on the web", false},
      {"float a = std::sqrt(v) + std::floor(w) + std::fmod(x, 360.0f);", false},
      {"const float cosine = 0.5f;  // cos(60)", false},
      {"int position(int x);", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CallsLibm(c.line), c.flagged) << c.line;
}

TEST(RuleMathCalls, RuleFilesCallOnlyTheEnginesFunctions) {
  const fs::path root = RG_SOURCE_DIR;
  std::vector<std::string> violations;
  int files = 0;
  auto check = [&](const fs::path& file) {
    const std::string relative = fs::relative(file, root).generic_string();
    if (!IsRuleFile(relative)) return;
    ++files;
    std::ifstream in(file);
    std::string line;
    bool inComment = false;
    for (int number = 1; std::getline(in, line); ++number)
      if (std::regex_search(Code(line, inComment), CallPattern()))
        violations.push_back(relative + ":" + std::to_string(number) + ": " + line);
  };
  for (const std::string& r : kRuleRoots) {
    const fs::path p = root / r;
    ASSERT_TRUE(fs::exists(p)) << p;
    if (fs::is_regular_file(p)) {
      check(p);
      continue;
    }
    for (const auto& entry : fs::recursive_directory_iterator(p))
      if (entry.is_regular_file()) check(entry.path());
  }
  EXPECT_GT(files, 50);  // the walk found the tree
  for (const std::string& v : violations)
    ADD_FAILURE() << v << "\n  a rules file calls the C library; use engine::Mathf or engine/RuleMath.h";
}

}  // namespace
