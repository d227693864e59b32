#pragma once
// Putting the page's files on disk: the journal sample (workbook and packet)
// into the engagement folder or beside a copy the user places, and the
// engagement backup where the user chooses.
//
// Each JSON text is read strictly (a repeated key is refused like text that
// is not JSON) and written from its value: keys in ascending order, two
// spaces of indentation. Every file is replaced in one step, so a failed
// write leaves the earlier file as it was. Of a sample the workbook is
// written first, then the packet; into the engagement folder the two are
// published as one pair (papers::publish_file_pair), so that a save that
// fails or is killed at any point leaves the earlier pair or the new one,
// never the new workbook beside the earlier packet. `probe` stops that
// publication at a step, for tests.
//
// save_sample_to_engagement holds the engagement's two locks from before it
// checks the engagement until after its last write; the other two run their
// save dialog and writes in the command's task.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_errors.hpp"
#include "commands/command_table.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/publication/pair_publication.hpp"
#include "ledvik/papers/publication/published_pair.hpp"

namespace ledvik::journal_picker {

inline constexpr std::string_view engagement_workbook_name = papers::journal_sample_workbook_name;
inline constexpr std::string_view engagement_packet_name = papers::journal_sample_packet_name;
inline constexpr std::string_view default_backup_name = "engagement.journal-picker.json";
inline constexpr std::string_view default_packet_stem = "journal-sample";
inline constexpr std::string_view packet_ending = ".v1.json";

// The packet beside a copy's workbook: the workbook's stem (journal-sample
// when it has none that is text) followed by .v1.json.
[[nodiscard]] std::filesystem::path copy_packet_path(const std::filesystem::path& workbook);

// Why the bytes of a stored packet do not read as a journal sample, in the
// user's words; none when they do (strict JSON, one object whose `schema`
// names a journal sample and whose `engagement` gives the entity and year
// end as texts).
[[nodiscard]] std::optional<std::string> sample_packet_fault(std::string_view bytes);

// The sample stored in the engagement's folder, read when the engagement
// opens: null when the folder holds none (or the engagement is not there);
// a packet that does not read is named with why, and a copy of its bytes is
// kept beside it (papers::keep_damaged_copy); the packet itself stays as it is.
[[nodiscard]] Result<std::optional<EngagementSample>, CommandError> read_engagement_sample(
    const std::filesystem::path& papers_root, std::string_view client_name, std::string_view year_end);

// On the blocking pool, with the papers root resolved in the task. A stored
// packet that does not read is never saved over unless `replace_damaged`
// (the user's say): SAMPLE_DAMAGED, its copy kept first, nothing written.
[[nodiscard]] Result<SavedSampleFiles, CommandError> save_sample_to_engagement(
    const std::filesystem::path& papers_root, std::string_view xlsx_bytes, std::string_view json_text,
    std::string_view client_name, std::string_view year_end, const papers::PublicationProbe& probe = {},
    bool replace_damaged = false);

// In the command's task: null (nothing written) when the user cancels.
[[nodiscard]] Result<std::optional<SavedSampleFiles>, CommandError> save_sample_copy(std::string_view xlsx_bytes,
                                                                                    std::string_view json_text,
                                                                                    std::string_view suggested_name);
[[nodiscard]] Result<std::optional<std::string>, CommandError> save_engagement_backup(
    std::string_view json_text, std::string_view suggested_name);

[[nodiscard]] std::string saved_sample_files_json(const SavedSampleFiles& files);

}  // namespace ledvik::journal_picker
