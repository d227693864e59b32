// Recognising, refusing and setting aside the shared client paper.
#include "ledvik/sample_planning/storage/shared_client_paper.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

constexpr const char* paper = R"({"clientName":"Acme","yearEnd":"2025-02-28","materiality":"1,250,000.00"})";

TEST(SharedClientPaper, IsAnObjectWithoutSchemaNamingAClientAndAYearEnd) {
  struct Case {
    const char* bytes;
    bool shared;
  };
  const Case cases[] = {
      {paper, true},
      {R"({"clientName":"  ","yearEnd":"2025-02-28"})", false},
      {R"({"clientName":"Acme","yearEnd":20250228})", false},
      {R"({"schemaVersion":4,"clientName":"Acme","yearEnd":"2025-02-28"})", false},
      {R"({"clientName":"Acme"})", false},
      {R"([{"clientName":"Acme","yearEnd":"2025-02-28"}])", false},
      {R"({"clientName":"Acme","clientName":"Acme","yearEnd":"x"})", false},
      {"not json", false},
      // The planner's own file is told by its member written "schemaVersion"
      // wherever it stands, past nested values and strings that hold brackets
      // and escaped quotes; an escaped spelling of the name or a nested one is
      // found by the whole reading.
      {R"( {"clientName":"Acme","yearEnd":"2025-02-28","n":{"a":["}",{"b":"\"]"}]},"schemaVersion":4})", false},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","schem\u0061Version":4})", false},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","n":{"schemaVersion":4}})", true},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","s":"\"schemaVersion\":1"})", true},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","s":["schemaVersion"]})", true},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","n":{"c":1,"c":2}})", false},
      {R"({"schemaVersion":4,"clientName":"Acme","yearEnd":"2025-02-28",)", false},
      {R"({"schemaVersion" 4,"clientName":"Acme","yearEnd":"2025-02-28"})", false},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28"} {"schemaVersion":4})", false},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","schemaVersion")", false},
      // Its version written last, as the planner writes its members in the
      // order of their names; a name that only ends so, or a nested one, is
      // not that member.
      {R"({"accounts":[],"clientName":"Acme","yearEnd":"2025-02-28" , "schemaVersion" : 12 } )", false},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","a\"schemaVersion":1})", true},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","a\\\"schemaVersion":1})", true},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","a\\"schemaVersion":1})", false},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","n":{"schemaVersion":1}})", true},
      {R"({"clientName":"Acme","yearEnd":"2025-02-28","schemaVersion":-1})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(is_shared_client_paper(c.bytes), c.shared);
  }
}

// A planner engagement of any size is told from its first member without
// reading the rest, even where the rest is not JSON at all.
TEST(SharedClientPaper, ThePlannersOwnFileIsToldFromItsFirstMember) {
  std::string own = R"({"schemaVersion":4,"clientName":"Acme","yearEnd":"2025-02-28","rows":[)";
  own += std::string(std::size_t{64} << 20, '[');
  EXPECT_FALSE(is_shared_client_paper(own));
  // Or from its last, as the planner writes it.
  std::string last = R"({"accounts":[)" + std::string(std::size_t{64} << 20, '[') + R"(],"schemaVersion":1})";
  EXPECT_FALSE(is_shared_client_paper(last));
  // The shared paper itself, with a large member, is still read whole.
  std::string large = R"({"clientName":"Acme","yearEnd":"2025-02-28","notes":[)";
  for (int i = 0; i < 100000; ++i) large += R"({"schemaVersion":1},)";
  large += "0]}";
  EXPECT_TRUE(is_shared_client_paper(large));
  large.replace(large.size() - 3, 1, "0,");  // a trailing comma: not JSON
  EXPECT_FALSE(is_shared_client_paper(large));
}

TEST(SharedClientPaper, IsRefusedWhereThePlannersOwnFileIsExpected) {
  TempFolder folder;
  write_text(folder / "engagement.json", paper);
  auto refused = reject_shared_client_paper(folder / "engagement.json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE");
  EXPECT_EQ(refused.error().message.substr(0, 37), "That file is the shared client paper ");
  // A file that cannot be read passes: the caller's reading reports it.
  EXPECT_TRUE(reject_shared_client_paper(folder / "missing.json"));
  write_text(folder / "own.json", R"({"schemaVersion":4,"clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_TRUE(reject_shared_client_paper(folder / "own.json"));
}

// The file's opening tells the planner's own engagement; a file whose opening
// does not tell is judged on all of it, wherever its members stand.
TEST(SharedClientPaper, AFileIsJudgedWholeWhereItsOpeningDoesNotTell) {
  const std::string padding(std::size_t{70} << 10U, ' ');
  const std::string long_text(std::size_t{70} << 10U, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    bool refused;
  };
  const Case cases[] = {
      {"the paper past the opening", "{" + padding + R"("clientName":"Acme","yearEnd":"2025-02-28"})", true},
      {"the paper with a long first member",
       R"({"notes":")" + long_text + R"(","clientName":"Acme","yearEnd":"2025-02-28"})", true},
      {"the schema version past the opening",
       R"({"notes":")" + long_text + R"(","schemaVersion":4,"clientName":"Acme","yearEnd":"2025-02-28"})", false},
      {"the schema version's name cut by the opening's end",
       "{" + std::string((std::size_t{64} << 10U) - 8, ' ') + R"("schemaVersion":4,"clientName":"Acme","yearEnd":"2025-02-28"})",
       false},
      {"the planner's file, not JSON past its first member",
       R"({"schemaVersion":4,"clientName":"Acme","yearEnd":"2025-02-28","rows":[)" + padding, false},
      {"the planner's file, its version last",
       R"({"accounts":[)" + padding + R"(],"clientName":"Acme","yearEnd":"2025-02-28","schemaVersion":1})", false},
      {"the paper with a name past the opening that only ends as the version's",
       R"({"notes":")" + long_text + R"(","clientName":"Acme","yearEnd":"2025-02-28","a\"schemaVersion":1})", true},
      {"the paper with a nested version last",
       R"({"notes":")" + long_text + R"(","clientName":"Acme","yearEnd":"2025-02-28","n":{"schemaVersion":1}})", true},
      {"the paper shorter than the part read, the version last", R"({"clientName":"Acme","yearEnd":"2025-02-28","schemaVersion":1})", false},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(folder / "engagement.json", c.bytes);
    EXPECT_EQ(file_is_shared_client_paper(folder / "engagement.json"), c.refused);
    EXPECT_EQ(file_is_shared_client_paper(folder / "engagement.json", platform::FollowLinks::No), c.refused);
    auto checked = reject_shared_client_paper(folder / "engagement.json");
    if (c.refused) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().code, "AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE");
    } else {
      EXPECT_TRUE(checked);
    }
  }
}

// A file that cannot be read holds no paper; a link to the paper holds it
// only where links are followed.
TEST(SharedClientPaper, AFileHoldsThePaperOnlyWhereItCanBeReadAsAsked) {
  TempFolder folder;
  write_text(folder / "engagement.json", paper);
  fs::create_symlink(folder / "engagement.json", folder / "linked.json");
  EXPECT_TRUE(file_is_shared_client_paper(folder / "engagement.json", platform::FollowLinks::No));
  EXPECT_TRUE(file_is_shared_client_paper(folder / "linked.json"));
  EXPECT_FALSE(file_is_shared_client_paper(folder / "linked.json", platform::FollowLinks::No));
  EXPECT_FALSE(file_is_shared_client_paper(folder / "missing.json"));
  fs::create_directory(folder / "folder.json");
  EXPECT_FALSE(file_is_shared_client_paper(folder / "folder.json"));
}

TEST(SharedClientPaper, AMisplacedCopyIsDeletedMovedOrKeptWithoutReplacingAnything) {
  const std::string differing = std::string(paper).replace(std::string(paper).find("Acme"), 4, "Acmf");
  struct Case {
    const char* what;
    std::string copy;                       // audit-engagement.json
    std::optional<std::string> held;        // an earlier audit-engagement.shared-clerk.json
    std::optional<std::string> code;        // the refusal
    bool copy_stays;
    std::optional<std::string> kept_aside;  // audit-engagement.shared-clerk.json afterwards
  };
  const Case cases[] = {
      {"an identical copy", paper, std::nullopt, std::nullopt, false, std::nullopt},
      {"a differing copy", differing, std::nullopt, std::nullopt, false, differing},
      {"a differing copy with one already held", differing, std::string("earlier"),
       std::string("AUDIT_ENGAGEMENT_SHARED_COPY_HELD"), true, std::string("earlier")},
      {"the planner's own engagement", R"({"schemaVersion":4,"clientName":"Acme","yearEnd":"2025-02-28"})",
       std::nullopt, std::nullopt, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    write_text(folder / "engagement.json", paper);
    write_text(folder / "audit-engagement.json", c.copy);
    if (c.held) write_text(folder / "audit-engagement.shared-clerk.json", *c.held);
    auto done = set_aside_shared_client_paper(folder / "audit-engagement.json", folder / "engagement.json");
    ASSERT_EQ(done.has_value(), !c.code);
    if (c.code) {
      EXPECT_EQ(done.error().code, *c.code);
      EXPECT_EQ(done.error().message,
                "A previous copy of the shared client paper is already kept beside the Planner work. Nothing was "
                "replaced.");
    }
    EXPECT_EQ(fs::exists(folder / "audit-engagement.json"), c.copy_stays);
    if (c.copy_stays) {
      EXPECT_EQ(read_text(folder / "audit-engagement.json"), c.copy);
    }
    EXPECT_EQ(fs::exists(folder / "audit-engagement.shared-clerk.json"), c.kept_aside.has_value());
    if (c.kept_aside) {
      EXPECT_EQ(read_text(folder / "audit-engagement.shared-clerk.json"), *c.kept_aside);
    }
    EXPECT_EQ(read_text(folder / "engagement.json"), paper);  // never changed
  }
}

TEST(SharedClientPaper, AFolderWithoutACopyHasNothingToSetAside) {
  TempFolder folder;
  write_text(folder / "engagement.json", paper);
  EXPECT_TRUE(set_aside_shared_client_paper(folder / "audit-engagement.json", folder / "engagement.json"));
  EXPECT_FALSE(fs::exists(folder / "audit-engagement.shared-clerk.json"));
  // A folder where the copy should be cannot be read: refused.
  fs::create_directory(folder / "audit-engagement.json");
  auto refused = set_aside_shared_client_paper(folder / "audit-engagement.json", folder / "engagement.json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_ENGAGEMENT_SHARED_READ_FAILED");
  EXPECT_EQ(refused.error().message, "The shared client paper could not be read.");
}

TEST(SharedClientPaper, AFailedFolderCreationHasItsOwnSentence) {
  EXPECT_TRUE(create_engagement_folder({}));
  auto refused = create_engagement_folder(std::make_error_code(std::errc::permission_denied));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_ENGAGEMENT_FOLDER_CREATE_FAILED");
  EXPECT_EQ(refused.error().message, "Cannot create the engagement folder.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage
