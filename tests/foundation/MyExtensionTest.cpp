/*
 * Checks the helper functions with tables of inputs and expected outputs: text casing, rounding,
 * number formatting, random choice, enum parsing and switching objects on and off. The text,
 * number and enum tests call the helpers directly, while those with random draws or game objects
 * run inside the fixture's engine runtime. The enum tests depend on a name table specialised here
 * for a small local enum.
 */
#include "foundation/MyExtension.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "support/FoundationTestSupport.h"

namespace {
// The values have gaps, so the text "4" can only mean a value and not a position, and "5" matches
// no member.
enum class Fruit { Apple = 1, BlueBerry = 4, Cherry = 9 };
}  // namespace

// ToEnum finds the names of Fruit through this table, so the specialisation has to come before the
// first use of ToEnum<Fruit>.
template <>
struct rg::EnumNames<Fruit> {
  static constexpr std::pair<std::string_view, Fruit> values[] = {
      {"Apple", Fruit::Apple}, {"BlueBerry", Fruit::BlueBerry}, {"Cherry", Fruit::Cherry}};
};

namespace {

using rg::MyExtension;

TEST(MyExtensionText, ToPascalCaseRaisesFirstLettersAndEndsEveryWordWithABlank) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only the blank separates words, and each word, even an empty one, gets a blank after it. "a
  // b" splits into "a", "" and "b", giving "A " + " " + "B "; the empty text is one empty word and
  // gives " ". A tab is part of its word, so "stays" keeps its small letter.
  const Case cases[] = {
      {"a, b c", "A, B C "},
      {"abc", "Abc "},
      {"hello wORLD", "Hello WORLD "},
      {"tab\tstays", "Tab\tstays "},
      {"\xC3\xA9t\xC3\xA9 x", "\xC3\xA9t\xC3\xA9 X "},  // the C locale raises no letters beyond ASCII
      {"", " "},
      {"a  b", "A  B "},
      {" lead", " Lead "},
  };
  for (const Case& c : cases) EXPECT_EQ(MyExtension::ToPascalCase(c.in), c.out) << '"' << c.in << '"';
}

TEST(MyExtensionNumbers, RoundToTenHalvesToTheEvenTen) {
  // 15 is 1.5 tens and goes up to 2, while 25 is 2.5 tens and goes down to 2, so both give 20. For
  // -5 a result of negative zero would pass too, since it compares equal to 0.
  const std::pair<float, float> cases[] = {{5, 0},     {-5, 0},  {14, 10},       {15, 20},    {25, 20},
                                           {35, 40},   {45, 40}, {46, 50},       {24.9f, 20}, {-15, -20},
                                           {-25, -20}, {0, 0},   {99999, 100000}};
  for (auto [in, out] : cases) EXPECT_EQ(MyExtension::RoundToTen(in), out) << in;
}

TEST(MyExtensionNumbers, CommaSeparatedValuesRoundHalvesAwayFromZero) {
  // Rounding comes before grouping, so 999999.5 gains a digit and a second comma. A negative value
  // that rounds to zero loses its sign, as -0.4 shows.
  const std::pair<double, const char*> cases[] = {{999, "999"},
                                                  {1000, "1,000"},
                                                  {1500, "1,500"},
                                                  {2.5, "3"},
                                                  {0.4, "0"},
                                                  {-2.5, "-3"},
                                                  {-0.4, "0"},
                                                  {-1234567, "-1,234,567"},
                                                  {999999.5, "1,000,000"},
                                                  {1e15, "1,000,000,000,000,000"}};
  for (auto [in, out] : cases) EXPECT_EQ(MyExtension::ConvertToCommaSeparatedValue(in), out) << in;
}

class MyExtensionScene : public testsupport::FoundationTest {};

TEST_F(MyExtensionScene, GetRandomObjectPicksAnElementAndAnEmptyListIsAnIndexError) {
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(MyExtension::GetRandomObject(std::vector<std::string>{"only"}), "only");
  const std::vector<int> list{3, 5, 7};
  std::set<int> seen;
  // With even odds, the chance that 100 draws miss one of three elements is about 7 in 10^18, so
  // the full set can be expected without a fixed seed.
  for (int i = 0; i < 100; ++i) seen.insert(MyExtension::GetRandomObject(list));
  EXPECT_EQ(seen, (std::set<int>{3, 5, 7}));
  EXPECT_THROW(MyExtension::GetRandomObject(std::vector<int>{}), std::out_of_range);
}

TEST(MyExtensionEnum, ToEnumIgnoresCaseAndRefusesUnknownNames) {
  EXPECT_EQ(MyExtension::ToEnum<Fruit>("Apple"), Fruit::Apple);
  EXPECT_EQ(MyExtension::ToEnum<Fruit>("blueberry"), Fruit::BlueBerry);
  EXPECT_EQ(MyExtension::ToEnum<Fruit>(" CHERRY "), Fruit::Cherry);
  EXPECT_EQ(MyExtension::ToEnum<Fruit>("4"), Fruit::BlueBerry) << "a number of a declared value";
  // Blanks around a name are accepted above, but not inside it. Lists of names, undeclared numbers
  // and digits followed by letters are refused as well.
  for (const char* bad : {"Banana", "", "5", "Apple,Cherry", "App le", "4x"})
    EXPECT_THROW(MyExtension::ToEnum<Fruit>(bad), std::invalid_argument) << bad;
}

TEST_F(MyExtensionScene, OpenAndCloseSwitchOnlyTheObject) {
  engine::GameObject& panel = engine::GameObject::Create("panel");
  struct Marker : engine::Component {};
  Marker& m = panel.AddComponent<Marker>();
  // Switched off beforehand, so that the check after Open can tell whether the component was
  // enabled along with its object.
  m.enabled(false);

  MyExtension::Close(m);
  EXPECT_FALSE(panel.activeSelf());
  MyExtension::Close(m);
  EXPECT_FALSE(panel.activeSelf()) << "closing a closed object leaves it closed";
  MyExtension::Open(m);
  EXPECT_TRUE(panel.activeSelf());
  MyExtension::Open(m);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_FALSE(m.enabled()) << "the component's own switch is not touched";

  engine::Ref<engine::Component> ref(&m);
  MyExtension::Close(ref);
  EXPECT_FALSE(panel.activeSelf());
  engine::Destroy(panel);
  // Destruction is carried out during the frame; from then on the reference reads as empty.
  rt.Frame(0.1f);
  MyExtension::Open(ref);  // the object is gone: nothing to open
  EXPECT_FALSE(ref);
}

}  // namespace
