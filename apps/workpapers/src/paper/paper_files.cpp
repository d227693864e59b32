/*
 * Turns the stored bytes of one statement paper into a paper or a refusal, and moves a damaged
 * paper out of the way before a recovery. Reading decodes straight from the text when the bytes
 * hold no hint of a wrapper or a marker; otherwise it parses a document, picks the paper inside
 * and runs the checks. Recovery asks first whether the paper reads, then whether it or its backup
 * holds evidence, and renames only after both. A failed rename is not reported, so success is
 * judged by which files are there afterwards.
 */
#include "paper/paper_files.hpp"

#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/paper_retention/paper_retention.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/files/rename.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "paper/expense_groups.hpp"
#include "paper/paper_document.hpp"
#include "ppe_money/ppe_money.hpp"

namespace ledvik::workpapers {
namespace fs = std::filesystem;

namespace {

CommandError error(std::string_view code, std::string_view message) {
  return {std::string(code), std::string(message)};
}
CommandError unreadable() { return error(paper_unreadable_code, paper_unreadable_message); }
CommandError read_failed() { return error(paper_read_failed_code, paper_read_failed_message); }
CommandError not_damaged() { return error(paper_not_damaged_code, paper_not_damaged_message); }

// Only the folder comes from paper_path; the name comes from the kind, so the two must belong
// together.
fs::path sibling(const fs::path& paper_path, std::string_view kind_file, std::string_view suffix) {
  std::string name(kind_file);
  name += suffix;
  return paper_path.parent_path() / name;
}

// Whether anything (a file, a folder, a link, even a dangling one) has this name.
bool name_taken(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  // An inspection that fails with type none counts as free, which lets the counter loop in
  // set_aside_damaged_paper end in a folder that cannot be inspected.
  return status.type() != fs::file_type::not_found && !(ec && status.type() == fs::file_type::none);
}

// Whether the name can be inspected and is there.
bool exists_now(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  return !ec && status.type() != fs::file_type::not_found;
}

// A member holding null still counts as present; a value that is no object has no members.
bool has_member(const json::Value& value, std::string_view name) {
  return value.is_object() && value.find(name) != nullptr;
}

// The paper inside a signed-source or legacy-alignment wrapper.
Result<const json::Value*, CommandError> unwrap_source_paper(const json::Object& wrapper, bool legacy) {
  const auto paper = wrapper.find("paper");
  // The caller has already found schema, so a size of two plus paper rules out any further member.
  if (wrapper.size() != 2 || paper == wrapper.end()) return fail(read_failed());
  // The paper must agree with its wrapper: a legacy one needs this member, a signed one must not
  // have it.
  if (has_member(paper->second, "legacyAlignmentPopulation") != legacy) return fail(read_failed());
  if (auto refused = import::check_signed_source_retention(paper->second)) {
    return fail(error(signed_source_invalid_code, *refused));
  }
  // Points into the caller's document, which must outlive the use of the result.
  return &paper->second;
}

}  // namespace

fs::path backup_paper_path(const fs::path& paper_path, const StatementKindDescriptor& kind) {
  return sibling(paper_path, kind.paper_file, ".bak");
}

fs::path corrupt_paper_path(const fs::path& paper_path, const StatementKindDescriptor& kind) {
  return sibling(paper_path, kind.paper_file, ".corrupt");
}

std::string set_aside_stamp(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
  const std::time_t when = seconds < 0 ? 0 : static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&when, &utc);
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0: 125 and 0 print as 202501. The 16 characters of a
  // stamp with a four-digit year fit the buffer with room to spare.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return stamp;
}

fs::path set_aside_damaged_paper(const fs::path& paper_path, std::string_view stem,
                                 std::chrono::system_clock::time_point now) {
  const std::string base = std::string(stem) + "-" + set_aside_stamp(now);
  fs::path candidate = paper_path.parent_path() / base;
  // The bare stamp is the first name, so counting starts at 2. The name is known to be free only
  // at this moment; the mover's rename without replacing covers one taken in between.
  for (unsigned counter = 2; name_taken(candidate); ++counter) {
    candidate = paper_path.parent_path() / (base + "-" + std::to_string(counter));
  }
  return candidate;
}

fs::path set_aside_damaged_paper(const fs::path& paper_path, std::string_view stem) {
  return set_aside_damaged_paper(paper_path, stem, std::chrono::system_clock::now());
}

void move_damaged_paper_aside(const fs::path& paper_path, const StatementKindDescriptor& kind,
                              std::chrono::system_clock::time_point now) {
  const fs::path corrupt = corrupt_paper_path(paper_path, kind);
  // The first damaged paper holds the plain name, where the recovery checks look; later ones get a
  // stamp and do not displace it.
  if (!name_taken(corrupt)) {
    (void)platform::rename_without_replacing(paper_path, corrupt);
    return;
  }
  (void)platform::rename_without_replacing(
      paper_path, set_aside_damaged_paper(paper_path, corrupt.filename().string(), now));
}

void move_damaged_paper_aside(const fs::path& paper_path, const StatementKindDescriptor& kind) {
  move_damaged_paper_aside(paper_path, kind, std::chrono::system_clock::now());
}

Result<StoredPaper, CommandError> read_statement_paper(std::string_view bytes, const StatementKindDescriptor& kind) {
  auto parsed = json::read_strict_json_value(bytes);
  if (!parsed) return fail(error(paper_json_invalid_code, parsed.error()));
  json::Value document = std::move(parsed).value();

  // Used when an expense wrapper has no paper member: it fails to decode below, which gives
  // PAPER_UNREADABLE.
  static const json::Value missing;
  const json::Value* paper_value = &document;
  const json::Value* schema = document.is_object() ? document.find("schema") : nullptr;
  const std::string* schema_text = schema == nullptr ? nullptr : schema->as_text();
  // An absent, non-text or unknown schema matches no branch but the last, where the whole document
  // is taken as a bare paper.
  if (schema_text != nullptr && *schema_text == expense_groups_schema) {
    const json::Object& wrapper = *document.as_object();
    if (kind.kind_number != static_cast<std::uint8_t>(StatementKind::operating_expenses) || wrapper.size() != 2) {
      return fail(unreadable());
    }
    const auto paper = wrapper.find("paper");
    paper_value = paper == wrapper.end() ? &missing : &paper->second;
  } else if (schema_text != nullptr && (*schema_text == signed_source_schema || *schema_text == legacy_alignment_schema)) {
    LEDVIK_TRY(paper_value, unwrap_source_paper(*document.as_object(), *schema_text == legacy_alignment_schema));
  } else {
    // Here refused holds success when no artifact was found. Legacy is asked first, so a paper
    // with both kinds of key is refused as legacy.
    if (auto refused = core::refuse_legacy_alignment_artifacts(document); !refused) {
      return fail(error(legacy_source_invalid_code, refused.error()));
    }
    if (auto refused = core::refuse_signed_source_artifacts(document); !refused) {
      return fail(error(signed_source_unsupported_code, refused.error()));
    }
  }

  // paper_value can point into document, so decoding has to finish before document is moved into
  // the result.
  auto paper = paper_from_value(*paper_value);
  if (!paper) return fail(unreadable());
  LEDVIK_TRY_VOID(check_expense_groups(*paper, kind));
  return StoredPaper{std::move(paper).value(), std::move(document)};
}

Result<Paper, CommandError> read_statement_paper_alone(std::string_view bytes, const StatementKindDescriptor& kind) {
  // Only a `\u` escape can make a decoded name or text hold a marker its
  // bytes do not: the other escapes give quotes, slashes and control
  // characters, none of which a marker or a wrapper schema contains.
  const bool plain = bytes.find("\\u") == std::string_view::npos &&
                     bytes.find(expense_groups_schema) == std::string_view::npos &&
                     !core::read_signed_source_boundary(bytes) && !core::has_legacy_alignment_markers(bytes);
  // A marker found in mere text, such as a title, costs only the longer reading, which then
  // decides.
  if (plain) {
    // A text that does not decode falls through, so that the longer reading can tell broken JSON
    // from an unreadable paper.
    if (auto paper = paper_from_text(bytes)) {
      LEDVIK_TRY_VOID(check_expense_groups(*paper, kind));
      return std::move(paper).value();
    }
  }
  LEDVIK_TRY(StoredPaper stored, read_statement_paper(bytes, kind));
  return std::move(stored.paper);
}

bool paper_is_readable(std::string_view bytes, const StatementKindDescriptor& kind) {
  auto paper = read_statement_paper_alone(bytes, kind);
  return paper && validate_ppe_sample_amounts(*paper, kind).has_value();
}

bool has_evidence_needing_review(std::string_view bytes, const fs::path& paper_path,
                                 const StatementKindDescriptor& kind) {
  // The outer optional tells whether the read was tried, the inner one whether it worked, so a
  // failed read is not repeated either.
  std::optional<std::optional<std::string>> backup;  // read once, when first asked
  const auto backup_bytes = [&]() -> const std::optional<std::string>& {
    if (!backup) {
      auto read = platform::read_regular_file(backup_paper_path(paper_path, kind), statement_paper_read_limit);
      backup = read ? std::optional<std::string>(std::move(read).value()) : std::nullopt;
    }
    return *backup;
  };
  if (core::has_legacy_alignment_markers(bytes)) return true;
  if (backup_bytes() && core::has_legacy_alignment_markers(*backup_bytes())) return true;
  if (core::read_signed_source_boundary(bytes)) return true;
  // Tied to the reader's wording: only this parse error counts as evidence, any other as plain
  // damage.
  if (auto parsed = json::read_strict_json_value(bytes);
      !parsed && parsed.error().find("Duplicate JSON object key") != std::string::npos) {
    return true;
  }
  return backup_bytes() && core::read_signed_source_boundary(*backup_bytes());
}

Result<void, CommandError> check_recovery_evidence(const fs::path& paper_path, const StatementKindDescriptor& kind) {
  auto bytes = platform::read_regular_file(paper_path, statement_paper_read_limit);
  if (!bytes) {
    // Only a missing paper can mean an earlier move. Another failure says nothing of the content,
    // so recovery stops.
    if (bytes.error().kind != platform::ReadFailure::NotFound) return fail(read_failed());
    if (exists_now(corrupt_paper_path(paper_path, kind))) return ok();
    return fail(not_damaged());
  }
  // Asked before the evidence, so a signed paper that reads well is reported as not damaged.
  if (paper_is_readable(*bytes, kind)) return fail(not_damaged());
  if (has_evidence_needing_review(*bytes, paper_path, kind)) {
    return fail(error(signed_source_invalid_code, evidence_review_message));
  }
  return ok();
}

Result<void, CommandError> inspect_paper_files(const fs::path& paper_path, const StatementKindDescriptor& kind,
                                               std::chrono::system_clock::time_point now) {
  LEDVIK_TRY_VOID(check_recovery_evidence(paper_path, kind));
  if (exists_now(paper_path)) {
    move_damaged_paper_aside(paper_path, kind, now);
    // The dropped rename result shows up here: a paper still in place was not moved.
    if (exists_now(paper_path)) return fail(program_kit::engagement_write_failed());
  }
  // Holds after the move above and after one made by an earlier call.
  if (exists_now(corrupt_paper_path(paper_path, kind))) return ok();
  return fail(not_damaged());
}

Result<void, CommandError> inspect_paper_files(const fs::path& paper_path, const StatementKindDescriptor& kind) {
  return inspect_paper_files(paper_path, kind, std::chrono::system_clock::now());
}

CommandError stale_paper_error() {
  return error("PAPER_REVISION_CONFLICT",
               "This working paper has been changed since you opened it. Please open the latest version before "
               "continuing.");
}

CommandError no_saved_paper_error() {
  return error("ENGAGEMENT_DECODE_FAILED",
               "No saved paper was found for this client and year end on this machine. Check the name and date "
               "match the paper you saved.");
}

}  // namespace ledvik::workpapers
