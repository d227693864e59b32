/*
 * Answers the load, save and new paper commands, plus a request for the built-in procedure
 * catalogue. A command passes through argument reading, a lookup of the papers root or data
 * folder, work on the blocking pool, and one resolve or reject. Loading does more than read: it
 * can correct the ledger source or flag the reconciliation for review, then write the paper back.
 * The flag comes from comparing the paper's account codes with the shared trial balance packet and
 * with sample packets of other kinds in the same engagement folder.
 */
#include "commands/paper_commands.hpp"

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/argument_records.hpp"
#include "file_papers/packets/trial_balance_packet.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "lib/command_failures.hpp"
#include "library/builtin_libraries.hpp"
#include "library/library_status.hpp"
#include "library/procedure_basis.hpp"
#include "library/procedure_catalogue.hpp"
#include "paper/paper_document.hpp"
#include "paper/paper_files.hpp"
#include "paper/paper_save.hpp"
#include "ppe_money/ppe_money.hpp"
#include "shared_files/shared_files.hpp"
#include "trial_balance/import/trial_balance_import.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;
using program_kit::CommandError;

// The sample packets of every kind and of cash and bank, in the order they are looked for.
constexpr std::array<std::string_view, 9> sample_packet_names{
    "audit-sample.v1.json",
    "audit-sample.other-income.v1.json",
    "audit-sample.investment-income.v1.json",
    "audit-sample.operating-gains.v1.json",
    "audit-sample.finance-cost.v1.json",
    "audit-sample.cost-of-sales.v1.json",
    "audit-sample.operating-expenses.v1.json",
    "audit-sample.ppe.v1.json",
    "audit-sample.cash-and-bank.v1.json",
};

std::string loose_key(std::string_view code) { return account_match_key(code, false); }

// The error_code overload keeps a failed lookup from throwing; such a path, like a directory,
// counts as not existing.
bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Values that are not text, or are blank once trimmed, add nothing: " 4000 " gives "4000", while
// the JSON number 4000 is dropped.
void add_trimmed(std::vector<std::string>& out, const json::Value& value) {
  const std::string* text = value.as_text();
  if (text == nullptr) return;
  const std::string_view trimmed = text::trim_white_space(*text);
  if (!trimmed.empty()) out.emplace_back(trimmed);
}

// The account codes a sample packet names: its `accountCodes`, or else the
// accounts of the items its sides' workbooks selected.
std::vector<std::string> packet_account_codes(const json::Value& packet) {
  std::vector<std::string> codes;
  if (const json::Value* listed = packet.find("accountCodes"); listed != nullptr && listed->as_array() != nullptr) {
    for (const json::Value& code : *listed->as_array()) add_trimmed(codes, code);
  }
  // The sides are consulted only when the list gave no usable code, so an `accountCodes` of blanks
  // falls through as if it were absent.
  if (!codes.empty()) return codes;
  const json::Value* sides = packet.find("sides");
  if (sides == nullptr || sides->as_array() == nullptr) return codes;
  std::set<std::string, std::less<>> seen;
  for (const json::Value& side : *sides->as_array()) {
    const json::Value* workbook = side.find("workbook");
    if (workbook == nullptr || workbook->as_object() == nullptr) continue;
    const json::Value* items = workbook->find("selectedItems");
    if (items == nullptr || items->as_array() == nullptr) continue;
    for (const json::Value& item : *items->as_array()) {
      const json::Value* account = item.find("account");
      if (account == nullptr) continue;
      std::vector<std::string> one;
      add_trimmed(one, *account);
      // `one` holds at most one code. The insert copies it into `seen` before the move empties it,
      // so codes come out once each in first-seen order. Repeats are judged on trimmed text, not
      // on the loose key.
      if (!one.empty() && seen.insert(one.front()).second) codes.push_back(std::move(one.front()));
    }
  }
  return codes;
}

// True when each wanted key is in `have`. With wanted {4000, 4010}, a `have` of {4000, 4010, 4020}
// covers it and {4000} does not. An empty `have` covers nothing, but an empty `wanted` would pass
// against a non-empty `have`, so the caller must rule that out first.
bool covers(const std::set<std::string, std::less<>>& wanted, const std::set<std::string, std::less<>>& have) {
  if (have.empty()) return false;
  for (const std::string& key : wanted) {
    if (!have.contains(key)) return false;
  }
  return true;
}

void reject_paper(const platform::CommandCall& call, const CommandError& error) {
  call.responder.reject(program_kit::code_message_json(error));
}

// Sends the paper as reply text; a paper that cannot be turned into text is rejected with the
// general worker failure.
void answer_paper(const platform::CommandCall& call, const Paper& paper) {
  auto text = paper_reply_text(paper);
  if (!text) return reject_paper(call, background_worker_failed());
  call.responder.resolve(std::move(text).value());
}

// Unreadable arguments are rejected as plain text, and later failures as code-and-message JSON.
// The save and new commands keep the same split.
void load_paper_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<ClientYearArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto root = require_papers_root();
  if (!root) return reject_paper(call, root.error());
  const StatementKindDescriptor kind = current_paper_kind();
  auto loaded = program_kit::on_blocking_pool<std::optional<Paper>>(
      [&] { return load_statement_paper_for(*root, args->client_name, args->year_end, kind); },
      background_worker_failed());
  if (!loaded) return reject_paper(call, loaded.error());
  // Having no stored paper is a successful answer, the JSON null, and not a rejection.
  if (!loaded->has_value()) return void(call.responder.resolve("null"));
  answer_paper(call, **loaded);
}

void save_paper_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<SavePaperArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto paper = paper_from_value(args->paper);
  if (!paper) {
    return void(call.responder.reject_text(program_kit::invalid_argument_text("save_paper", "paper", paper.error())));
  }
  auto root = require_papers_root();
  if (!root) return reject_paper(call, root.error());
  const StatementKindDescriptor kind = current_paper_kind();
  // The lambda moves the parsed paper away, so `paper` must not be read after this call. The reply
  // is built from what the save returned, not from what was sent in.
  auto saved = program_kit::on_blocking_pool<Paper>(
      [&] { return save_statement_paper(*root, args->client_name, args->year_end, std::move(*paper), kind); },
      background_worker_failed());
  if (!saved) return reject_paper(call, saved.error());
  answer_paper(call, *saved);
}

// Builds a paper and returns it without saving it, which is why it needs the data folder and no
// papers root.
void new_paper_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<NewPaperArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto basis = records::read_record_from_value<BasisRequest>(args->basis);
  if (!basis) {
    return void(call.responder.reject_text(program_kit::invalid_argument_text(call.name, "basis", basis.error())));
  }
  auto data_folder = program_data_folder();
  if (!data_folder) return reject_paper(call, data_folder.error());
  const StatementKindDescriptor kind = current_paper_kind();
  auto paper = program_kit::on_blocking_pool<Paper>(
      [&] { return new_statement_paper(*data_folder, kind, *basis, today_utc_date()); }, background_worker_failed());
  if (!paper) return reject_paper(call, paper.error());
  answer_paper(call, *paper);
}

}  // namespace

// Replies with the built-in catalogue for the current kind, whereas a new paper draws on the
// active library.
void seeded_procedures(const platform::Responder& responder) {
  auto library = load_builtin_procedure_library(current_paper_kind());
  if (!library) return void(responder.reject(program_kit::code_message_json(library.error())));
  auto text = records::to_compact_text(library->catalogue);
  if (!text) return void(responder.reject(program_kit::code_message_json(background_worker_failed())));
  responder.resolve(std::move(text).value());
}

// Starts from the kind's default paper and replaces its procedures with those the basis selects
// from the active library. A failed default or an invalid basis ends the call before anything is
// selected.
Result<Paper, CommandError> new_statement_paper(const fs::path& data_folder, const StatementKindDescriptor& kind,
                                                const BasisRequest& basis, const std::string& today) {
  // This step has no failure return: a problem with the library travels in `active.problem` and is
  // recorded in the paper's basis.
  ActiveProcedureLibrary active = active_procedure_library(data_folder, kind);
  LEDVIK_TRY(Paper paper, default_paper(kind));
  LEDVIK_TRY_VOID(validate_procedure_basis(basis));
  BasisSelection selection = select_procedures_for_basis(active.library.catalogue.procedures, basis);
  paper.procedures.clear();
  for (const CatalogueProcedure& procedure : selection.procedures) {
    paper.procedures.push_back(catalogue_procedure_to_paper_procedure(procedure));
  }
  // The history opens with a single entry dated `today`; there is no previous basis to compare
  // with, hence the nullopt.
  std::vector<BasisChange> history{
      BasisChange{today, basis_change_summary(BasisOccasion::NewPaper, std::nullopt, basis, active.record)}};
  paper.procedure_basis = procedure_basis_for_library(basis, active.record, active.problem,
                                                      std::move(selection.pending), std::move(history));
  return paper;
}

// True when the paper's codes are all found in the shared packet's section, or all matched through
// another kind's sample packet, or when the shared packet cannot be read. A paper without codes,
// or whose own kind's sample packet is present, gives false before the shared packet is read.
bool reconciliation_needs_review(const Paper& paper, const fs::path& papers_root, std::string_view client_name,
                                 std::string_view year_end, const fs::path& folder,
                                 const StatementKindDescriptor& kind) {
  bool any_code = false;
  for (const TrialBalanceLine& line : paper.trial_balance) {
    if (!text::trim_white_space(line.account_code).empty()) any_code = true;
  }
  if (!any_code) return false;
  if (!text::trim_white_space(kind.sample_packet).empty() && file_exists(folder / kind.sample_packet)) return false;
  std::set<std::string, std::less<>> wanted;
  for (const TrialBalanceLine& line : paper.trial_balance) {
    // Lines with an empty key are left out, so `wanted` holds only keys that can be matched.
    if (std::string key = loose_key(line.account_code); !key.empty()) wanted.insert(std::move(key));
  }
  if (wanted.empty()) return false;

  auto shared = read_trial_balance_packet_file(papers_root, client_name, year_end);
  // An unreadable packet leaves the question open, so the answer leans towards review.
  if (!shared) return true;
  if (!shared->has_value()) return false;  // no packet: no other kind's sample can be matched either
  std::set<std::string, std::less<>> section;
  for (const std::string& code : (*shared)->section_account_codes) {
    if (std::string key = loose_key(code); !key.empty()) section.insert(std::move(key));
  }
  if (covers(wanted, section)) return true;

  for (std::string_view name : sample_packet_names) {
    if (name == kind.sample_packet || !file_exists(folder / name)) continue;
    // The shared packet is read again for each candidate: a read that fails here still asks for
    // review, while a packet that has gone only skips this candidate.
    auto again = read_trial_balance_packet_file(papers_root, client_name, year_end);
    if (!again) return true;
    if (!again->has_value()) continue;
    // Another kind's hand-off pair, read as every hand-off pair is read; one
    // that cannot be held now counts as one that cannot be read.
    auto bytes = papers::read_published_pair(
        papers::sample_handoff_pair(folder / name), [&] { return read_file_capped(folder / name, saved_paper_read_limit); },
        [](const papers::PairHoldFailure& failure) -> Result<std::string> { return fail(failure.reason); });
    if (!bytes) continue;
    auto value = json::read_strict_json_value(*bytes);
    if (!value || value->as_object() == nullptr) continue;
    std::vector<std::string> codes = packet_account_codes(*value);
    if (codes.empty()) continue;
    std::set<std::string, std::less<>> named;
    // An empty key may enter `named` and then `matched`, but it cannot change the result because
    // `wanted` has none.
    for (const std::string& code : codes) named.insert(loose_key(code));
    std::set<std::string, std::less<>> matched;
    // A code counts only if the sample packet names it and the trial balance has a line for it.
    // With wanted {1000, 1010}, a packet naming both and lines holding only 1000, `matched` is
    // {1000} and the search goes on.
    for (const core::SharedTrialBalanceLine& line : (*again)->lines) {
      std::string key = loose_key(line.account_code);
      if (named.contains(key)) matched.insert(std::move(key));
    }
    if (covers(wanted, matched)) return true;
  }
  return false;
}

// A missing engagement folder is an error, but a folder without a stored paper gives an empty
// optional.
Result<std::optional<Paper>, CommandError> load_statement_paper_for(const fs::path& papers_root,
                                                                    std::string_view client_name,
                                                                    std::string_view year_end,
                                                                    const StatementKindDescriptor& kind) {
  auto folder = papers::engagement_folder(papers_root, client_name, year_end);
  if (!folder) return fail(no_saved_paper_error());
  LEDVIK_TRY(std::optional<Paper> stored, read_stored_paper(*folder / kind.paper_file, kind));
  if (!stored) return std::optional<Paper>();
  Paper paper = std::move(*stored);
  bool changed = false;
  // A paper cannot keep "cleaned-gl" as its source without account evidence, so it goes back to
  // "pending".
  if (paper.ledger_source == "cleaned-gl" && (!paper.account_evidence || paper.account_evidence->empty())) {
    paper.ledger_source = "pending";
    changed = true;
  }
  // The file-reading check stands last, so it is skipped for planner or manual reconciliations and
  // for papers already flagged. Loading only sets this flag and does not clear it.
  if (paper.recon_source != "planner" && paper.recon_source != "manual" && !paper.recon_review_required &&
      reconciliation_needs_review(paper, papers_root, client_name, year_end, *folder, kind)) {
    paper.recon_review_required = true;
    changed = true;
  }
  if (!changed) return std::optional<Paper>(std::move(paper));
  // A paper that fails this check is returned with its corrections but not saved, so the load
  // still succeeds and the stored file stays as it was. A failure in the save below does fail the
  // load.
  if (!validate_ppe_sample_amounts(paper, kind)) return std::optional<Paper>(std::move(paper));
  LEDVIK_TRY(Paper saved, save_statement_paper(papers_root, client_name, year_end, std::move(paper), kind));
  return std::optional<Paper>(std::move(saved));
}

// True means the name was recognised and the call answered, even if by a rejection. False leaves
// the call unanswered, so the caller still has to deal with it.
bool run_paper_command(std::string_view name, const platform::CommandCall& call) {
  if (name == "load_paper") {
    load_paper_command(call);
    return true;
  }
  if (name == "save_paper") {
    save_paper_command(call);
    return true;
  }
  if (name == "new_paper") {
    new_paper_command(call);
    return true;
  }
  return false;
}

}  // namespace ledvik::workpapers
