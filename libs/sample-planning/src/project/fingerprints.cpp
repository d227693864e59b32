/*
 * Computes the SHA-256 fingerprints of a project's state, its history and its finalised snapshots,
 * and the cache keys built on them. Each fingerprint comes from one writer that streams compact
 * text into a sink; the same state writer feeds a digest, a text buffer or a digest that ends
 * before the rows. Fields left out of a state or snapshot text are added back by the matching
 * cache key, so that key still changes when they do. The refresh functions store results in the
 * project, and the project one does nothing while a PairedOperation lives on the thread.
 */
#include "ledvik/sample_planning/project/fingerprints.hpp"

#include <tuple>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"

namespace ledvik::sample_planning::project {

namespace r = records;

namespace {

// Counts the PairedOperation objects alive on this thread, so work on one thread never defers
// another's fingerprint.
thread_local std::uint32_t paired_operations = 0;

// The members of `members` in order, but those `skip` names and `details`,
// which `details_writer` writes instead.
template <class Out, class Record, class Members, class Skip, class Special>
void write_members_except(Out& out, const Record& record, const Members& members, Skip skip, Special special) {
  out.begin_object();
  std::apply(
      [&](const auto&... member) {
        (
            [&] {
              // A skipped member writes neither key nor value, and skip is asked before special.
              if (skip(member.key)) return;
              if (special(out, member.key)) return;
              member.write(out, record);
            }(),
            ...);
      },
      members);
  out.end_object();
}

template <class Sink>
Result<void> write_state_input(Sink& sink, const AuditProject& project) {
  r::CompactWriter<Sink> out(sink);
  write_members_except(
      out, project, audit_project_members(),
      [](std::string_view key) { return key == "trialBalanceReconciliation" || key == "projectFingerprint"; },
      [&](auto& writer, std::string_view key) {
        // Returning false lets the member's own writer run; returning true means key and value are
        // already written here.
        if (key != "details") return false;
        writer.key("details");
        r::write_record(writer, details_without_purpose(project.details));
        return true;
      });
  return out.finish();
}

template <class Sink>
Result<void> write_snapshot_input(Sink& sink, const FinalisedSelectionSnapshot& snapshot) {
  r::CompactWriter<Sink> out(sink);
  write_members_except(
      out, snapshot, snapshot_members(),
      [](std::string_view key) { return key == "engagement" || key == "snapshotFingerprint"; },
      [](auto&, std::string_view) { return false; });
  return out.finish();
}

// The row lists a state or snapshot text holds: the accepted import's and each
// snapshot's.
std::vector<const SharedRows*> row_lists(const AuditProject& project) {
  // These are pointers into the project, so it must stay alive and unmoved while a digest uses
  // them.
  std::vector<const SharedRows*> lists;
  if (project.accepted_import) add_row_lists(project.accepted_import->import, lists);
  for (const auto& snapshot : project.finalised_snapshots) add_row_lists(snapshot.accepted_import.import, lists);
  return lists;
}

std::vector<const SharedRows*> row_lists(const FinalisedSelectionSnapshot& snapshot) {
  std::vector<const SharedRows*> lists;
  add_row_lists(snapshot.accepted_import.import, lists);
  return lists;
}

// The unit lists a state or snapshot text holds: the population's and each
// snapshot's.
std::vector<const SharedUnits*> unit_lists(const AuditProject& project) {
  std::vector<const SharedUnits*> lists;
  // The address is taken inside the optional, so replacing the population would leave it dangling.
  if (project.population) lists.push_back(&project.population->units);
  for (const auto& snapshot : project.finalised_snapshots) lists.push_back(&snapshot.population.units);
  return lists;
}

ValidationIssue failure(std::string_view code, std::string message, std::optional<std::string_view> field) {
  return field_error(code, message, field);
}

std::optional<CacheKey> raw_digest(const std::string& hex) {
  // Turns 64 lower-case hex digits into raw bytes, two digits to a byte: "7f" gives 7 * 16 + 15 =
  // 127. A text of another length gives nothing.
  if (hex.size() != 64) return std::nullopt;
  CacheKey key{};
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<unsigned char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
  }
  return key;
}

}  // namespace

Result<std::string, ValidationIssue> project_state_fingerprint(const AuditProject& project) {
  // Telling the digest where the shared lists are lets it resume from a kept state at a list
  // instead of digesting that list again.
  KeptDigestStream digest(row_lists(project), unit_lists(project));
  if (auto written = write_state_input(digest, project); !written) {
    return fail(failure("AUDIT_PROJECT_FINGERPRINT_FAILED", written.error(), "projectFingerprint"));
  }
  auto hex = digest.finish();
  if (!hex) return fail(failure("AUDIT_PROJECT_FINGERPRINT_FAILED", hex.error(), "projectFingerprint"));
  return std::move(hex).value();
}

std::unique_ptr<KeptDigestStream> state_digest_before_rows(const AuditProject& project) {
  auto digest = std::make_unique<KeptDigestStream>(row_lists(project));
  // This must come before the writing: the flag is read when the writer reaches a list, and makes
  // the digest stop there and record what it has taken so far.
  digest->end_before_first_list();
  static_cast<void>(write_state_input(*digest, project));  // ended, it takes nothing past the rows
  return digest;
}

Result<std::string> project_state_fingerprint_input(const AuditProject& project) {
  // Uses the same writer as the digest, so this is the text that the state fingerprint is taken
  // over.
  r::TextBuffer buffer;
  LEDVIK_TRY_VOID(write_state_input(buffer, project));
  return std::move(buffer).take();
}

Result<std::string> history_fingerprint_input(std::string_view project_id,
                                              const std::vector<ProjectHistoryEvent>& history) {
  r::TextBuffer buffer;
  r::CompactWriter<r::TextBuffer> out(buffer);
  // The text is an array of version, project id and events, so equal histories in two projects
  // have different fingerprints, and a new version changes them all.
  out.begin_array();
  out.text(history_fingerprint_version);
  out.text(project_id);
  history_codec.write(out, history);
  out.end_array();
  // The buffer is taken only after the writer reports that it finished without error.
  LEDVIK_TRY_VOID(out.finish());
  return std::move(buffer).take();
}

Result<std::string, ValidationIssue> history_fingerprint(std::string_view project_id,
                                                        const std::vector<ProjectHistoryEvent>& history) {
  auto input = history_fingerprint_input(project_id, history);
  if (!input) return fail(failure("AUDIT_PROJECT_HISTORY_FINGERPRINT_FAILED", input.error(), "history"));
  auto hex = core::source_sha256_hex(*input);
  if (!hex) return fail(failure("AUDIT_PROJECT_HISTORY_FINGERPRINT_FAILED", hex.error(), "history"));
  return std::move(hex).value();
}

Result<std::string, ValidationIssue> snapshot_fingerprint(const FinalisedSelectionSnapshot& snapshot) {
  // The empty span means no ended digest is carried past its rows.
  return snapshot_fingerprint(snapshot, {});
}

std::unique_ptr<KeptDigestStream> snapshot_digest_before_rows(const FinalisedSelectionSnapshot& snapshot) {
  auto digest = std::make_unique<KeptDigestStream>(row_lists(snapshot));
  digest->end_before_first_list();
  static_cast<void>(write_snapshot_input(*digest, snapshot));  // ended, it takes nothing past the rows
  return digest;
}

Result<std::string, ValidationIssue> snapshot_fingerprint(const FinalisedSelectionSnapshot& snapshot,
                                                          std::span<KeptDigestStream* const> carried) {
  KeptDigestStream digest(row_lists(snapshot), {&snapshot.population.units});
  // Carried digests are registered before writing starts, because they are matched when the writer
  // reaches their list. One joins in only if it ended at that same list; it is then fed the list's
  // bytes and its state past them is kept. The pointers must stay valid until the writing is done.
  for (KeptDigestStream* ended : carried) digest.carry(*ended);
  if (auto written = write_snapshot_input(digest, snapshot); !written) {
    return fail(failure("AUDIT_SNAPSHOT_SERIALISATION_FAILED", written.error(), std::nullopt));
  }
  auto hex = digest.finish();
  if (!hex) return fail(failure("AUDIT_SNAPSHOT_SERIALISATION_FAILED", hex.error(), std::nullopt));
  return std::move(hex).value();
}

Result<void, ValidationIssue> refresh_history_fingerprint(AuditProject& project) {
  // On failure this returns early and the stored fingerprint keeps its former value.
  LEDVIK_TRY(std::string fingerprint, history_fingerprint(project.project_id, project.history));
  project.history_fingerprint = std::move(fingerprint);
  return ok();
}

Result<void, ValidationIssue> refresh_project_fingerprint(AuditProject& project) {
  // While deferred this reports success and leaves the old fingerprint in place, so it has to be
  // called again once the last PairedOperation is gone.
  if (project_fingerprint_deferred()) return ok();
  LEDVIK_TRY(std::string fingerprint, project_state_fingerprint(project));
  project.project_fingerprint = std::move(fingerprint);
  return ok();
}

std::optional<CacheKey> project_cache_key(const AuditProject& project, std::string_view state_fingerprint) {
  r::TextBuffer tail;
  r::CompactWriter<r::TextBuffer> out(tail);
  out.begin_array();
  // The tail holds what write_state_input leaves out: the stored fingerprint, the purpose and the
  // reconciliation.
  out.text(project.project_fingerprint);
  if (project.details.purpose) {
    out.text(*project.details.purpose);
  } else {
    // A null holds the place, so a missing purpose differs from an empty one and cannot be
    // confused with a missing reconciliation.
    out.null();
  }
  if (project.trial_balance_reconciliation) {
    r::write_record(out, *project.trial_balance_reconciliation);
  } else {
    out.null();
  }
  out.end_array();
  if (!out.finish()) return std::nullopt;
  core::Sha256Stream digest;
  digest.update(state_fingerprint);
  // The length is given because a string_view made from the bare literal would stop at the zero
  // byte and be empty. The byte separates the fingerprint from the tail.
  digest.update(std::string_view("\0", 1));
  digest.update(tail.bytes());
  auto hex = digest.finish();
  if (!hex) return std::nullopt;
  return raw_digest(*hex);
}

std::optional<CacheKey> snapshot_cache_key(const FinalisedSelectionSnapshot& snapshot, std::string_view fingerprint) {
  r::TextBuffer tail;
  r::CompactWriter<r::TextBuffer> out(tail);
  out.begin_array();
  // The tail holds the two members write_snapshot_input skips, the stored fingerprint and the
  // engagement.
  out.text(snapshot.snapshot_fingerprint);
  r::write_record(out, snapshot.engagement);
  out.end_array();
  if (!out.finish()) return std::nullopt;
  core::Sha256Stream digest;
  // The 18 letters and a closing zero byte make 19. This prefix keeps snapshot keys apart from
  // project keys, whose input starts with the state fingerprint.
  digest.update(std::string_view("finalised-snapshot\0", 19));
  digest.update(fingerprint);
  digest.update(std::string_view("\0", 1));
  digest.update(tail.bytes());
  auto hex = digest.finish();
  if (!hex) return std::nullopt;
  return raw_digest(*hex);
}

// Counting lets operations nest: with two alive, the fingerprint stays deferred until both are
// destroyed. Each must be destroyed on the thread that made it, as the counter is per thread.
PairedOperation::PairedOperation() noexcept { ++paired_operations; }
PairedOperation::~PairedOperation() { --paired_operations; }
bool project_fingerprint_deferred() noexcept { return paired_operations > 0; }

}  // namespace ledvik::sample_planning::project
