/*
 * Judges whether a parsed JSON value is a claim document and words the first thing wrong with it,
 * without changing the value. claim_document_fault works from the outside in: the value's kind,
 * the company details, the form of each listed member, the tanks of a set-up company and last,
 * through deep_fault, the leaves inside the records. Two tables drive it, members for the top
 * level and nested_members for the records below. Absent and null members pass unless a check
 * names them, and members in neither table are not looked at, so unknown ones raise no fault.
 */
#include "storage/claim_document_check.hpp"

#include <array>
#include <string>
#include <vector>
#include <string_view>

namespace ledvik::fuel_register {

namespace {

// Coarser than the JSON kinds: one Number stands for the three number kinds, and null has no form,
// so callers of has_form let null pass before they ask.
enum class Form { List, Record, Text, Number, Boolean };

// The words follow "its" in the refusal, so they must read on from it: a document with "tanks": {}
// is refused with "its tanks are not in the form the register keeps them."
struct Member {
  std::string_view name;
  Form form;
  std::string_view words;  // what the member holds, as the user knows it
};

// Every member a claim document keeps, with its form. A member that is
// absent or null takes its default when the document is opened.
constexpr std::array<Member, 35> members{{
    {"schemaVersion", Form::Number, "format version"},
    {"onboardingComplete", Form::Boolean, "set-up state"},
    {"business", Form::Record, "company details"},
    {"tanks", Form::List, "tanks"},
    {"assets", Form::List, "machines"},
    {"operators", Form::List, "operators"},
    {"activities", Form::List, "activities"},
    {"locations", Form::List, "locations"},
    {"portableBatches", Form::List, "portable batches"},
    {"accounts", Form::List, "litre accounts"},
    {"movements", Form::List, "litre movements"},
    {"tankWeeks", Form::List, "tank weeks"},
    {"purchases", Form::List, "purchases"},
    {"sheets", Form::List, "weekly sheets"},
    {"captureRows", Form::List, "captured sheet rows"},
    {"evidence", Form::List, "evidence records"},
    {"weeklyPdfImports", Form::List, "returned-sheet imports"},
    {"eligibilityReviewEvents", Form::List, "eligibility reviews"},
    {"eligibilitySignoffEvents", Form::List, "eligibility sign-offs"},
    {"vat201ReviewEvents", Form::List, "VAT201 reviews"},
    {"claimSupportExportEvents", Form::List, "export history"},
    {"assetFuelObservations", Form::List, "machine fuel observations"},
    {"exceptions", Form::List, "exceptions"},
    {"rateRules", Form::List, "refund rates"},
    {"extraction", Form::Record, "extraction settings"},
    {"periods", Form::List, "claim periods"},
    {"selectedPeriodId", Form::Text, "selected claim period"},
    {"defaultVatPeriodType", Form::Text, "VAT period type"},
    {"refundRatePerLitre", Form::Number, "refund rate"},
    {"tankVarianceTolerancePercent", Form::Number, "tank variance tolerance"},
    {"checklist", Form::Record, "checklist"},
    {"auditOverrides", Form::List, "audit overrides"},
    {"period", Form::Record, "claim period summary"},
    {"supplierAccountId", Form::Text, "supplier account"},
    {"updatedAt", Form::Text, "last change time"},
}};

// Tests the kind and not the content: a date passes with whatever text it holds, and a list passes
// whatever its entries are.
bool has_form(const json::Value& value, Form form) {
  switch (form) {
    case Form::List: return value.is_array();
    case Form::Record: return value.is_object();
    case Form::Text: return value.is_text();
    case Form::Number: return value.is_number();
    case Form::Boolean: return value.is_bool();
  }
  // Reached only by a value outside the named forms. The switch has no default, so a compiler can
  // warn when a new form is left without a case.
  return false;
}

// Words for a value that is no object at all. The caller adds the full stop, so null gives "it is
// empty (null)."
std::string_view kind_words(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null: return "it is empty (null)";
    case json::Kind::Bool: return "it holds only true or false";
    case json::Kind::Unsigned:
    case json::Kind::Signed:
    case json::Kind::Float: return "it holds only a number";
    case json::Kind::Text: return "it holds only a text";
    case json::Kind::Array: return "it holds a list, not a company";
    case json::Kind::Object: break;
  }
  // An object ends here without words; claim_document_fault asks only after is_object has failed.
  return "";
}

// A member of the records a list (or a record) holds, with its form.
struct Leaf {
  // The exact key given to find. The refusal also shows it in brackets, so the fault can be
  // located in the stored file.
  std::string_view name;
  Form form;
  std::string_view words;
};

// One row serves both shapes: for a list the leaves apply to each entry, for a single record to
// the member itself. deep_fault tells them apart by the value held.
struct Nested {
  std::string_view member;  // the document's member
  std::string_view entry;   // one of its entries, as the user knows it
  std::vector<Leaf> leaves;
};

// Names the form that was wanted, while held_words names the one found. Their wording matches so
// that a refusal can set them side by side: "as a text where a number belongs".
std::string_view form_words(Form form) {
  switch (form) {
    case Form::List: return "a list";
    case Form::Record: return "a group of values";
    case Form::Text: return "a text";
    case Form::Number: return "a number";
    case Form::Boolean: return "a yes-or-no value";
  }
  return "";
}

// Covers objects too, unlike kind_words, because a leaf may hold a record where a text belongs.
// "nothing" is for a null list entry, since null leaves are skipped before this is asked.
std::string_view held_words(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null: return "nothing";
    case json::Kind::Bool: return "a yes-or-no value";
    case json::Kind::Unsigned:
    case json::Kind::Signed:
    case json::Kind::Float: return "a number";
    case json::Kind::Text: return "a text";
    case json::Kind::Array: return "a list";
    case json::Kind::Object: return "a group of values";
  }
  return "";
}

// The records of the document read to their leaves: each member the
// program reads, with the form it reads it in.
const std::vector<Nested>& nested_members() {
  // Built on the first call and kept for later ones. A row must name a member listed above as List
  // or Record, because deep_fault treats whatever is not a list as a record. Checking goes one
  // level down: a purchase's destinations must be a list, but the entries of that list are not
  // looked into.
  static const std::vector<Nested> table = {
      {"business", "company details",
       {{"id", Form::Text, "id"}, {"name", Form::Text, "name"}, {"sector", Form::Text, "sector"},
        {"vatNumber", Form::Text, "VAT number"}, {"dieselRefundRegistered", Form::Boolean, "diesel refund registration"},
        {"contactName", Form::Text, "contact name"}, {"reviewerInitials", Form::Text, "reviewer initials"},
        {"notes", Form::Text, "notes"}}},
      {"tanks", "tank",
       {{"id", Form::Text, "id"}, {"code", Form::Text, "code"}, {"name", Form::Text, "name"},
        {"location", Form::Text, "location"}, {"capacityLitres", Form::Number, "capacity in litres"},
        {"accountId", Form::Text, "litre account"}, {"active", Form::Boolean, "active state"}}},
      {"assets", "machine",
       {{"id", Form::Text, "id"}, {"code", Form::Text, "code"}, {"name", Form::Text, "name"},
        {"assetType", Form::Text, "machine type"}, {"accountId", Form::Text, "litre account"},
        {"defaultUsage", Form::Text, "usual use"}, {"tankCapacityLitres", Form::Number, "tank capacity in litres"},
        {"active", Form::Boolean, "active state"}, {"linkedFixedAssetId", Form::Text, "linked fixed asset"}}},
      {"operators", "operator",
       {{"id", Form::Text, "id"}, {"code", Form::Text, "code"}, {"name", Form::Text, "name"},
        {"active", Form::Boolean, "active state"}}},
      {"activities", "activity",
       {{"id", Form::Text, "id"}, {"code", Form::Text, "code"}, {"name", Form::Text, "name"},
        {"defaultEligibility", Form::Text, "usual eligibility"}, {"active", Form::Boolean, "active state"}}},
      {"accounts", "litre account",
       {{"id", Form::Text, "id"}, {"kind", Form::Text, "kind"}, {"label", Form::Text, "label"},
        {"active", Form::Boolean, "active state"}}},
      {"movements", "litre movement",
       {{"id", Form::Text, "id"}, {"type", Form::Text, "type"}, {"status", Form::Text, "status"},
        {"date", Form::Text, "date"}, {"litresMl", Form::Number, "litres"},
        {"sourceAccountId", Form::Text, "source account"}, {"destinationAccountId", Form::Text, "destination account"},
        {"meterReading", Form::Number, "meter reading"}, {"memo", Form::Text, "memo"},
        {"createdAt", Form::Text, "creation time"}, {"postedAt", Form::Text, "posting time"}}},
      {"purchases", "purchase",
       {{"id", Form::Text, "id"}, {"date", Form::Text, "date"}, {"supplier", Form::Text, "supplier"},
        {"invoiceNumber", Form::Text, "invoice number"}, {"litresMl", Form::Number, "litres"},
        {"amountExVat", Form::Text, "amount excluding VAT"}, {"vatAmount", Form::Text, "VAT amount"},
        {"amountInclVat", Form::Text, "amount including VAT"}, {"destinationKind", Form::Text, "destination"},
        {"destinations", Form::List, "destinations"}, {"sourceDocumentReference", Form::Text, "source document"},
        {"notes", Form::Text, "notes"}, {"createdAt", Form::Text, "creation time"},
        {"updatedAt", Form::Text, "last change time"}}},
      {"assetFuelObservations", "machine fuel observation",
       {{"id", Form::Text, "id"}, {"assetId", Form::Text, "machine"}, {"observedAt", Form::Text, "time observed"},
        {"kind", Form::Text, "kind"}, {"estimatedLitresMl", Form::Number, "estimated litres"},
        {"recordedBy", Form::Text, "recorder"}, {"note", Form::Text, "note"}}},
      {"periods", "claim period",
       {{"id", Form::Text, "id"}, {"periodType", Form::Text, "period type"}, {"startDate", Form::Text, "start date"},
        {"endDate", Form::Text, "end date"}, {"label", Form::Text, "label"}, {"status", Form::Text, "status"},
        {"reviewerNotes", Form::Text, "reviewer notes"}, {"lockMetadata", Form::Record, "lock details"},
        {"noPurchasesDeclaredAt", Form::Text, "no-purchases declaration time"}}},
      {"period", "claim period summary",
       {{"start", Form::Text, "start"}, {"end", Form::Text, "end"}, {"label", Form::Text, "label"},
        {"lock", Form::Record, "lock"}}},
  };
  return table;
}

// The name an entry goes by in a refusal: its name or code, else its place.
std::string entry_label(const json::Value& entry, std::size_t place) {
  // The order sets which name wins. Empty and non-text values are passed over, so a second entry
  // with name "" and code "T1" becomes 2 ("T1").
  for (std::string_view key : {"name", "code", "label", "id"}) {
    const json::Value* found = entry.find(key);
    if (found != nullptr && found->as_text() != nullptr && !found->as_text()->empty()) {
      return std::to_string(place) + " (\"" + *found->as_text() + "\")";
    }
  }
  return std::to_string(place);
}

// Returns the first fault in the order of the leaves. For a second tank named Yard with
// "capacityLitres": "5000", which is 2 ("Yard") and the text reads: its tank 2 ("Yard") holds its
// capacity in litres (capacityLitres) as a text where a number belongs.
std::optional<std::string> leaf_fault(const json::Value& record, const Nested& nested, const std::string& which) {
  const std::string named = which.empty() ? std::string(nested.entry) : std::string(nested.entry) + " " + which;
  // A null member was skipped by deep_fault, but a null entry within a list is a fault and is
  // refused here.
  if (!record.is_object()) return "its " + named + " is " + std::string(held_words(record)) + ", not a group of values.";
  for (const Leaf& leaf : nested.leaves) {
    const json::Value* held = record.find(leaf.name);
    if (held == nullptr || held->is_null() || has_form(*held, leaf.form)) continue;
    return "its " + named + " holds its " + std::string(leaf.words) + " (" +
           std::string(leaf.name) + ") as " + std::string(held_words(*held)) + " where " +
           std::string(form_words(leaf.form)) + " belongs.";
  }
  return std::nullopt;
}

// The first member of the document's records of the wrong form, named.
std::optional<std::string> deep_fault(const json::Value& document) {
  for (const Nested& nested : nested_members()) {
    const json::Value* held = document.find(nested.member);
    if (held == nullptr || held->is_null()) continue;
    // A value that is no list is taken as the single record of its row; it has no place to report,
    // hence the empty which.
    if (const json::Array* list = held->as_array()) {
      for (std::size_t k = 0; k < list->size(); ++k) {
        // Places count from 1 in the text, from 0 in the list.
        if (auto fault = leaf_fault((*list)[k], nested, entry_label((*list)[k], k + 1))) return fault;
      }
    } else if (auto fault = leaf_fault(*held, nested, "")) {
      return fault;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> claim_document_fault(const json::Value& value) {
  if (!value.is_object()) return std::string(kind_words(value)) + ".";
  const json::Value* business = value.find("business");
  // Asked before the table is read, because the loop below lets an absent or null member pass.
  // Details of the wrong form, such as a list, go on to the loop and are refused there.
  if (business == nullptr || business->is_null()) {
    return std::string("it has no company details (it may be another program's file).");
  }
  for (const Member& member : members) {
    const json::Value* held = value.find(member.name);
    if (held == nullptr || held->is_null() || has_form(*held, member.form)) continue;
    return "its " + std::string(member.words) + " are not in the form the register keeps them.";
  }
  // A set-up company has at least one tank: a set-up document without its
  // tanks has lost them (a renamed member), and opened it would ask for the
  // company's set-up again.
  const json::Value* done = value.find("onboardingComplete");
  const json::Value* tanks = value.find("tanks");
  // The pointer tests come first, so nothing absent is dereferenced. When onboardingComplete is
  // absent or false, missing tanks are no fault.
  if (done != nullptr && done->as_bool() != nullptr && *done->as_bool() && (tanks == nullptr || tanks->is_null())) {
    return std::string("it is a set-up company with no tanks.");
  }
  // Runs last because it relies on the loop above: by now each member it enters is absent, null or
  // of its listed form.
  return deep_fault(value);
}

}  // namespace ledvik::fuel_register
