/*
 * These tests save small prepayments papers through write_paper_file and then look at what is on
 * disk: the paper, its backup and its lock file. Every save carries the fingerprint the caller
 * believes is current, or none when it believes no file exists, and a successful save returns the
 * fingerprint for the next one. The refusal tests check both the exact sentence and that the files
 * are as they were. Each PaperFolder owns its own temporary folder, so cases share no state.
 */
#include "balance/paper_write.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// The identity passed to each save. These three must equal the literals inside paper_text, because
// a paper whose own kind differs from the one passed is refused before anything is written.
constexpr std::string_view kind = "prepayments";
constexpr std::string_view client = "Acme Trading";
constexpr std::string_view year_end = "2025-02-28";

const std::string procedure = R"({"work":"","result":"","evidence":"","status":"not-started","basis":""})";

// A prepayments paper without items, its members in the order given and a
// `scope` text of the caller's.
std::string paper_text(std::string_view scope = "", bool reversed = false) {
  std::vector<std::string> members{
      R"("schema":"ledvik.balancePaper.v1")", R"("kind":"prepayments")", R"("client":"Acme Trading")",
      R"("yearEnd":"2025-02-28")", R"("accounts":["1400"])", R"("items":[])", R"("history":[])",
      R"("completeness":)" + procedure, R"("periodStart":"2024-03-01")", R"("framework":"ifrs")",
      R"("edition":"")", R"("overallMateriality":"100000")", R"("performanceMateriality":"75000")",
      R"("currency":"ZAR")", R"("scope":")" + std::string(scope) + "\"", R"("conclusion":"")", R"("reviewer":"")",
      R"("reviewedBasis":"")", R"("earlyAdoption":false)",
      R"("sampling":{"normalSign":"debit","specificMateriality":"","assertion":"","rmm":"","assurance":"","seed":""})"};
  if (reversed) std::reverse(members.begin(), members.end());
  std::string out = "{";
  // `out` starts as "{", so its size is 1 only for the first member; every later member gets a
  // comma in front and none trails.
  for (const std::string& member : members) out += (out.size() > 1 ? "," : "") + member;
  return out + "}";
}

// The scope goes into the JSON text unescaped, so a quote or backslash in it would break the parse
// and make value() fail.
json::Value paper(std::string_view scope = "", bool reversed = false) {
  return json::read_strict_json_value(paper_text(scope, reversed)).value();
}

std::string sha256(const std::string& bytes) { return core::source_sha256_hex(bytes).value(); }

// The fields initialise in declaration order: `path` needs `temp`, and `backup` and `lock` need
// `path`. The "client" folder is not created here, so a first save has to make it.
struct PaperFolder {
  TempFolder temp;
  fs::path path = temp.path() / "client" / "balance-prepayments-paper.json";
  fs::path backup = balance_paper_backup_path(path);
  fs::path lock = fs::path(path.string() + ".lock");

  // An empty token says the caller saw no saved paper; a token says it saw exactly the bytes with
  // that SHA-256.
  Result<SavedBalancePaper> save(const json::Value& value, std::optional<std::string> token) const {
    return write_paper_file(path, value, token, kind, client, year_end);
  }
};

TEST(BalancePaperWrite, AFirstSaveWritesTheSortedPaperWithoutABackupAndAnswersItsFingerprint) {
  PaperFolder f;
  auto saved = f.save(paper(), std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  const std::string bytes = read_text(f.path);
  EXPECT_EQ(bytes, write_json_indented(paper()).value());
  EXPECT_EQ(saved->token, sha256(bytes));
  EXPECT_EQ(saved->value, paper());
  EXPECT_FALSE(fs::exists(f.backup));
  // Members sent in another order are written the same way.
  PaperFolder other;
  // Equal tokens mean equal files, since the token is the hash of the written bytes. Member order
  // in the request therefore cannot make an unchanged paper look changed.
  auto reversed = other.save(paper("", true), std::nullopt);
  ASSERT_TRUE(reversed) << reversed.error();
  EXPECT_EQ(reversed->token, saved->token);
}

TEST(BalancePaperWrite, ASecondSaveKeepsTheFirstAsItsBackup) {
  PaperFolder f;
  auto first = f.save(paper("first"), std::nullopt);
  ASSERT_TRUE(first) << first.error();
  const std::string first_bytes = read_text(f.path);
  // Replacing an existing paper needs the token of the version being replaced.
  auto second = f.save(paper("second"), first->token);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(read_text(f.backup), first_bytes);
  EXPECT_EQ(second->token, sha256(read_text(f.path)));
  EXPECT_NE(second->token, first->token);
  // The first save's fingerprint is stale now.
  auto stale = f.save(paper("third"), first->token);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), saved_paper_changed_message);
  // The refused save must not touch the backup either: it still holds "first", not the "second"
  // that a completed third save would have moved there.
  EXPECT_EQ(read_text(f.backup), first_bytes);
}

TEST(BalancePaperWrite, AChangedSavedVersionIsRefusedAndNothingIsWritten) {
  struct Case {
    std::string name;
    bool file_before;                  // a saved version exists when the draft is saved
    std::optional<std::string> token;  // the draft's expected fingerprint
  };
  const std::string on_disk = write_json_indented(paper("on disk")).value();
  const std::vector<Case> cases{
      {"a fingerprint whose file was deleted", false, sha256(on_disk)},
      {"no fingerprint when a file appeared", true, std::nullopt},
      {"a fingerprint of another version", true, sha256(on_disk + " ")},
      {"a fingerprint in capitals", true, [&] {
         // The hash is the right one in the wrong case, so this passes only while tokens are
         // compared case-sensitively.
         std::string upper = sha256(on_disk);
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return upper;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaperFolder f;
    if (c.file_before) write_text(f.path, on_disk);
    auto saved = f.save(paper("draft"), c.token);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), saved_paper_changed_message);
    EXPECT_EQ(fs::exists(f.path), c.file_before);
    // read_text runs only for cases that started with a file; the others are covered by the
    // existence check above.
    EXPECT_EQ(c.file_before ? read_text(f.path) : on_disk, on_disk);
    EXPECT_FALSE(fs::exists(f.backup));
  }
}

TEST(BalancePaperWrite, TheEncodedPaperMayFillSixtyFourMebibytesAndNoMore) {
  // `base` is the encoded size with an empty scope. Each 'a' needs no escape and adds exactly one
  // byte, so a scope of limit minus base characters lands precisely on the limit, and one more
  // character goes over it.
  const std::size_t base = write_json_indented(paper()).value().size();
  const std::string filler(balance_paper_size_limit - base, 'a');
  PaperFolder f;
  auto at_limit = f.save(paper(filler), std::nullopt);
  ASSERT_TRUE(at_limit) << at_limit.error();
  EXPECT_EQ(fs::file_size(f.path), balance_paper_size_limit);

  PaperFolder over;
  auto refused = over.save(paper(filler + "a"), std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), paper_too_large_message);
  // An oversized paper is turned down before the lock is taken and before the parent folder is
  // made, so neither may exist.
  EXPECT_FALSE(fs::exists(over.lock));
  EXPECT_FALSE(fs::exists(over.path.parent_path()));
}

TEST(BalancePaperWrite, RefusalsBeforeTheWriteLeaveTheSavedFileAlone) {
  PaperFolder f;
  // A paper of another kind: the check's sentence, before any lock.
  std::string loans = paper_text();
  // 13 is the length of prepayments (11) with its two quotes. The first match is the value of
  // "kind", the second member of the paper.
  loans.replace(loans.find("\"prepayments\""), 13, "\"loans-to-group\"");
  auto identity = f.save(json::read_strict_json_value(loans).value(), std::nullopt);
  ASSERT_FALSE(identity);
  EXPECT_EQ(identity.error(), "Invalid balance paper identity or evidence. Existing files were retained.");
  EXPECT_FALSE(fs::exists(f.lock));

  // A text that cannot be encoded.
  json::Value unencodable = paper();
  // The byte 0xff never occurs in valid UTF-8. It is put into the parsed value directly, and the
  // identity members stay valid, so the save gets past the identity check and fails at encoding.
  if (json::Object* members = unencodable.as_object()) members->insert_or_assign("scope", std::string("\xff"));
  auto encoding = f.save(unencodable, std::nullopt);
  ASSERT_FALSE(encoding);
  EXPECT_EQ(encoding.error(), paper_encode_failed_message);
  EXPECT_FALSE(fs::exists(f.lock));

  // Another window holding the paper's lock.
  {
    // `held` lives only to the end of this block; its release there lets the damaged-file save
    // below reach the file instead of stopping at the lock.
    auto held = papers::acquire_document_lock(f.path, platform::LockMode::Exclusive);
    ASSERT_TRUE(held) << held.error();
    auto locked = f.save(paper(), std::nullopt);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error(), papers::being_saved_message);
    EXPECT_FALSE(fs::exists(f.path));
  }

  // A damaged saved file: the read-back's sentence, the file untouched.
  write_text(f.path, "{\"schema\":");
  // No token is given although a file exists, which for a readable file gives the changed-paper
  // message. The unreadable sentence here shows that the saved file is parsed before the
  // fingerprint is judged.
  auto damaged = f.save(paper(), std::nullopt);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error(), "Unreadable saved paper retained. Inspect its .bak file before recovery.");
  EXPECT_EQ(read_text(f.path), "{\"schema\":");
  EXPECT_FALSE(fs::exists(f.backup));

  // The lock was let go on every way out.
  EXPECT_TRUE(papers::acquire_document_lock(f.path, platform::LockMode::Exclusive));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
