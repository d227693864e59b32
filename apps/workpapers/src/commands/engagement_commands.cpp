/*
 * Answers the engagement commands. A handler decodes its arguments, finds the papers root, hands
 * the file work to a blocking pool and settles the call with the result. Create and save hold the
 * engagement folder's locks across read, check and write, and a revision number tells a current
 * copy from an outdated one. Opening takes no locks; by path, it first establishes that the
 * location lies under the papers root.
 */
#include "commands/engagement_commands.hpp"

#include <string>
#include <utility>
#include <vector>

#include "commands/argument_records.hpp"
#include "engagement/client_engagement.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/ledger_source/mapping/amount_basis.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "library/procedure_library.hpp"
#include "lib/command_failures.hpp"
#include "paper/paper_files.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;
using program_kit::CommandError;

constexpr std::size_t confirmation_note_limit = 500;

// Shares its code with the stale-save refusal, so the message is what tells the two apart.
CommandError engagement_exists_error() {
  return {"ENGAGEMENT_REVISION_CONFLICT",
          "A paper for this client and year end already exists on this machine. Open it instead of starting a new one."};
}

// Ten characters, digits with "-" at the fifth and eighth place.
bool is_date_shaped(std::string_view text) {
  // Tests the shape alone: "2025-99-99" passes, while "../../x" fails on its length of 7. Callers
  // use it before the text becomes part of a folder path.
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? text[i] != '-' : !text::is_ascii_digit(text[i])) return false;
  }
  return true;
}

enum class FolderNeed { MayBeNew, MustExist };

// The engagement folder's locks, held for the read-check-write of one command.
// A save needs the engagement stored: one that is not gets no lock file.
Result<papers::HeldLocks, CommandError> lock_engagement(const fs::path& papers_root, const Engagement& engagement,
                                                        FolderNeed need) {
  // Failing to get the locks, for whatever reason, is reported as a stale engagement, so a save
  // that meets a lock held elsewhere reads like a save of an old revision.
  auto folder = papers::engagement_folder(papers_root, engagement.client_name, engagement.year_end);
  if (!folder) return fail(path_not_permitted_error());
  auto locks = need == FolderNeed::MustExist ? papers::open_existing_engagement_locks(*folder)
                                             : papers::open_engagement_locks(*folder);
  if (!locks) return fail(stale_engagement_error());
  return std::move(locks).value();
}

void reject(const platform::CommandCall& call, const CommandError& error) {
  call.responder.reject(program_kit::code_message_json(error));
}

void answer_engagement(const platform::CommandCall& call, const Result<Engagement, CommandError>& engagement) {
  if (!engagement) return reject(call, engagement.error());
  auto text = engagement_reply_text(*engagement);
  if (!text) return reject(call, background_worker_failed());
  call.responder.resolve(std::move(text).value());
}

// The pool call hands back the finished result, so the work may capture the handler's locals by
// reference. Create and save move a captured record out, which relies on the work running once.
template <class Work>
void run_on_pool(const platform::CommandCall& call, Work&& work) {
  auto done = program_kit::on_blocking_pool<Engagement>(std::forward<Work>(work), background_worker_failed());
  answer_engagement(call, done);
}

// The `engagement` argument as the record; a refusal reads like the decoder's.
Result<Engagement, std::string> engagement_argument(const platform::CommandCall& call) {
  // Both decoding stages report plain text and not a CommandError, which is why callers answer
  // with reject_text.
  auto args = program_kit::read_arguments<EngagementArguments>(call);
  if (!args) return fail(args.error().text);
  auto engagement = engagement_from_value(args->engagement, engagement_forms);
  if (!engagement) return fail(program_kit::invalid_argument_text(call.name, "engagement", engagement.error()));
  return std::move(engagement).value();
}

void list_engagements_command(const platform::CommandCall& call) {
  auto root = require_papers_root();
  if (!root) return reject(call, root.error());
  auto listed = program_kit::on_blocking_pool<std::string>(
      [&]() -> Result<std::string, CommandError> {
        // A length above 1 means an entry already follows the bracket, so a comma is due: "["
        // grows to "[a", then "[a,b". No entries give "[]". One entry that cannot be turned into
        // text fails the whole list.
        std::string out = "[";
        for (const papers::EngagementEntry& entry : papers::collect_engagements(*root)) {
          auto text = records::to_compact_text(entry);
          if (!text) return fail(background_worker_failed());
          if (out.size() > 1) out += ',';
          out += *text;
        }
        return out + "]";
      },
      background_worker_failed());
  if (!listed) return reject(call, listed.error());
  call.responder.resolve(std::move(listed).value());
}

void open_engagement_by_client_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<ClientYearArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto root = require_papers_root();
  if (!root) return reject(call, root.error());
  run_on_pool(call, [&] { return open_engagement_by_client_in(*root, args->client_name, args->year_end); });
}

void open_engagement_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<PathArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto root = require_papers_root();
  if (!root) return reject(call, root.error());
  run_on_pool(call, [&] { return open_engagement_at(*root, fs::path(args->path)); });
}

void create_engagement_command(const platform::CommandCall& call) {
  auto engagement = engagement_argument(call);
  if (!engagement) return void(call.responder.reject_text(engagement.error()));
  auto root = require_papers_root();
  if (!root) return reject(call, root.error());
  // Must come before the file work, because create_engagement_in takes the year end as it stands.
  auto checked = checked_new_engagement(std::move(*engagement));
  if (!checked) return reject(call, checked.error());
  run_on_pool(call, [&] { return create_engagement_in(*root, std::move(*checked)); });
}

void save_engagement_command(const platform::CommandCall& call) {
  auto engagement = engagement_argument(call);
  if (!engagement) return void(call.responder.reject_text(engagement.error()));
  auto root = require_papers_root();
  if (!root) return reject(call, root.error());
  // The shape is enough here: a well-formed date with nothing stored is refused later with this
  // same error.
  if (!is_date_shaped(engagement->year_end)) return reject(call, stale_engagement_error());
  run_on_pool(call, [&] { return save_engagement_in(*root, std::move(*engagement)); });
}

// Whether `inner` is `outer` or lies under it, component by component.
bool lies_within(const fs::path& inner, const fs::path& outer) {
  // Comparing components keeps /papers-old from counting as inside /papers. The disk is not
  // consulted, so links must already be resolved in both arguments; open_engagement_at passes
  // canonical paths.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    // It shows up as an empty last component, which inner need not match.
    if (o->empty() && std::next(o) == outer.end()) break;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

Result<Engagement, CommandError> checked_new_engagement(Engagement engagement) {
  const std::optional<Date> date = parse_calendar_date(engagement.year_end);
  if (!date) {
    return fail(CommandError{"YEAR_END_INVALID",
                             engagement.year_end + " is not a real date. Enter the year end as a real calendar date."});
  }
  // A month end drops any confirmation sent along. Leap years count: 2024-02-29 and 2023-02-28
  // pass here, but 2024-02-28 needs confirming, as 28 is not 29.
  if (date->day() == days_in_month(date->year(), date->month())) {
    engagement.year_end_confirmation.reset();
    return engagement;
  }
  if (!engagement.year_end_confirmation || !engagement.year_end_confirmation->confirmed_non_month_end) {
    return fail(CommandError{"YEAR_END_NOT_CONFIRMED",
                             engagement.year_end +
                                 " is not a month-end date. Confirm that it is the entity's actual financial "
                                 "year-end before continuing."});
  }
  // Trimming first keeps leading spaces from using up the limit: three spaces and 600 letters
  // leave 500 letters, where cutting first would leave 497.
  std::string& note = engagement.year_end_confirmation->note;
  note = ledger_source::first_characters(text::trim_white_space(note), confirmation_note_limit);
  return engagement;
}

Result<Engagement, CommandError> create_engagement_in(const fs::path& papers_root, Engagement engagement) {
  // Locking before the read keeps two creators from both finding nothing stored and both writing.
  LEDVIK_TRY(papers::HeldLocks locks, lock_engagement(papers_root, engagement, FolderNeed::MayBeNew));
  LEDVIK_TRY(std::optional<Engagement> stored,
             read_client_engagement(papers_root, engagement.client_name, engagement.year_end));
  if (stored) return fail(engagement_exists_error());
  // Whatever revision came in is replaced; saves count on from 1.
  engagement.revision = 1;
  LEDVIK_TRY_VOID(write_engagement_file(papers_root, engagement));
  papers::release_file_locks(locks);
  return engagement;
}

// Lets one save through per revision: with 1 stored, a save carrying 1 writes 2, and another still
// carrying 1 is then refused. The caller must continue from the returned record, which holds the
// new revision.
Result<Engagement, CommandError> save_engagement_in(const fs::path& papers_root, Engagement engagement) {
  LEDVIK_TRY(papers::HeldLocks locks, lock_engagement(papers_root, engagement, FolderNeed::MustExist));
  LEDVIK_TRY(std::optional<Engagement> stored,
             read_client_engagement(papers_root, engagement.client_name, engagement.year_end));
  if (!stored || stored->revision != engagement.revision) return fail(stale_engagement_error());
  // A save cannot change the confirmation: what the caller sent gives way to the stored one, even
  // when none is stored.
  engagement.year_end_confirmation = stored->year_end_confirmation;
  engagement.revision = stored->revision + 1;
  LEDVIK_TRY_VOID(write_engagement_file(papers_root, engagement));
  papers::release_file_locks(locks);
  return engagement;
}

Result<Engagement, CommandError> open_engagement_by_client_in(const fs::path& papers_root,
                                                             std::string_view client_name,
                                                             std::string_view year_end) {
  // An ill-shaped year end gets the answer for a missing paper and does not reach the file lookup.
  if (!is_date_shaped(year_end)) return fail(no_saved_paper_error());
  LEDVIK_TRY(std::optional<Engagement> stored, read_client_engagement(papers_root, client_name, year_end));
  if (!stored) return fail(no_saved_paper_error());
  return std::move(*stored);
}

Result<Engagement, CommandError> open_engagement_at(const fs::path& papers_root, const fs::path& path) {
  std::error_code ec;
  const fs::path root = fs::canonical(papers_root, ec);
  if (ec) return fail(path_not_permitted_error());
  // Refused before the target is looked up, even where the ".." would lead back inside the root.
  for (const fs::path& part : path) {
    if (part == "..") return fail(path_not_permitted_error());
  }
  // A folder stands for the engagement document in it. A path that does not exist is no directory,
  // so it stays the target itself.
  const fs::path target = fs::is_directory(path, ec) ? path / papers::engagement_document_name : path;
  fs::path existing = target;
  // fs::canonical needs an existing path, so the nearest existing ancestor is checked instead. A
  // missing file inside the root can then be reported as not found, and one outside as not
  // permitted. The inner test ends the climb at a filesystem root or an emptied relative path.
  while (!fs::exists(existing, ec)) {
    if (!existing.has_relative_path() || existing.parent_path() == existing) return fail(path_not_permitted_error());
    existing = existing.parent_path();
  }
  const fs::path resolved = fs::canonical(existing, ec);
  if (ec || !lies_within(resolved, root)) return fail(path_not_permitted_error());
  if (target.filename() != papers::engagement_document_name) {
    // A file of another name is only read: a damaged one stays under its own name.
    auto bytes = read_file_capped(target, max_engagement_file_bytes);
    if (!bytes) return fail(engagement_not_found_error());
    auto read = read_engagement_text(*bytes, engagement_forms);
    if (!read) return fail(program_kit::engagement_decode_failed());
    return std::move(read).value();
  }
  LEDVIK_TRY(std::optional<Engagement> stored, read_engagement_file(target));
  if (!stored) return fail(engagement_not_found_error());
  return std::move(*stored);
}

// The result says whether the name was recognised, not whether the command worked: a refused
// command also gives true, and its error goes through the responder.
bool run_engagement_command(std::string_view name, const platform::CommandCall& call) {
  if (name == "list_engagements") list_engagements_command(call);
  else if (name == "open_engagement_by_client") open_engagement_by_client_command(call);
  else if (name == "open_engagement") open_engagement_command(call);
  else if (name == "create_engagement") create_engagement_command(call);
  else if (name == "save_engagement") save_engagement_command(call);
  else return false;
  return true;
}

}  // namespace ledvik::workpapers
