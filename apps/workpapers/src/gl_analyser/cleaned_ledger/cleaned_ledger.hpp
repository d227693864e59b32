#pragma once
// The cleaned general ledger that the ledger tidy publishes in an engagement
// folder (`cleaned-gl.interchange.json`), as the GL analyser and the
// statement papers read it.
//
//   auto ledger = load_cleaned_ledger(folder / cleaned_ledger_file_name);
//   if (!ledger) return opening_of(ledger.error());   // missing, unreadable, ...
//
// The reader refuses a missing or damaged file, a version it does not know,
// signed source artifacts and a version 3 amount basis that is not an
// explicit ZAR or LCY as-shown pair. The last accepted file is kept decoded
// (keyed by path and digest) and the last analysed ledger (keyed by digest),
// each behind its own lock; every call still reads and hashes the whole file,
// so a changed file is noticed at once. Nothing is written.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"
#include "ledvik/core/result.hpp"
#include "paper/wire_record.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view cleaned_ledger_file_name = "cleaned-gl.interchange.json";

// ---- The file as this reader decodes it ----------------------------------------------

struct AmountColumnWire {
  std::string header;
  friend bool operator==(const AmountColumnWire&, const AmountColumnWire&) = default;
};

struct AmountBasisWire {
  std::string version;
  AmountColumnWire debit;
  AmountColumnWire credit;
  std::string currency;
  std::optional<std::string> denomination;
  std::optional<std::string> selection_reason;
  friend bool operator==(const AmountBasisWire&, const AmountBasisWire&) = default;
};

struct InterchangeSummary {
  std::optional<bool> balanced;
  std::optional<std::string> debit_total;
  std::optional<std::string> credit_total;
  std::optional<std::string> period_from;
  std::optional<std::string> period_to;
  friend bool operator==(const InterchangeSummary&, const InterchangeSummary&) = default;
};

struct CleanedLedgerFile {
  std::string version;
  std::vector<WireRecord> records;
  std::optional<AmountBasisWire> amount_basis;
  std::optional<InterchangeSummary> summary;
};

constexpr auto record_schema(records::For<AmountColumnWire>) {
  namespace r = records;
  return r::schema<AmountColumnWire>("struct AmountColumnWire", r::Unknown::Ignore,
                                     r::required("header", &AmountColumnWire::header, r::text));
}

constexpr auto record_schema(records::For<AmountBasisWire>) {
  namespace r = records;
  using A = AmountBasisWire;
  return r::schema<A>("struct AmountBasisWire", r::Unknown::Ignore, r::required("version", &A::version, r::text),
                      r::required("debit", &A::debit, r::record<AmountColumnWire>),
                      r::required("credit", &A::credit, r::record<AmountColumnWire>),
                      r::required("currency", &A::currency, r::text),
                      r::optional("denomination", &A::denomination, r::text, r::Absent::Omit),
                      r::optional("selectionReason", &A::selection_reason, r::text, r::Absent::Omit));
}

constexpr auto record_schema(records::For<InterchangeSummary>) {
  namespace r = records;
  using S = InterchangeSummary;
  return r::schema<S>("struct InterchangeSummary", r::Unknown::Ignore,
                      r::optional("balanced", &S::balanced, r::boolean, r::Absent::Omit),
                      r::optional("debitTotal", &S::debit_total, r::text, r::Absent::Omit),
                      r::optional("creditTotal", &S::credit_total, r::text, r::Absent::Omit),
                      r::optional("periodFrom", &S::period_from, r::text, r::Absent::Omit),
                      r::optional("periodTo", &S::period_to, r::text, r::Absent::Omit));
}

// ---- Refusals ------------------------------------------------------------------------

enum class LedgerRefusal : std::uint8_t { Missing, Unreadable, Version, Signed, Qualified };

// "missing", "unreadable", "version", "signed", "qualified".
[[nodiscard]] std::string_view ledger_refusal_code(LedgerRefusal refusal) noexcept;
// The sentence shown for the refusal.
[[nodiscard]] std::string ledger_refusal_message(LedgerRefusal refusal);

// ---- Reading ---------------------------------------------------------------------------

struct AcceptedInterchange {
  std::string fingerprint;  // the SHA-256 of the bytes, 64 lower-case hex digits
  std::shared_ptr<const CleanedLedgerFile> file;
};

// The decoded file at `path` (from the kept one when path and digest are
// unchanged), or why it is refused.
[[nodiscard]] Result<AcceptedInterchange, LedgerRefusal> read_cleaned_ledger_interchange(
    const std::filesystem::path& path);
// The bytes of a file as the reader judges them: the decoded file, or
// unreadable, signed, version or qualified. Reads no file and keeps nothing.
[[nodiscard]] Result<CleanedLedgerFile, LedgerRefusal> decode_cleaned_ledger(std::string_view bytes);
// How many times this process has decoded an interchange file.
[[nodiscard]] std::uint64_t interchange_parses() noexcept;

// The explicit ZAR-or-LCY as-shown test of a version 3 file's amount basis.
[[nodiscard]] bool check_as_shown_amount_basis(const CleanedLedgerFile& file);

// The sentence a ledger notice ends with for the file's amount basis, with
// its own leading space: empty unless the file is version 3 with an amount
// basis; the selected currency's sentence when the basis is an as-shown
// pair; otherwise the qualified-basis sentence.
[[nodiscard]] std::string check_interchange_amount_basis(const CleanedLedgerFile& file);

// The record's (debit, credit) amount texts: the as-shown pair when either is
// given, else the signed amount split by its sign.
[[nodiscard]] std::pair<std::string, std::string> derive_posting_sides(const WireRecord& record);

// The facts of a decoded file; `read_on` is left to the caller.
[[nodiscard]] LedgerFacts ledger_facts(const CleanedLedgerFile& file);
// The records as postings, in record order.
[[nodiscard]] std::vector<LoadedPosting> loaded_postings(const CleanedLedgerFile& file);

// The analysed ledger of an accepted file read from `path` (kept per digest).
[[nodiscard]] std::shared_ptr<const AnalysedLedger> analyse_interchange(const std::filesystem::path& path,
                                                                      const AcceptedInterchange& accepted);
// The analysed ledger of the file at `path`, or why it is refused.
[[nodiscard]] Result<std::shared_ptr<const AnalysedLedger>, LedgerRefusal> load_cleaned_ledger(
    const std::filesystem::path& path);

}  // namespace ledvik::workpapers
