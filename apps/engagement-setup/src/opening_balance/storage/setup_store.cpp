/*
 * Loads, saves, repairs and locks for export the setup paper of one engagement. The calls that
 * read the paper first check the engagement's identity, then take its locks through
 * lock_engagement, which checks the identity again, and only then open the file. A save takes the
 * incoming paper through validation, the changed-snapshot checks, the revision match and the
 * history rules before it writes anything; the backup goes out first, the paper second. The stored
 * revision ties the calls together: a caller sends back the one it loaded, a save raises it by
 * one, and an export gets the locks only if it still matches.
 */
#include "opening_balance/storage/setup_store.hpp"

#include <limits>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/papers/publication/pair_publication.hpp"
#include "ledvik/import/trial_balance_lines/combined_accounts.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "opening_balance/source/snapshot_validation.hpp"
#include "opening_balance/storage/section_checks.hpp"
#include "opening_balance/storage/setup_validation.hpp"

namespace ledvik::engagement_setup::opening_balance {

namespace fs = std::filesystem;

namespace {

const std::string kRootChanged = "SETUP_ROOT_CHANGED";
const std::string kUnavailable = "SETUP_UNAVAILABLE";
const std::string kInvalid = "SETUP_INVALID";
// Covers three cases: the folder or its locks could not be had for a save, a recovery or an
// export, the incoming revision is not the stored one, or the file to recover reads after all.
const std::string kConflict = "SETUP_CONFLICT";
const std::string kWriteFailed = "SETUP_WRITE_FAILED";
const std::string kDiskFull = "SETUP_DISK_FULL";
const std::string kStale = "EXPORT_REVISION_STALE";
const std::string kEngagementDamaged = "SETUP_ENGAGEMENT_DAMAGED";

// The engagement's own file is there but is not an engagement's file.
bool engagement_file_damaged(const fs::path& root, std::string_view client, std::string_view year_end) {
  // A folder that cannot be worked out counts as not damaged, so callers then report kUnavailable.
  auto folder = papers::engagement_folder(root, client, year_end);
  return folder && papers::engagement_document_damaged(*folder);
}

// The first free set-aside name beside `file`: ".corrupt", then ".corrupt.1" on.
Result<fs::path> free_corrupt_name(const fs::path& file) {
  // Tries ".corrupt", ".corrupt.1" and so on up to ".corrupt.10000", then gives up rather than
  // reuse a name.
  for (int n = 0; n <= 10000; ++n) {
    fs::path candidate = file;
    candidate += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
    std::error_code error;
    // Looks at the name itself and not at a link's target, so a dangling link still counts as
    // taken. A missing name may be reported through `error`, which is why that one code is let
    // through below.
    const auto status = fs::symlink_status(candidate, error);
    if (error && error != std::errc::no_such_file_or_directory) return fail(kWriteFailed);
    if (!fs::exists(status)) return candidate;
  }
  return fail(kWriteFailed);
}

// The pointer looks into the optional, so it is valid only while that optional lives and keeps its
// value.
template <class T>
const T* pointer(const std::optional<T>& value) {
  return value ? &*value : nullptr;
}

// The engagement folder, its locks held and its identity checked again.
struct Locked {
  fs::path folder;
  papers::HeldLocks locks;
};

// `lock_failure` is the code for a folder or lock that cannot be had: reads pass kUnavailable,
// while save, recovery and export pass kConflict. A failed identity check gives kUnavailable in
// either case.
Result<Locked> lock_engagement(const fs::path& root, std::string_view client, std::string_view year_end,
                               const std::string& lock_failure) {
  auto folder = papers::engagement_folder(root, client, year_end);
  if (!folder) return fail(lock_failure);
  auto locks = papers::open_existing_engagement_locks(*folder);
  if (!locks) return fail(lock_failure);
  // The callers' own identity check ran without the locks, so the engagement may have changed
  // before they were taken.
  if (!papers::check_engagement_identity(root, client, year_end)) return fail(kUnavailable);
  return Locked{std::move(folder).value(), std::move(locks).value()};
}

// The history a save must send: the stored one with the stored value
// appended, its oldest entry dropped when that passes the cap.
template <class T>
std::vector<T> expected_history(const std::vector<T>& stored, const std::optional<T>& value, bool append,
                                std::size_t cap) {
  // With a cap of 3, stored [a, b, c] and value d give [b, c, d]. Without an append the stored
  // history must come back exactly as it is, and nothing is trimmed.
  std::vector<T> out = stored;
  if (append && value) {
    out.push_back(*value);
    if (out.size() > cap) out.erase(out.begin());
  }
  return out;
}

// Runs the costly snapshot checks only on parts that are present and differ from the stored paper;
// with no stored paper, every part present counts as changed. A part that was removed is not
// checked here, as histories_follow deals with removals. The client source and draft get only the
// layout and combined-column checks, while the prior ones are also validated against the prior
// closing date.
bool check_changed_snapshots(const SetupPaper& in, const std::optional<SetupPaper>& stored) {
  const auto changed = [&](const auto& incoming, const auto& kept) {
    return incoming.has_value() && (!stored || incoming != kept);
  };
  // Stands in for a missing stored paper so that the comparisons below have something to refer to;
  // `changed` tests `stored` first, so its contents do not decide anything.
  const SetupPaper empty;
  const SetupPaper& s = stored ? *stored : empty;
  const bool prior = changed(in.prior_source, s.prior_source);
  const bool prior_draft = changed(in.prior_review_draft, s.prior_review_draft);
  const bool closing = changed(in.closing, s.closing);
  const bool client = changed(in.client_source, s.client_source);
  const bool client_draft = changed(in.client_review_draft, s.client_review_draft);
  if (prior && !validate_source_for_save(pointer(in.prior_source), in.prior_closing_date)) return false;
  if (prior_draft && !validate_draft_for_save(pointer(in.prior_review_draft), in.prior_closing_date)) return false;
  if (closing && !check_closing_for_save(pointer(in.closing), in)) return false;
  if (prior && !check_snapshot_for_save(pointer(in.prior_source))) return false;
  if (prior_draft && !check_snapshot_for_save(pointer(in.prior_review_draft))) return false;
  if (client && !check_snapshot_for_save(pointer(in.client_source))) return false;
  return !client_draft || check_snapshot_for_save(pointer(in.client_review_draft));
}

// A stored source that is replaced must move into the history, and its replacement must carry a
// higher source_revision. With revision 3 stored, a different source at revision 4 passes if the
// history now ends with the revision 3 one; a different source still at 3 fails. Dropping a stored
// source without a replacement fails too.
bool source_history_follows(const std::vector<PriorSource>& in_history, const std::optional<PriorSource>& in_source,
                            const std::vector<PriorSource>& history, const std::optional<PriorSource>& source) {
  const bool append = source && (!in_source || *in_source != *source);
  if (in_history != expected_history(history, source, append, source_history_limit)) return false;
  return !append || (in_source && in_source->source_revision > source->source_revision);
}

// Compares each part with the stored paper under one pattern: `append` says whether the stored
// value was superseded, and the incoming history must then equal the stored one plus that value.
// The client has to send the finished history; nothing is appended here on its behalf. What counts
// as superseded differs by part: any difference for sources, closing and procedure, but only new
// bindings for mapping, explanation and movement.
bool histories_follow(const SetupPaper& in, const SetupPaper& s) {
  // 1: journal reviews.
  {
    // Journal reviews are a plain container and not an optional, so "nothing stored yet" is the
    // empty one, which is not put into the history. Hence the copy of the expected_history logic.
    const bool append = !s.journal_reviews.empty() && s.journal_reviews != in.journal_reviews;
    std::vector<JournalReviews> expected = s.journal_review_history;
    if (append) {
      expected.push_back(s.journal_reviews);
      if (expected.size() > journal_review_history_limit) expected.erase(expected.begin());
    }
    if (in.journal_review_history != expected) return false;
  }
  // 2, 3: the sources.
  if (!source_history_follows(in.prior_source_history, in.prior_source, s.prior_source_history, s.prior_source))
    return false;
  if (!source_history_follows(in.client_source_history, in.client_source, s.client_source_history, s.client_source))
    return false;
  // 4: mapping.
  {
    // While both bindings stay the same the mapping may only grow, so its history stays as it was
    // and check_mapping_extension judges the change. New bindings start a new mapping and retire
    // the stored one.
    const bool append = s.mapping && (!in.mapping || in.mapping->prior_binding != s.mapping->prior_binding ||
                                      in.mapping->client_binding != s.mapping->client_binding);
    if (in.mapping_history != expected_history(s.mapping_history, s.mapping, append, source_history_limit))
      return false;
    // Also makes the dereference of in.mapping on the next line valid.
    if (s.mapping && !in.mapping) return false;
    if (s.mapping && !append && !check_mapping_extension(*in.mapping, *s.mapping)) return false;
  }
  // 5: explanation.
  {
    const bool append = s.explanation && (!in.explanation || in.explanation->prior_binding != s.explanation->prior_binding ||
                                          in.explanation->client_binding != s.explanation->client_binding);
    if (in.explanation_history !=
        expected_history(s.explanation_history, s.explanation, append, source_history_limit))
      return false;
    if (s.explanation && !in.explanation) return false;
    if (s.explanation && !append && !explanation_extends(*in.explanation, *s.explanation)) return false;
  }
  // 6: closing.
  {
    const bool append = s.closing && (!in.closing || *in.closing != *s.closing);
    if (in.closing_history != expected_history(s.closing_history, s.closing, append, event_history_limit))
      return false;
    // A changed closing must raise the revision by exactly one: 4 may be followed by 5, not by 4
    // or 6. The first closing starts at 1.
    if (append && (!in.closing || in.closing->revision != s.closing->revision + 1)) return false;
    if (!s.closing && in.closing && in.closing->revision != 1) return false;
  }
  // 7: movement.
  {
    const bool append = s.movement && (!in.movement || in.movement->binding != s.movement->binding);
    if (in.movement_history != expected_history(s.movement_history, s.movement, append, source_history_limit))
      return false;
    if (s.movement && !in.movement) return false;
    if (s.movement && !append && !movement_extends(*in.movement, *s.movement)) return false;
  }
  // 8: procedure.
  const bool append = s.procedure && (!in.procedure || *in.procedure != *s.procedure);
  if (in.procedure_history != expected_history(s.procedure_history, s.procedure, append, event_history_limit))
    return false;
  // Unlike the closing, a changed procedure may skip revisions, as long as the number rises.
  return !append || (in.procedure && in.procedure->revision > s.procedure->revision);
}

}  // namespace

Result<fs::path> resolve_setup_engagement(const fs::path& given_root, std::string_view client_name,
                                          std::string_view year_end) {
  auto root = papers::confirm_papers_root_unchanged(given_root);
  if (!root) return fail(kRootChanged);
  // Identity fails both for an engagement that is not this client's and for one whose own file is
  // damaged; the second look tells the two apart so that the caller can offer a repair.
  if (!papers::check_engagement_identity(*root, client_name, year_end)) {
    return fail(engagement_file_damaged(*root, client_name, year_end) ? kEngagementDamaged : kUnavailable);
  }
  return std::move(root).value();
}

Result<SetupDamage> describe_setup_damage(const fs::path& given_root, std::string_view client_name,
                                          std::string_view year_end) {
  auto root = papers::confirm_papers_root_unchanged(given_root);
  if (!root) return fail(kRootChanged);
  auto folder = papers::engagement_folder(*root, client_name, year_end);
  if (!folder) return fail(kUnavailable);
  // This has to come before lock_engagement, whose own identity check would turn a damaged
  // engagement file into a plain kUnavailable. That file is reported without a backup.
  if (!papers::check_engagement_identity(*root, client_name, year_end)) {
    if (!engagement_file_damaged(*root, client_name, year_end)) return fail(kUnavailable);
    return SetupDamage{*folder / papers::engagement_document_name, std::nullopt};
  }
  LEDVIK_TRY(Locked held, lock_engagement(*root, client_name, year_end, kUnavailable));
  const fs::path file = held.folder / setup_paper_file_name;
  const fs::path backup = held.folder / setup_paper_backup_name;
  auto read = read_setup_paper(file, client_name, year_end);
  // A read that succeeds, even one that finds no paper, means there is no damage to describe.
  if (read) return fail(kUnavailable);
  auto kept = read_setup_paper(backup, client_name, year_end);
  const bool readable = kept && kept->has_value();
  return SetupDamage{file, readable ? std::optional<fs::path>(backup) : std::nullopt};
}

Result<std::optional<SetupPaper>> recover_setup_paper(const fs::path& given_root, std::string_view client_name,
                                                      std::string_view year_end, bool from_backup) {
  LEDVIK_TRY(fs::path root, resolve_setup_engagement(given_root, client_name, year_end));
  LEDVIK_TRY(Locked held, lock_engagement(root, client_name, year_end, kConflict));
  const fs::path file = held.folder / setup_paper_file_name;
  // Checked under the locks, so a paper that was repaired or replaced since the damage was
  // reported is not set aside.
  if (read_setup_paper(file, client_name, year_end)) return fail(kConflict);
  std::optional<StoredSetupPaper> kept;
  // The backup is read in full before any file is touched; if it does not read, the damaged file
  // stays in place.
  if (from_backup) {
    auto backup = read_setup_paper(held.folder / setup_paper_backup_name, client_name, year_end);
    if (!backup || !backup->has_value()) return fail(std::string(setup_corrupt_code));
    kept = std::move(*backup);
  }
  LEDVIK_TRY(fs::path aside, free_corrupt_name(file));
  std::error_code error;
  if (from_backup) {
    // Linked (or else copied), not moved: until the backup is in place the
    // damaged file stays where it was.
    fs::create_hard_link(file, aside, error);
    if (error) {
      error.clear();
      // copy_options::none refuses to overwrite, so a file that has appeared under the chosen name
      // in the meantime is kept and the recovery fails.
      if (!fs::copy_file(file, aside, fs::copy_options::none, error) || error) return fail(kWriteFailed);
    }
    // Writes the backup's bytes as they were read, not a new serialization. With a hard link, the
    // set-aside copy keeps the damaged contents only if this write replaces the file instead of
    // writing into it.
    if (!files::write_file_atomic(file, kept->bytes)) return fail(kWriteFailed);
    papers::release_file_locks(held.locks);
    return std::optional<SetupPaper>(std::move(kept->paper));
  }
  // With the file gone, the next load finds no paper, and the next save must send revision 0.
  fs::rename(file, aside, error);
  if (error) return fail(kWriteFailed);
  papers::release_file_locks(held.locks);
  return std::optional<SetupPaper>();
}

Result<std::optional<SetupPaper>> load_setup_paper(const fs::path& given_root, std::string_view client_name,
                                                   std::string_view year_end) {
  LEDVIK_TRY(fs::path root, resolve_setup_engagement(given_root, client_name, year_end));
  LEDVIK_TRY(Locked held, lock_engagement(root, client_name, year_end, kUnavailable));
  auto read = read_setup_paper(held.folder / setup_paper_file_name, client_name, year_end);
  // Released before the result is looked at, so a failed read lets go of the locks as well.
  papers::release_file_locks(held.locks);
  if (!read) return fail(std::move(read).error());
  if (!*read) return std::optional<SetupPaper>();
  return std::optional<SetupPaper>(std::move((*read)->paper));
}

Result<SetupPaper> save_setup_paper(const fs::path& given_root, std::string_view client_name,
                                    std::string_view year_end, SetupPaper incoming) {
  LEDVIK_TRY(fs::path root, resolve_setup_engagement(given_root, client_name, year_end));
  // Needs nothing from disk, so it runs before the locks are taken and does not hold up others.
  if (!validate_setup_paper(incoming, client_name, year_end)) return fail(kInvalid);
  LEDVIK_TRY(Locked held, lock_engagement(root, client_name, year_end, kConflict));
  const fs::path file = held.folder / setup_paper_file_name;
  auto read = read_setup_paper(file, client_name, year_end);
  if (!read) return fail(std::move(read).error());
  std::optional<SetupPaper> stored;
  std::string stored_bytes;
  if (*read) {
    stored = std::move((*read)->paper);
    stored_bytes = std::move((*read)->bytes);
  }
  // A paper stored under a newer schema is not overwritten by one of an older schema.
  if (stored && stored->schema_version > incoming.schema_version) return fail(std::string(setup_future_schema_code));
  if (!check_changed_snapshots(incoming, stored)) return fail(kInvalid);
  // The incoming paper carries the revision it was loaded at, or 0 for a first save. If two
  // windows load revision 5, the first save stores 6 and the second, still sending 5, ends in a
  // conflict instead of undoing the first.
  if (incoming.revision != (stored ? stored->revision : 0)) return fail(kConflict);
  if (stored && !histories_follow(incoming, *stored)) return fail(kInvalid);
  // A write that fails says whether the disk is full: nothing was replaced.
  const auto write_failure = [](const std::string& reason) {
    return papers::is_full_disk_failure(reason) ? kDiskFull : kWriteFailed;
  };
  // The backup is written before the paper, so a failure here leaves the stored paper as it was.
  // It takes the bytes read above and replaces the previous backup, which means one earlier state
  // is kept.
  if (stored) {
    if (auto kept = files::write_file_atomic(held.folder / setup_paper_backup_name, stored_bytes); !kept) {
      return fail(write_failure(kept.error()));
    }
  }
  // One more would wrap to 0, the revision a first save is expected to send.
  if (stored && stored->revision == std::numeric_limits<std::uint64_t>::max()) return fail(kInvalid);
  incoming.revision = stored ? stored->revision + 1 : 1;
  if (auto written = files::write_json_atomic(file, serialize_setup_paper(incoming)); !written) {
    return fail(write_failure(written.error()));
  }
  papers::release_file_locks(held.locks);
  // Carries the raised revision, which the caller needs for its next save.
  return incoming;
}

// Takes a root that is already canonical and does not confirm it again. On success the locks go to
// the caller still held, so the revision it exports stays matched to the stored paper until it
// releases them.
Result<papers::HeldLocks> lock_setup_for_export(const fs::path& canonical_root, std::string_view client_name,
                                                std::string_view year_end, std::uint64_t frozen_revision) {
  if (!papers::check_engagement_identity(canonical_root, client_name, year_end)) return fail(kUnavailable);
  LEDVIK_TRY(Locked held, lock_engagement(canonical_root, client_name, year_end, kConflict));
  auto read = read_setup_paper(held.folder / setup_paper_file_name, client_name, year_end);
  if (!read) return fail(std::move(read).error());
  if (!*read || (*read)->paper.revision != frozen_revision) return fail(kStale);
  return std::move(held.locks);
}

// Replays the added events on the stored groups and expects to arrive at the incoming groups. With
// 3 stored events at revision 7, an incoming mapping of 5 events must be at revision 9, and events
// 4 and 5 are replayed.
bool check_mapping_extension(const MappingPaper& incoming, const MappingPaper& stored) {
  if (incoming.prior_binding != stored.prior_binding || incoming.client_binding != stored.client_binding) return false;
  // Must precede std::equal, which would otherwise read past the end of a shorter incoming list.
  if (incoming.events.size() < stored.events.size()) return false;
  if (!std::equal(stored.events.begin(), stored.events.end(), incoming.events.begin())) return false;
  if (incoming.revision != stored.revision + (incoming.events.size() - stored.events.size())) return false;
  std::vector<MappingGroup> groups = stored.groups;
  for (std::size_t i = stored.events.size(); i < incoming.events.size(); ++i) {
    const MappingEvent& e = incoming.events[i];
    auto existing = std::find_if(groups.begin(), groups.end(),
                                 [&](const MappingGroup& g) { return g.id == e.group.id; });
    if (e.action == "group") {
      // An id may be grouped only while it is not in use; once unmapped, it may be grouped again.
      if (existing != groups.end()) return false;
      groups.push_back(e.group);
    } else if (e.action == "unmap") {
      // The event must repeat the whole group as it now stands, not only its id.
      if (existing == groups.end() || *existing != e.group) return false;
      groups.erase(existing);
    } else {
      return false;
    }
  }
  // The order counts as well: new groups go to the end and removals keep the rest in sequence.
  return groups == incoming.groups;
}

namespace {

template <class Snapshot>
bool snapshot_passes(const Snapshot& snapshot) {
  if (!check_source_layout(layout_snapshot(snapshot))) return false;
  if (!snapshot.selection.combined_column) return true;
  // Views into the snapshot's own rows, used only while it is alive. Rows that were not accepted,
  // or have no account code, are left out of the identity check.
  std::vector<std::string_view> codes;
  for (const SourceRow& row : snapshot.rows)
    if (row.disposition == "accepted" && row.account_code) codes.push_back(*row.account_code);
  return import::check_combined_account_rows(codes);
}

}  // namespace

bool check_snapshot_for_save(const PriorSource* source) { return source == nullptr || snapshot_passes(*source); }

bool check_snapshot_for_save(const PriorReviewDraft* draft) { return draft == nullptr || snapshot_passes(*draft); }

bool validate_source_for_save(const PriorSource* source, std::string_view prior_closing_date) {
  return source == nullptr ||
         validate_source_snapshot(*source, prior_closing_date, "priorAuditedClosing", "audited", "caseware", true);
}

bool validate_draft_for_save(const PriorReviewDraft* draft, std::string_view prior_closing_date) {
  return draft == nullptr ||
         validate_review_draft(*draft, prior_closing_date, "priorAuditedClosing", "audited", "caseware", true);
}

// Judges the closing against the sources arriving in the same paper, not the stored ones. A
// closing with a confirmation key also has the prior source validated again, even when that source
// is unchanged and check_changed_snapshots would have skipped it.
bool check_closing_for_save(const ClosingPaper* closing, const SetupPaper& incoming) {
  if (closing == nullptr) return true;
  if (!check_closing_paper(*closing, pointer(incoming.prior_source), pointer(incoming.client_source), true))
    return false;
  if (closing->confirmation_key && incoming.prior_source)
    return validate_source_for_save(pointer(incoming.prior_source), incoming.prior_closing_date);
  return true;
}

}  // namespace ledvik::engagement_setup::opening_balance
