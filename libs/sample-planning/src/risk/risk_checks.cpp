/*
 * Checks a risk configuration, stopping at the first refusal, and builds the error values that
 * describe one. Both overloads of validate_risk_config lead into check_config, which settles the
 * configuration's own fields first and then walks the rules in their given order. A rule's
 * definition is a variant, so its parameters and the import fields it needs are worked out by
 * visitors that branch on the held type. Without a population the work is limited to what the
 * configuration alone can show; with one, active rules are also matched against its mapped fields.
 */
#include "ledvik/sample_planning/risk/risk_checks.hpp"

#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning {

namespace {

using Kind = RiskError::Kind;

// The factories that move their strings into this call finish the message first, because a
// moved-from string can no longer be relied on for the concatenation.
RiskError make(Kind kind, std::optional<std::string> rule_id, std::string detail,
               std::string message) {
  return RiskError{kind, std::move(rule_id), std::move(detail), std::move(message)};
}

bool blank(std::string_view text) { return text::is_blank(text); }

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

// An empty set gives false here, so a caller that needs at least one value has to test empty() as
// well.
bool any_blank(const std::set<std::string>& values) {
  for (const std::string& v : values) {
    if (blank(v)) return true;
  }
  return false;
}

// One blank entry refuses the whole set: {"cash", " "} fails even though "cash" is usable.
Result<void, RiskError> require_value_set(const std::string& rule_id,
                                          const std::set<std::string>& values) {
  if (values.empty() || any_blank(values)) {
    return fail(RiskError::invalid_rule(rule_id, "configured value set must contain non-blank values"));
  }
  return ok();
}

// Both dates are parsed before they are compared, so a malformed date is reported as a date error
// and not as a bad window. The two ends may be the same day: 2024-12-31 to 2024-12-31 passes,
// while an end of 2024-12-30 is refused.
Result<void, RiskError> require_window(const std::string& from, const std::string& to,
                                       const std::string& rule_id) {
  LEDVIK_TRY(Date start, parse_risk_date(from));
  LEDVIK_TRY(Date end, parse_risk_date(to));
  if (end < start) return fail(RiskError::invalid_rule(rule_id, "date window starts after it ends"));
  return ok();
}

// Document leaves the switch and shares the final return, which gives the function a result on
// every path. The two mappings below have the same shape.
MappedField date_mapped_field(DateField field) {
  switch (field) {
    case DateField::Transaction: return MappedField{MappedFieldKind::TransactionDate, {}};
    case DateField::Posting: return MappedField{MappedFieldKind::PostingDate, {}};
    case DateField::Document: break;
  }
  return MappedField{MappedFieldKind::DocumentDate, {}};
}

// A new ExactSetField value needs its own case; without one it would fall through to JournalNumber
// and the rule would be checked against the wrong mapped field.
MappedField exact_set_mapped_field(ExactSetField field) {
  switch (field) {
    case ExactSetField::Preparer: return MappedField{MappedFieldKind::Preparer, {}};
    case ExactSetField::AccountCode: return MappedField{MappedFieldKind::AccountCode, {}};
    case ExactSetField::AccountName: return MappedField{MappedFieldKind::AccountName, {}};
    case ExactSetField::Counterparty: return MappedField{MappedFieldKind::Counterparty, {}};
    case ExactSetField::CounterpartyCode: return MappedField{MappedFieldKind::CounterpartyCode, {}};
    case ExactSetField::SourceType: return MappedField{MappedFieldKind::SourceType, {}};
    case ExactSetField::JournalNumber: break;
  }
  return MappedField{MappedFieldKind::JournalNumber, {}};
}

MappedField keyword_mapped_field(KeywordField field) {
  switch (field) {
    case KeywordField::Description: return MappedField{MappedFieldKind::Description, {}};
    case KeywordField::Counterparty: return MappedField{MappedFieldKind::Counterparty, {}};
    case KeywordField::SourceType: break;
  }
  return MappedField{MappedFieldKind::SourceType, {}};
}

MappedField plain(MappedFieldKind kind) { return MappedField{kind, {}}; }

// The fields an active rule needs the import to have mapped, in the order
// they are looked up.
std::vector<MappedField> needed_fields(const RiskRuleDefinition& definition) {
  std::vector<MappedField> out;
  std::visit(
      [&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        // The decay strips const and the reference from the visited type; with them left on, no
        // is_same_v test would match and the list would stay empty. A definition without a branch,
        // such as RoundAmount, needs no mapped field and yields an empty list.
        if constexpr (std::is_same_v<D, PeriodEndWindow> || std::is_same_v<D, Weekend> ||
                      std::is_same_v<D, DateComparison>) {
          out.push_back(date_mapped_field(d.date_field));
        } else if constexpr (std::is_same_v<D, ExactSet>) {
          out.push_back(exact_set_mapped_field(d.field));
        } else if constexpr (std::is_same_v<D, Keywords>) {
          // The set holds the fields in declared order: description,
          // counterparty, source type.
          for (KeywordField f : d.fields) out.push_back(keyword_mapped_field(f));
        } else if constexpr (std::is_same_v<D, DuplicateReferences>) {
          out.push_back(plain(MappedFieldKind::DocumentNumber));
        } else if constexpr (std::is_same_v<D, BlankDescription>) {
          out.push_back(plain(MappedFieldKind::Description));
        } else if constexpr (std::is_same_v<D, CustomColumn>) {
          out.push_back(custom_risk(d.column));
        } else if constexpr (std::is_same_v<D, ReversalPair>) {
          // The order of these pushes decides which field is named when several are missing: the
          // date first, then the account code, then the document number. The last two are needed
          // only when the pair must agree on them.
          out.push_back(date_mapped_field(d.date_field));
          if (d.require_same_account) out.push_back(plain(MappedFieldKind::AccountCode));
          if (d.require_same_document_reference) out.push_back(plain(MappedFieldKind::DocumentNumber));
        } else if constexpr (std::is_same_v<D, RareCounterparty>) {
          out.push_back(plain(d.field == CounterpartyField::Name ? MappedFieldKind::Counterparty
                                                                 : MappedFieldKind::CounterpartyCode));
        }
      },
      definition);
  return out;
}

// A date, a time and a zone that is Z or a numeric offset, nothing after it:
// the toolkit's reading, less the word UTC and trailing white space it lets by.
bool is_rfc3339_timestamp(std::string_view text) {
  if (!records::parse_rfc3339(text)) return false;
  // back() is undefined on an empty view, so it may be read only after the parse has succeeded.
  const char last = text.back();
  // A numeric offset ends in a digit, as in "+02:00", so the last character is enough to tell the
  // accepted zones from a text ending in "UTC" or in a space.
  return last == 'Z' || last == 'z' || text::is_ascii_digit(last);
}

// The checks run from top to bottom and the first failure is returned, so the order of the table
// below fixes which missing entry is reported when several are blank.
Result<void, RiskError> check_methodology(const ProfessionalJudgementInputs& m) {
  const std::pair<const std::string*, const char*> required[] = {
      {&m.audit_objective, "audit objective"},
      {&m.assessed_risk_level, "assessed risk level"},
      {&m.risk_assessment_reason, "risk assessment reason"},
      {&m.sample_size_basis, "sample-size basis"},
  };
  for (const auto& [value, label] : required) {
    if (blank(*value)) return fail(RiskError::invalid_config(std::string(label) + " is required"));
  }
  if (m.assertions.empty() || any_blank(m.assertions)) {
    return fail(RiskError::invalid_config("at least one non-blank assertion is required"));
  }
  // The three amounts are optional, and an absent one is skipped. A present one is checked here
  // only for its written form; the double dereference goes through the pointer and then the
  // optional.
  for (const auto* amount : {&m.materiality, &m.performance_materiality, &m.expected_misstatement}) {
    if (amount->has_value()) LEDVIK_TRY_VOID(require_canonical_risk_decimal(**amount));
  }
  return ok();
}

// The population may be null, which means the configuration is checked as a draft. Within one rule
// the order is id, uniqueness, change trail, timestamp, then the definition; a later rule is not
// looked at until the earlier ones have passed.
Result<void, RiskError> check_config(const PopulationResult* population, const RiskConfig& config) {
  if (blank(config.config_version)) return fail(RiskError::invalid_config("config version is required"));
  LEDVIK_TRY_VOID(check_methodology(config.methodology));
  // Holds the trimmed ids seen so far, those of inactive rules included, so an inactive rule still
  // reserves its id.
  std::unordered_set<std::string> ids;
  ids.reserve(config.rules.size());
  for (const RiskRuleConfig& rule : config.rules) {
    const RuleControl& c = rule.control;
    if (blank(c.rule_id)) return fail(RiskError::invalid_config("every rule requires an id"));
    // Trimming comes before the insert so that "R1" and "R1 " collide. Letter case is kept, so
    // "R1" and "r1" are two different ids. The refusals raised directly in this loop name the
    // trimmed id.
    std::string id = trimmed(c.rule_id);
    if (!ids.insert(id).second) {
      return fail(RiskError::invalid_config("rule id must be unique within the configuration"));
    }
    const std::pair<const std::string*, const char*> trail[] = {
        {&c.version, "version"},   {&c.name, "name"},           {&c.purpose, "purpose"},
        {&c.changed_by, "changed_by"}, {&c.changed_at, "changed_at"},
    };
    for (const auto& [value, label] : trail) {
      if (blank(*value)) return fail(RiskError::invalid_rule(id, std::string(label) + " is required"));
    }
    if (!is_rfc3339_timestamp(c.changed_at)) {
      return fail(RiskError::invalid_rule(id, "changed_at must be an RFC 3339 timestamp"));
    }
    // An inactive rule must still have a valid definition, but it skips both the
    // selection-behavior conflict and the mapped-field lookup.
    if (!c.active) {
      LEDVIK_TRY_VOID(validate_rule_definition(rule));
      continue;
    }
    // This comes before the definition check, so an active FlagOnly rule with a threshold of "0"
    // is refused for the conflict and not for the threshold.
    if (std::holds_alternative<IndividuallySignificant>(rule.definition) &&
        c.selection_behavior == SelectionBehavior::FlagOnly) {
      return fail(RiskError::selection_behavior_conflict(id));
    }
    LEDVIK_TRY_VOID(validate_rule_definition(rule));
    if (population == nullptr) continue;
    // The definition has already passed at this point, so a missing field is reported only for a
    // rule whose parameters are valid.
    for (const MappedField& field : needed_fields(rule.definition)) {
      if (!population->mapped_fields.contains(field)) {
        return fail(RiskError::missing_mapped_field(id, field));
      }
    }
  }
  return ok();
}

}  // namespace

// ---- Errors -------------------------------------------------------------------------------

RiskError RiskError::invalid_population(std::string detail) {
  std::string message = "Invalid population: " + detail;
  return make(Kind::InvalidPopulation, std::nullopt, std::move(detail), std::move(message));
}
RiskError RiskError::invalid_config(std::string detail) {
  std::string message = "Invalid risk configuration: " + detail;
  return make(Kind::InvalidConfig, std::nullopt, std::move(detail), std::move(message));
}
// Shares Kind::InvalidConfig with invalid_config; callers tell the two apart by whether rule_id is
// set.
RiskError RiskError::invalid_rule(std::string rule_id, std::string detail) {
  std::string message = "Invalid risk rule '" + rule_id + "': " + detail;
  return make(Kind::InvalidConfig, std::move(rule_id), std::move(detail), std::move(message));
}
// The name serves twice, inside the message and as the detail, so callers can read the field
// without parsing the sentence.
RiskError RiskError::missing_mapped_field(std::string rule_id, const MappedField& field) {
  std::string name = mapped_field_message_name(field);
  std::string message = "Risk rule '" + rule_id + "' requires mapped field " + name + ".";
  return make(Kind::MissingMappedField, std::move(rule_id), std::move(name), std::move(message));
}
RiskError RiskError::selection_behavior_conflict(std::string rule_id) {
  std::string message = "Risk rule '" + rule_id +
                        "' is individually significant and must use selection behavior "
                        "RiskTargeted; FlagOnly would contradict its key-item selection category.";
  return make(Kind::SelectionBehaviorConflict, std::move(rule_id), "FlagOnly", std::move(message));
}
RiskError RiskError::invalid_decimal(std::string_view text) {
  std::string message = "Risk input decimal '" + std::string(text) + "' is not canonical.";
  return make(Kind::InvalidRiskDecimal, std::nullopt, std::string(text), std::move(message));
}
RiskError RiskError::invalid_date(std::string_view text) {
  std::string message = "Risk input date '" + std::string(text) + "' is not ISO YYYY-MM-DD.";
  return make(Kind::InvalidRiskDate, std::nullopt, std::string(text), std::move(message));
}
RiskError RiskError::fingerprint(std::string detail) {
  std::string message = "Cannot fingerprint risk inputs: " + detail;
  return make(Kind::Fingerprint, std::nullopt, std::move(detail), std::move(message));
}
// The unit id travels in detail, since rule_id stays empty for an error that belongs to no single
// rule.
RiskError RiskError::score_overflow(std::string unit_id) {
  std::string message = "Risk score overflow for unit '" + unit_id + "'.";
  return make(Kind::RiskScoreOverflow, std::nullopt, std::move(unit_id), std::move(message));
}
RiskError RiskError::engine_fault(std::string detail) {
  std::string message = "Risk engine fault: " + detail;
  return make(Kind::EngineFault, std::nullopt, std::move(detail), std::move(message));
}

// ---- Values -------------------------------------------------------------------------------

Result<Decimal, RiskError> require_canonical_risk_decimal(std::string_view text) {
  // The value is written back with decimal_text and must equal the input exactly, which leaves one
  // accepted spelling per number: "600" passes and "600.00" is refused. The parse result is tested
  // first because the comparison dereferences it.
  auto parsed = Decimal::parse(text);
  if (!parsed || decimal_text(*parsed) != text) return fail(RiskError::invalid_decimal(text));
  return *parsed;
}

Result<Date, RiskError> parse_risk_date(std::string_view text) {
  auto date = parse_iso(text);
  if (!date) return fail(RiskError::invalid_date(text));
  return *date;
}

// ---- Rules --------------------------------------------------------------------------------

Result<void, RiskError> validate_rule_definition(const RiskRuleConfig& rule) {
  const std::string& id = rule.control.rule_id;
  // The explicit return type lets every branch return a failure, ok() or a helper's result from
  // the same lambda. The LEDVIK_TRY lines leave the lambda early with their error, which visit
  // then hands back.
  return std::visit(
      [&](const auto& d) -> Result<void, RiskError> {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, IndividuallySignificant>) {
          LEDVIK_TRY(Decimal threshold, require_canonical_risk_decimal(d.absolute_threshold));
          if (!threshold.is_positive()) {
            return fail(RiskError::invalid_rule(id, "threshold must be greater than zero"));
          }
        } else if constexpr (std::is_same_v<D, PeriodEndWindow> || std::is_same_v<D, ReversalPair>) {
          return require_window(d.from, d.to, id);
        } else if constexpr (std::is_same_v<D, ExactSet>) {
          return require_value_set(id, d.values);
        } else if constexpr (std::is_same_v<D, Keywords>) {
          // Fields and keywords are both required; when both are empty, the missing fields are
          // reported.
          if (d.fields.empty()) return fail(RiskError::invalid_rule(id, "keyword fields are required"));
          return require_value_set(id, d.keywords);
        } else if constexpr (std::is_same_v<D, BlankDescription>) {
          if (d.minimum_trimmed_length < 1) {
            return fail(RiskError::invalid_rule(id, "minimum description length must be at least one"));
          }
        } else if constexpr (std::is_same_v<D, RoundAmount>) {
          LEDVIK_TRY(Decimal multiple, require_canonical_risk_decimal(d.multiple));
          if (!multiple.is_positive()) {
            return fail(RiskError::invalid_rule(id, "rounding multiple must be positive"));
          }
          // The minimum may be absent or zero, unlike the multiple above, which has to be greater
          // than zero. "0" passes here and "-1" is refused.
          if (d.minimum_absolute) {
            LEDVIK_TRY(Decimal minimum, require_canonical_risk_decimal(*d.minimum_absolute));
            if (minimum.is_negative()) {
              return fail(RiskError::invalid_rule(id, "minimum absolute amount cannot be negative"));
            }
          }
        } else if constexpr (std::is_same_v<D, CustomColumn>) {
          if (blank(d.column)) return fail(RiskError::invalid_rule(id, "custom column name is required"));
          if (const auto* in_set = std::get_if<TextInSet>(&d.predicate)) {
            return require_value_set(id, in_set->values);
          }
          // Stays null for a predicate that is neither TextEquals nor TextContains, such as
          // IsBlank, and the blank test is then skipped.
          const std::string* value = nullptr;
          if (const auto* equals = std::get_if<TextEquals>(&d.predicate)) value = &equals->value;
          if (const auto* contains = std::get_if<TextContains>(&d.predicate)) value = &contains->value;
          if (value != nullptr && blank(*value)) {
            return fail(RiskError::invalid_rule(id, "custom predicate value cannot be blank"));
          }
        } else if constexpr (std::is_same_v<D, DateComparison>) {
          // Only the parse matters here; the resulting date is dropped.
          LEDVIK_TRY_VOID(parse_risk_date(d.boundary));
        } else if constexpr (std::is_same_v<D, RareCounterparty>) {
          if (d.maximum_population_occurrences < 1) {
            return fail(RiskError::invalid_rule(
                id, "rare-counterparty occurrence threshold must be supplied and at least one"));
          }
        }
        // Reached by branches that found nothing to refuse and by definitions without a branch,
        // such as Weekend or DuplicateReferences, which have no parameters checked here.
        return ok();
      },
      rule.definition);
}

Result<void, RiskError> validate_risk_config(const RiskConfig& config) {
  return check_config(nullptr, config);
}

Result<void, RiskError> validate_risk_config(const PopulationResult& population,
                                             const RiskConfig& config) {
  // The address is used only during the call, so the population need not outlive it.
  return check_config(&population, config);
}

}  // namespace ledvik::sample_planning
