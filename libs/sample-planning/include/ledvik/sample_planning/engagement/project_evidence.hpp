#pragma once
// The bulk evidence of embedded projects (the rows of each accepted import and
// the units of each population, once for the project and again for every
// finalised snapshot) kept out of the JSON that travels to the page: a
// command's result carries counts and the lists wait in a process-wide cache
// of at most 64 lists; an engagement sent back has its lists restored from
// there before any check runs. Inside one project equal lists share one
// instance.
//
//   LEDVIK_TRY(json::Value reply, engagement_result_to_value(engagement));   // rowCount / unitCount
//   LEDVIK_TRY(Engagement back, read_engagement_argument(std::move(reply)));  // lists from the cache
//
// Holders, in order: the project's accepted import (rows, under its `import`
// object), its population (units), then each finalised snapshot's. Each is
// known by the fingerprint it carries (`fullImportFingerprint`,
// `populationFingerprint`). Lists are shared and immutable: a holder's list is
// replaced whole, never changed in place, so a list the cache evicts stays
// valid for every holder that took it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::engagement {

enum class EvidenceKind : std::uint8_t { Rows, Units };

// "rows" or "units": the holder's list key.
[[nodiscard]] std::string_view evidence_list_key(EvidenceKind kind) noexcept;

using EvidenceList = std::variant<SharedRows, SharedUnits>;

// One holder found in a project's JSON value.
struct ProjectEvidenceRef {
  std::string fingerprint;
  EvidenceKind kind = EvidenceKind::Rows;
  bool needed = false;  // the JSON held no list: it must come from the cache or a store
  friend bool operator==(const ProjectEvidenceRef&, const ProjectEvidenceRef&) = default;
};

// One holder of a typed project, its list in place.
struct EvidenceSlot {
  EvidenceKind kind = EvidenceKind::Rows;
  const std::string* fingerprint = nullptr;
  SharedRows* rows = nullptr;    // the rows kind
  SharedUnits* units = nullptr;  // the units kind
};

// One list taken out of a typed project (the list itself stays empty after
// the cache took it).
struct DetachedEvidence {
  std::string fingerprint;
  EvidenceKind kind = EvidenceKind::Rows;
  std::uint64_t count = 0;
  std::optional<EvidenceList> list;
};

// The process-wide cache: fingerprint to (kind, list, last use). Every insert
// and lookup advances one use counter; at `capacity` entries, inserting a
// fingerprint it does not hold evicts the least recently used. One mutex
// guards each insert or lookup.
class ProjectEvidenceCache {
 public:
  static constexpr std::size_t default_capacity = 64;
  explicit ProjectEvidenceCache(std::size_t capacity = default_capacity) : capacity_(capacity) {}

  void insert(const std::string& fingerprint, EvidenceList list);
  [[nodiscard]] std::optional<EvidenceList> find(std::string_view fingerprint);
  [[nodiscard]] std::size_t size() const;

 private:
  struct Entry {
    EvidenceList list;
    std::uint64_t stamp = 0;
  };
  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::uint64_t counter_ = 0;
  std::map<std::string, Entry, std::less<>> entries_;
};

[[nodiscard]] ProjectEvidenceCache& project_evidence_cache();

// ---- JSON side ------------------------------------------------------------------------

// The non-null `project` members of the object elements of `accounts`, in order.
[[nodiscard]] std::vector<json::Value*> collect_account_project_values(json::Value& engagement);

struct EvidenceHolderValue {
  json::Value* holder = nullptr;
  EvidenceKind kind = EvidenceKind::Rows;
};
// A project value's holders in order (none when it is not an object).
[[nodiscard]] std::vector<EvidenceHolderValue> collect_project_evidence_holders(json::Value& project);

struct EvidenceHolderIdentity {
  std::string fingerprint;
  json::Object* list_holder = nullptr;  // the object of list and count; none without `import`
};
// "an <holder key> block on this project carries no <identity key>" when the
// holder is not an object with a text identity.
[[nodiscard]] Result<EvidenceHolderIdentity> evidence_holder_identity(json::Value& holder, EvidenceKind kind);

// For each project value its holders' references; a missing list becomes an
// empty array (needed), a count beside a list is dropped.
[[nodiscard]] Result<std::vector<std::vector<ProjectEvidenceRef>>> collect_project_evidence_refs(
    std::span<json::Value* const> projects);

// Replaces each holder's list in `project` by its count from `detached`;
// "the project's frozen evidence did not line up with its JSON" when the
// holders and entries differ in number, kind or fingerprint.
[[nodiscard]] Result<void> check_embedded_project_identities(json::Value& project,
                                                             std::span<const DetachedEvidence> detached);

// Why a project's text could not be written straight: its holders and
// `detached` did not line up, a text was refused, or an object of it was not
// written in name order. The first two the value's way refuses too; the last
// it does not (its objects are put in name order), so a caller that falls
// back on the value there gives the same bytes, and can say that it did.
enum class StraightTextRefusal : std::uint8_t { EvidenceNotLinedUp, TextRefused, NamesOutOfOrder };

// Which of the last two a name-ordered writer's failure text is.
[[nodiscard]] StraightTextRefusal straight_text_refusal(std::string_view writer_failure);

// The compact text of `project`'s value once check_embedded_project_identities
// has put `detached`'s counts in place of its holders' lists, byte for byte,
// written straight from the project (its lists already detached) without
// building the value; or why it could not be written so (the value's way
// then says what is wrong, where something is).
[[nodiscard]] Result<std::string, StraightTextRefusal> project_text_with_counts(
    const project::AuditProject& project, std::span<const DetachedEvidence> detached);

// ---- Typed side -----------------------------------------------------------------------

[[nodiscard]] std::vector<EvidenceSlot> collect_project_evidence_slots(project::AuditProject& project);

// Every list handed over to the result, an empty one left in its slot.
[[nodiscard]] std::vector<DetachedEvidence> take_project_evidence(project::AuditProject& project);

// The lists into the cache; the result keeps fingerprint, kind and count.
[[nodiscard]] std::vector<DetachedEvidence> detach_project_evidence(
    project::AuditProject& project, ProjectEvidenceCache& cache = project_evidence_cache());

[[nodiscard]] std::optional<EvidenceList> find_cached_project_evidence(
    std::string_view fingerprint, ProjectEvidenceCache& cache = project_evidence_cache());

// "AUDIT_PROJECT_EVIDENCE_NOT_IN_MEMORY: ..."
[[nodiscard]] std::string project_evidence_missing_error();

// Each needed slot takes its list from the cache. Errors:
// "AUDIT_PROJECT_EVIDENCE_INVALID: ..." when slots and references disagree,
// the missing-evidence text when a needed list is not cached with its kind.
[[nodiscard]] Result<void> restore_project_evidence(project::AuditProject& project,
                                                    std::span<const ProjectEvidenceRef> refs,
                                                    ProjectEvidenceCache& cache = project_evidence_cache());

// Within one project, a slot whose fingerprint and content equal an earlier
// list's of the same kind takes that list.
void share_identical_project_evidence(project::AuditProject& project);

// ---- Engagements to and from the page ------------------------------------------------

// The value a command returns: every list as its count, the lists in the cache.
[[nodiscard]] Result<json::Value> engagement_result_to_value(const Engagement& engagement,
                                                            ProjectEvidenceCache& cache = project_evidence_cache());

// An engagement argument with its lists restored (no fingerprint check: the
// commands that change it seal it again).
[[nodiscard]] Result<Engagement> read_engagement_argument(json::Value value,
                                                          ProjectEvidenceCache& cache = project_evidence_cache());

}  // namespace ledvik::sample_planning::engagement
