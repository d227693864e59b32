#pragma once
// The bodies of the GL analyser's ledger commands: `gl_analyser_open`
// (the ledger's identity and facts, or why it cannot be read) and
// `gl_analyser_transaction` (everything said about one posting).
//
// Both find `cleaned-gl.interchange.json` in the engagement folder of the
// client and year end under the papers root and load it on the blocking
// pool. A ledger that cannot be read is an answer of `gl_analyser_open`, not
// a failure; a command fails, with a plain sentence, only when the papers
// root cannot be used, the worker stops without a result, or (for a
// transaction) the ledger or the posting cannot be found.

#include <optional>
#include <string>

#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

// The reply of gl_analyser_open.
struct LedgerOpening {
  std::string state;  // "ready" or the refusal code
  std::string notice;
  std::optional<std::string> period_from;
  std::optional<std::string> period_to;
  std::uint64_t postings = 0;
  std::optional<std::string> debit_total;
  std::optional<std::string> credit_total;
  std::optional<bool> balanced;
  std::string fingerprint;
  std::string first_date;
  std::string last_date;
  std::optional<std::string> read_on;
  std::string currency_note;
  std::optional<std::string> date_role;
};

constexpr auto record_schema(records::For<LedgerOpening>) {
  namespace r = records;
  using O = LedgerOpening;
  using r::Absent;
  return r::schema<O>("struct LedgerOpening", r::Unknown::Ignore, r::required("state", &O::state, r::text),
                      r::required("notice", &O::notice, r::text),
                      r::optional("periodFrom", &O::period_from, r::text, Absent::WriteNull),
                      r::optional("periodTo", &O::period_to, r::text, Absent::WriteNull),
                      r::required("postings", &O::postings, r::u64),
                      r::optional("debitTotal", &O::debit_total, r::text, Absent::WriteNull),
                      r::optional("creditTotal", &O::credit_total, r::text, Absent::WriteNull),
                      r::optional("balanced", &O::balanced, r::boolean, Absent::WriteNull),
                      r::required("fingerprint", &O::fingerprint, r::text),
                      r::required("firstDate", &O::first_date, r::text),
                      r::required("lastDate", &O::last_date, r::text),
                      r::optional("readOn", &O::read_on, r::text, Absent::WriteNull),
                      r::required("currencyNote", &O::currency_note, r::text),
                      r::optional("dateRole", &O::date_role, r::text, Absent::WriteNull));
}

// The opening of a refused ledger, and of a ready one.
[[nodiscard]] LedgerOpening refused_opening(LedgerRefusal refusal);
[[nodiscard]] LedgerOpening ready_opening(const AnalysedLedger& ledger);
// "Amounts are ZAR as shown ...", by the ledger's currency label.
[[nodiscard]] std::string currency_sentence(std::string_view currency);

// The command bodies: they answer on the call's responder.
void gl_analyser_open(const platform::CommandCall& call);
void gl_analyser_transaction(const platform::CommandCall& call);
void gl_analyser_accounts(const platform::CommandCall& call);
void gl_analyser_account(const platform::CommandCall& call);
void gl_analyser_search(const platform::CommandCall& call);
void gl_analyser_pin(const platform::CommandCall& call);
void gl_analyser_unpin(const platform::CommandCall& call);
void gl_analyser_trace_note(const platform::CommandCall& call);
void gl_analyser_traces(const platform::CommandCall& call);
// The statement paper's look-up of a reference (a ledger it cannot read is
// an answer, not a failure).
void analyse_gl_entry(const platform::CommandCall& call);

}  // namespace ledvik::workpapers
