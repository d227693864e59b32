#include "engagement/framed_digest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engagement/engagement_fixture.hpp"
#include "engagement/remembered_lists.hpp"
#include "engagement/remembered_lists_fixture.hpp"
#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"

namespace ledvik::sample_planning::engagement::framing {
namespace {
namespace LEDVIK_UNITY_ID {

// Runs of every length around the buffer the digest hands over, some far
// longer than it (a kept list repeated in one append), give the digest of
// the same bytes taken whole.
TEST(BackgroundDigest, GivesTheDigestOfTheBytesHoweverTheyAreAppended) {
  constexpr std::size_t buffer = PipelinedDigest::kBufferSize;
  struct Case {
    const char* name;
    std::vector<std::size_t> runs;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one short run", {17}},
      {"one run of exactly a buffer", {buffer}},
      {"one run a byte past a buffer", {buffer + 1}},
      {"a long run after a short one", {3, buffer * 3 + 5}},
      {"short runs around a long one", {buffer - 1, 2, buffer * 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string whole;
    BackgroundDigest digest;
    for (std::size_t n : c.runs) {
      std::string run;
      for (std::size_t i = 0; i < n; ++i) run.push_back(static_cast<char>('a' + (whole.size() + i) % 26));
      whole += run;
      EXPECT_TRUE(digest.append(run.data(), run.size()));
    }
    auto hex = digest.finish();
    ASSERT_TRUE(hex) << hex.error();
    EXPECT_EQ(*hex, *core::source_sha256_hex(whole));
  }
}

// A counted length is kept with its list only while some work holds the list:
// references held by the process's other memories (here one standing for a
// sealed engagement) do not count as such a holder, so a list that only
// memories hold is let go, and its length is counted again next time.
TEST(KeptListLengths, AreKeptOnlyWhileSomethingOtherThanAMemoryHoldsTheList) {
  for (const RememberedHolders& c : remembered_holder_cases) {
    SCOPED_TRACE(c.name);
    std::optional<SharedRows> work(SharedRows(testing::accepted_import(3).import.rows.get()));
    const records::SharedKey key{work->handle(), &c};
    keep_list_length(key, CountedList(*work), 1234);
    std::vector<RememberedList> memories;
    for (int i = 0; i < c.memories; ++i) memories.emplace_back(RememberedEvidence(*work));
    // The test looks at the list through a remembered reference of its own.
    const RememberedList watching{RememberedEvidence(*work)};
    if (!c.work_holds) work.reset();
    const long holders_before = std::get<SharedRows>(watching.get()).holders();
    EXPECT_EQ(kept_list_length(key), c.work_holds ? std::optional<std::uint64_t>(1234) : std::nullopt);
    // Let go: one holder fewer, the memories' own references still there.
    EXPECT_EQ(std::get<SharedRows>(watching.get()).holders(), holders_before - (c.work_holds ? 0 : 1));
    EXPECT_EQ(remembered_references(std::get<SharedRows>(watching.get()).handle()),
              c.memories + 1 + (c.work_holds ? 1 : 0));
  }
}

// The seal counts the ledger's text beside the import's acceptance, over a
// stand-in for the import's fingerprint: its fingerprint is the one the
// ledger's members give when counted afresh.
TEST(FramedDigest, ASealedLedgersFingerprintIsTheOneItsMembersGive) {
  sample_planning::testing::ExampleLedger example;
  auto import = run_ledger_import(example.input);
  ASSERT_TRUE(import);
  struct Case {
    const char* what;
    std::vector<std::string> disclosure;
    std::string actor;
  };
  const Case cases[] = {
      {"plain texts", {"Rows were read from sheet GL."}, "Ana"},
      {"texts to escape and beyond ASCII", {"Tab\there, \"quoted\", caf\u00e9", std::string("\x01", 1)}, "J\u00f6rg \"JB\""},
      {"no disclosure", {}, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngagementLedger draft;
    draft.ledger_id = "ledger-aaaaaaaaaaaaaaaa";
    draft.engagement_id = "eng-1";
    draft.read_disclosure = c.disclosure;
    auto sealed = seal_engagement_ledger(draft, *import, c.actor, *records::parse_rfc3339("2025-03-01T09:30:00Z"));
    ASSERT_TRUE(sealed) << sealed.error().message;
    EXPECT_EQ(sealed->get().fingerprint, *engagement_ledger_fingerprint(sealed->get()));
    EXPECT_TRUE(verify_engagement_ledger_fingerprint(sealed->get()));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement::framing
