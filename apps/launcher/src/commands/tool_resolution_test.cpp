// Finding a tool's program file: installed folders, the developer's debug
// and release folders, and the bundle search (on only in these tests).

#include "commands/tool_resolution.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "commands/tool_launch.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::launcher {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;

// Holds the same values as the first row of launcher_command_mapping; the expected messages below
// repeat its stem and display name.
const LaunchRow ledger{"launch_ldg", "ledvik_asset_ledger", "Asset Ledger"};

// Creates the parent folders first, because ofstream does not. The file gets no execute
// permission, which is enough here: the resolver asks only for a regular file.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
}

// Each case builds its own folder tree, resolves the ledger row from the case's launcher folder,
// and compares either the found path or the whole error text.
TEST(ToolResolution, TheTable) {
  struct Case {
    const char* name;
    std::vector<std::string> files;    // relative to the root
    std::vector<std::string> folders;  // relative to the root
    std::string launcher;              // relative to the root
    bool bundles;
    std::string found;                 // relative path, or empty
    // Compared only when a path is expected; in failing cases it has no effect.
    bool is_bundle;
    std::string message;               // with {root}
  };
  // Shared by the cases that end in the plain reinstall message. {at} stands for the case's
  // launcher folder, so one text serves both "suite" and the bundle layout.
  const std::string not_found =
      "Could not find Asset Ledger at '{root}/{at}/ledvik_asset_ledger'. Reinstall or rebuild the complete Ledvik "
      "Tools suite.";
  // The two-bundle case lists B before A while its message expects A first, which pins the
  // sorting. The "Debug" case pins that the folder name is compared with case.
  const Case cases[] = {
      {"installed", {"suite/ledvik_asset_ledger"}, {}, "suite", false, "suite/ledvik_asset_ledger", false, ""},
      {"missing", {}, {}, "suite", false, "", false, not_found},
      {"a folder of the name", {}, {"suite/ledvik_asset_ledger"}, "suite", false, "", false, not_found},
      {"release preferred over debug",
       {"target/release/ledvik_asset_ledger", "target/debug/ledvik_asset_ledger"}, {}, "target/debug", false,
       "target/release/ledvik_asset_ledger", false, ""},
      {"debug build only", {"target/debug/ledvik_asset_ledger"}, {}, "target/debug", false, "", false,
       "Dev mode: Asset Ledger has only a debug build, which requires its development server. Run scripts/build "
       "from the repository root and try again (expected release build: {root}/target/release/ledvik_asset_ledger)"},
      {"nothing built", {}, {}, "target/debug", false, "", false,
       "Dev mode: Asset Ledger is not built yet. Run scripts/build from the repository root, then try again."},
      {"Debug is not a build folder", {"target/Debug/ledvik_asset_ledger"}, {}, "target/Debug", false,
       "target/Debug/ledvik_asset_ledger", false, ""},
      {"one sibling bundle", {"Apps/Ledger.app/Contents/MacOS/ledvik_asset_ledger"}, {"Apps/Tools.app/Contents/MacOS"},
       "Apps/Tools.app/Contents/MacOS", true, "Apps/Ledger.app", true, ""},
      {"two sibling bundles",
       {"Apps/B.app/Contents/MacOS/ledvik_asset_ledger", "Apps/A.app/Contents/MacOS/ledvik_asset_ledger"},
       {"Apps/Tools.app/Contents/MacOS"}, "Apps/Tools.app/Contents/MacOS", true, "", false,
       "More than one macOS app contains Asset Ledger ({root}/Apps/A.app, {root}/Apps/B.app). Remove or move the "
       "duplicate bundles before launching so Ledvik cannot open the wrong app."},
      {"no sibling bundle", {}, {"Apps/Tools.app/Contents/MacOS"}, "Apps/Tools.app/Contents/MacOS", true, "", false,
       "Could not find Asset Ledger. Expected '{root}/Apps/Tools.app/Contents/MacOS/ledvik_asset_ledger' beside the "
       "Launcher or an adjacent macOS .app containing 'Contents/MacOS/ledvik_asset_ledger'. Reinstall or rebuild "
       "the complete Ledvik Tools suite."},
      {"bundles off", {"Apps/Ledger.app/Contents/MacOS/ledvik_asset_ledger"}, {"Apps/Tools.app/Contents/MacOS"},
       "Apps/Tools.app/Contents/MacOS", false, "", false, not_found},
  };
  for (const auto& c : cases) {
    TempFolder root;
    for (const auto& f : c.files) touch(root / f);
    for (const auto& d : c.folders) fs::create_directories(root / d);
    // Needed for cases without files, whose launcher folder would otherwise not exist. Creating a
    // folder that is already there is no error.
    fs::create_directories(root / c.launcher);
    auto result = resolve_launcher_tool_executable(root / c.launcher, ledger, c.bundles);
    // Fills the tokens in an expected message: with a root of /tmp/a and a launcher in suite,
    // '{root}/{at}/x' becomes '/tmp/a/suite/x'. Each search restarts at the beginning, so the loop
    // ends only if a value does not contain its own key.
    auto expand = [&](std::string text) {
      for (auto [key, value] : {std::pair<std::string, std::string>{"{root}", root.path().string()}, {"{at}", c.launcher}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
      }
      return text;
    };
    if (c.found.empty()) {
      // ASSERT leaves the whole test on failure, so error() below is read only from a failed
      // result, and the remaining cases are not run.
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), expand(c.message)) << c.name;
    } else {
      // The streamed text is evaluated only when the assertion fails, which is when error() may be
      // read.
      ASSERT_TRUE(result) << c.name << ": " << result.error();
      EXPECT_EQ(result->path, root / c.found) << c.name;
      EXPECT_EQ(result->is_bundle, c.is_bundle) << c.name;
    }
  }
}

// Takes one launcher through a tool's life in order: absent, present but not runnable, then
// removed. Each step relies on the cache and files left by the one before.
TEST(ToolLaunching, RemembersOnlyWhatStillExistsAndReportsStartFailures) {
  TempFolder root;
  const fs::path launcher = root / "ledvik_launcher";
  touch(launcher);
  // The lambda holds `launcher` by reference, so that path must outlive `tools`.
  ToolLauncher tools([&]() -> Result<fs::path, std::string> { return launcher; });
  const LaunchRow vat{"launch_vat", "ledvik_vat_desk", "VAT Desk"};

  auto none = tools.tool_availability();
  ASSERT_TRUE(none);
  // Seven rows in the table; the audit suite's row stands outside it and is not counted.
  ASSERT_EQ(none->size(), 7u);
  for (const auto& record : *none) {
    EXPECT_FALSE(record.available);
    EXPECT_TRUE(record.reason && record.reason->starts_with("Could not find ")) << record.command;
  }

  // Found, then a text file in its place: available, but it cannot start.
  { std::ofstream(root / "ledvik_vat_desk") << "not a program\x01"; }
  // Without execute permission the start would fail on permission, before the format is looked at.
  // The block above has already closed the stream, as Linux refuses to run a file still open for
  // writing.
  fs::permissions(root / "ledvik_vat_desk", fs::perms::owner_all);
  auto records = tools.tool_availability();
  ASSERT_TRUE(records);
  // Index 5 is the VAT Desk row, the sixth in the table; reordering the table breaks this line.
  EXPECT_EQ((*records)[5], (ToolAvailability{"launch_vat", true, std::nullopt}));
  auto launched = tools.launch(vat);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), "Failed to launch VAT Desk: Exec format error");

  // Gone after it was remembered: resolved afresh, with the resolver's text.
  fs::remove(root / "ledvik_vat_desk");
  // The cache still names the removed file; the existence test in resolve_cached() rejects it and
  // the folder is searched again.
  launched = tools.launch(vat);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), "Could not find VAT Desk at '" + (root / "ledvik_vat_desk").string() +
                                  "'. Reinstall or rebuild the complete Ledvik Tools suite.");

  // With an empty cache, launch() has to ask for the launcher's own path, so the provider's error
  // comes back behind the fixed prefix.
  ToolLauncher lost([]() -> Result<fs::path, std::string> { return fail(std::string("No such file")); });
  EXPECT_EQ(lost.launch(vat).error(), "Cannot resolve Launcher path: No such file");
  EXPECT_EQ(tool_availability_json({"launch_vat", false, "x"}), R"({"command":"launch_vat","available":false,"reason":"x"})");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::launcher
