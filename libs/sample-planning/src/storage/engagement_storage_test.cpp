// The engagement document through the storage: its stored form, the backup
// from the expected prior, recovery, and the folder's identity after opening.
#include "ledvik/sample_planning/storage/engagement_storage.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engagement/engagement_fixture.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::storage {
namespace {

namespace fs = std::filesystem;
using engagement::testing::sound;
using engagement::testing::stored_text;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

struct EngagementFolder {
  TempFolder root;
  fs::path folder;
  fs::path path;
  engagement::Engagement engagement = engagement::testing::engagement();

  explicit EngagementFolder(std::optional<std::string> client_paper = std::nullopt) {
    folder = client_paper ? root.path() / "engagements" / "Acme-2025-02-28" : root.path() / "work";
    fs::create_directories(folder);
    folder = fs::canonical(folder);
    if (client_paper) write_text(folder / "engagement.json", *client_paper);
    path = folder / "audit-engagement.json";
  }
  Result<SaveResult, ErrorRecord> save(const engagement::Engagement& e, std::optional<ExpectedPrior> prior = {}) {
    LEDVIK_TRY(DocumentHold held, hold_document(engagement_document, path, storage_busy_message, engagement_identity(e)));
    return save_engagement_document(held.registry(), path, e, sound, std::move(prior));
  }
};

TEST(EngagementStorage, SavesTheStoredFormAndBacksUpTheExpectedPriorBytes) {
  EngagementFolder f;
  auto first = f.save(f.engagement);
  ASSERT_TRUE(first) << first.error().message;
  const std::string stored = read_text(f.path);
  EXPECT_EQ(stored, stored_text(f.engagement));
  EXPECT_NE(stored.find("\"evidenceStore\":{"), std::string::npos);

  auto opened = open_project_with_recovery(f.path, sound);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->document, f.engagement);
  EXPECT_FALSE(opened->recovery_notice);

  engagement::Engagement changed = f.engagement;
  changed.details.preparer = "Ben";
  ASSERT_TRUE(engagement::seal_engagement_fingerprint(changed));
  auto second = f.save(changed, ExpectedPrior{*core::source_sha256_hex(stored), stored});
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_TRUE(second->prior_valid_backup_written);
  EXPECT_EQ(read_text(project_file_path(f.path, "bak")), stored);
  EXPECT_EQ(read_text(f.path), stored_text(changed));
}

TEST(EngagementStorage, TheWriterRefusesAnEngagementThatFailsItsCheck) {
  EngagementFolder f;
  engagement::Engagement broken = f.engagement;
  broken.details.preparer = "Someone else";  // the fingerprint no longer covers it
  auto saved = f.save(broken);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, "AUDIT_ENGAGEMENT_VALIDATION_FAILED");
  EXPECT_EQ(saved.error().message.substr(0, 33), "ENGAGEMENT_FINGERPRINT_MISMATCH: ");
  EXPECT_FALSE(fs::exists(f.path));
}

TEST(EngagementStorage, ADamagedDocumentIsRestoredFromItsBackupAndARepeatedKeyIsNot) {
  EngagementFolder f;
  const std::string good = stored_text(f.engagement);
  write_text(project_file_path(f.path, "bak"), good);
  write_text(f.path, good.substr(0, good.size() / 2));
  auto opened = open_project_with_recovery(f.path, sound);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->document, f.engagement);
  EXPECT_EQ(opened->recovery_notice,
            "The active project was damaged. Ledvik restored the last valid backup and preserved the damaged file as "
            "'audit-engagement.json.corrupt'.");
  EXPECT_TRUE(opened->recovered_from_backup);
  EXPECT_EQ(read_text(f.path), good);
  EXPECT_EQ(read_text(f.folder / "audit-engagement.json.corrupt"), good.substr(0, good.size() / 2));

  const std::string repeated = "{\"engagementId\":\"a\",\"engagementId\":\"a\"}";
  write_text(f.path, repeated);
  auto refused = open_project_with_recovery(f.path, sound);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_JSON_INVALID");
  EXPECT_EQ(read_text(f.path), repeated);
  EXPECT_FALSE(fs::exists(f.folder / "audit-engagement.json.corrupt.1"));
}

TEST(EngagementStorage, AnOpenedEngagementMustBelongToItsFolder) {
  EngagementFolder f(R"({"clientName":"ACME (PTY) LTD","yearEnd":"2025-02-28"})");
  write_text(f.path, stored_text(f.engagement));
  auto refused = open_project_with_recovery(f.path, sound);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (ErrorRecord{"AUDIT_ENGAGEMENT_ENGAGEMENT_CHANGED", std::string(different_engagement_message)}));

  write_text(f.folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
  auto opened = open_project_with_recovery(f.path, sound);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->document, f.engagement);
}

}  // namespace
}  // namespace ledvik::sample_planning::storage
