#include "paper/paper_save.hpp"

#include <limits>
#include <set>
#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/import/paper_retention/paper_retention.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "paper/expense_groups.hpp"
#include "paper/paper_document.hpp"
#include "ppe_money/ppe_money.hpp"

namespace ledvik::workpapers {
namespace fs = std::filesystem;

namespace {

CommandError save_error(std::string_view code, std::string_view message) {
  return {std::string(code), std::string(message)};
}

// The stored paper together with the exact bytes it was read from, for the
// backup or set-aside copy.
struct StoredFile {
  Paper paper;
  std::string bytes;
};

Result<std::optional<StoredFile>, CommandError> read_stored_file(const fs::path& paper_path,
                                                                 const StatementKindDescriptor& kind) {
  auto bytes = platform::read_regular_file(paper_path, statement_paper_read_limit);
  if (!bytes) {
    if (bytes.error().kind != platform::ReadFailure::NotFound) {
      return fail(save_error(paper_read_failed_code, paper_read_failed_message));
    }
    std::error_code ec;
    const auto corrupt = fs::symlink_status(corrupt_paper_path(paper_path, kind), ec);
    if (corrupt.type() == fs::file_type::not_found) return std::optional<StoredFile>();
    if (ec) return fail(save_error(paper_read_failed_code, paper_read_failed_message));
    return fail(save_error(paper_unreadable_code, paper_unreadable_message));
  }
  auto stored = read_statement_paper_alone(*bytes, kind);
  if (stored) return std::optional<StoredFile>(StoredFile{std::move(stored).value(), std::move(bytes).value()});
  if (has_evidence_needing_review(*bytes, paper_path, kind)) return fail(std::move(stored).error());
  move_damaged_paper_aside(paper_path, kind);
  return fail(save_error(paper_unreadable_code, paper_unreadable_message));
}

bool has_population(const Paper& paper) {
  return paper.signed_source_population || paper.legacy_alignment_population;
}

// A paper without a population carries no source evidence anywhere in its
// stored document.
Result<void, CommandError> refuse_source_evidence(const json::Value& value) {
  if (auto refused = core::refuse_legacy_alignment_artifacts(value); !refused) {
    return fail(signed_source_error(refused.error()));
  }
  if (auto refused = core::refuse_signed_source_artifacts(value); !refused) {
    return fail(signed_source_error(refused.error()));
  }
  return ok();
}

// What the stored paper has committed to and the incoming one must keep.
Result<void, CommandError> check_retained_work(const Paper& stored, const Paper& incoming) {
  if (stored.legacy_alignment_population &&
      (!incoming.legacy_alignment_population ||
       !(*incoming.legacy_alignment_population == *stored.legacy_alignment_population))) {
    return fail(save_error(legacy_source_invalid_code, legacy_source_replaced_message));
  }
  std::set<std::string, std::less<>> kept;
  for (const auto& group : incoming.expense_groups) kept.insert(group.group_id);
  for (const auto& group : incoming.retired_expense_groups) kept.insert(group.group_id);
  const auto all_kept = [&](const auto& groups) {
    for (const auto& group : groups) {
      if (!kept.contains(group.group_id)) return false;
    }
    return true;
  };
  if (!all_kept(stored.expense_groups) || !all_kept(stored.retired_expense_groups)) {
    return fail(save_error(expense_group_history_required_code, expense_group_history_required_message));
  }
  return ok();
}

// Keeps the version being replaced: under a time-stamped set-aside name when
// it fails the amount checks, else as `.bak` (a first save copies nothing).
Result<void, CommandError> keep_previous(const fs::path& paper_path, const StatementKindDescriptor& kind,
                                         const std::optional<StoredFile>& stored) {
  if (!stored) return ok();
  fs::path copy;
  if (!validate_ppe_sample_amounts(stored->paper, kind)) {
    copy = set_aside_damaged_paper(paper_path, corrupt_paper_path(paper_path, kind).filename().string());
  } else if (stored->paper.revision != 0) {
    copy = backup_paper_path(paper_path, kind);
  } else {
    return ok();
  }
  if (!files::keep_file_copy(paper_path, copy, [&] { return std::optional<std::string>(stored->bytes); })) {
    return fail(paper_write_error());
  }
  return ok();
}

}  // namespace

CommandError signed_source_error(std::string message) {
  return {std::string(signed_source_invalid_code), std::move(message)};
}

CommandError paper_write_error() { return program_kit::engagement_write_failed(); }

Result<std::optional<Paper>, CommandError> read_stored_paper(const fs::path& paper_path,
                                                             const StatementKindDescriptor& kind) {
  LEDVIK_TRY(std::optional<StoredFile> stored, read_stored_file(paper_path, kind));
  if (!stored) return std::optional<Paper>();
  return std::optional<Paper>(std::move(stored->paper));
}

Result<Paper, CommandError> save_statement_paper(const fs::path& papers_root, std::string_view client_name,
                                                 std::string_view year_end, Paper paper,
                                                 const StatementKindDescriptor& kind) {
  auto folder = papers::engagement_folder(papers_root, client_name, year_end);
  if (!folder) return fail(no_saved_paper_error());
  // A client that is not there is refused before any lock file is made for it.
  if (!papers::check_engagement_identity(papers_root, client_name, year_end)) return fail(no_saved_paper_error());
  auto locks = papers::open_engagement_locks(*folder);
  if (!locks) return fail(stale_paper_error());
  const papers::HeldLocks held = std::move(locks).value();
  if (!papers::check_engagement_identity(papers_root, client_name, year_end)) return fail(no_saved_paper_error());
  const fs::path paper_path = *folder / kind.paper_file;

  LEDVIK_TRY_VOID(validate_ppe_sample_amounts(paper, kind));
  LEDVIK_TRY_VOID(check_expense_groups(paper, kind));
  if (has_population(paper)) {
    if (auto refused = import::check_signed_source_retention(paper_to_value(paper))) {
      return fail(signed_source_error(*refused));
    }
  }
  // The stored text is made once, before the stored paper is read, with the
  // only revision a save that goes on can give it: the one the paper was
  // opened at, plus one (none past the largest a reader accepts).
  const bool next_revision_known = paper.revision != std::numeric_limits<std::uint32_t>::max();
  Result<std::string> text = fail(std::string("no revision"));
  if (next_revision_known) {
    ++paper.revision;
    text = paper_document_text(paper);
    --paper.revision;
  }
  if (!has_population(paper)) {
    // The core writer writes every byte a marker is spelt with as itself, so
    // text without a marker's bytes comes from a document without markers.
    if (!text || core::has_legacy_alignment_markers(*text) || core::read_signed_source_boundary(*text)) {
      LEDVIK_TRY_VOID(refuse_source_evidence(paper_document_value(paper)));
    }
  }

  LEDVIK_TRY(std::optional<StoredFile> stored, read_stored_file(paper_path, kind));
  if (stored && stored->paper.signed_source_population && !paper.signed_source_population) {
    return fail(signed_source_error(std::string(signed_source_discarded_message)));
  }
  if (paper.legacy_alignment_population && kind.kind_number != static_cast<std::uint8_t>(StatementKind::revenue)) {
    return fail(save_error(legacy_source_unsupported_code, legacy_source_unsupported_message));
  }
  if (stored) LEDVIK_TRY_VOID(check_retained_work(stored->paper, paper));

  const std::uint32_t expected = stored ? stored->paper.revision : 0;
  if (paper.revision != expected) return fail(stale_paper_error());
  // The next revision must still be one a reader accepts.
  if (expected == std::numeric_limits<std::uint32_t>::max()) return fail(paper_write_error());

  LEDVIK_TRY_VOID(keep_previous(paper_path, kind, stored));
  paper.revision = expected + 1;
  // The text made above: the paper's revision was `expected`.
  if (!text || !files::write_file_atomic(paper_path, *text)) return fail(paper_write_error());
  return paper;
}

}  // namespace ledvik::workpapers
