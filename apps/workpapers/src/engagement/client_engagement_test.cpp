/*
 * Checks how an engagement is found, read, set aside and turned back into JSON. The file tests
 * each build a papers root in their own scratch home, place engagement.json by hand under the
 * expected folder name, then look at both the returned result and the names left on disk. The last
 * test needs no files and works on the record and its JSON value alone.
 */
#include "engagement/client_engagement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::CommandError;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

// The tail goes in just before the closing brace, so it must be empty or start with a comma. The
// client name is inserted without escaping and must hold no quotes or backslashes.
std::string engagement_text(std::string_view client, std::string_view tail = R"(,"revision":2)") {
  return R"({"clientName":")" + std::string(client) +
         R"(","yearEnd":"2026-02-28","framework":"ifrsForSmes","accountingSystem":"businessCentral",)"
         R"("materiality":{"overall":"750","performance":"500.00","clearlyTrivial":"0","workingPaperRef":"10.60"},)"
         R"("preparer":{"initials":"AB","fullName":"A B"},"preparedOn":"2026-03-01")" +
         std::string(tail) + "}";
}

// Compared whole, so a change to the message text fails these tests as well as a change to the
// code.
const CommandError decode_failed{"ENGAGEMENT_DECODE_FAILED",
                                 "The engagement file could not be read. It may be incomplete or damaged, so please "
                                 "save a new one rather than opening this one."};

// Directory iteration has no fixed order, so the names are sorted before being compared with a
// list.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ClientEngagement, ReadsTheFolderOfTheClient) {
  ScratchHome home("workpapers");
  const fs::path root = home.papers();
  const fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";

  // Nothing has been written yet, so this covers the absent file: a successful result holding no
  // engagement, not an error.
  auto none = read_client_engagement(root, "Acme Trading", "2026-02-28");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt) << "no engagement.json";

  write_text(folder / "engagement.json", engagement_text("Acme Trading"));
  auto read = read_client_engagement(root, "Acme Trading", "2026-02-28");
  ASSERT_TRUE(read);
  ASSERT_TRUE(*read);
  EXPECT_EQ((*read)->accounting_system, AccountingSystem::BusinessCentral);
  EXPECT_EQ((*read)->revision, 2u);
  EXPECT_EQ((*read)->materiality.overall.to_text(), "750");
  // Amounts keep the text they were written with: "500.00" does not become "500".
  EXPECT_EQ((*read)->materiality.performance.to_text(), "500.00");

  // The slug drops what a folder name cannot hold; the record is the file's,
  // not compared with the name asked for.
  write_text(root / "engagements" / "AcmeCo-2026-02-28" / "engagement.json", engagement_text("Acme Co"));
  auto slug = read_client_engagement(root, "Acme/Co", "2026-02-28");
  ASSERT_TRUE(slug);
  ASSERT_TRUE(*slug);
  EXPECT_EQ((*slug)->client_name, "Acme Co");

  // A year end that would leave `engagements` reads nothing.
  auto unsafe = read_client_engagement(root, "Acme Trading", "../2026-02-28");
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error(), (CommandError{"PATH_NOT_PERMITTED",
                                          "That location is not one you can save to. Please choose a folder the "
                                          "tool is allowed to write to."}));
}

TEST(ClientEngagement, ADamagedFileIsSetAsideOnce) {
  ScratchHome home("workpapers");
  const fs::path root = home.papers();
  const fs::path folder = root / "engagements" / "Acme-2026-02-28";
  // Cut short as a save stopped part way would leave it.
  const std::string cut_short = engagement_text("Acme").substr(0, 40);
  // The 40 characters end inside the year end, at "2026-02-", so the string and the object are
  // both left open and the text is not JSON.
  write_text(folder / "engagement.json", cut_short);

  auto damaged = read_client_engagement(root, "Acme", "2026-02-28");
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error(), decode_failed);
  // The single name shows a move and not a copy: engagement.json itself is gone.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"engagement.json.corrupt"});
  EXPECT_EQ(read_text(folder / "engagement.json.corrupt"), cut_short);

  // The first read moved the file away, so the same call now finds none and succeeds with nothing.
  // The error is reported once and does not block a new save.
  auto next = read_client_engagement(root, "Acme", "2026-02-28");
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, std::nullopt);
}

// An engagement.json larger than any engagement is not "no engagement" (a
// save would then write over it): it is set aside whole, like a damaged one.
TEST(ClientEngagement, AnOversizedFileIsSetAsideWhole) {
  ScratchHome home("workpapers");
  const fs::path root = home.papers();
  const fs::path folder = root / "engagements" / "Acme-2026-02-28";
  std::string big = engagement_text("Acme");
  // Position 1 is just after the opening brace, so the text stays well-formed JSON and only its
  // size can cause the refusal. The padding value alone is 16 MiB, the full limit, and the rest
  // takes the file over it.
  big.insert(1, R"("padding":")" + std::string(16 * 1024 * 1024, 'x') + R"(",)");
  write_text(folder / "engagement.json", big);

  auto oversized = read_client_engagement(root, "Acme", "2026-02-28");
  ASSERT_FALSE(oversized);
  EXPECT_EQ(oversized.error(), decode_failed);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"engagement.json.corrupt"});
  // An equal size shows that the file was not cut at the read limit when it was set aside.
  EXPECT_EQ(fs::file_size(folder / "engagement.json.corrupt"), big.size());
}

TEST(ClientEngagement, JsonValueListsItsKeysInByteOrder) {
  // Dereferenced without a check, since the fixture text is expected to decode.
  Engagement engagement = *read_engagement_text(engagement_text("Acme"), engagement_forms);
  // Set on the record because the fixture text has no such member; this brings a nested object
  // with a boolean into the output.
  engagement.year_end_confirmation = YearEndConfirmation{true, "52-week year"};
  const json::Value value = engagement_to_value(engagement);
  // Every object's keys in byte order, whatever order the record declares.
  EXPECT_EQ(json::to_compact_text(value).value(),
            R"({"accountingSystem":"businessCentral","clientName":"Acme","framework":"ifrsForSmes",)"
            R"("materiality":{"clearlyTrivial":"0","overall":"750","performance":"500.00","workingPaperRef":"10.60"},)"
            R"("preparedOn":"2026-03-01","preparer":{"fullName":"A B","initials":"AB"},"revision":2,)"
            R"("yearEnd":"2026-02-28","yearEndConfirmation":{"confirmedNonMonthEnd":true,"note":"52-week year"}})");
  EXPECT_EQ(engagement_from_value(value, engagement_forms).value(), engagement) << "the stored value reads back";
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
