// Streaming a stored document into the file it replaces: the bytes and
// digest of every piece taken, a restart part way, a failed write that
// leaves the old file whole and no temporary file behind, and the sidecar's
// text handed on in pieces as it is written.
#include "storage/document_storage_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/files/testing/file_size_limit.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"
#include "storage/testing/sidecar_test_fixture.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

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
  explicit PieceRecorder(std::size_t piece, std::size_t refuse_at = SIZE_MAX) : piece_(piece), refuse_at_(refuse_at) {}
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
  [[nodiscard]] std::size_t piece_size() const noexcept override { return piece_; }
  std::string text_;
  std::size_t pieces_ = 0;
  std::size_t restarts_ = 0;
  std::size_t dropped_ = 0;

 private:
  std::size_t piece_;
  std::size_t refuse_at_;
};

// The rows written in blocks at once and handed on in order give the bytes
// of the text written whole, whatever the blocks' length, also when a row
// part way holds a signed-source occurrence and the text starts again.
TEST(StoredLedgerText, HandedOnInPiecesIsTheTextWrittenWhole) {
  const engagement::EngagementLedger sound = sample_planning::testing::sealed_example_ledger();
  ASSERT_GT(sound.accepted.import.rows->size(), 2U);
  struct Case {
    const char* what;
    std::size_t rows;              // copies of the first row, each longer than the last (0: the ledger's own)
    std::optional<std::size_t> signed_row;  // found only after rows before it were handed on
  };
  const Case cases[] = {
      {"the ledger's rows, moved to the store", 0, std::nullopt},
      {"the ledger's rows, the last one signed: written again in place", 0, SIZE_MAX},
      {"many rows of growing length", 1000, std::nullopt},
      {"many rows, one part way signed", 1000, 517},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5000}, StreamedFile::piece_bytes}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      engagement::EngagementLedger ledger = sound;
      std::vector<ImportedRow> rows = ledger.accepted.import.rows.get();
      if (c.rows != 0) {
        const ImportedRow first = rows.front();
        rows.assign(c.rows, first);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].normalized.description = std::string(i, 'd');
      }
      if (c.signed_row) rows[std::min(*c.signed_row, rows.size() - 1)].normalized.source_signed_occurrence.emplace();
      ledger.accepted.import.rows = SharedRows(std::move(rows));
      PieceRecorder pieces(piece);
      const auto streamed = engagement::write_engagement_ledger_stored(ledger, pieces);
      ASSERT_TRUE(streamed) << streamed.error().message;
      const auto whole = engagement::engagement_ledger_stored_bytes(ledger);
      ASSERT_TRUE(whole);
      EXPECT_EQ(pieces.text_, *whole);
      EXPECT_EQ(pieces.restarts_, c.signed_row ? 1U : 0U);
      EXPECT_EQ(pieces.text_.find(R"("evidenceStore":)") != std::string::npos, !c.signed_row);
    }
  }
  PieceRecorder refusing(1, 3);
  const auto refused = engagement::write_engagement_ledger_stored(sound, refusing);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_LEDGER_VALIDATION_FAILED");
  EXPECT_EQ(refused.error().message, "AUDIT_LEDGER_ENCODE_FAILED: the text could not be handed on");
  // A text that is not well-formed UTF-8 in a row is the writer's failure.
  engagement::EngagementLedger broken = sound;
  std::vector<ImportedRow> rows = broken.accepted.import.rows.get();
  rows.back().normalized.description = std::string("\xff", 1);
  broken.accepted.import.rows = SharedRows(std::move(rows));
  PieceRecorder any(1);
  const auto failed = engagement::write_engagement_ledger_stored(broken, any);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, engagement::engagement_ledger_stored_bytes(broken).error().message);
  EXPECT_EQ(failed.error().message, "AUDIT_LEDGER_ENCODE_FAILED: text is not valid UTF-8");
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

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage
