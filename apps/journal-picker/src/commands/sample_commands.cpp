#include "commands/sample_commands.hpp"

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/publication/pair_publication.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/program_kit/file_names/save_choice.hpp"
#include "ledvik/program_kit/file_names/suggested_name.hpp"

namespace ledvik::journal_picker {

namespace fs = std::filesystem;

namespace {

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
  return program_kit::choose_save_file(dialog.shown, program_kit::sanitize_suggested_name(suggested, dialog.default_name),
                                       export_failed());
}

// The page's JSON text as a value; EXPORT_FAILED when it does not read strictly.
Result<json::Value, CommandError> read_page_json(std::string_view text) {
  auto value = json::read_strict_json_value(text);
  if (!value) return fail(export_failed());
  return std::move(value).value();
}

Result<void, CommandError> write_bytes(const fs::path& path, std::string_view bytes) {
  if (!files::write_file_atomic(path, bytes)) return fail(export_failed());
  return ok();
}

Result<void, CommandError> write_json(const fs::path& path, const json::Value& value) {
  if (!files::write_json_atomic(path, value)) return fail(export_failed());
  return ok();
}

bool names_text(const json::Value* value, std::string_view expected) {
  const std::string* text = value != nullptr ? value->as_text() : nullptr;
  return text != nullptr && *text == expected;
}

}  // namespace

fs::path copy_packet_path(const fs::path& workbook) {
  std::string stem = workbook.stem().string();
  if (stem.empty() || !platform::is_valid_utf8(stem)) stem = std::string(default_packet_stem);
  return workbook.parent_path() / (stem + std::string(packet_ending));
}

Result<SavedSampleFiles, CommandError> save_sample_to_engagement(const fs::path& papers_root,
                                                                 std::string_view xlsx_bytes,
                                                                 std::string_view json_text,
                                                                 std::string_view client_name,
                                                                 std::string_view year_end,
                                                                 const papers::PublicationProbe& probe) {
  auto folder = papers::engagement_folder(papers_root, client_name, year_end);
  if (!folder) return fail(engagement_changed());
  // Held until the function returns, after the last write or failure.
  auto locks = papers::open_engagement_locks(*folder);
  if (!locks) return fail(engagement_changed());
  if (!papers::check_engagement_identity(papers_root, client_name, year_end)) return fail(engagement_changed());

  LEDVIK_TRY(json::Value packet, read_page_json(json_text));
  const json::Value* engagement = packet.find("engagement");
  if (engagement == nullptr || !names_text(engagement->find("entityName"), client_name) ||
      !names_text(engagement->find("yearEnd"), year_end)) {
    return fail(engagement_changed());
  }

  // The workbook and the packet are published as one pair: a reader finds
  // the earlier pair or this one, never this workbook beside the earlier
  // packet, whatever stops the save.
  auto text = json::to_pretty_text(packet);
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
  LEDVIK_TRY_VOID(write_bytes(*chosen, xlsx_bytes));
  const fs::path packet_path = copy_packet_path(*chosen);
  // The workbook just written stays when the packet cannot follow it.
  LEDVIK_TRY(json::Value packet, read_page_json(json_text));
  LEDVIK_TRY_VOID(write_json(packet_path, packet));
  return std::optional<SavedSampleFiles>(SavedSampleFiles{
      papers::path_text(*chosen), papers::path_text(packet_path), papers::path_text(chosen->parent_path())});
}

Result<std::optional<std::string>, CommandError> save_engagement_backup(std::string_view json_text,
                                                                        std::string_view suggested_name) {
  LEDVIK_TRY(std::optional<fs::path> chosen, ask_for_file(backup_dialog, suggested_name));
  if (!chosen) return std::optional<std::string>();
  LEDVIK_TRY(json::Value backup, read_page_json(json_text));
  LEDVIK_TRY_VOID(write_json(*chosen, backup));
  return std::optional<std::string>(papers::path_text(*chosen));
}

std::string saved_sample_files_json(const SavedSampleFiles& files) {
  auto text = records::to_compact_text(files);
  return text ? std::move(text).value() : std::string("null");
}

}  // namespace ledvik::journal_picker
