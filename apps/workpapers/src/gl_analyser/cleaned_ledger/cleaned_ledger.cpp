/*
 * Turns the bytes of a cleaned-ledger file into an analysed ledger or a single refusal. A load
 * reads and hashes the file, decodes it only when path or digest differs from the kept one, and
 * then hands facts and postings to build_analysed_ledger, which asks for them only when it has to
 * build. Decoding passes over the bytes twice: a strict parse into a tree for validity and signed
 * artifacts, then a cursor that picks out the members used here. The kept file is shared as const,
 * so a caller may go on using it after another file has taken its place.
 */
#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"

#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/import/measures/heading_reading.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"

namespace ledvik::workpapers {

namespace interchange = core::interchange;

namespace {

// ---- The kept decoded file ------------------------------------------------------

struct KeptInterchange {
  // Guards the other members. clear() does not take it, so whoever calls clear() must already hold
  // it.
  std::mutex lock;
  std::filesystem::path path;
  std::string fingerprint;
  std::shared_ptr<const CleanedLedgerFile> file;
  void clear() {
    path.clear();
    fingerprint.clear();
    file.reset();
  }
};
KeptInterchange& kept_interchange() {
  static KeptInterchange k;
  return k;
}
// Atomic because interchange_parses reads it without taking the kept file's lock.
std::atomic<std::uint64_t> parses{0};

// ---- Decoding the outer object ----------------------------------------------------

using records::detail::TextSource;

// A value that may be null: none for null, else the record read at the cursor.
template <class T>
bool read_nullable_record(TextSource& in, std::optional<T>& out) {
  if (!in.before_value()) return false;
  // Only null can start with n, so one character picks the branch; the word is still read in full,
  // so a misspelt one fails.
  if (in.lexer.peek() == 'n') {
    json::Value null_value;
    if (!in.read_tree(null_value)) return false;
    if (!null_value.is_null()) return in.refuse("expected null");
    out.reset();
    return true;
  }
  // Read into a local first, so a record that fails halfway leaves the caller's value untouched.
  T value{};
  if (!records::read_from_text(in, records::record<T>, value)) return false;
  out = std::move(value);
  return true;
}

// The four members this reader uses; every other member is passed over.
// Nothing when the text is not one such object.
std::optional<CleanedLedgerFile> decode_file(std::string_view bytes) {
  records::detail::ReadingScope scope(records::Reading::Text);
  TextSource in(bytes, records::TextReading{json::kNestingLimit});
  if (!in.before_value() || in.lexer.peek() != '{' || !in.open_container()) return std::nullopt;
  bool empty = false;
  if (!in.first_element('}', empty)) return std::nullopt;
  CleanedLedgerFile file;
  bool have_version = false;
  bool have_records = false;
  bool have_basis = false;
  bool have_summary = false;
  std::string key;
  // An empty object skips the loop and is refused below for lacking a version and records.
  for (bool more = !empty; more;) {
    key.clear();
    if (!in.lexer.read_text(key) || !in.colon()) return std::nullopt;
    // The exchange returns the flag's old value: true comes out for the first sight of a member
    // and false for the second. A repeated member thus refuses the file instead of overwriting the
    // earlier value.
    const auto once = [](bool& seen) { return !std::exchange(seen, true); };
    if (key == "version") {
      if (!once(have_version) || !in.before_value() || in.lexer.peek() != '"') return std::nullopt;
      if (!in.lexer.read_text(file.version)) return std::nullopt;
    } else if (key == "records") {
      if (!once(have_records)) return std::nullopt;
      auto postings = parse_wire_record(in);
      if (!postings) return std::nullopt;
      file.records = std::move(postings).value();
    } else if (key == "amountBasis") {
      if (!once(have_basis) || !read_nullable_record(in, file.amount_basis)) return std::nullopt;
    } else if (key == "summary") {
      if (!once(have_summary) || !read_nullable_record(in, file.summary)) return std::nullopt;
    } else {
      // The value is read and dropped, because the cursor has to reach its end before the next
      // key.
      json::Value skipped;
      if (!in.read_tree(skipped)) return std::nullopt;
    }
    if (!in.after_element('}', more)) return std::nullopt;
  }
  in.lexer.skip_white_space();
  // Text after the object refuses the file. The amount basis and summary may be absent, which ends
  // the same as null.
  if (!in.lexer.at_end() || !have_version || !have_records) return std::nullopt;
  return file;
}

bool accepted_version(std::string_view version) {
  return version == interchange::version_plain || version == interchange::version_dates ||
         version == interchange::version_amount_basis;
}

// The file's last write as a local calendar day.
std::optional<std::string> local_write_day(const std::filesystem::path& path) {
  // The error-code form does not throw; a failure only leaves the ledger without a read-on day.
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  // The file clock may count from another epoch than the system clock, so the time is converted
  // before it becomes a time_t.
  const auto system = std::chrono::file_clock::to_sys(written);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
  std::tm local{};
  // localtime_r fills our own buffer; localtime's shared one could be overwritten by another
  // thread.
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  char day[16];
  // A day such as 2025-02-28 has exactly ten characters; any other length, as with a five-digit
  // year, gives none.
  if (std::strftime(day, sizeof day, "%Y-%m-%d", &local) != 10) return std::nullopt;
  return std::string(day);
}

}  // namespace

// ---- Refusals -----------------------------------------------------------------------

std::string_view ledger_refusal_code(LedgerRefusal refusal) noexcept {
  // There is no default, so a compiler that warns about switches can point here when a refusal is
  // added. The return below covers values outside the enum.
  switch (refusal) {
    case LedgerRefusal::Missing: return "missing";
    case LedgerRefusal::Unreadable: return "unreadable";
    case LedgerRefusal::Version: return "version";
    case LedgerRefusal::Signed: return "signed";
    case LedgerRefusal::Qualified: return "qualified";
  }
  return "unreadable";
}

std::string ledger_refusal_message(LedgerRefusal refusal) {
  switch (refusal) {
    case LedgerRefusal::Missing:
      return "There is no cleaned general ledger in this client's folder. Run Ledger Tidy first so it writes "
             "cleaned-gl.interchange.json here.";
    case LedgerRefusal::Unreadable: return "The cleaned general ledger in this folder could not be read.";
    case LedgerRefusal::Version:
      return "That file has an unsupported interchange version. GL Analyser reads " +
             std::string(interchange::version_plain) + ", " + std::string(interchange::version_dates) + " or " +
             std::string(interchange::version_amount_basis) + ".";
    case LedgerRefusal::Signed:
      return "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped "
             "or relabelled.";
    case LedgerRefusal::Qualified:
      return "This Ledger Tidy file is not an explicit ZAR or LCY as-shown pair. GL Analyser does not convert it.";
  }
  return {};
}

// ---- Reading -----------------------------------------------------------------------

Result<CleanedLedgerFile, LedgerRefusal> decode_cleaned_ledger(std::string_view bytes) {
  {
    // The inner block frees this tree before the second pass builds the records, so a large file
    // is not held in both forms at once.
    auto value = json::read_strict_json_value(bytes);
    if (!value) return fail(LedgerRefusal::Unreadable);
    // Checked ahead of the version, so a signed file of an unknown version is reported as signed.
    if (!core::refuse_signed_source_artifacts(*value)) return fail(LedgerRefusal::Signed);
  }
  auto decoded = decode_file(bytes);
  if (!decoded) return fail(LedgerRefusal::Unreadable);
  // The second pass takes any version text, so an unknown version whose members can be read gets
  // its own refusal rather than unreadable.
  if (!accepted_version(decoded->version)) return fail(LedgerRefusal::Version);
  // Only this version has its basis tested; an older version that carries an amount basis is
  // accepted without the test.
  if (decoded->version == interchange::version_amount_basis && !check_as_shown_amount_basis(*decoded)) {
    return fail(LedgerRefusal::Qualified);
  }
  return std::move(*decoded);
}

Result<AcceptedInterchange, LedgerRefusal> read_cleaned_ledger_interchange(const std::filesystem::path& path) {
  KeptInterchange& k = kept_interchange();
  // Held through the read, hash and decode, so callers arriving together wait and then find the
  // kept file instead of each decoding it.
  std::lock_guard guard(k.lock);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // status follows links, so a link to a regular file passes. A directory counts as missing, as
  // does a path whose status cannot be read.
  if (error || !std::filesystem::is_regular_file(status)) {
    k.clear();
    return fail(LedgerRefusal::Missing);
  }
  // The ledger tidy's published pair: read under its lock once a killed
  // export of it is finished.
  auto bytes = papers::read_published_pair(
      papers::cleaned_ledger_pair(path),
      [&] { return platform::read_regular_file(path, sample_planning::interchange_import::max_interchange_bytes); },
      [](const papers::PairHoldFailure&) -> Result<std::string, platform::ReadError> {
        // A pair that cannot be held becomes an ordinary read error, and so ends as unreadable
        // below.
        return fail(platform::ReadError{platform::ReadFailure::Other, {}});
      });
  if (!bytes) {
    k.clear();
    return fail(LedgerRefusal::Unreadable);
  }
  auto fingerprint = core::source_sha256_hex(*bytes);
  if (!fingerprint) {
    k.clear();
    return fail(LedgerRefusal::Unreadable);
  }
  // Both must match: equal bytes at another path are decoded again, though the analysed ledger,
  // keyed by digest alone, may still be the kept one.
  if (k.file && k.fingerprint == *fingerprint && k.path == path) {
    return AcceptedInterchange{k.fingerprint, k.file};
  }
  // Emptied before decoding, so a refused file leaves nothing kept and is decoded afresh on the
  // next call.
  k.clear();
  // Counts attempts, so files that are then refused are included.
  parses.fetch_add(1, std::memory_order_relaxed);
  auto decoded = decode_cleaned_ledger(*bytes);
  if (!decoded) return fail(decoded.error());
  auto file = std::make_shared<const CleanedLedgerFile>(std::move(decoded).value());
  k.path = path;
  // Copied, since the return below moves the digest out to the caller.
  k.fingerprint = *fingerprint;
  k.file = file;
  return AcceptedInterchange{std::move(*fingerprint), std::move(file)};
}

std::uint64_t interchange_parses() noexcept { return parses.load(std::memory_order_relaxed); }

bool check_as_shown_amount_basis(const CleanedLedgerFile& file) {
  if (!file.amount_basis) return false;
  const AmountBasisWire& basis = *file.amount_basis;
  if (basis.version != interchange::amount_basis_version) return false;
  if (basis.currency != "ZAR" && basis.currency != "LCY") return false;
  // With a denomination the bracket test below is not reached. Only ZAR can pass, and a missing
  // selection reason fails because an empty optional equals no value. LCY with a denomination is
  // therefore refused even when its headings say (LCY).
  if (basis.denomination) {
    return basis.currency == "ZAR" && basis.selection_reason == import::currency_column_selection_reason &&
           import::normalise_amount_heading(*basis.denomination) == "currency" &&
           import::is_plain_amount_heading(basis.debit.header, import::AmountHeadingRole::Debit) &&
           import::is_plain_amount_heading(basis.credit.header, import::AmountHeadingRole::Credit);
  }
  // Both headings must hold the code in brackets and in the same case: "Debit (ZAR)" with "Credit
  // (ZAR)" passes, "Debit ZAR" does not.
  const std::string bracketed = "(" + basis.currency + ")";
  return basis.debit.header.find(bracketed) != std::string::npos &&
         basis.credit.header.find(bracketed) != std::string::npos;
}

std::pair<std::string, std::string> derive_posting_sides(const WireRecord& record) {
  // One as-shown text is enough to set the signed amount aside, even an empty one; the other side
  // is then empty.
  if (record.debit_as_shown || record.credit_as_shown) {
    return {record.debit_as_shown.value_or(""), record.credit_as_shown.value_or("")};
  }
  const std::string_view amount = text::trim_white_space(record.signed_amount);
  // "-250.00" gives an empty debit and a credit of "250.00", without the sign; "250.00" is a
  // debit. An empty amount leaves both sides empty, which the analyser reads as zero.
  if (amount.starts_with('-')) return {"", std::string(amount.substr(1))};
  return {std::string(amount), ""};
}

LedgerFacts ledger_facts(const CleanedLedgerFile& file) {
  LedgerFacts facts;
  if (file.amount_basis) facts.currency = file.amount_basis->currency;
  if (file.summary) {
    facts.period_from = file.summary->period_from;
    facts.period_to = file.summary->period_to;
    facts.debit_total = file.summary->debit_total;
    facts.credit_total = file.summary->credit_total;
    facts.balanced = file.summary->balanced;
  }
  if (!file.records.empty()) {
    const auto& first = file.records.front().date_role;
    // The role is set only if the first record has one and the rest agree; a single record without
    // it, or with another, leaves it unset.
    bool common = first.has_value();
    for (const WireRecord& r : file.records) common = common && r.date_role == first;
    if (common) facts.date_role = first;
  }
  return facts;
}

std::vector<LoadedPosting> loaded_postings(const CleanedLedgerFile& file) {
  std::vector<LoadedPosting> out;
  out.reserve(file.records.size());
  for (std::size_t n = 0; n < file.records.size(); ++n) {
    const WireRecord& r = file.records[n];
    LoadedPosting p;
    p.account_code = r.account_code;
    p.account_name = r.account_name;
    p.date = r.date.value_or("");
    p.reference = r.reference.value_or("");
    p.description = r.description.value_or("");
    p.source_type = r.source_type.value_or("");
    p.contra_account = r.contra_account.value_or("");
    p.transaction_number = r.transaction_number.value_or("");
    p.entered_by = r.entered_by.value_or("");
    std::tie(p.debit, p.credit) = derive_posting_sides(r);
    if (r.source_row_identity) {
      p.sheet = r.source_row_identity->sheet_name;
      p.normalized_row_id = r.source_row_identity->normalized_row_id;
    }
    const std::uint32_t row = r.source_row_identity ? r.source_row_identity->original_row_number : 0;
    // Row 0 stands for no known row. The position then supplies one, so the first record gets row
    // 2 and the third row 4. Records without rows thus keep their order when posting_is_later
    // compares equal dates.
    p.source_row = row != 0 ? row : static_cast<std::uint32_t>(n + 2);
    out.push_back(std::move(p));
  }
  return out;
}

std::shared_ptr<const AnalysedLedger> analyse_interchange(const std::filesystem::path& path,
                                                          const AcceptedInterchange& accepted) {
  const CleanedLedgerFile& file = *accepted.file;
  // The callback borrows file and path by reference, which holds because both outlive this call.
  // It is skipped when the digest is already kept.
  return build_analysed_ledger(accepted.fingerprint, [&] {
    LedgerFacts facts = ledger_facts(file);
    // Taken only when a ledger is built, so a kept ledger retains its day even if the same bytes
    // are written again later.
    facts.read_on = local_write_day(path);
    return std::pair(std::move(facts), loaded_postings(file));
  });
}

Result<std::shared_ptr<const AnalysedLedger>, LedgerRefusal> load_cleaned_ledger(const std::filesystem::path& path) {
  auto read = read_cleaned_ledger_interchange(path);  // its lock is released here
  // The refusal goes on unchanged, so the caller can still tell its code and message.
  if (!read) return fail(read.error());
  return analyse_interchange(path, *read);
}

std::string check_interchange_amount_basis(const CleanedLedgerFile& file) {
  if (file.version != interchange::version_amount_basis || !file.amount_basis) return {};
  // A version 3 file accepted by decode_cleaned_ledger passes here, as it met the same test there.
  // The qualified sentence is for a file value that did not come that way.
  if (check_as_shown_amount_basis(file)) {
    return " Amounts are the selected " + file.amount_basis->currency +
           " amounts as shown. They do not declare functional currency, and source-currency amounts stay in the "
           "cleaned ledger file.";
  }
  return " This cleaned ledger has a qualified amount basis this paper cannot read. Source-currency amounts are not "
         "substituted.";
}

}  // namespace ledvik::workpapers
