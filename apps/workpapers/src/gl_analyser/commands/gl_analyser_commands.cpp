#include "gl_analyser/commands/gl_analyser_commands.hpp"

#include "commands/argument_records.hpp"
#include "gl_analyser/posting_view/posting_view.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/command_failures.hpp"

namespace ledvik::workpapers {

namespace {

using Opened = Result<std::shared_ptr<const AnalysedLedger>, LedgerRefusal>;

// The cleaned ledger's path for the client and year end; the command's
// failure sentence when the papers root or the folder cannot be named.
Result<std::filesystem::path, std::string> ledger_path(std::string_view client, std::string_view year_end) {
  auto root = require_papers_root();
  if (!root) return fail(root.error().message);
  auto folder = papers::engagement_folder(*root, client, year_end);
  if (!folder) return fail(program_kit::path_not_permitted().message);
  return *folder / std::string(cleaned_ledger_file_name);
}

// The ledger loaded on the blocking pool; the worker's own sentence when it
// stops without a result.
Result<Opened, std::string> load_on_pool(const std::filesystem::path& path) {
  auto loaded = program_kit::on_blocking_pool<Opened>(
      [&]() -> Result<Opened, CommandError> { return Opened(load_cleaned_ledger(path)); },
      background_worker_failed());
  if (!loaded) return fail(loaded.error().message);
  return std::move(loaded).value();
}

void answer_with(const platform::Responder& responder, const Result<std::string>& reply) {
  if (reply) responder.resolve(*reply);
  else responder.reject_text(reply.error());
}

}  // namespace

std::string grouped_count(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string out;
  for (std::size_t n = 0; n < digits.size(); ++n) {
    if (n > 0 && (digits.size() - n) % 3 == 0) out.push_back(',');
    out.push_back(digits[n]);
  }
  return out;
}

std::string currency_sentence(std::string_view currency) {
  if (currency == "ZAR") return "Amounts are ZAR as shown on the cleaned ledger. Nothing is converted.";
  if (currency == "LCY") return "Amounts are LCY as shown on the cleaned ledger. Nothing is converted.";
  return "Amounts are shown as they stand on the cleaned ledger. Nothing is converted.";
}

LedgerOpening refused_opening(LedgerRefusal refusal) {
  LedgerOpening opening;
  opening.state = std::string(ledger_refusal_code(refusal));
  opening.notice = ledger_refusal_message(refusal);
  return opening;
}

LedgerOpening ready_opening(const AnalysedLedger& ledger) {
  const LedgerFacts& facts = ledger.facts;
  LedgerOpening opening;
  opening.state = "ready";
  const auto or_date = [](const std::optional<std::string>& fact, const std::string& date) {
    if (fact) return fact;
    return date.empty() ? std::nullopt : std::optional<std::string>(date);
  };
  opening.period_from = or_date(facts.period_from, ledger.first_date);
  opening.period_to = or_date(facts.period_to, ledger.last_date);
  opening.postings = ledger.postings.size();
  opening.debit_total = facts.debit_total;
  opening.credit_total = facts.credit_total;
  opening.balanced = facts.balanced;
  opening.fingerprint = ledger.fingerprint;
  opening.first_date = ledger.first_date;
  opening.last_date = ledger.last_date;
  opening.read_on = facts.read_on;
  opening.currency_note = currency_sentence(facts.currency);
  opening.date_role = facts.date_role;
  const std::string balance = !facts.balanced ? "Ledger Tidy did not record a balanced or unbalanced verdict on this file."
                              : *facts.balanced ? "Ledger Tidy reported this ledger as balanced."
                                                : "Ledger Tidy reported this ledger as not balanced.";
  opening.notice = grouped_count(opening.postings) + " postings. " + balance + " " + opening.currency_note;
  return opening;
}

void gl_analyser_open(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<ClientYearArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto path = ledger_path(args->client_name, args->year_end);
  if (!path) return void(call.responder.reject_text(path.error()));
  auto opened = load_on_pool(*path);
  if (!opened) return void(call.responder.reject_text(opened.error()));
  const LedgerOpening opening = *opened ? ready_opening(***opened) : refused_opening(opened->error());
  answer_with(call.responder, records::to_compact_text(opening));
}

void gl_analyser_transaction(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<GlAnalyserTransactionArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto path = ledger_path(args->client_name, args->year_end);
  if (!path) return void(call.responder.reject_text(path.error()));
  auto opened = load_on_pool(*path);
  if (!opened) return void(call.responder.reject_text(opened.error()));
  if (!*opened) return void(call.responder.reject_text(ledger_refusal_message(opened->error())));
  const std::shared_ptr<const AnalysedLedger> ledger = **opened;
  const std::optional<AnalyserTransaction> view = build_posting_view(*ledger, args->posting_id);
  if (!view) return void(call.responder.reject_text(unknown_posting_message));
  answer_with(call.responder, records::to_compact_text(*view));
}

}  // namespace ledvik::workpapers
