/*
 * Decides whether a JSON value is a balance paper of the expected kind, client and year end, and
 * reads saved papers and their backups through that decision. check_paper goes from the whole to
 * the parts and returns the first failing sentence, so later steps may dereference members that
 * earlier ones proved present. It calls itself once for each history entry, with `archived` set to
 * end the recursion there. verify_saved_paper reads, parses, checks and then hashes the same
 * bytes; read_balance_paper_backup applies it to the backup and merely hashes the current paper.
 */
#include "balance/balance_paper.hpp"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <span>
#include <system_error>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {
namespace fs = std::filesystem;

namespace {

using Texts = std::initializer_list<std::string_view>;

constexpr std::string_view identity_message = "Invalid balance paper identity or evidence. Existing files were retained.";

// The elements of an array member, or none.
std::span<const json::Value> elements(const json::Value* v) {
  const json::Array* array = v == nullptr ? nullptr : v->as_array();
  // An empty span passes any all_of, so a caller that must refuse a missing or mistyped array has
  // to test is_array itself. The span borrows from the value and must not outlive it.
  if (array == nullptr) return {};
  return {array->data(), array->size()};
}
bool is_text(const json::Value* v) { return v != nullptr && v->is_text(); }
bool is_text(const json::Value& object, std::string_view key) { return is_text(object.find(key)); }
bool is_bool(const json::Value& object, std::string_view key) {
  const json::Value* v = object.find(key);
  return v != nullptr && v->is_bool();
}
bool is_array(const json::Value& object, std::string_view key) {
  const json::Value* v = object.find(key);
  return v != nullptr && v->is_array();
}
bool is_object(const json::Value& object, std::string_view key) {
  const json::Value* v = object.find(key);
  return v != nullptr && v->is_object();
}
bool text_equals(const json::Value* v, std::string_view expected) {
  return is_text(v) && *v->as_text() == expected;
}
bool text_in(const json::Value* v, Texts allowed) {
  return is_text(v) && std::find(allowed.begin(), allowed.end(), *v->as_text()) != allowed.end();
}
// An object with a text under every one of `keys`.
bool has_texts(const json::Value& object, Texts keys) {
  // Tests presence and type, not content: an empty text passes, so a paper with fields not yet
  // filled in is accepted.
  return object.is_object() && std::all_of(keys.begin(), keys.end(), [&](std::string_view k) { return is_text(object, k); });
}
// Every element of the array is an object with these texts.
bool all_have_texts(const json::Value* array, Texts keys) {
  // A missing array fails here, while an empty one passes because there is no element to refuse.
  if (array == nullptr || !array->is_array()) return false;
  return std::ranges::all_of(elements(array), [&](const json::Value& element) { return has_texts(element, keys); });
}
// Missing or null counts as absent.
const json::Value* present(const json::Value& object, std::string_view key) {
  // For members whose null means "not there": a loan's result and a paper's source and selection.
  // An item's loan and prepayment are looked up with find instead, so a null there is refused.
  const json::Value* v = object.find(key);
  return v == nullptr || v->is_null() ? nullptr : v;
}

// The shape shared by a paper's completeness and by the responses of its items. The status must
// match one of the four words exactly, capitals included.
bool is_procedure_record(const json::Value& v) {
  return has_texts(v, {"work", "result", "evidence", "status", "basis"}) &&
         text_in(v.find("status"), {"completed", "not-applicable", "not-started", "in-progress"});
}

bool is_byte_array(const json::Value* v) {
  if (v == nullptr || !v->is_array()) return false;
  return std::ranges::all_of(elements(v), [](const json::Value& b) {
    // The number must be held as an unsigned integer, so -1 and 1.0 are refused as well as 256; 0
    // and 255 pass.
    const std::uint64_t* u = b.as_unsigned();
    return u != nullptr && *u <= 255;
  });
}

bool is_retained_ledger_source(const json::Value& v) {
  if (!has_texts(v, {"id", "fileName", "fingerprint", "rawText", "periodStart", "periodEnd", "basis"})) return false;
  if (!is_object(v, "mapping") || !is_object(v, "dispositions")) return false;
  if (!is_bool(v, "mappingConfirmed") || !is_bool(v, "interestConfirmed") || !is_bool(v, "overlapReviewed")) {
    return false;
  }
  if (!is_byte_array(v.find("bytes"))) return false;
  const json::Value* grid = v.find("grid");
  if (grid == nullptr || !grid->is_object()) return false;
  const json::Value* rows = grid->find("rows");
  if (rows == nullptr || !rows->is_array()) return false;
  return std::ranges::all_of(elements(rows), [](const json::Value& row) {
    // Rows need not be of equal length: [["a","b"],[]] passes. The is_array test has to stay,
    // since elements() would turn a row that is no array into an empty one and accept it.
    return row.is_array() && std::ranges::all_of(elements(&row), [](const json::Value& c) { return c.is_text(); });
  });
}

// Goes from the loan's outline to its terms, its ledger sources and its result, with a sentence
// for each stage. A loan of null fails the first test.
Result<void> check_loan(const json::Value& loan) {
  if (!loan.is_object() || !is_object(loan, "draft") || !is_bool(loan, "confirmed") || !is_array(loan, "movements") ||
      !is_array(loan, "rates") || !is_text(loan, "replyTo") || !is_text(loan, "addressee")) {
    return fail(std::string("Incomplete loan calculation evidence."));
  }
  // Safe to dereference because the test above has shown that draft is an object.
  const json::Value& draft = *loan.find("draft");
  const bool terms = has_texts(draft, {"direction", "existingCounterpartyId", "linkedEntityId", "counterpartyName",
                                       "classification", "connectedPerson", "naturalPersonInstigated", "loanName",
                                       "inceptionDate", "originalAmount", "securityDetails", "repaymentChoice",
                                       "noPlanNote", "verifiedBalance", "verifiedDate", "evidence", "bearsInterest",
                                       "primeMarginDirection", "ratePercent", "rateEffectiveDate", "accrualBasis",
                                       "accrualFrequency", "capitalizationFrequency", "capitalizationBoundary",
                                       "capitalizationFirstDate", "instalmentAmount", "paymentFrequency",
                                       "firstPaymentDate", "maturityDate", "instalmentComposition"}) &&
                     is_bool(draft, "secured") && all_have_texts(loan.find("movements"), {"id", "date", "amount", "reference"}) &&
                     all_have_texts(loan.find("rates"), {"id", "date", "percent", "reference"});
  if (!terms) return fail(std::string("Invalid retained loan terms or movements."));
  // Both lists must be present, even when they are empty, and a retired source must be as complete
  // as a current one.
  for (const std::string_view key : {"imports", "retiredImports"}) {
    const json::Value* sources = loan.find(key);
    if (sources == nullptr || !sources->is_array()) return fail(std::string("Missing retained GL sources."));
    if (!std::ranges::all_of(elements(sources), is_retained_ledger_source)) {
      return fail(std::string("Invalid retained GL source."));
    }
  }
  // A loan without a result, or with a null one, is accepted. Where there is a result, its
  // difference may be missing, null or a text; the number 0 is refused while "0.00" passes.
  if (const json::Value* result = present(loan, "result")) {
    const json::Value* difference = result->find("difference");
    if (!has_texts(*result, {"basis", "reference", "calculatedAt", "encodedStore", "principal", "accruedInterest",
                             "total", "classification"}) ||
        !(difference == nullptr || difference->is_null() || difference->is_text())) {
      return fail(std::string("Invalid retained calculation result."));
    }
  }
  return ok();
}

// An empty method is allowed, but the allocations array must be there even if it holds nothing.
bool is_service_allocation(const json::Value& prepayment) {
  return has_texts(prepayment, {"method", "cost", "evidence"}) &&
         text_in(prepayment.find("method"), {"", "daily", "dated"}) &&
         all_have_texts(prepayment.find("allocations"), {"id", "date", "amount", "evidence"});
}

// `seen` is shared by the items of one paper and gains this item's id, so the caller passes the
// same set for the whole list and a new one for another paper.
Result<void> check_item(const json::Value& item, std::set<std::string>& seen) {
  const json::Value* id = item.find("id");
  if (!is_text(id) || id->as_text()->empty()) return fail(std::string("An item is missing its stable identity."));
  // insert reports false when the id is already in the set: a second "item-1" stops here with the
  // same sentence as a missing responses, confirmation or reconcilingItems.
  if (!seen.insert(*id->as_text()).second || !item.is_object() || !is_object(item, "responses") ||
      !is_object(item, "confirmation") || !is_array(item, "reconcilingItems")) {
    return fail(std::string("Duplicate identity or incomplete instrument evidence."));
  }
  // The names of the responses are free; just their values are checked. An item with no responses
  // at all passes.
  const json::Object* responses = item.find("responses")->as_object();
  const bool fields =
      has_texts(item, {"accountCode", "counterparty", "relationship", "purpose", "selectionReason", "agreement",
                       "security", "terms", "opening", "advances", "repayments", "interest", "fees", "otherMovement",
                       "closing", "openingEvidence", "externalDate", "externalBalance", "externalEvidence",
                       "serviceStart", "serviceEnd", "servicePattern", "amendments", "conclusion", "signoff",
                       "signoffBasis"}) &&
      has_texts(*item.find("confirmation"),
                {"generated", "sent", "returned", "reviewed", "differencesResolved", "addressee", "replyTo"}) &&
      responses != nullptr &&
      std::ranges::all_of(*responses, [](const auto& r) { return is_procedure_record(r.second); }) &&
      all_have_texts(item.find("reconcilingItems"), {"id", "amount", "explanation", "evidence"});
  if (!fields) return fail(std::string("Incomplete item fields or procedure responses."));
  // A loan that is absent is skipped, but one that is null reaches check_loan and is refused. The
  // prepayment below follows the same rule.
  if (const json::Value* loan = item.find("loan")) LEDVIK_TRY_VOID(check_loan(*loan));
  if (const json::Value* prepayment = item.find("prepayment"); prepayment != nullptr && !is_service_allocation(*prepayment)) {
    return fail(std::string("Invalid service allocation evidence."));
  }
  return ok();
}

// Ties the trial balance to the evidence of how it was selected: the fingerprint recorded there
// must be the source's own, the current column must be the closing one, and its date must be the
// paper's year end. For a year end of 2025-02-28, a currentDate of 2025-03-31 is refused.
bool is_matching_source(const json::Value& source, std::string_view year_end) {
  if (!has_texts(source, {"name", "fingerprint", "origin"}) || !is_object(source, "evidence")) return false;
  const json::Value* selection = source.find("evidence")->find("selection");
  const json::Value* fingerprint = selection == nullptr ? nullptr : selection->find("sourceFingerprint");
  // This null test must come first: a fingerprint that was found implies a selection, which the
  // next two conditions dereference. has_texts has already shown that the source's own fingerprint
  // is a text.
  return fingerprint != nullptr && *fingerprint == *source.find("fingerprint") &&
         text_equals(selection->find("currentDate"), year_end) &&
         text_equals(selection->find("currentRole"), "closing") &&
         all_have_texts(source.find("lines"), {"accountCode", "accountName", "current", "prior"});
}

// `archived`: the value is a history entry's paper, read with an empty history.
Result<void> check_paper(const json::Value& value, std::string_view kind, std::string_view client,
                         std::string_view year_end, bool archived) {
  // The expected kind is tested against the five as well as against the paper, so "loans" is
  // refused even when the paper says "loans" too. Client and year end are compared exactly, so a
  // trailing space makes another client, and a blank client fails even if both sides agree.
  const bool identity =
      std::find(balance_paper_kinds.begin(), balance_paper_kinds.end(), kind) != balance_paper_kinds.end() &&
      value.is_object() && text_equals(value.find("schema"), balance_paper_schema) &&
      text_equals(value.find("kind"), kind) && text_equals(value.find("client"), client) &&
      text_equals(value.find("yearEnd"), year_end) && !text::is_blank(client) && is_array(value, "accounts") &&
      is_array(value, "items") && (archived || is_array(value, "history")) && is_object(value, "completeness");
  if (!identity) return fail(std::string(identity_message));

  const json::Value* sampling = value.find("sampling");
  // completeness may be dereferenced because the identity test proved it an object. sampling has
  // no such proof and is compared with null before its use.
  const bool context = has_texts(value, {"periodStart", "framework", "edition", "overallMateriality",
                                         "performanceMateriality", "currency", "scope", "conclusion", "reviewer",
                                         "reviewedBasis"}) &&
                       is_bool(value, "earlyAdoption") && is_procedure_record(*value.find("completeness")) &&
                       sampling != nullptr &&
                       has_texts(*sampling, {"normalSign", "specificMateriality", "assertion", "rmm", "assurance", "seed"}) &&
                       text_in(value.find("framework"), {"ifrsForSmes", "ifrs"});
  if (!context) return fail(std::string("Incomplete paper context or procedure evidence."));

  // The sets for accounts and items are local to the call, so an archived paper may repeat the
  // accounts and ids of the paper that holds it.
  std::set<std::string> accounts;
  for (const json::Value& account : elements(value.find("accounts"))) {
    // insert(...).second is false for an account already taken: "2100" twice is refused. An empty
    // list of accounts is accepted.
    if (!account.is_text() || account.as_text()->empty() || !accounts.insert(*account.as_text()).second) {
      return fail(std::string("Invalid or duplicate selected accounts."));
    }
  }

  std::set<std::string> item_ids;
  for (const json::Value& item : elements(value.find("items"))) LEDVIK_TRY_VOID(check_item(item, item_ids));

  if (const json::Value* source = present(value, "source"); source != nullptr && !is_matching_source(*source, year_end)) {
    return fail(std::string("Incomplete or mismatching retained trial balance."));
  }
  // The ids have to be texts, and they are not compared with the items of the paper.
  if (const json::Value* selection = present(value, "selection")) {
    const json::Value* ids = selection->find("ids");
    const bool valid = has_texts(*selection, {"basis", "method", "reason", "seed", "created"}) &&
                       text_in(selection->find("method"), {"statistical", "targeted", "full"}) && ids != nullptr &&
                       ids->is_array() &&
                       std::ranges::all_of(elements(ids), [](const json::Value& id) { return id.is_text(); });
    if (!valid) return fail(std::string("Invalid selection record."));
  }

  // An archived paper ends here, with its history neither required nor read.
  if (archived) return ok();
  for (const json::Value& entry : elements(value.find("history"))) {
    const json::Value* paper = entry.find("paper");
    // An archived paper may not carry a history member, not even an empty array. This keeps the
    // nesting at two levels: the paper and its archived states.
    if (!has_texts(entry, {"at", "reason"}) || paper == nullptr || !paper->is_object() ||
        paper->find("history") != nullptr) {
      return fail(std::string("Invalid archived paper evidence."));
    }
    // Archived states answer to the same kind, client and year end, and their failures come back
    // in their own sentence, not the archive one. An archived paper of another year end gives the
    // identity sentence.
    LEDVIK_TRY_VOID(check_paper(*paper, kind, client, year_end, true));
  }
  return ok();
}

// Whether something is at the path; none when that cannot be told.
std::optional<bool> file_exists(const fs::path& path) {
  std::error_code ec;
  // A path with nothing at it sets no error and gives false. An error such as a refused permission
  // sets ec, and must not be taken for a missing file.
  const bool exists = fs::exists(path, ec);
  if (ec) return std::nullopt;
  return exists;
}

// Makes the tokens of the paper, the backup and the current file alike, so equal tokens mean equal
// bytes.
Result<std::string> revision_token(std::string_view bytes) { return core::source_sha256_hex(bytes); }

}  // namespace

Result<void> check_balance_paper(const json::Value& value, std::string_view kind, std::string_view client,
                                 std::string_view year_end) {
  return check_paper(value, kind, client, year_end, false);
}

// Absence is settled before the read so that a paper not yet saved comes back as none and not as a
// failed read. A folder at the path counts as existing and then fails in the read.
Result<std::optional<SavedBalancePaper>> verify_saved_paper(const fs::path& path, std::string_view kind,
                                                            std::string_view client, std::string_view year_end) {
  const std::optional<bool> exists = file_exists(path);
  if (!exists) return fail(std::string("Cannot inspect saved paper."));
  if (!*exists) return std::optional<SavedBalancePaper>();
  LEDVIK_TRY(std::string bytes, read_file_capped(path, saved_paper_read_limit));
  auto value = json::read_strict_json_value(bytes);
  // The parser's own error is dropped for a sentence that points to the backup. Strict parsing
  // also refuses a repeated member name.
  if (!value) return fail(std::string("Unreadable saved paper retained. Inspect its .bak file before recovery."));
  LEDVIK_TRY_VOID(check_balance_paper(*value, kind, client, year_end));
  // Hashes the bytes that were parsed instead of reading the file again, so token and value
  // describe the same content even if the file changes meanwhile.
  LEDVIK_TRY(std::string token, revision_token(bytes));
  return std::optional<SavedBalancePaper>(SavedBalancePaper{std::move(token), std::move(value).value()});
}

fs::path balance_paper_backup_path(const fs::path& path) { return paper_backup_path(path); }

Result<json::Value> read_balance_paper_backup(const fs::path& path, std::string_view kind, std::string_view client,
                                              std::string_view year_end) {
  LEDVIK_TRY(std::optional<SavedBalancePaper> saved,
             verify_saved_paper(balance_paper_backup_path(path), kind, client, year_end));
  // No backup is a failure here, though verify_saved_paper treats a missing file as a normal
  // answer.
  if (!saved) return fail(std::string("No valid backup is available."));
  const std::optional<bool> exists = file_exists(path);
  if (!exists) return fail(std::string("Cannot inspect current paper."));
  // Stays null when there is no current paper, which the reply passes on as a null currentToken.
  json::Value current_token;
  if (*exists) {
    // The current paper is hashed without parsing, so one that is damaged does not keep its backup
    // from being read. The size cap still applies, and a current file above it fails the whole
    // call.
    LEDVIK_TRY(std::string bytes, read_file_capped(path, saved_paper_read_limit));
    LEDVIK_TRY(std::string token, revision_token(bytes));
    current_token = json::Value(std::move(token));
  }
  json::Object reply;
  reply.insert_or_assign("paper", std::move(saved->value));
  reply.insert_or_assign("backupToken", json::Value(std::move(saved->token)));
  reply.insert_or_assign("currentToken", std::move(current_token));
  return json::Value(std::move(reply));
}

}  // namespace ledvik::workpapers
