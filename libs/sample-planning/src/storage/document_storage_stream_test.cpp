// Streaming a stored document into the file it replaces: the bytes and
// digest of every piece taken, a restart part way, a failed write that
// leaves the old file whole and no temporary file behind, and the sidecar's
// text handed on in pieces as it is written.
#include "storage/document_storage_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/files/testing/file_size_limit.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"
#include "storage/testing/sidecar_test_fixture.hpp"

namespace ledvik::sample_planning::storage {
namespace {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::write_text;
using sample_planning::testing::SidecarFolder;

std::string digest_of(std::string_view bytes) { return *core::source_sha256_hex(bytes); }

// The files beside the target other than the ones named.
std::vector<std::string> others_in(const fs::path& folder, const std::vector<std::string>& named) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(named.begin(), named.end(), name) == named.end()) found.push_back(name);
  }
  return found;
}

using files::testing::FileSizeLimit;

TEST(StreamedFile, WritesAndDigestsEveryPieceTakenSinceTheLastRestart) {
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "row " + std::to_string(i) + ";";
  struct Case {
    const char* what;
    std::size_t piece;
    std::vector<std::string> before_restart;  // taken, then dropped by a restart (none: no restart)
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"one byte a piece", 1, {}, {"[1,", "", "2]"}},
      {"pieces longer than a piece", 7, {}, {long_text, "tail", long_text}},
      {"nothing taken", 1024, {}, {}},
      {"a restart after pieces were handed on", 16, {long_text, "dropped"}, {"kept", long_text}},
      {"a restart before anything was handed on", 1 << 20, {"dropped"}, {"kept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::TempFolder root;
    const fs::path target = root.path() / "ledger.json";
    write_text(target, "old");
    auto file = files::AtomicFileWriter::open(target);
    ASSERT_TRUE(file) << file.error();
    std::string expected;
    Result<std::string> digest = std::string();
    {
      StreamedFile sink(*file, c.piece);
      for (const std::string& piece : c.before_restart) ASSERT_TRUE(sink.take(piece));
      if (!c.before_restart.empty()) {
        ASSERT_TRUE(sink.restart());
      }
      for (const std::string& piece : c.pieces) {
        ASSERT_TRUE(sink.take(piece));
        expected += piece;
      }
      digest = sink.finish();
    }
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(*digest, digest_of(expected));
    EXPECT_EQ(read_text(target), "old");  // until the file is committed
    ASSERT_TRUE(std::move(*file).commit());
    EXPECT_EQ(read_text(target), expected);
    EXPECT_TRUE(others_in(root.path(), {"ledger.json"}).empty());
  }
}

TEST(StreamedFile, AFailedWriteRefusesLaterPiecesAndLeavesTheOldFileWholeWithNoTemporaryFile) {
  platform::testing::TempFolder root;
  const fs::path target = root.path() / "ledger.json";
  const std::string old(6000, 'o');
  write_text(target, old);
  bool refused = false;
  Result<std::string> digest = std::string();
  {
    const FileSizeLimit limit(4096);
    auto file = files::AtomicFileWriter::open(target);
    ASSERT_TRUE(file) << file.error();
    StreamedFile sink(*file, 1000);
    // The write past the limit happens on the writing thread; a later piece
    // hears of it.
    for (int i = 0; i < 50 && !refused; ++i) refused = !sink.take(std::string(1000, 'n'));
    digest = sink.finish();
  }
  EXPECT_TRUE(refused);
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error(), "Cannot write temp file: File too large");
  EXPECT_EQ(read_text(target), old);
  EXPECT_TRUE(others_in(root.path(), {"ledger.json"}).empty());
}

// Keeps what it is handed, a piece at a time, and may refuse a piece.
class PieceRecorder final : public engagement::StoredTextSink {
 public:
  explicit PieceRecorder(std::size_t refuse_at = SIZE_MAX) : refuse_at_(refuse_at) {}
  bool take(std::string_view bytes) override {
    if (++pieces_ >= refuse_at_) return false;
    text_.append(bytes);
    return true;
  }
  bool restart() override {
    ++restarts_;
    dropped_ += text_.size();
    text_.clear();
    return true;
  }
  [[nodiscard]] std::size_t piece_size() const noexcept override { return 1; }
  std::string text_;
  std::size_t pieces_ = 0;
  std::size_t restarts_ = 0;
  std::size_t dropped_ = 0;

 private:
  std::size_t refuse_at_;
};

TEST(StoredLedgerText, HandedOnInPiecesIsTheTextWrittenWhole) {
  const engagement::EngagementLedger sound = sample_planning::testing::sealed_example_ledger();
  ASSERT_GT(sound.accepted.import.rows->size(), 2U);
  struct Case {
    const char* what;
    bool signed_last_row;  // found only after the rows before it were handed on
  };
  for (const Case& c : {Case{"rows moved to the store", false}, Case{"a late signed row: written again in place", true}}) {
    SCOPED_TRACE(c.what);
    engagement::EngagementLedger ledger = sound;
    if (c.signed_last_row) {
      std::vector<ImportedRow> rows = ledger.accepted.import.rows.get();
      rows.back().normalized.source_signed_occurrence.emplace();
      ledger.accepted.import.rows = SharedRows(std::move(rows));
    }
    PieceRecorder pieces;
    ASSERT_TRUE(engagement::write_engagement_ledger_stored(ledger, pieces));
    const auto whole = engagement::engagement_ledger_stored_bytes(ledger);
    ASSERT_TRUE(whole);
    EXPECT_EQ(pieces.text_, *whole);
    EXPECT_GT(pieces.pieces_, ledger.accepted.import.rows->size());
    EXPECT_EQ(pieces.restarts_, c.signed_last_row ? 1U : 0U);
    EXPECT_EQ(pieces.dropped_ > 0, c.signed_last_row);
  }
  PieceRecorder refusing(3);
  const auto refused = engagement::write_engagement_ledger_stored(sound, refusing);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_LEDGER_VALIDATION_FAILED");
  EXPECT_EQ(refused.error().message, "AUDIT_LEDGER_ENCODE_FAILED: the text could not be handed on");
}

TEST(StreamedSave, AWriteThatFailsPartWayKeepsTheOldSidecarAndItsDigestAndLeavesNoTemporaryFile) {
  SidecarFolder f;
  write_text(f.path, f.a_bytes);
  OpenDocumentRegistry registry;
  registry[f.path] = digest_of(f.a_bytes);
  // A ledger whose text runs past the limit, over one that fits it.
  const engagement::EngagementLedger large =
      sample_planning::testing::sealed_example_ledger(std::string(3 * StreamedFile::piece_bytes, 'x'));
  {
    const FileSizeLimit limit(f.a_bytes.size() + 4096);
    auto saved = save_engagement_ledger(registry, f.path, large);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, "AUDIT_LEDGER_ATOMIC_WRITE_FAILED");
    EXPECT_EQ(saved.error().message, "The project could not be written safely: Cannot write temp file: File too large");
  }
  EXPECT_EQ(f.text("ledger.json"), f.a_bytes);
  EXPECT_EQ(f.text("ledger.json.bak"), f.a_bytes);
  EXPECT_TRUE(others_in(f.folder, {"ledger.json", "ledger.json.bak"}).empty());
  EXPECT_EQ(registry[f.path], digest_of(f.a_bytes));
  // The registry still knows the old file: the next save goes ahead, and
  // records the digest of exactly the bytes it streamed.
  auto again = save_engagement_ledger(registry, f.path, large);
  ASSERT_TRUE(again) << again.error().message;
  const std::string written = f.text("ledger.json");
  EXPECT_EQ(written, *engagement::engagement_ledger_stored_bytes(large));
  EXPECT_EQ(registry[f.path], digest_of(written));
}

}  // namespace
}  // namespace ledvik::sample_planning::storage
