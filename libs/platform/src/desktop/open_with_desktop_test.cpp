/*
 * Tests the openers against a small shell script that stands in for the desktop's handler and
 * records the arguments it was given. Refused targets are recognised by the missing record,
 * accepted ones by its exact text. Where a test needs the handler to have finished, it either
 * calls start_handler and waits on the child, or polls the record, because the ordinary openers
 * return before the handler is done. The last two tests cover the waiting form's exit status and a
 * handler that does not exist.
 */
#include "ledvik/platform/desktop/open_with_desktop.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "desktop/desktop_launch.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::eventually;
using testing::read_text;
using testing::TempFolder;

// A stand-in for xdg-open that writes its argument count and arguments,
// one per line, to a file beside itself.
class StandIn {
 public:
  // In the script $0 is its own path, so the record lands at opener.args, the name that record()
  // returns. The first line written is the argument count, which shows whether a target was split.
  StandIn() {
    testing::write_text(script(), "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args\"\n");
    // The execute bit is required, since the script is started as a program.
    fs::permissions(script(), fs::perms::owner_all);
    handler_.program = script().string();
  }
  [[nodiscard]] fs::path script() const { return folder_ / "opener"; }
  [[nodiscard]] fs::path record() const { return folder_ / "opener.args"; }
  [[nodiscard]] const DesktopHandler& handler() const { return handler_; }
  [[nodiscard]] const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;
  DesktopHandler handler_;
};

// The schemes allowed in these tests. Plain http is left out, which the waiting test uses for its
// refusal.
constexpr std::string_view web[] = {"https", "mailto"};

TEST(DesktopOpener, SchemeOfAWebAddress) {
  struct Case {
    std::string_view url;
    std::string scheme;
  };
  // The empty results cover distinct exits: no colon at all, a colon in first place, and a first
  // character that is not a letter. For -x:y the minus would be valid later in a scheme but not at
  // its start.
  const Case cases[] = {
      {"https://www.sars.gov.za/", "https"},
      {"HTTPS://x", "https"},
      {"mailto:a@b.za", "mailto"},
      {"svn+ssh://host", "svn+ssh"},
      {"file:///etc", "file"},
      {"/etc/passwd", ""},
      {"-x:y", ""},
      {"1http://x", ""},
      {":x", ""},
      {"www.sars.gov.za", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url));
    EXPECT_EQ(web_address_scheme(c.url), c.scheme);
  }
}

TEST(DesktopOpener, RefusesBeforeStartingAnything) {
  StandIn stand_in;
  fs::create_directory(stand_in.folder() / "folder");
  testing::write_text(stand_in.folder() / "file.txt", "x");
  struct Case {
    const char* name;
    Result<void> result;
  };
  // The openers run while this array is built; the loop below merely looks at the stored results.
  const Case cases[] = {
      {"file scheme", open_web_address("file:///etc/passwd", web, stand_in.handler())},
      {"javascript", open_web_address("javascript:alert(1)", web, stand_in.handler())},
      {"no scheme", open_web_address("--help", web, stand_in.handler())},
      {"space inside", open_web_address("https://x.za/a b", web, stand_in.handler())},
      {"line break", open_web_address("https://x.za/\n--x", web, stand_in.handler())},
      {"missing folder", open_folder(stand_in.folder() / "gone", stand_in.handler())},
      {"file as folder", open_folder(stand_in.folder() / "file.txt", stand_in.handler())},
      {"missing file", open_file(stand_in.folder() / "gone.txt", stand_in.handler())},
      {"folder as file", open_file(stand_in.folder() / "folder", stand_in.handler())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.result);
  }
  // The wording is part of what callers see, so one message for a folder and one for an address
  // are compared in full.
  EXPECT_EQ(open_folder(stand_in.folder() / "gone", stand_in.handler()).error(),
            "The folder " + (stand_in.folder() / "gone").string() + " does not exist.");
  EXPECT_EQ(open_web_address("file:///etc/passwd", web, stand_in.handler()).error(),
            "This address cannot be opened: file:///etc/passwd");
  EXPECT_FALSE(fs::exists(stand_in.record())) << "nothing may be started for a refused target";
}

TEST(DesktopOpener, HandsTheHandlerExactlyOneArgument) {
  StandIn stand_in;
  // The semicolon, ampersand and $HOME would be split or expanded by a shell. The record must hold
  // them unchanged, and the capital HTTPS too, since the check ignores case without rewriting the
  // address.
  const std::string url = "HTTPS://www.sars.gov.za/search?q=vat;201&x=$HOME";
  auto target = desktop_detail::checked_web_address(url, web);
  ASSERT_TRUE(target) << target.error();
  auto child = desktop_detail::start_handler(stand_in.handler(), *target);
  ASSERT_TRUE(child) << child.error();
  // The record is complete once the script has exited, so the wait must come before the read.
  ASSERT_EQ(child->wait_for(std::nullopt).value(), std::optional(0));
  EXPECT_EQ(read_text(stand_in.record()), "1\n" + url + "\n");
}

TEST(DesktopOpener, OpensExistingFoldersAndFilesByAbsolutePath) {
  StandIn stand_in;
  const fs::path folder = stand_in.folder() / "-Acme-2025-02-28";  // looks like an option
  fs::create_directory(folder);
  testing::write_text(folder / "cleaned ledger.xlsx", "x");
  {
    ASSERT_TRUE(open_folder(folder, stand_in.handler()));
    // The count line "1\n" is two bytes long, so a size above 2 means that the path has begun to
    // arrive as well.
    ASSERT_TRUE(eventually([&] { return read_text(stand_in.record()).size() > 2; }));
    EXPECT_EQ(read_text(stand_in.record()), "1\n" + folder.string() + "\n");
  }
  // Without this the next poll would be satisfied at once by the folder's record.
  fs::remove(stand_in.record());
  {
    ASSERT_TRUE(open_file(folder / "cleaned ledger.xlsx", stand_in.handler()));
    ASSERT_TRUE(eventually([&] { return read_text(stand_in.record()).size() > 2; }));
    EXPECT_EQ(read_text(stand_in.record()),
              "1\n" + (folder / "cleaned ledger.xlsx").string() + "\n");
  }
  // A relative folder is handed on as an absolute path, never as "-...".
  auto relative = desktop_detail::checked_folder(fs::relative(folder));
  ASSERT_TRUE(relative);
  EXPECT_EQ(*relative, folder.string());
}

TEST(DesktopOpener, TheWaitingFormReportsTheHandlersStatus) {
  TempFolder folder;
  struct Case {
    const char* script;
    std::optional<std::string> error;  // nothing: opened
  };
  // The first script uses printf without a newline, so its record is the bare address. The second
  // exits with 3, which must appear in the error.
  const Case cases[] = {
      {"#!/bin/sh\nprintf '%s' \"$1\" > \"$0.args\"\nexit 0\n", std::nullopt},
      {"#!/bin/sh\nexit 3\n", "failed with 3"},
  };
  for (const auto& c : cases) {
    // Both cases write to the same path, so the second script replaces the first.
    const fs::path script = folder / "opener";
    testing::write_text(script, c.script);
    fs::permissions(script, fs::perms::owner_all);
    DesktopHandler handler{script.string()};
    auto opened = open_web_address_and_wait("https://www.example.co.za/rates/", web, handler);
    if (!c.error) {
      ASSERT_TRUE(opened) << opened.error();
      // Waited: what the handler wrote is there on return.
      EXPECT_EQ(read_text(folder / "opener.args"), "https://www.example.co.za/rates/");
    } else {
      ASSERT_FALSE(opened);
      // For exit status 3 the full text is the word Launcher, the script's path, then "failed with
      // 3".
      EXPECT_EQ(opened.error(), "Launcher " + script.string() + " " + *c.error);
    }
  }
  // The checks come first: nothing starts for a refused address.
  auto refused = open_web_address_and_wait("http://www.example.co.za/", web, DesktopHandler{"/nonexistent"});
  ASSERT_FALSE(refused);
  // The handler path does not exist, so an attempt to start it would give a different error.
  // Getting the address error proves that the check ran first.
  EXPECT_EQ(refused.error(), "This address cannot be opened: http://www.example.co.za/");
}

TEST(DesktopOpener, AMissingHandlerIsReported) {
  TempFolder folder;
  DesktopHandler missing{(folder / "no-xdg-open").string()};
  // The folder exists and passes its check, so the error can come from the start of the handler
  // alone.
  auto opened = open_folder(folder.path(), missing);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Cannot start " + missing.program + ": No such file or directory");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
