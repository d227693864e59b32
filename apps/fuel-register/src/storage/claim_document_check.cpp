#include "storage/claim_document_check.hpp"

#include <array>
#include <string_view>

namespace ledvik::fuel_register {

namespace {

enum class Form { List, Record, Text, Number, Boolean };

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

bool has_form(const json::Value& value, Form form) {
  switch (form) {
    case Form::List: return value.is_array();
    case Form::Record: return value.is_object();
    case Form::Text: return value.is_text();
    case Form::Number: return value.is_number();
    case Form::Boolean: return value.is_bool();
  }
  return false;
}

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
  return "";
}

}  // namespace

std::optional<std::string> claim_document_fault(const json::Value& value) {
  if (!value.is_object()) return std::string(kind_words(value)) + ".";
  const json::Value* business = value.find("business");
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
  if (done != nullptr && done->as_bool() != nullptr && *done->as_bool() && (tanks == nullptr || tanks->is_null())) {
    return std::string("it is a set-up company with no tanks.");
  }
  return std::nullopt;
}

}  // namespace ledvik::fuel_register
