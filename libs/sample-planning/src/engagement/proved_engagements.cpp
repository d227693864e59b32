#include "ledvik/sample_planning/engagement/proved_engagements.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/threads/kept_while_scoped.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"

namespace ledvik::sample_planning::engagement {

namespace {

// An engagement as it is compared: its lists apart, in holder order, and the
// rest (the engagement with those lists emptied) with its compact text.
struct ProvedEngagement {
  const ProjectValidator* validate = nullptr;
  std::vector<EvidenceList> lists;
  Engagement rest;
  std::string rest_text;
  friend bool operator==(const ProvedEngagement&, const ProvedEngagement&) = default;
};

// The answer kept is the engagement's lists, for an equal one to take.
using ProvedEngagements = core::KeptWhileScoped<ProvedEngagement, std::vector<EvidenceList>>;

ProvedEngagements& proved_engagements() {
  static ProvedEngagements kept(2);
  return kept;
}

std::vector<EvidenceSlot> engagement_slots(Engagement& engagement) {
  std::vector<EvidenceSlot> slots;
  for (EngagementAccount& account : engagement.accounts) {
    if (!account.project) continue;
    for (const EvidenceSlot& slot : collect_project_evidence_slots(*account.project)) slots.push_back(slot);
  }
  return slots;
}

// Nothing when the rest cannot be written (the verification then says why).
std::optional<ProvedEngagement> proved_form(const Engagement& engagement, const ProjectValidator& validate) {
  ProvedEngagement form{&validate, {}, engagement, {}};
  for (const EvidenceSlot& slot : engagement_slots(form.rest)) {
    if (slot.rows != nullptr) {
      form.lists.emplace_back(std::exchange(*slot.rows, SharedRows()));
    } else {
      form.lists.emplace_back(std::exchange(*slot.units, SharedUnits()));
    }
  }
  auto text = engagement_canonical_text(form.rest);
  if (!text) return std::nullopt;
  form.rest_text = std::move(text).value();
  return form;
}

}  // namespace

struct ProvedEngagementScope::Held {
  ProvedEngagements::Scope scope{proved_engagements()};
};

ProvedEngagementScope::ProvedEngagementScope() : held_(std::make_unique<Held>()) {}
ProvedEngagementScope::~ProvedEngagementScope() = default;

Result<void, ValidationIssue> verify_engagement_proving(Engagement& engagement, const ProjectValidator& validate) {
  ProvedEngagements& kept = proved_engagements();
  if (!kept.active()) return verify_engagement_fingerprint(engagement, validate);
  std::optional<ProvedEngagement> form = proved_form(engagement, validate);
  if (!form) return verify_engagement_fingerprint(engagement, validate);
  if (std::optional<std::vector<EvidenceList>> lists = kept.find(*form)) {
    // Equal lists, so of the same kinds in the same order.
    std::size_t i = 0;
    for (const EvidenceSlot& slot : engagement_slots(engagement)) {
      if (slot.rows != nullptr) {
        *slot.rows = std::get<SharedRows>((*lists)[i++]);
      } else {
        *slot.units = std::get<SharedUnits>((*lists)[i++]);
      }
    }
    return ok();
  }
  LEDVIK_TRY_VOID(verify_engagement_fingerprint(engagement, validate));
  std::vector<EvidenceList> lists = form->lists;
  kept.keep(std::move(*form), std::move(lists));
  return ok();
}

std::size_t proved_engagement_count() { return proved_engagements().size(); }

}  // namespace ledvik::sample_planning::engagement
