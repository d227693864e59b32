// The risk evaluation over a generated population of line units (300,000
// lines by default: 200 counterparties and a few single-use ones, amounts
// that repeat, 1% of lines in period-end reversal pairs), with all fourteen
// rule kinds active: time and peak memory of evaluate_risk, and of the
// reversal-pair rule alone. On a cut of the first 30,000 units the same run
// measures a naive evaluator beside it, which reads every decimal and date
// again for each rule, pairs reversal candidates all against all and counts
// each counterparty by rescanning the population; both must give the same
// evaluation, byte for byte.
//
//   build/bin/risk_evaluation_bench [lines] [cut units]

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/risk/risk_evaluation.hpp"
#include "risk/rule_kinds.hpp"
#include "testing/step_measure.hpp"

namespace {

using namespace ledvik::sample_planning;
using ledvik::Decimal;
using ledvik::Result;
using ledvik::sample_planning::testing::Measure;
using ledvik::sample_planning::testing::measure;
namespace kinds = ledvik::sample_planning::risk_kinds;

std::string two_digits(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Builds line n from n alone, so equal numbers give equal rows and build(k) starts from the same
// first k lines as a larger build. Row numbers start at 2, below the header in row 1, and the row
// id is computed from the same three values as the identity fields.
ImportedRow make_row(std::uint32_t n) {
  ImportedRow row;
  row.identity.workbook_fingerprint.hex = "9f3a51c2d4e6b8a0";
  row.identity.sheet_name = "GL";
  row.identity.original_row_number = n + 2;
  row.identity.normalized_row_id = compute_source_row_id("9f3a51c2d4e6b8a0", "GL", n + 2);
  NormalizedFields& f = row.normalized;
  const unsigned month = 1 + n % 12;
  const unsigned day = 1 + n % 28;
  std::string date = "2024-" + two_digits(month) + "-" + two_digits(day);
  // Amounts repeat: 997 magnitudes, every eleventh a round thousand.
  std::string amount = n % 11 == 0 ? std::to_string(1000 * (1 + n % 9)) + ".00"
                                   : std::to_string(n % 997) + "." + two_digits(n % 100);
  bool credit = n % 2 == 1;
  // 1% of lines: a period-end entry and its reversal on the next line.
  if (n % 200 == 0 || n % 200 == 1) {
    // Both lines of a pair share n / 200 and so get the same amount and day: n = 200 gives 5001.00
    // on 2024-12-21 and n = 201 its credit. Days run from 20 to 31, inside the window of
    // reversal_rule. Amounts start over after 300 pairs, or 60,000 lines, so larger populations
    // hold several pairs of the same amount.
    amount = std::to_string(5000 + (n / 200) % 300) + ".00";
    credit = n % 200 == 1;
    date = "2024-12-" + two_digits(20 + (n / 200) % 12);
  }
  f.dates = {{DateRole::Transaction, date}, {DateRole::Posting, date}};
  // Integer division groups neighbouring lines: four to a journal, two to a document and account.
  // A reversal pair starts at an even n, so its lines share document and account, which the
  // same-account and same-document checks compare.
  f.journal_number = "J" + std::to_string(n / 4);
  f.document_number = "D" + std::to_string(n / 2);
  f.account_code = std::to_string(4000 + (n / 2) % 40);
  f.account_name = "Account " + std::to_string((n / 2) % 40);
  // Every fiftieth line has just two spaces, without a number, because the conditional covers the
  // whole concatenation; n = 37 gives "Petty cash top-up 37".
  f.description = n % 50 == 0 ? "  " : (n % 37 == 0 ? "Petty cash top-up " : "Invoice ") + std::to_string(n);
  // A once-off name appears on one line only, while its code is the C3 that Customer 3 also uses,
  // so rarity shows by name and not by code.
  f.counterparty = n % 1000 == 3 ? "Once-off " + std::to_string(n) : "Customer " + std::to_string(n % 200);
  f.counterparty_code = "C" + std::to_string(n % 200);
  f.preparer = n % 97 == 0 ? "TEMP" : "Clerk " + std::to_string(n % 5);
  f.source_type = n % 3 == 0 ? "GJ" : "AR";
  if (n % 4 != 0) f.custom_risk["Region"] = n % 4 == 1 ? "North" : "South";
  // For n = 3 the four texts are "-3.03", "3.03", "0" and "3.03": a credit is negative in the
  // signed amount and positive in the magnitude.
  f.amount = NormalizedAmount{SignConvention::DebitPositive, credit ? "-" + amount : amount, amount,
                              credit ? "0" : amount, credit ? amount : "0"};
  // No line gets both issues: n % 500 == 7 leaves 7 modulo 100 and n % 300 == 5 leaves 5.
  if (n % 500 == 7) {
    row.issues.push_back(ImportIssue{ImportIssueCode::DuplicateRow, ImportIssueSeverity::Review, std::nullopt, "d"});
    row.classification = RowClassification::Review;
  }
  if (n % 300 == 5) {
    row.issues.push_back(
        ImportIssue{ImportIssueCode::DuplicateDocumentReference, ImportIssueSeverity::Review, std::nullopt, "r"});
    row.classification = RowClassification::Review;
  }
  return row;
}

PopulationResult build(std::uint32_t lines) {
  std::vector<ImportedRow> rows;
  rows.reserve(lines);
  for (std::uint32_t n = 0; n < lines; ++n) rows.push_back(make_row(n));
  ImportResult import;
  import.workbook_fingerprint = "9f3a51c2d4e6b8a0";
  import.sheet_name = "GL";
  import.header_row = 1;
  import.mapping_fingerprint = "m";
  for (std::size_t k = 0; k + 1 < mapped_field_count; ++k) {
    import.mapped_fields.insert(MappedField{static_cast<MappedFieldKind>(k), {}});
  }
  import.mapped_fields.insert(custom_risk("Region"));
  import.requirements.sampling_unit = SamplingUnitKind::Line;
  import.rows = SharedRows(std::move(rows));
  PopulationDefinition definition;
  definition.sampling_unit = SamplingUnitKind::Line;
  definition.source_scope = SourceScope::FullGeneralLedger;
  definition.control_total = ControlTotalUnavailable{};
  auto built = build_population(import, definition);
  if (!built) {
    std::fprintf(stderr, "population build failed: %s\n", built.error().message.c_str());
    std::exit(1);
  }
  return std::move(built).value();
}

// The first `count` units, rebuilt so that the cut passes the integrity check.
PopulationResult cut(std::uint32_t count) { return build(count); }

// Controls differ in id and name alone, so priorities tie and a unit's matches are ordered by rule
// id.
RiskRuleConfig rule(std::string id, RiskRuleDefinition definition) {
  RiskRuleConfig r;
  r.control = RuleControl{id, "1", "Rule " + id, "Benchmark", true, 1, 1, SelectionBehavior::RiskTargeted,
                          "Auditor", "2024-06-30T09:00:00Z"};
  r.definition = std::move(definition);
  return r;
}

RiskConfig config_of(std::vector<RiskRuleConfig> rules) {
  RiskConfig c;
  c.config_version = "audit-risk-config-ui-v1";
  c.methodology.audit_objective = "Occurrence";
  c.methodology.assertions = {"existence_and_occurrence"};
  c.methodology.assessed_risk_level = "high";
  c.methodology.risk_assessment_reason = "Cut-off";
  c.methodology.sample_size_basis = "Firm table";
  c.rules = std::move(rules);
  return c;
}

// Used in the full set and on its own. matches_note looks for the id V, so a new id here has to be
// changed there too.
RiskRuleConfig reversal_rule() {
  return rule("V", ReversalPair{DateField::Transaction, "2024-12-20", "2024-12-31", true, false});
}

// The values are aimed at what make_row writes: 9000 is its largest amount, "temp" and "north"
// meet TEMP and North in another case, and "cash" appears in the petty-cash descriptions.
RiskConfig every_kind() {
  return config_of({
      rule("IS", IndividuallySignificant{"9000"}),
      rule("PE", PeriodEndWindow{DateField::Posting, "2024-12-20", "2024-12-31"}),
      rule("WE", Weekend{DateField::Transaction}),
      rule("ES", ExactSet{ExactSetField::Preparer, {"temp"}, false}),
      rule("KW", Keywords{{KeywordField::Description, KeywordField::Counterparty}, {"cash", "refund"}, false}),
      rule("DR", DuplicateRows{}),
      rule("DD", DuplicateReferences{}),
      rule("US", UnusualSign{ExpectedSign::Debit, false}),
      rule("BD", BlankDescription{3}),
      rule("RA", RoundAmount{"1000", std::string("2000")}),
      rule("CC", CustomColumn{"Region", TextEquals{"north", false}}),
      rule("DC", DateComparison{DateField::Transaction, DateComparisonKind::Before, "2024-01-15"}),
      reversal_rule(),
      rule("RC", RareCounterparty{CounterpartyField::Name, 1, false}),
  });
}

// ---- The naive evaluator --------------------------------------------------------------------

std::vector<std::string> texts(const kinds::PreparedPopulation& p, std::size_t u,
                               std::optional<std::string> NormalizedFields::*member) {
  std::vector<std::string> out;
  const auto& unit = p.units[u];
  for (std::size_t i = 0; i < unit.line_count; ++i) {
    const auto& t = p.lines[unit.first_line + i].line->normalized.get().*member;
    if (t) out.push_back(*t);
  }
  return out;
}

// False when either list is empty, so two units that both lack an account do not count as having
// the same one.
bool share(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& x : a) {
    for (const std::string& y : b) {
      if (x == y) return true;
    }
  }
  return false;
}

std::string join(const std::set<std::string>& s) {
  std::string out;
  for (const std::string& t : s) out += (out.empty() ? "" : ", ") + t;
  return out;
}

Result<std::vector<kinds::UnitMatch>, RiskError> naive_reversal(const kinds::PreparedPopulation& p,
                                                                const ReversalPair& d) {
  const auto from = *parse_risk_date(d.from);
  const auto to = *parse_risk_date(d.to);
  std::vector<std::size_t> candidates;
  for (std::size_t u = 0; u < p.units.size(); ++u) {
    auto net = Decimal::parse(*p.units[u].net_amount.text);
    if (!net) return ledvik::fail(RiskError::invalid_decimal(*p.units[u].net_amount.text));
    if (net->is_zero()) continue;
    // One line inside the window is enough for the unit. The loop still reads the remaining dates,
    // so an unreadable one on a later line ends the rule with an error.
    bool in = false;
    for (std::size_t i = 0; i < p.units[u].line_count; ++i) {
      const auto& dates = p.lines[p.units[u].first_line + i].line->normalized->dates;
      const auto found = dates.find(d.date_field);
      if (found == dates.end()) continue;
      auto day = parse_risk_date(found->second);
      if (!day) return ledvik::fail(day.error());
      in = in || (from <= *day && *day <= to);
    }
    if (in) candidates.push_back(u);
  }
  std::vector<std::set<std::string>> counterparts(p.units.size());
  for (std::size_t u : candidates) {
    for (std::size_t t : candidates) {
      // Both texts were parsed when the candidates were chosen, so these parses succeed.
      const Decimal a = *Decimal::parse(*p.units[u].net_amount.text);
      const Decimal b = *Decimal::parse(*p.units[t].net_amount.text);
      // The loops meet each pair twice. Requiring a positive first amount keeps one of the visits,
      // with 5001.00 as u and -5001.00 as t, and both directions are recorded from it; it also
      // rules out pairing a unit with itself.
      if (!a.is_positive() || a != b.negated()) continue;
      if (d.require_same_account &&
          !share(texts(p, u, &NormalizedFields::account_code), texts(p, t, &NormalizedFields::account_code))) {
        continue;
      }
      if (d.require_same_document_reference && !share(texts(p, u, &NormalizedFields::document_number),
                                                      texts(p, t, &NormalizedFields::document_number))) {
        continue;
      }
      counterparts[u].insert(p.units[t].unit->unit_id);
      counterparts[t].insert(p.units[u].unit->unit_id);
    }
  }
  // Keyed by unit id so that matches leave in byte order of the ids; where two units share an id,
  // emplace keeps the first. Order counts: evaluate_proved takes its example ids from the front of
  // the list, so a different order could change the digest.
  std::map<std::string, std::size_t> matched;
  for (std::size_t u = 0; u < p.units.size(); ++u) {
    if (!counterparts[u].empty()) matched.emplace(p.units[u].unit->unit_id, u);
  }
  std::vector<kinds::UnitMatch> out;
  for (const auto& [id, u] : matched) {
    kinds::UnitMatch m;
    m.unit = u;
    // The wording ends up in the evaluation and so in the digest; it has to equal the text from
    // find_matches to the letter.
    m.reason = "Unit has an exact opposite-sign candidate within configured reversal window " + d.from + " to " +
               d.to + ".";
    m.evidence = {{"counterpart_unit_ids", join(counterparts[u])}};
    for (std::size_t i = 0; i < p.units[u].line_count; ++i) {
      m.affected_source_rows.push_back(*p.lines[p.units[u].first_line + i].source_row);
    }
    out.push_back(std::move(m));
  }
  return out;
}

Result<std::vector<kinds::UnitMatch>, RiskError> naive_rare(const kinds::PreparedPopulation& p,
                                                            const RareCounterparty& d) {
  const auto text_of = [&](const PopulationLine& line) -> const std::optional<std::string>& {
    return d.field == CounterpartyField::Name ? line.normalized->counterparty : line.normalized->counterparty_code;
  };
  // Normalised once per line; an absent counterparty stays nullopt and is skipped below, neither
  // counted nor matched.
  std::vector<std::optional<std::string>> normal(p.lines.size());
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    if (const auto& t = text_of(*p.lines[i].line)) normal[i] = kinds::normalise_text(*t, d.case_sensitive);
  }
  std::vector<kinds::UnitMatch> out;
  for (std::size_t u = 0; u < p.units.size(); ++u) {
    std::set<std::string> entries;
    std::vector<const SourceIdentity*> rows;
    for (std::size_t i = 0; i < p.units[u].line_count; ++i) {
      const std::size_t at = p.units[u].first_line + i;
      if (!normal[at]) continue;
      std::uint64_t count = 0;  // units with a line of the same text, by rescanning
      for (std::size_t v = 0; v < p.units.size(); ++v) {
        for (std::size_t k = 0; k < p.units[v].line_count; ++k) {
          // normal[at] holds a value here, so absent texts do not compare equal to it. The break
          // counts a unit once however many of its lines carry the text.
          if (normal[p.units[v].first_line + k] == normal[at]) {
            ++count;
            break;
          }
        }
      }
      // The unit's own lines are part of the count, so it is at least 1. With the limit at 1,
      // "Once-off 3" passes with count 1 and a customer found on two units does not.
      if (count > d.maximum_population_occurrences) continue;
      // The evidence shows the text as written, not normalised, so two spellings of one name give
      // two entries with the same count.
      entries.insert(*text_of(*p.lines[at].line) + " (" + std::to_string(count) + ")");
      rows.push_back(p.lines[at].source_row);
    }
    if (rows.empty()) continue;
    kinds::UnitMatch m;
    m.unit = u;
    m.reason = "Counterparty occurrence count is at or below user-provided threshold " +
               std::to_string(d.maximum_population_occurrences) + ".";
    m.evidence = {{"counterparties_and_counts", join(entries)}};
    std::map<std::string, const SourceIdentity*> by_id;
    for (const SourceIdentity* r : rows) by_id.emplace(r->normalized_row_id, r);
    for (const auto& [id, r] : by_id) m.affected_source_rows.push_back(*r);
    out.push_back(std::move(m));
  }
  return out;
}

Result<std::vector<kinds::UnitMatch>, RiskError> naive_find(const kinds::PreparedPopulation& p,
                                                            const RiskRuleDefinition& definition) {
  // Every decimal and date read again for this rule.
  PopulationResult again;
  // Units are copied in their order, so an index found in the fresh preparation points at the same
  // unit in the caller's one.
  std::vector<PopulationUnit> units;
  units.reserve(p.units.size());
  for (const auto& u : p.units) units.push_back(*u.unit);
  again.units = SharedUnits(std::move(units));
  const kinds::PreparedPopulation fresh = kinds::prepare(again);
  // Two kinds have their own slow matching. The other twelve run the ordinary find_matches on the
  // fresh preparation, so for them the extra cost is the repeated reading.
  if (const auto* r = std::get_if<ReversalPair>(&definition)) return naive_reversal(fresh, *r);
  if (const auto* r = std::get_if<RareCounterparty>(&definition)) return naive_rare(fresh, *r);
  auto found = kinds::find_matches(fresh, definition);
  return found;
}

std::string digest_of(const Result<RiskEvaluation, RiskError>& evaluation) {
  if (!evaluation) return "refused: " + evaluation.error().message;
  // Covers the whole evaluation, since the text is made from the complete record; 16 hex digits
  // keep 64 bits of the hash.
  return (*ledvik::core::source_sha256_hex(*ledvik::records::to_compact_text(*evaluation))).substr(0, 16);
}

std::string matches_note(const Result<RiskEvaluation, RiskError>& evaluation) {
  if (!evaluation) return "refused: " + evaluation.error().message;
  std::uint64_t matches = 0;
  std::size_t counterparts = 0;
  for (const RiskRuleSummary& s : evaluation->rule_summaries) matches += s.match_count;
  for (const UnitRiskAssessment& a : evaluation->unit_assessments) {
    for (const RuleMatch& m : a.matches) {
      if (m.rule_id == "V") counterparts += m.evidence.at("counterpart_unit_ids").size();
    }
  }
  return std::to_string(matches) + " matches, reversal evidence " + std::to_string(counterparts) + " bytes";
}

// The evaluation timed alone (its result kept, not yet destroyed); the note
// is made from it afterwards, outside the clock.
using Evaluated = Result<RiskEvaluation, RiskError>;
Measure measure_evaluation(const std::function<Evaluated()>& evaluate,
                           std::string (*note)(const Evaluated&)) {
  // Lives outside the timed step, so destroying the result is not timed. The note dereferences it,
  // which is valid because the timed step has filled it by then.
  std::optional<Evaluated> kept;
  // Free memory the parent left behind goes back to the system first, so
  // that what the evaluation allocates shows in its resident peak.
  return measure([] { malloc_trim(0); }, [&] { kept.emplace(evaluate()); }, [&] { return note(*kept); });
}

}  // namespace

int main(int argc, char** argv) {
  const auto lines = static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300000);
  // Not limited by `lines`: cut generates its own population, so a run with 1,000 lines still
  // compares 30,000 units by default.
  const auto cut_units = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 30000);
  const RiskConfig all = every_kind();
  const RiskConfig reversal_only = config_of({reversal_rule()});

  // Built once before the first measurement and shared by the three runs on it, so generation is
  // in none of the times.
  const PopulationResult population = build(lines);
  std::printf("risk evaluation, %u lines as line units, 14 rule kinds\n", lines);
  const Measure full = measure_evaluation([&] { return evaluate_risk(population, all); }, matches_note);
  std::printf("  evaluate_risk, all kinds      %8.3f s  peak %8.1f MiB  (%s)\n", full.seconds, full.peak_mib,
              full.note);
  const Measure alone = measure_evaluation([&] { return evaluate_risk(population, reversal_only); }, matches_note);
  std::printf("  evaluate_risk, reversal alone %8.3f s  peak %8.1f MiB  (%s)\n", alone.seconds, alone.peak_mib,
              alone.note);

  const Measure floor = measure_evaluation([&] { return evaluate_risk(population, config_of({})); }, matches_note);
  std::printf("  evaluate_risk, no rules       %8.3f s  peak %8.1f MiB  (integrity, checks, fingerprints)\n",
              floor.seconds, floor.peak_mib);

  const PopulationResult part = cut(cut_units);
  std::printf("cut of %u units, all kinds\n", cut_units);
  const Measure ours = measure_evaluation([&] { return evaluate_risk(part, all); }, digest_of);
  // Goes through the same evaluate_with as evaluate_risk, with a different finder. Checks,
  // coverage, summaries and scoring are shared code, so the comparison is between the finders'
  // matches.
  const Measure naive = measure_evaluation([&] { return kinds::evaluate_with(part, all, naive_find); }, digest_of);
  std::printf("  evaluate_risk                 %8.3f s  peak %8.1f MiB  digest %s\n", ours.seconds, ours.peak_mib,
              ours.note);
  std::printf("  naive evaluator               %8.3f s  peak %8.1f MiB  digest %s\n", naive.seconds,
              naive.peak_mib, naive.note);
  const Measure cut_floor = measure_evaluation([&] { return evaluate_risk(part, config_of({})); }, digest_of);
  std::printf("  evaluate_risk, no rules       %8.3f s  peak %8.1f MiB  (the floor both pay)\n", cut_floor.seconds,
              cut_floor.peak_mib);
  std::printf("  naive / evaluate_risk time    %8.1fx\n", naive.seconds / ours.seconds);
  // The floor is taken off both sides because it hides part of the gap: at 10 s, 1.5 s and a floor
  // of 0.5 s the plain ratio is 6.7 and this one 9.5.
  std::printf("  the same above the floor      %8.1fx\n",
              (naive.seconds - cut_floor.seconds) / (ours.seconds - cut_floor.seconds));
  // A difference gives a non-zero exit code, so a script that runs the benchmark can notice it.
  // The conversion to std::string makes this compare the characters.
  if (std::string(ours.note) != naive.note) {
    std::printf("  THE TWO EVALUATIONS DIFFER\n");
    return 1;
  }
  return 0;
}
