// Opening modules: the lookup of a module's file in its folders, a system library by soname, and the one
// line of each failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/Module.h"

namespace {

namespace fs = std::filesystem;
using platform::FindModule;
using platform::Module;

TEST(FindModule, TheFirstFolderHoldingTheFileWinsAndAFolderOfThatNameIsNoModule) {
  // The process id keeps two test runs at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("rg-module-" + std::to_string(::getpid()));
  fs::create_directories(root / "a" / "m.so");  // a folder, not a file
  fs::create_directories(root / "b");
  fs::create_directories(root / "c");
  std::ofstream(root / "b" / "m.so") << "b";
  std::ofstream(root / "c" / "m.so") << "c";
  std::string error;
  // a/m.so exists but is a folder, so the search goes on to b. c holds the file too, but comes
  // later.
  EXPECT_EQ(FindModule("m.so", {root / "a", root / "b", root / "c"}, error), root / "b" / "m.so");
  // An empty folder path does not end the search, and with c now ahead of b the other file wins.
  EXPECT_EQ(FindModule("m.so", {{}, root / "c", root / "b"}, error), root / "c" / "m.so");
  EXPECT_FALSE(FindModule("other.so", {root / "a", root / "b"}, error));
  EXPECT_EQ(error, "no other.so in " + (root / "a").string() + " or " + (root / "b").string());
  EXPECT_FALSE(FindModule("m.so", {}, error));
  EXPECT_EQ(error, "no m.so in any folder");
  // The checks above are EXPECTs, which do not leave the test, so a failed one still reaches this
  // cleanup.
  fs::remove_all(root);
}

TEST(Module, ASystemLibraryOpensBySonameAndGivesItsFunctions) {
  std::string error;
  std::optional<Module> libm = Module::Open("libm.so.6", error);
  ASSERT_TRUE(libm) << error;
  using Cos = double(double);
  // The template argument is the function type itself, so the result is a plain function pointer.
  // libm stays in scope until after the call through it.
  Cos* cosine = libm->Function<Cos>("cos", error);
  ASSERT_NE(cosine, nullptr) << error;
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(Module, EachFailureIsOneLineThatNamesTheFileAndTheReason) {
  std::string error;
  EXPECT_FALSE(Module::Open("/nonexistent/rg.so", error));
  // The text after the file name is the dynamic loader's own wording, compared in full, so the
  // name must not show up a second time.
  EXPECT_EQ(error,
            "cannot load /nonexistent/rg.so: cannot open shared object file: No such file or directory");
  EXPECT_FALSE(Module::Open("", error));
  EXPECT_EQ(error, "cannot load a module without a name");

  std::optional<Module> libm = Module::Open("libm.so.6", error);
  ASSERT_TRUE(libm) << error;
  EXPECT_EQ(libm->Symbol("rg_no_such_symbol", error), nullptr);
  // rfind from position 0 can match at the start alone, which makes this a prefix test and leaves
  // the loader's reason in the brackets open.
  EXPECT_EQ(error.rfind("libm.so.6 has no rg_no_such_symbol (", 0), 0u) << error;
  // A missing entry point is told apart from a missing symbol: the same kind of lookup fails, but
  // the message speaks of the game's version and what to do.
  EXPECT_EQ(libm->EntryPoint<void()>("ringguard_thing_v2", error), nullptr);
  EXPECT_EQ(error,
            "libm.so.6 is not a module of this game's version: it has no entry point ringguard_thing_v2 "
            "(rebuild or reinstall the game)");
}

}  // namespace
