/*
 * Runs the loading of shared and bound engagements against real files in a temporary folder. The
 * first test moves one valid document between places and then changes the client it names, to show
 * which step refuses it and with which code. The second counts file hashings to show when a known
 * document is reused and when it is read again. Both tests write to the same document path more
 * than once, so the order of their steps matters.
 */
#include "ledvik/sample_planning/shared_reading_verification/bound_engagement.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engagement/engagement_fixture.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/project/kept_file_digests.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"

namespace ledvik::sample_planning::shared_reading_verification {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace fixture = engagement::testing;

TEST(BoundEngagement, IsLoadedOnlyFromTheManagedFolderItsDocumentNames) {
  const fixture::Folder temp;
  // The temporary folder may be reached through a symbolic link. Resolving it first lets the paths
  // below be compared for equality with those the loader returns.
  const fs::path root = fs::canonical(temp.path());
  // The name and year end must be those of the fixture's engagement, because the managed check
  // works out the folder from the document's own details.
  const fs::path acme = papers::engagement_folder(root, "Acme (Pty) Ltd", "2025-02-28").value();
  const fs::path loose = root / "loose";
  fs::create_directories(acme);
  fs::create_directories(loose);
  const engagement::Engagement document = fixture::engagement();
  engagement::Engagement beta = document;
  // Only the client changes; the engagement is sealed again so that its fingerprint fits the new
  // name and the later refusal comes from the folder check.
  beta.details.entity_name = "Beta Ltd";
  (void)engagement::seal_engagement_fingerprint(beta);
  // The stream is a temporary that is destroyed at the end of the statement, so the file is
  // flushed and closed before anything loads it. Truncating lets the same path be written again.
  const auto write = [](const fs::path& path, const engagement::Engagement& e) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << fixture::stored_text(e);
  };

  write(acme / "audit-engagement.json", document);
  auto managed = load_bound_engagement((acme / "audit-engagement.json").string(), fixture::sound);
  ASSERT_TRUE(managed) << managed.error().message;
  EXPECT_EQ(managed->document, acme / "audit-engagement.json");
  EXPECT_EQ(managed->engagement.engagement_id, "E1");
  auto folder = require_managed_engagement(managed->document, managed->engagement);
  ASSERT_TRUE(folder) << folder.error().message;
  EXPECT_EQ(*folder, acme);

  struct Case {
    std::string what;
    fs::path path;
    std::string code;
    std::string message;
  };
  // Both loose files hold the document that was just accepted, so the refusals come from where it
  // lies and not from its content.
  write(loose / "audit-engagement.json", document);
  write(loose / "other.json", document);
  // The first two cases load and then fail the managed check. The third fails in the load itself,
  // so its message is the loader's, although the code is the same.
  const Case cases[] = {
      {"a document outside any managed folder", loose / "audit-engagement.json", "AUDIT_SHARED_READING_CONTEXT_INVALID",
       std::string(unmanaged_engagement)},
      {"a document under another name", loose / "other.json", "AUDIT_SHARED_READING_CONTEXT_INVALID",
       std::string(unmanaged_engagement)},
      {"no document in the folder", root / "engagements" / "audit-engagement.json",
       "AUDIT_SHARED_READING_CONTEXT_INVALID", "Cannot read 'audit-engagement.json': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto refused = load_bound_engagement(c.path.string(), fixture::sound);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.code);
    EXPECT_EQ(refused.error().message, c.message);
  }

  // The path check's own refusal, unchanged.
  auto relative = load_bound_engagement("audit-engagement.json", fixture::sound);
  // A bare file name is refused by the path check. The error is compared with what that check
  // returns directly, so its wording is not fixed here.
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), project::validate_local_document_path("audit-engagement.json").error());

  // A managed-form document that names another client keeps the managed-root check's refusal.
  write(acme / "audit-engagement.json", beta);
  // The file still lies in the first client's folder while its details now name the second, so the
  // managed-root check returns an error of its own, whose code is passed on instead of the shared
  // context one.
  auto foreign = load_bound_engagement((acme / "audit-engagement.json").string(), fixture::sound);
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().code, "AUDIT_TRIAL_BALANCE_STAGE_FAILED");
  // Loaded without the managed check, the same document is the shared one.
  auto shared = load_shared_engagement((acme / "audit-engagement.json").string(), fixture::sound);
  ASSERT_TRUE(shared) << shared.error().message;
  EXPECT_EQ(shared->engagement.details.entity_name, "Beta Ltd");
}

// A document this process knows as it stands (here: decoded while a save kept
// file digests) is shared without being read and hashed again; once another
// writer replaces it, it is read afresh.
TEST(BoundEngagement, AKnownDocumentIsSharedWithoutHashingItAgainUntilItIsReplaced) {
  // The same folder layout as above, but here the document stays valid throughout; what changes is
  // whether the process already knows it.
  const fixture::Folder temp;
  const fs::path root = fs::canonical(temp.path());
  const fs::path acme = papers::engagement_folder(root, "Acme (Pty) Ltd", "2025-02-28").value();
  fs::create_directories(acme);
  const fs::path path = acme / "audit-engagement.json";
  const auto write = [](const fs::path& at, const engagement::Engagement& e) {
    std::ofstream(at, std::ios::binary | std::ios::trunc) << fixture::stored_text(e);
  };
  write(path, fixture::engagement());
  {
    // The scope is alive only during this load and ends with the block, so the loads below run
    // without it and depend on what the process remembered.
    const project::KeptFileDigestScope kept;
    ASSERT_TRUE(engagement::load_engagement_document(path, fixture::sound));
  }
  // Taken after the first load, so the hashing done there is not counted against the next one.
  const std::uint64_t hashed = project::file_bytes_hashed();
  auto known = load_bound_engagement(path.string(), fixture::sound);
  ASSERT_TRUE(known) << known.error().message;
  EXPECT_EQ(known->document, path);
  EXPECT_EQ(known->engagement.engagement_id, "E1");
  // An unchanged counter shows that the managed check and the load together did not hash the
  // document again.
  EXPECT_EQ(project::file_bytes_hashed(), hashed);

  engagement::Engagement changed = fixture::engagement();
  changed.details.preparer = "Ben";
  ASSERT_TRUE(engagement::seal_engagement_fingerprint(changed));
  write(acme / "replacement.json", changed);
  // The new document is written beside the old one and renamed over it, so the path gets a
  // different file instead of having the old one rewritten in place.
  fs::rename(acme / "replacement.json", path);
  auto replaced = load_shared_engagement(path.string(), fixture::sound);
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_EQ(replaced->engagement.details.preparer, "Ben");
  // The counter rises by one for the whole replaced document, so it counts hashings and not bytes.
  EXPECT_EQ(project::file_bytes_hashed(), hashed + 1);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::shared_reading_verification
