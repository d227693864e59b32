#include "opening_balance/storage/section_checks.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {

namespace {

bool in(std::string_view value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

bool check_mapping_group(const MappingGroup& g) {
  if (g.id.empty() || (g.prior_row_ids.empty() && g.client_row_ids.empty())) return false;
  if (!in(g.origin, {"exact", "manual"}) || blank(g.note)) return false;
  if (g.prior_row_ids.size() > 100'000 || g.client_row_ids.size() > 100'000) return false;
  for (const auto* ids : {&g.prior_row_ids, &g.client_row_ids})
    for (const std::string& id : *ids)
      if (id.empty()) return false;
  return true;
}

const SourceRow* accepted_row(const PriorSource& source, std::string_view id) {
  for (const SourceRow& row : source.rows)
    if (row.id == id) return row.disposition == "accepted" ? &row : nullptr;
  return nullptr;
}

// The row's code when it was read, not generated from its name.
const std::string* read_code(const PriorSource& source, const SourceRow& row) {
  if (!row.account_code || row.account_code->empty()) return nullptr;
  if (source.selection.name_only_identity)
    for (const NameRow& named : source.selection.name_only_identity->rows)
      if (named.source_row_number == row.source_row_number) return nullptr;
  return &*row.account_code;
}

bool check_movement_decision(const MovementDecision& d) {
  if (d.candidate_id.empty() || d.group_ids.size() < 2 || d.group_ids.size() > 4) return false;
  std::unordered_set<std::string_view> ids;
  for (const std::string& id : d.group_ids)
    if (id.empty() || !ids.insert(id).second) return false;
  if (!in(d.status, {"confirmed", "rejected", "unconfirmed"})) return false;
  if (blank(d.note) || d.note.size() > 4'096 || d.revision == 0) return false;
  return d.status != "confirmed" || (d.treatment && in(*d.treatment, {"reclassification", "auditAdjustment"}));
}

bool check_procedure_response(const ProcedureResponse& r) {
  if (!in(r.applicability, {"applicable", "notApplicable", "undetermined"})) return false;
  if (!in(r.status, {"notStarted", "performed", "exception", "notApplicable"})) return false;
  if (r.applicability_reason.size() > 8'000 || r.note.size() > 32'000 || r.evidence_refs.size() > 100) return false;
  for (const std::string& e : r.evidence_refs)
    if (e.size() > 4'096) return false;
  if (r.preparer.size() > 8'000 || r.reviewer.size() > 8'000 || r.review_extent.size() > 8'000) return false;
  if (r.prepared_on.size() > 32 || r.reviewed_on.size() > 32) return false;
  if (!r.confirmation_key) return true;
  if (r.confirmation_key->empty() || r.confirmation_key->size() > 16'000'000) return false;
  if (blank(r.preparer) || blank(r.prepared_on) || blank(r.reviewer) || blank(r.reviewed_on) || blank(r.review_extent))
    return false;
  if (r.status == "notStarted") return false;
  if (r.status == "notApplicable") return r.applicability == "notApplicable" && !blank(r.applicability_reason);
  const bool evidence = std::any_of(r.evidence_refs.begin(), r.evidence_refs.end(),
                                    [](const std::string& e) { return !blank(e); });
  if (!evidence) return false;
  return r.status != "exception" || !blank(r.note);
}

bool binding_known(std::string_view binding, const std::optional<PriorSource>& current,
                   const std::vector<PriorSource>& history) {
  if (current && source_binding(*current) == binding) return true;
  return std::any_of(history.begin(), history.end(),
                     [&](const PriorSource& s) { return source_binding(s) == binding; });
}

}  // namespace

bool check_mapping_paper(const MappingPaper& m, const PriorSource* prior, const PriorSource* client) {
  if (m.prior_binding.empty() || m.client_binding.empty()) return false;
  if (m.groups.size() > 100'000 || m.events.size() > 200'000) return false;
  for (const MappingGroup& g : m.groups)
    if (!check_mapping_group(g)) return false;
  for (std::size_t i = 0; i < m.events.size(); ++i) {
    const MappingEvent& e = m.events[i];
    if (e.revision < 1 || e.revision > m.revision || !in(e.action, {"group", "unmap"})) return false;
    if (!check_mapping_group(e.group) || e.revision != i + 1) return false;
  }
  if (m.events.size() != m.revision) return false;
  std::unordered_set<std::string_view> ids, prior_ids, client_ids;
  for (const MappingGroup& g : m.groups) {
    if (!ids.insert(g.id).second) return false;
    for (const std::string& id : g.prior_row_ids)
      if (!prior_ids.insert(id).second) return false;
    for (const std::string& id : g.client_row_ids)
      if (!client_ids.insert(id).second) return false;
  }
  if (prior == nullptr || client == nullptr) return true;
  if (m.prior_binding != source_binding(*prior) || m.client_binding != source_binding(*client)) return true;
  for (const MappingGroup& g : m.groups) {
    for (const std::string& id : g.prior_row_ids)
      if (accepted_row(*prior, id) == nullptr) return false;
    for (const std::string& id : g.client_row_ids)
      if (accepted_row(*client, id) == nullptr) return false;
    if (g.origin != "exact") continue;
    if (g.prior_row_ids.size() != 1 || g.client_row_ids.size() != 1) return false;
    const SourceRow* p = accepted_row(*prior, g.prior_row_ids[0]);
    const SourceRow* c = accepted_row(*client, g.client_row_ids[0]);
    const std::string* pc = read_code(*prior, *p);
    const std::string* cc = read_code(*client, *c);
    if (pc == nullptr || cc == nullptr || *pc != *cc) return false;
  }
  return true;
}

bool check_explanation_paper(const ExplanationPaper& e, const PriorSource*, const PriorSource*) {
  if (!in(e.method_version, {"opening-balance-explanations-v1", "opening-balance-explanations-v2",
                             "opening-balance-explanations-v3"}))
    return false;
  if (e.prior_binding.empty() || e.client_binding.empty()) return false;
  if (e.decisions.size() > 10'000 || e.events.size() > 20'000 || e.events.size() != e.revision) return false;
  for (std::size_t i = 0; i < e.events.size(); ++i)
    if (e.events[i].revision != i + 1 || e.events[i].decision.revision != i + 1) return false;
  ExplanationPaper empty;
  empty.method_version = "opening-balance-explanations-v1";
  empty.prior_binding = e.prior_binding;
  empty.client_binding = e.client_binding;
  return explanation_extends(e, empty);
}

bool explanation_extends(const ExplanationPaper& newer, const ExplanationPaper& earlier) {
  if (newer.prior_binding != earlier.prior_binding || newer.client_binding != earlier.client_binding) return false;
  if (newer.events.size() < earlier.events.size()) return false;
  if (!std::equal(earlier.events.begin(), earlier.events.end(), newer.events.begin())) return false;
  const auto method = [](std::string_view v) { return v.empty() ? 0 : v.back() - '0'; };
  const int before = method(earlier.method_version);
  const int after = method(newer.method_version);
  if ((before >= 2 && after == 1) || (before == 3 && after != 3)) return false;
  const std::uint64_t appended = newer.events.size() - earlier.events.size();
  if (newer.revision != earlier.revision + appended) return false;
  std::vector<ExplanationDecision> decisions = earlier.decisions;
  for (std::size_t i = earlier.events.size(); i < newer.events.size(); ++i) {
    const ExplanationEvent& e = newer.events[i];
    auto existing = std::find_if(decisions.begin(), decisions.end(),
                                 [&](const ExplanationDecision& d) { return d.id == e.decision.id; });
    const bool found = existing != decisions.end();
    const bool confirmed = found && existing->status == "confirmed";
    if (e.action == "unconfirm") {
      if (!confirmed) return false;
    } else if (confirmed) {
      return false;
    }
    if (e.action == "discard" && !(found && existing->status == "draft")) return false;
    if (found) decisions.erase(existing);
    decisions.push_back(e.decision);
  }
  return decisions == newer.decisions;
}

bool check_closing_paper(const ClosingPaper& c, const PriorSource*, const PriorSource*, bool) {
  if (!in(c.method_version, {"opening-balance-closing-basis-v1", "opening-balance-closing-basis-v2"})) return false;
  if (c.revision == 0) return false;
  if (c.prior_review.source_binding.empty() || c.client_review.source_binding.empty()) return false;
  if (!in(c.afs.polarity, {"debit", "credit"}) || !in(c.afs.units, {"whole", "thousands"}) ||
      !in(c.afs.precision, {"whole", "cents"}) || c.afs.magnitude.size() > 128)
    return false;
  if (!c.afs.period.empty() && !parse_iso_date(c.afs.period)) return false;
  return c.note.size() <= 16'384;
}

bool check_closing_bindings(const ClosingPaper& closing, const SetupPaper& paper) {
  return binding_known(closing.prior_review.source_binding, paper.prior_source, paper.prior_source_history) &&
         binding_known(closing.client_review.source_binding, paper.client_source, paper.client_source_history);
}

bool check_movement_paper(const MovementPaper& m) {
  if (m.method_version != "opening-balance-movements-v1") return false;
  if (m.binding.empty() || m.binding.size() > 16'000'000) return false;
  if (m.decisions.size() > 10'000 || m.events.size() > 20'000 || m.events.size() != m.revision) return false;
  for (const MovementDecision& d : m.decisions)
    if (!check_movement_decision(d) || d.revision > m.events.size()) return false;
  for (std::size_t i = 0; i < m.events.size(); ++i) {
    const MovementEvent& e = m.events[i];
    if (e.revision != i + 1 || e.decision.revision != e.revision) return false;
    if (!in(e.action, {"confirm", "reject", "unconfirm"}) || !check_movement_decision(e.decision)) return false;
    const std::string_view wanted = e.action == "confirm" ? "confirmed" : e.action == "reject" ? "rejected" : "unconfirmed";
    if (e.decision.status != wanted) return false;
  }
  std::unordered_set<std::string_view> candidates, confirmed_groups;
  for (const MovementDecision& d : m.decisions) {
    if (!candidates.insert(d.candidate_id).second) return false;
    if (d.status == "confirmed")
      for (const std::string& g : d.group_ids)
        if (!confirmed_groups.insert(g).second) return false;
  }
  MovementPaper empty;
  empty.method_version = m.method_version;
  empty.binding = m.binding;
  return movement_extends(m, empty);
}

bool movement_extends(const MovementPaper& newer, const MovementPaper& earlier) {
  if (newer.binding != earlier.binding || newer.events.size() < earlier.events.size()) return false;
  if (!std::equal(earlier.events.begin(), earlier.events.end(), newer.events.begin())) return false;
  const std::uint64_t appended = newer.events.size() - earlier.events.size();
  if (newer.revision != earlier.revision + appended) return false;
  std::vector<MovementDecision> decisions = earlier.decisions;
  for (std::size_t i = earlier.events.size(); i < newer.events.size(); ++i) {
    const MovementEvent& e = newer.events[i];
    auto existing = std::find_if(decisions.begin(), decisions.end(), [&](const MovementDecision& d) {
      return d.candidate_id == e.decision.candidate_id;
    });
    const bool confirmed = existing != decisions.end() && existing->status == "confirmed";
    if (e.action == "unconfirm" && !confirmed) return false;
    if (e.action == "reject" && confirmed) return false;
    if (existing != decisions.end()) decisions.erase(existing);
    decisions.push_back(e.decision);
  }
  return decisions == newer.decisions;
}

bool check_procedure_paper(const ProcedurePaper& p) {
  if (p.method_version != "opening-balance-method-proposed-v1" ||
      p.approval_state != "pending-ostrel-methodology-approval")
    return false;
  if (p.responses.size() != 26 || p.additional.size() > 100) return false;
  const ProcedureConclusion& c = p.conclusion;
  if (!in(c.status, {"draft", "confirmedNoExceptions", "confirmedWithExceptions"})) return false;
  if (c.text.size() > 32'000 || c.actor.size() > 512 || c.date.size() > 32) return false;
  if (c.confirmation_key && (c.confirmation_key->empty() || c.confirmation_key->size() > 16'000'000)) return false;
  if (c.status != "draft" && (blank(c.text) || blank(c.actor) || blank(c.date) || !c.confirmation_key)) return false;
  int expected = 1;
  for (const auto& [key, response] : p.responses) {
    const std::string want = std::string("M") + (expected < 10 ? "0" : "") + std::to_string(expected);
    if (key != want || response.id != key || !check_procedure_response(response)) return false;
    ++expected;
  }
  std::unordered_set<std::string_view> ids;
  for (const AdditionalProcedure& a : p.additional) {
    const std::string& id = a.response.id;
    if (id.size() < 3 || id.front() != 'X') return false;
    std::uint64_t number = 0;
    for (std::size_t i = 1; i < id.size(); ++i) {
      if (id[i] < '0' || id[i] > '9') return false;
      number = number * 10 + static_cast<std::uint64_t>(id[i] - '0');
      if (number > 0xFFFF'FFFFULL) return false;
    }
    if (!ids.insert(id).second || blank(a.action) || a.action.size() > 8'000) return false;
    if (!check_procedure_response(a.response)) return false;
  }
  return true;
}

}  // namespace ledvik::engagement_setup::opening_balance
