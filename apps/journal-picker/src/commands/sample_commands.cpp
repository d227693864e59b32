/*
 * Carries journal samples and engagement backups between the page and the disk. A save into an
 * engagement takes its locks, compares the packet with the engagement asked for, judges the packet
 * already stored and only then publishes workbook and packet as a pair. Opening an engagement
 * judges the stored packet by the same check, so both paths agree on what counts as damaged. The
 * copy and the backup go to a path chosen in a dialog instead, each file replaced on its own.
 * Failures are answered as command errors, a cancelled dialog or an absent sample as an empty
 * optional.
 */
#include "commands/sample_commands.hpp"

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/publication/damaged_copy.hpp"
#include "ledvik/papers/publication/pair_publication.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/file_names/save_choice.hpp"
#include "ledvik/program_kit/file_names/suggested_name.hpp"

namespace ledvik::journal_picker {

namespace fs = std::filesystem;

namespace {

// What one kind of save dialog shows, with the name it offers when the page's suggestion has
// nothing usable left after cleaning.
struct SaveDialog {
  program_kit::SaveFileDialog shown;
  std::string_view default_name;
};

constexpr SaveDialog backup_dialog{{"Save the engagement", "Journal Picker engagement", "json"}, default_backup_name};
constexpr SaveDialog copy_dialog{{"Save a copy of the journal sample", "Excel workbook", "xlsx"},
                                 engagement_workbook_name};

// The chosen file, nothing when the user cancels; EXPORT_FAILED when the
// dialog cannot be shown or its answer is not an absolute path.
Result<std::optional<fs::path>, CommandError> ask_for_file(const SaveDialog& dialog, std::string_view suggested) {
  // export_failed() is handed over as the error that the shared dialog code answers with.
  return program_kit::choose_save_file(dialog.shown, program_kit::sanitize_suggested_name(suggested, dialog.default_name),
                                       export_failed());
}

// The page's JSON text as a value; EXPORT_FAILED when it does not read strictly.
Result<json::Value, CommandError> read_page_json(std::string_view text) {
  // The reader's own error is dropped, so the page learns that the export failed but not where the
  // text went wrong.
  auto value = json::read_strict_json_value(text);
  if (!value) return fail(export_failed());
  return std::move(value).value();
}

// For bytes that must reach the disk as they came, such as the xlsx; JSON goes through write_json,
// which lays the text out anew.
Result<void, CommandError> write_bytes(const fs::path& path, std::string_view bytes) {
  if (!files::write_file_atomic(path, bytes)) return fail(export_failed());
  return ok();
}

Result<void, CommandError> write_json(const fs::path& path, const json::Value& value) {
  if (!files::write_json_atomic(path, value)) return fail(export_failed());
  return ok();
}

// Takes the answer of find() as it is: a missing member (null) and one that is not text both count
// as different. Texts are compared byte for byte, so "Acme" does not match "Acme ".
bool names_text(const json::Value* value, std::string_view expected) {
  const std::string* text = value != nullptr ? value->as_text() : nullptr;
  return text != nullptr && *text == expected;
}

// The largest stored packet read back.
constexpr std::uint64_t stored_packet_limit = 512ull << 20;

// The stored packet's bytes (none: there is none), read under the pair's
// lock after a killed publication is finished.
Result<std::optional<std::string>, CommandError> read_stored_packet(const fs::path& folder) {
  const papers::PublishedPair pair = papers::journal_sample_pair(folder);
  // The first callback reads while the pair is held; the second answers when it cannot be held.
  // That is an error and not an empty optional, since nothing is known then about whether a sample
  // is stored.
  return papers::read_published_pair(
      pair,
      [&]() -> Result<std::optional<std::string>, CommandError> {
        auto bytes = platform::read_regular_file(pair.packet, stored_packet_limit);
        if (bytes) return std::optional<std::string>(std::move(bytes).value());
        // Only a missing file counts as no sample. Other failures fall through to an empty text,
        // which is not JSON, so sample_packet_fault names it damaged and a save over it needs
        // replace_damaged.
        if (bytes.error().kind == platform::ReadFailure::NotFound) return std::optional<std::string>();
        // Too large, not a file, or not readable: nothing a journal sample is.
        return std::optional<std::string>(std::string());
      },
      [](const papers::PairHoldFailure&) -> Result<std::optional<std::string>, CommandError> {
        return fail(engagement_changed());
      });
}

}  // namespace

// The checks go from the whole to its parts and the first fault found is the one told: the kind of
// value, the schema, then the engagement. Other members are not looked at, so whatever
// importEvidence holds does not make a packet damaged.
std::optional<std::string> sample_packet_fault(std::string_view bytes) {
  auto value = json::read_strict_json_value(bytes);
  if (!value) return std::string("It is not whole JSON text: it may have been cut short or written over.");
  // Null and lists are told apart before the object test so that each gets its own sentence;
  // numbers, texts and booleans share the one after it.
  if (value->is_null()) return std::string("It holds null rather than a journal sample.");
  if (value->as_array() != nullptr) return std::string("It holds a list rather than a journal sample.");
  if (!value->is_object()) return std::string("It holds a single value rather than a journal sample.");
  const json::Value* schema = value->find("schema");
  const std::string* schema_text = schema != nullptr ? schema->as_text() : nullptr;
  // A schema that is present but not text, such as the number 1, is told as having none.
  if (schema_text == nullptr) return std::string("It does not say it is a journal sample (it has no schema).");
  // Both versions have to be accepted here, as both are stored under the same file name.
  if (*schema_text != "ledvik.journalSample.v1" && *schema_text != "ledvik.journalSample.v2") {
    return "It is another kind of file (its schema is \"" + *schema_text + "\"), not a journal sample.";
  }
  const json::Value* engagement = value->find("engagement");
  // The order matters: each pointer is tested before the next call uses it. Empty texts pass,
  // since only their being text is asked for.
  const bool named = engagement != nullptr && engagement->is_object() &&
                     engagement->find("entityName") != nullptr && engagement->find("entityName")->as_text() != nullptr &&
                     engagement->find("yearEnd") != nullptr && engagement->find("yearEnd")->as_text() != nullptr;
  if (!named) return std::string("Its engagement does not give the entity name and year end as a journal sample does.");
  return std::nullopt;
}

Result<std::optional<EngagementSample>, CommandError> read_engagement_sample(const fs::path& papers_root,
                                                                             std::string_view client_name,
                                                                             std::string_view year_end) {
  auto folder = papers::engagement_folder(papers_root, client_name, year_end);
  // Names that give no folder count as an engagement without a sample here, whereas a save for the
  // same names is refused.
  if (!folder) return std::optional<EngagementSample>();
  // A client that is not (or no longer) there has no sample to read.
  auto locks = papers::open_existing_engagement_locks(*folder);
  if (!locks) {
    // The lock error is a text, so the case of another save in progress is recognised by its
    // message. It must not be answered as no sample, because one may be there.
    if (locks.error() == papers::being_saved_message) return fail(engagement_changed());
    return std::optional<EngagementSample>();
  }
  LEDVIK_TRY(std::optional<std::string> bytes, read_stored_packet(*folder));
  // An empty optional means no packet; a packet that could not be read arrives as an empty text
  // and goes on to the check below.
  if (!bytes) return std::optional<EngagementSample>();
  const fs::path packet = papers::journal_sample_pair(*folder).packet;
  EngagementSample sample{papers::path_text(packet), false, std::nullopt, std::nullopt};
  if (auto fault = sample_packet_fault(*bytes)) {
    sample.damaged = true;
    sample.reason = std::move(*fault);
    // The copy is made from the bytes just judged and not from a second read, so it holds what the
    // reason describes. When it cannot be made the whole read fails, so a damaged sample is never
    // answered without kept_as.
    auto kept = papers::keep_damaged_copy(packet, *bytes);
    if (!kept) return fail(export_failed());
    sample.kept_as = papers::path_text(*kept);
  }
  return std::optional<EngagementSample>(std::move(sample));
}

fs::path copy_packet_path(const fs::path& workbook) {
  // stem() drops only the last extension: Sample.final.xlsx gives Sample.final, and so the packet
  // Sample.final.v1.json.
  std::string stem = workbook.stem().string();
  if (stem.empty() || !platform::is_valid_utf8(stem)) stem = std::string(default_packet_stem);
  return workbook.parent_path() / (stem + std::string(packet_ending));
}

// The order is locks, identity, incoming packet, stored packet, publication, so that each refusal
// comes before this save has published anything.
Result<SavedSampleFiles, CommandError> save_sample_to_engagement(const fs::path& papers_root,
                                                                 std::string_view xlsx_bytes,
                                                                 std::string_view json_text,
                                                                 std::string_view client_name,
                                                                 std::string_view year_end,
                                                                 const papers::PublicationProbe& probe,
                                                                 bool replace_damaged) {
  auto folder = papers::engagement_folder(papers_root, client_name, year_end);
  if (!folder) return fail(engagement_changed());
  // Held until the function returns, after the last write or failure.
  auto locks = papers::open_existing_engagement_locks(*folder);
  if (!locks) return fail(engagement_changed());
  // Checked with the locks already held, so that another save that takes them cannot change the
  // engagement between this check and the publication.
  if (!papers::check_engagement_identity(papers_root, client_name, year_end)) return fail(engagement_changed());

  LEDVIK_TRY(json::Value packet, read_page_json(json_text));
  const json::Value* engagement = packet.find("engagement");
  // The packet must name the very client and year end it is saved for. This keeps a page that
  // still holds another engagement's sample from storing it here.
  if (engagement == nullptr || !names_text(engagement->find("entityName"), client_name) ||
      !names_text(engagement->find("yearEnd"), year_end)) {
    return fail(engagement_changed());
  }

  // A stored sample that does not read is kept, and saved over only at the
  // user's say.
  LEDVIK_TRY(std::optional<std::string> stored, read_stored_packet(*folder));
  // The copy is made before replace_damaged is looked at: even with the user's say the damaged
  // bytes stay on disk, and a copy that cannot be made stops the save.
  if (stored && sample_packet_fault(*stored)) {
    const fs::path stored_packet = papers::journal_sample_pair(*folder).packet;
    auto kept = papers::keep_damaged_copy(stored_packet, *stored);
    if (!kept) return fail(export_failed());
    if (!replace_damaged) return fail(sample_damaged(papers::path_text(stored_packet), papers::path_text(*kept)));
  }

  // The workbook and the packet are published as one pair: a reader finds
  // the earlier pair or this one, never this workbook beside the earlier
  // packet, whatever stops the save.
  auto text = json::to_pretty_text(packet);
  // The text is made in full before publishing, so a value that cannot be written fails while both
  // stored files are untouched.
  if (!text) return fail(export_failed());
  const papers::PublishedPair pair = papers::journal_sample_pair(*folder);
  if (!papers::publish_file_pair({pair.workbook, pair.packet, xlsx_bytes, *text}, probe)) return fail(export_failed());
  return SavedSampleFiles{papers::path_text(pair.workbook), papers::path_text(pair.packet), papers::path_text(*folder)};
}

Result<std::optional<SavedSampleFiles>, CommandError> save_sample_copy(std::string_view xlsx_bytes,
                                                                      std::string_view json_text,
                                                                      std::string_view suggested_name) {
  LEDVIK_TRY(std::optional<fs::path> chosen, ask_for_file(copy_dialog, suggested_name));
  if (!chosen) return std::optional<SavedSampleFiles>();
  // Written before the packet's text is even parsed, so the user has the workbook even when
  // EXPORT_FAILED is answered for the packet.
  LEDVIK_TRY_VOID(write_bytes(*chosen, xlsx_bytes));
  const fs::path packet_path = copy_packet_path(*chosen);
  // The workbook just written stays when the packet cannot follow it.
  LEDVIK_TRY(json::Value packet, read_page_json(json_text));
  LEDVIK_TRY_VOID(write_json(packet_path, packet));
  // No engagement is involved here; the third path is simply the folder of the chosen file.
  return std::optional<SavedSampleFiles>(SavedSampleFiles{
      papers::path_text(*chosen), papers::path_text(packet_path), papers::path_text(chosen->parent_path())});
}

Result<std::optional<std::string>, CommandError> save_engagement_backup(std::string_view json_text,
                                                                        std::string_view suggested_name) {
  LEDVIK_TRY(std::optional<fs::path> chosen, ask_for_file(backup_dialog, suggested_name));
  if (!chosen) return std::optional<std::string>();
  // Parsed before anything is written, so a text that does not read leaves a file already at the
  // chosen path as it was.
  LEDVIK_TRY(json::Value backup, read_page_json(json_text));
  LEDVIK_TRY_VOID(write_json(*chosen, backup));
  return std::optional<std::string>(papers::path_text(*chosen));
}

std::string saved_sample_files_json(const SavedSampleFiles& files) {
  auto text = records::to_compact_text(files);
  // The caller needs JSON in either case, so a record that cannot be written as text becomes null.
  return text ? std::move(text).value() : std::string("null");
}

}  // namespace ledvik::journal_picker
