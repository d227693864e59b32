#pragma once
// The GL analyser's replies about one posting, written as compact JSON with
// the members in the order below:
//
//   AnalyserPosting      {postingId, accountCode, accountName, date,
//                         reference, description, debit, credit, sheet,
//                         sourceRow, sourceType}
//   ContraExplanation    {rung, words, batch, batchSize, unexplained|null,
//                         legs}
//   ReversalExplanation  {rung, words, ledgerThrough, matches,
//                         reversesEarlier|null, repostedTo|null}
//   PostingRisk          {date, sourceType, description, reference,
//                         amountCents, accountCode, accountName,
//                         accountPostings, ledgerPostings, pairPostings,
//                         enteredBy, transactionNumber, usualSource,
//                         unusualSource}
//   AnalyserTransaction  {posting, contra, reversal, risk}
//   Trace                {id, postingId, note, pinnedAt, fingerprint,
//                         preparer}
//   TraceEntry           {trace, notice, transaction|null}
//   AccountLine          {postingId, date, reference, description, debit,
//                         credit, balance, sourceType, unusualSource,
//                         contraWords, sheet, sourceRow}
//   AccountSummary       {accountCode, accountName, postings, debit, credit,
//                         balance}
//
//   LEDVIK_TRY(std::string reply, records::to_compact_text(view));
//
// `debit` and `credit` are two-decimal texts, empty on a side without an
// amount; `amountCents` is the posting's amount in whole cents, negative on
// the credit side. "|null" marks a member written as null when it has no value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::workpapers {

struct AnalyserPosting {
  std::string posting_id;
  std::string account_code;
  std::string account_name;
  std::string date;
  std::string reference;
  std::string description;
  std::string debit;
  std::string credit;
  std::string sheet;
  std::uint32_t source_row = 0;
  std::string source_type;
  friend bool operator==(const AnalyserPosting&, const AnalyserPosting&) = default;
};

struct ContraExplanation {
  std::string rung;
  std::string words;
  bool batch = false;
  std::uint32_t batch_size = 0;
  std::optional<std::string> unexplained;
  std::vector<AnalyserPosting> legs;
  friend bool operator==(const ContraExplanation&, const ContraExplanation&) = default;
};

struct ReversalExplanation {
  std::string rung;
  std::string words;
  std::string ledger_through;
  std::vector<AnalyserPosting> matches;
  std::optional<std::string> reverses_earlier;
  std::optional<std::string> reposted_to;
  friend bool operator==(const ReversalExplanation&, const ReversalExplanation&) = default;
};

struct PostingRisk {
  std::string date;
  std::string source_type;
  std::string description;
  std::string reference;
  std::int64_t amount_cents = 0;
  std::string account_code;
  std::string account_name;
  std::uint32_t account_postings = 0;
  std::uint32_t ledger_postings = 0;
  std::uint32_t pair_postings = 0;
  std::string entered_by;
  std::string transaction_number;
  std::string usual_source;
  bool unusual_source = false;
  friend bool operator==(const PostingRisk&, const PostingRisk&) = default;
};

struct AnalyserTransaction {
  AnalyserPosting posting;
  ContraExplanation contra;
  ReversalExplanation reversal;
  PostingRisk risk;
  friend bool operator==(const AnalyserTransaction&, const AnalyserTransaction&) = default;
};

namespace analyser_codecs {
inline constexpr records::IntegerCodec<std::int64_t> i64{"i64"};
}  // namespace analyser_codecs

constexpr auto record_schema(records::For<AnalyserPosting>) {
  namespace r = records;
  using S = AnalyserPosting;
  return r::schema<S>("struct AnalyserPosting", r::Unknown::Ignore, r::required("postingId", &S::posting_id, r::text),
                      r::required("accountCode", &S::account_code, r::text),
                      r::required("accountName", &S::account_name, r::text), r::required("date", &S::date, r::text),
                      r::required("reference", &S::reference, r::text),
                      r::required("description", &S::description, r::text),
                      r::required("debit", &S::debit, r::text), r::required("credit", &S::credit, r::text),
                      r::required("sheet", &S::sheet, r::text), r::required("sourceRow", &S::source_row, r::u32),
                      r::required("sourceType", &S::source_type, r::text));
}

constexpr auto record_schema(records::For<ContraExplanation>) {
  namespace r = records;
  using S = ContraExplanation;
  return r::schema<S>("struct ContraExplanation", r::Unknown::Ignore, r::required("rung", &S::rung, r::text),
                      r::required("words", &S::words, r::text), r::required("batch", &S::batch, r::boolean),
                      r::required("batchSize", &S::batch_size, r::u32),
                      r::optional("unexplained", &S::unexplained, r::text, r::Absent::WriteNull),
                      r::required("legs", &S::legs, r::list(r::record<AnalyserPosting>)));
}

constexpr auto record_schema(records::For<ReversalExplanation>) {
  namespace r = records;
  using S = ReversalExplanation;
  return r::schema<S>("struct ReversalExplanation", r::Unknown::Ignore, r::required("rung", &S::rung, r::text),
                      r::required("words", &S::words, r::text),
                      r::required("ledgerThrough", &S::ledger_through, r::text),
                      r::required("matches", &S::matches, r::list(r::record<AnalyserPosting>)),
                      r::optional("reversesEarlier", &S::reverses_earlier, r::text, r::Absent::WriteNull),
                      r::optional("repostedTo", &S::reposted_to, r::text, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<PostingRisk>) {
  namespace r = records;
  using S = PostingRisk;
  return r::schema<S>(
      "struct PostingRisk", r::Unknown::Ignore, r::required("date", &S::date, r::text),
      r::required("sourceType", &S::source_type, r::text), r::required("description", &S::description, r::text),
      r::required("reference", &S::reference, r::text),
      r::required("amountCents", &S::amount_cents, analyser_codecs::i64),
      r::required("accountCode", &S::account_code, r::text), r::required("accountName", &S::account_name, r::text),
      r::required("accountPostings", &S::account_postings, r::u32),
      r::required("ledgerPostings", &S::ledger_postings, r::u32),
      r::required("pairPostings", &S::pair_postings, r::u32), r::required("enteredBy", &S::entered_by, r::text),
      r::required("transactionNumber", &S::transaction_number, r::text),
      r::required("usualSource", &S::usual_source, r::text),
      r::required("unusualSource", &S::unusual_source, r::boolean));
}

constexpr auto record_schema(records::For<AnalyserTransaction>) {
  namespace r = records;
  using S = AnalyserTransaction;
  return r::schema<S>("struct AnalyserTransaction", r::Unknown::Ignore,
                      r::required("posting", &S::posting, r::record<AnalyserPosting>),
                      r::required("contra", &S::contra, r::record<ContraExplanation>),
                      r::required("reversal", &S::reversal, r::record<ReversalExplanation>),
                      r::required("risk", &S::risk, r::record<PostingRisk>));
}

// A pinned posting, as the traces file keeps it: every member required.
struct Trace {
  std::string id;
  std::string posting_id;
  std::string note;
  std::string pinned_at;
  std::string fingerprint;  // the ledger's when the pin was made
  std::string preparer;
  friend bool operator==(const Trace&, const Trace&) = default;
};

// A pin as the traces reply lists it: the posting's transaction, or none
// once the posting has left the ledger.
struct TraceEntry {
  Trace trace;
  std::string notice;
  std::optional<AnalyserTransaction> transaction;
  friend bool operator==(const TraceEntry&, const TraceEntry&) = default;
};

// One posting of an account, with the running balance after it.
struct AccountLine {
  std::string posting_id;
  std::string date;
  std::string reference;
  std::string description;
  std::string debit;
  std::string credit;
  std::string balance;
  std::string source_type;
  bool unusual_source = false;
  std::string contra_words;
  std::string sheet;
  std::uint32_t source_row = 0;
  friend bool operator==(const AccountLine&, const AccountLine&) = default;
};

// An account of the ledger with its two-decimal totals.
struct AccountSummary {
  std::string account_code;
  std::string account_name;
  std::uint32_t postings = 0;
  std::string debit;
  std::string credit;
  std::string balance;  // debit minus credit
  friend bool operator==(const AccountSummary&, const AccountSummary&) = default;
};

constexpr auto record_schema(records::For<Trace>) {
  namespace r = records;
  using S = Trace;
  return r::positional_schema<S>("struct Trace", r::Unknown::Ignore, r::required("id", &S::id, r::text),
                                 r::required("postingId", &S::posting_id, r::text),
                                 r::required("note", &S::note, r::text),
                                 r::required("pinnedAt", &S::pinned_at, r::text),
                                 r::required("fingerprint", &S::fingerprint, r::text),
                                 r::required("preparer", &S::preparer, r::text));
}

constexpr auto record_schema(records::For<TraceEntry>) {
  namespace r = records;
  using S = TraceEntry;
  return r::schema<S>("struct TraceEntry", r::Unknown::Ignore, r::required("trace", &S::trace, r::record<Trace>),
                      r::required("notice", &S::notice, r::text),
                      r::optional("transaction", &S::transaction, r::record<AnalyserTransaction>,
                                  r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<AccountLine>) {
  namespace r = records;
  using S = AccountLine;
  return r::schema<S>(
      "struct AccountLine", r::Unknown::Ignore, r::required("postingId", &S::posting_id, r::text),
      r::required("date", &S::date, r::text), r::required("reference", &S::reference, r::text),
      r::required("description", &S::description, r::text), r::required("debit", &S::debit, r::text),
      r::required("credit", &S::credit, r::text), r::required("balance", &S::balance, r::text),
      r::required("sourceType", &S::source_type, r::text),
      r::required("unusualSource", &S::unusual_source, r::boolean),
      r::required("contraWords", &S::contra_words, r::text), r::required("sheet", &S::sheet, r::text),
      r::required("sourceRow", &S::source_row, r::u32));
}

constexpr auto record_schema(records::For<AccountSummary>) {
  namespace r = records;
  using S = AccountSummary;
  return r::schema<S>("struct AccountSummary", r::Unknown::Ignore,
                      r::required("accountCode", &S::account_code, r::text),
                      r::required("accountName", &S::account_name, r::text),
                      r::required("postings", &S::postings, r::u32), r::required("debit", &S::debit, r::text),
                      r::required("credit", &S::credit, r::text), r::required("balance", &S::balance, r::text));
}

}  // namespace ledvik::workpapers
