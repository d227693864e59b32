/*
 * Reads and saves the disclosure checklist paper as a JSON file in the engagement folder. Reading
 * goes from a check that the path exists, through a size-limited read, to strict parsing, and each
 * stage that stops has its own reason code. Saving makes the text first, then backs up the old
 * file, then replaces it atomically.
 */
#include "disclosure/checklist_paper.hpp"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::workpapers::disclosure {

namespace fs = std::filesystem;

namespace {

// Far above any paper a checklist of 2,500 requirements gives.
constexpr std::uint64_t max_paper_bytes = 64ull * 1024 * 1024;

// Recognises a repeat by the start of the parser's message, such as "duplicate field `answers`";
// if that wording changed, repeats would be reported as Damaged.
bool is_repeat(const std::string& message) { return message.starts_with("duplicate field `"); }

}  // namespace

Result<Paper> read_disclosure_paper_text(std::string_view text) { return records::read_record_from_text<Paper>(text); }

Result<std::string> disclosure_paper_text(const Paper& paper) { return records::to_pretty_text(paper); }

PaperReading read_disclosure_paper_json(const fs::path& engagement_folder) {
  const fs::path path = engagement_folder / std::string(disclosure_paper_file);
  PaperReading reading;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // The reading starts out as Missing, so returning it unchanged reports that. The status is that
  // of a link itself, not its target.
  if (error || !fs::exists(status)) return reading;
  auto bytes = platform::read_regular_file(path, max_paper_bytes);
  if (!bytes) {
    reading.unread = PaperUnread::Unreadable;
    return reading;
  }
  auto paper = read_disclosure_paper_text(*bytes);
  if (!paper) {
    reading.unread = is_repeat(paper.error()) ? PaperUnread::RepeatedKey : PaperUnread::Damaged;
    return reading;
  }
  reading.paper = std::move(*paper);
  return reading;
}

Result<void> save_disclosure_paper(const fs::path& engagement_folder, const Paper& paper) {
  // A paper that cannot be turned into text returns here, before either file is touched.
  LEDVIK_TRY(std::string text, disclosure_paper_text(paper));
  const fs::path path = engagement_folder / std::string(disclosure_paper_file);
  std::error_code error;
  // False on a first save, and for a link, so no copy is made then. The copy must precede the
  // write, which replaces the old bytes.
  if (fs::is_regular_file(fs::symlink_status(path, error))) {
    // The copy is a courtesy: a failure to make it does not stop the save.
    (void)files::keep_file_copy(path, engagement_folder / std::string(disclosure_paper_backup_file),
                                [&]() -> std::optional<std::string> {
                                  auto old = platform::read_regular_file(path, max_paper_bytes,
                                                                         platform::FollowLinks::No);
                                  if (!old) return std::nullopt;
                                  return std::move(old).value();
                                });
  }
  return files::write_file_atomic(path, text);
}

}  // namespace ledvik::workpapers::disclosure
