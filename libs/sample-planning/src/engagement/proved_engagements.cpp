#include "ledvik/sample_planning/engagement/proved_engagements.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/threads/kept_while_scoped.hpp"
#include "engagement/remembered_lists.hpp"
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

// A sealed engagement as it is compared: its lists remembered (so that they
// are kept only while something else holds them), the rest as compared.
struct SealedForm {
  std::vector<RememberedList> lists;
  Engagement rest;
  std::string rest_text;
};

SealedForm sealed_form(ProvedEngagement form) {
  SealedForm sealed{{}, std::move(form.rest), std::move(form.rest_text)};
  sealed.lists.reserve(form.lists.size());
  for (EvidenceList& list : form.lists) sealed.lists.emplace_back(std::move(list));
  return sealed;
}

// The sealed engagements, while something else holds their lists.
struct Sealed {
  std::mutex lock;
  std::vector<SealedForm> newest;  // oldest first
};

Sealed& sealed_engagements() {
  static Sealed sealed;
  return sealed;
}

constexpr std::size_t sealed_capacity = 2;

// Whether only remembered references hold one of the form's lists now.
bool holds_alone(const SealedForm& form) {
  for (const RememberedList& list : form.lists) {
    const bool held = std::visit([](const auto& l) { return l.handle() != nullptr; }, list.get());
    if (held && !list.held_elsewhere()) return true;
  }
  return false;
}

// Drops the sealed forms whose lists no one else holds into `dropped` (freed
// by the caller outside the lock). Called under the lock.
void drop_unheld(Sealed& sealed, std::vector<SealedForm>& dropped) {
  std::vector<SealedForm> kept;
  for (SealedForm& form : sealed.newest) (holds_alone(form) ? dropped : kept).push_back(std::move(form));
  sealed.newest = std::move(kept);
}

// Every list the same instance, and the rest equal as compared above.
bool same_as_sealed(const ProvedEngagement& form, const SealedForm& sealed) {
  if (form.lists.size() != sealed.lists.size()) return false;
  for (std::size_t i = 0; i < form.lists.size(); ++i) {
    const bool same = std::visit(
        [&](const auto& list) {
          using List = std::decay_t<decltype(list)>;
          const List* other = std::get_if<List>(&sealed.lists[i].get());
          return other != nullptr && list.shares_with(*other);
        },
        form.lists[i]);
    if (!same) return false;
  }
  return form.rest_text == sealed.rest_text && form.rest == sealed.rest;
}

bool sealed_before(const ProvedEngagement& form) {
  std::vector<SealedForm> dropped;
  bool found = false;
  {
    Sealed& sealed = sealed_engagements();
    const std::lock_guard guard(sealed.lock);
    drop_unheld(sealed, dropped);
    for (const SealedForm& known : sealed.newest) found = found || same_as_sealed(form, known);
  }
  return found;
}

}  // namespace

void remember_sealed_engagement(const Engagement& engagement) {
  std::optional<ProvedEngagement> form = proved_form(engagement, ProjectValidator());
  std::vector<SealedForm> dropped;
  Sealed& sealed = sealed_engagements();
  const std::lock_guard guard(sealed.lock);
  drop_unheld(sealed, dropped);
  if (!form) return;
  if (sealed.newest.size() >= sealed_capacity) {
    dropped.push_back(std::move(sealed.newest.front()));
    sealed.newest.erase(sealed.newest.begin());
  }
  sealed.newest.push_back(sealed_form(std::move(*form)));
}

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
  if (sealed_before(*form)) {
    LEDVIK_TRY_VOID(verify_sealed_engagement(engagement, validate));
  } else {
    LEDVIK_TRY_VOID(verify_engagement_fingerprint(engagement, validate));
  }
  std::vector<EvidenceList> lists = form->lists;
  kept.keep(std::move(*form), std::move(lists));
  return ok();
}

std::size_t proved_engagement_count() { return proved_engagements().size(); }

}  // namespace ledvik::sample_planning::engagement
