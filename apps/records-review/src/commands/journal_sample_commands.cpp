#include "commands/journal_sample_commands.hpp"

#include <system_error>
#include <utility>

#include "journal_sample/conversion.hpp"
#include "journal_sample/engagement_conversion.hpp"
#include "journal_sample/import.hpp"
#include "journal_sample/journal_workbook.hpp"
#include "journal_sample/packet.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "storage/engagement_store.hpp"

namespace ledvik::records_review {

namespace fs = std::filesystem;

CommandError journal_sample_not_found() {
  return {"JOURNAL_SAMPLE_MISSING",
          "No Journal Picker sample was found in that folder. Pick the client folder where you exported the "
          "sample, or finish Journal Picker first."};
}

CommandError several_journal_samples() {
  return {"JOURNAL_SAMPLE_MISSING",
          "That folder has more than one sample. Pick the client folder Journal Picker saved, not the Ledvik "
          "folder."};
}

CommandError no_engagement_sample(std::string_view client_name, std::string_view year_end) {
  return {"JOURNAL_SAMPLE_MISSING", "No sample yet for " + std::string(client_name) + ", " + display_date(year_end) +
                                        ". Finish Journal Picker first, or import a file."};
}

namespace {

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The path as the user named it, without separators at its end.
fs::path without_trailing_separators(std::string_view path) {
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

Result<fs::path, CommandError> find_sample(const fs::path& path) {
  // A relative path would be looked up wherever the program happens to run.
  if (!path.is_absolute()) return fail(journal_sample_not_found());
  if (is_file(path)) return path;
  if (is_file(path / journal_sample_file_name)) return path / journal_sample_file_name;
  const fs::path searched = path.filename() == "engagements" ? path : path / "engagements";
  std::error_code error;
  fs::directory_iterator entries(searched, error);
  if (error) return fail(journal_sample_not_found());
  std::optional<fs::path> found;
  for (const fs::directory_entry& entry : entries) {
    const fs::path candidate = entry.path() / journal_sample_file_name;
    if (!is_file(candidate)) continue;
    if (found) return fail(several_journal_samples());
    found = candidate;
  }
  if (!found) return fail(journal_sample_not_found());
  return *found;
}

// The papers root the sample is filed under: the root of the client folder
// the user chose, the parent of a chosen `engagements` folder, or else the
// one in force.
Result<fs::path, CommandError> adoption_papers_root(const ProgramFolders& folders, const fs::path& path,
                                                    bool path_is_file) {
  const fs::path chosen = path_is_file ? path.parent_path() : path;
  const fs::path parent = chosen.parent_path();
  if (parent != chosen && parent.filename() == "engagements" && parent.parent_path() != parent) {
    return parent.parent_path();
  }
  if (chosen.filename() == "engagements" && parent != chosen && !parent.empty()) return parent;
  return records_review_papers_root(folders.documents);
}

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

Result<PapersRootStatusReply, CommandError> adoption_status(const ProgramFolders& folders, const fs::path& root) {
  LEDVIK_TRY(PapersRootStatusReply status, build_records_review_status(folders));
  status.root = papers::path_text(root);
  status.configured = true;
  status.migration_notice.reset();
  return status;
}

// The journal picker's pair a file is one of (by its name), none for
// another file (or a path that is not absolute, which is never read).
std::optional<papers::PublishedPair> journal_sample_pair_of(const fs::path& file) {
  const fs::path name = file.filename();
  if (!file.is_absolute()) return std::nullopt;
  if (name != papers::journal_sample_packet_name && name != papers::journal_sample_workbook_name) return std::nullopt;
  return papers::journal_sample_pair(file.parent_path());
}

// `read()` of a file; of a file of the journal picker's pair, under the
// pair's lock once a killed save of it is finished, so that the sample read
// is the earlier one or the new one, never half of each. A pair that cannot
// be held now cannot be read: WORKBOOK_READ_FAILED.
template <class Read>
std::invoke_result_t<Read&> read_sample_file(const fs::path& file, Read&& read) {
  const std::optional<papers::PublishedPair> pair = journal_sample_pair_of(file);
  if (!pair) return read();
  return papers::read_published_pair(*pair, read, [](const papers::PairHoldFailure&) -> std::invoke_result_t<Read&> {
    return fail(journal_workbook_read_failed());
  });
}

std::size_t journal_count(const JournalsImport& journals) {
  std::size_t count = 0;
  for (const JournalBucket& bucket : journals.buckets) count += bucket.journals.size();
  return count;
}

}  // namespace

Result<JournalPickerAdoption, CommandError> adopt_journal_picker_folder(const ProgramFolders& folders,
                                                                        std::string_view path_argument,
                                                                        const Clock& clock) {
  const std::string today = today_utc_date(clock());
  const fs::path path = without_trailing_separators(path_argument);
  const bool path_is_file = is_file(path);
  LEDVIK_TRY(fs::path sample, find_sample(path));
  LEDVIK_TRY(std::string packet_text, read_sample_file(sample, [&]() -> Result<std::string, CommandError> {
               auto bytes = platform::read_regular_file(sample, kJournalFileLimit);
               if (!bytes) return fail(journal_workbook_read_failed());
               return std::move(bytes).value();
             }));
  if (is_engagement_backup(packet_text)) {
    LEDVIK_TRY(packet_text, convert_engagement_backup(packet_text));
  }

  LEDVIK_TRY(ReadPacket read, read_sample_packet(packet_text));
  if (!read.packet.engagement) return fail(sample_missing_client());
  const PacketEngagement& engagement = *read.packet.engagement;
  JournalPickerAdoption adoption;
  adoption.client_name = trimmed(engagement.entity_name);
  adoption.year_end = trimmed(engagement.year_end);
  if (adoption.client_name.empty() || adoption.year_end.empty()) return fail(sample_missing_client());
  LEDVIK_TRY(Decimal materiality, sample_amount(engagement.performance_materiality));
  adoption.performance_materiality = materiality.to_text();
  for (const std::string& keyword : engagement.routine_keywords) {
    if (std::string kept = trimmed(keyword); !kept.empty()) adoption.routine_keywords.push_back(std::move(kept));
  }
  LEDVIK_TRY(PacketImportResult imported, import_sample_packet(packet_text));
  adoption.journals.buckets = std::move(imported.buckets);
  adoption.journals.source_receipt = std::move(imported.source_receipt);
  adoption.journals.routine_count = imported.routine_count;
  adoption.journals.source_file_name = std::string(journal_sample_file_name);
  adoption.journals.imported_at = today;

  LEDVIK_TRY(fs::path root, adoption_papers_root(folders, path, path_is_file));
  LEDVIK_TRY(fs::path folder, engagement_folder_path(root, adoption.client_name, adoption.year_end));
  // Everything that can fail is done before the sample is written, so the
  // written sample is the adoption's last step.
  LEDVIK_TRY(adoption.papers_root, adoption_status(folders, root));
  auto tree = json::read_strict_json_value(packet_text);
  if (!tree) return fail(sample_not_a_packet());

  auto locks = papers::open_engagement_locks(folder);
  if (!locks) return fail(engagement_write_failed());
  std::error_code made;
  fs::create_directories(folder, made);
  if (made) return fail(engagement_write_failed());
  LEDVIK_TRY(adoption.existing_engagement, load_client_engagement(root, adoption.client_name, adoption.year_end));
  adoption.engagement_dir = papers::path_text(folder);
  if (const std::size_t count = journal_count(adoption.journals); count > 0) {
    adoption.receipt = SampleReceipt{std::nullopt, ReceiptFile{std::string(journal_sample_file_name), count},
                                     std::nullopt, today};
  }
  // The packet written is the packet of the journal picker's pair in that
  // folder: a killed save of the pair is finished first (so that finishing
  // it later cannot put an earlier packet back over this one), and no save
  // of the pair runs while it is written.
  auto held = papers::hold_published_pair(papers::journal_sample_pair(folder));
  if (!held) return fail(engagement_write_failed());
  if (!files::write_json_atomic(folder / journal_sample_file_name, *tree)) return fail(engagement_write_failed());
  return adoption;
}

Result<JournalsImport, CommandError> import_engagement_journal_sample(const fs::path& root,
                                                                      std::string_view client_name,
                                                                      std::string_view year_end,
                                                                      bool association_confirmed, const Clock& clock) {
  LEDVIK_TRY(fs::path folder, engagement_folder_path(root, client_name, year_end));
  const fs::path sample = folder / journal_sample_file_name;
  return read_sample_file(sample, [&]() -> Result<JournalsImport, CommandError> {
    std::error_code error;
    if (!fs::exists(sample, error) || error) return fail(no_engagement_sample(client_name, year_end));
    if (!text::is_valid_utf8(sample.string())) return fail(journal_workbook_read_failed());
    return import_journals_file(
        JournalsFileRequest{sample, std::string(client_name), std::string(year_end), association_confirmed,
                            SampleOrigin::EngagementFolder},
        [&] { return today_utc_date(clock()); });
  });
}

Result<JournalsImport, CommandError> import_picked_journals(std::string_view path, std::string_view client_name,
                                                            std::string_view year_end, bool association_confirmed,
                                                            const Clock& clock) {
  const fs::path file{std::string(path)};
  return read_sample_file(file, [&] {
    return import_journals_file(JournalsFileRequest{file, std::string(client_name), std::string(year_end),
                                                    association_confirmed, SampleOrigin::PickedFile},
                                [&] { return today_utc_date(clock()); });
  });
}

Result<std::string> adoption_reply_text(const JournalPickerAdoption& adoption) {
  return records::to_compact_text(adoption);
}

Result<std::string> journals_reply_text(const JournalsImport& journals) { return records::to_compact_text(journals); }

}  // namespace ledvik::records_review
