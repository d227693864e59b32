/*
 * Takes the long row and unit lists out of an engagement's projects before they become JSON, keeps
 * them in an in-memory cache under their fingerprints, and puts them back when the JSON returns.
 * Going out, a list is replaced by its count; coming back, a count without a list marks one to be
 * looked up, and a miss is an error rather than an empty list. The JSON and typed sides are paired
 * by position, so both walk a project's own holders first and then its snapshots', rows before
 * units. CountingProjectWriter makes the outgoing text directly from the record, under the same
 * pairing.
 */
#include "ledvik/sample_planning/engagement/project_evidence.hpp"

#include <utility>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::sample_planning::engagement {

namespace {

constexpr std::string_view not_lined_up = "the project's frozen evidence did not line up with its JSON";
constexpr std::string_view projects_not_lined_up = "the engagement's projects did not line up with its JSON";

// These names are looked up in the JSON here, while CountingProjectWriter::key spells the holder
// and fingerprint names out again. A renamed member has to change in both places.
std::string_view holder_key(EvidenceKind kind) { return kind == EvidenceKind::Rows ? "acceptedImport" : "population"; }
std::string_view identity_key(EvidenceKind kind) {
  return kind == EvidenceKind::Rows ? "fullImportFingerprint" : "populationFingerprint";
}
// The count's name sorts just before the list's: rowCount and rows part at C (0x43) against s
// (0x73), and so do unitCount and units. The straight text relies on this to write the count where
// the list would stand.
std::string_view count_key(EvidenceKind kind) { return kind == EvidenceKind::Rows ? "rowCount" : "unitCount"; }

EvidenceKind kind_of(const EvidenceList& list) {
  return std::holds_alternative<SharedRows>(list) ? EvidenceKind::Rows : EvidenceKind::Units;
}

std::uint64_t count_of(const EvidenceList& list) {
  return std::visit([](const auto& l) { return static_cast<std::uint64_t>(l.get().size()); }, list);
}

// Rows come before units whatever the object's own order, to match the typed slots. An absent or
// null member is no holder. The pointers lead into `object`, so its own members must stay in place
// while they are used.
void add_holders(json::Value& object, std::vector<EvidenceHolderValue>& out) {
  json::Object* members = object.as_object();
  if (members == nullptr) return;
  for (EvidenceKind kind : {EvidenceKind::Rows, EvidenceKind::Units}) {
    auto it = members->find(holder_key(kind));
    if (it == members->end() || it->second.is_null()) continue;
    out.push_back({&it->second, kind});
  }
}

// A slot points into the project and has exactly one of its two list pointers set; the code that
// fills or empties slots chooses by which one is not null.
void add_slot(std::vector<EvidenceSlot>& out, AcceptedImport& accepted) {
  out.push_back({EvidenceKind::Rows, &accepted.full_import_fingerprint, &accepted.import.rows, nullptr});
}
void add_slot(std::vector<EvidenceSlot>& out, PopulationResult& population) {
  out.push_back({EvidenceKind::Units, &population.population_fingerprint, nullptr, &population.units});
}

}  // namespace

std::string_view evidence_list_key(EvidenceKind kind) noexcept { return kind == EvidenceKind::Rows ? "rows" : "units"; }

// ---- The cache --------------------------------------------------------------------------

void ProjectEvidenceCache::insert(const std::string& fingerprint, EvidenceList list) {
  const std::lock_guard lock(mutex_);
  ++counter_;
  auto it = entries_.find(fingerprint);
  // Only a new fingerprint can push another out; a known one is replaced in place. The test for an
  // empty map keeps the erase below from running on nothing, so even a capacity of 0 holds the
  // latest entry.
  if (it == entries_.end() && entries_.size() >= capacity_ && !entries_.empty()) {
    auto oldest = entries_.begin();
    // The smallest stamp is the entry longest unused. With room for two, inserting A (1) and B
    // (2), then finding A (3), leaves B to go when C arrives.
    for (auto e = entries_.begin(); e != entries_.end(); ++e) {
      if (e->second.stamp < oldest->second.stamp) oldest = e;
    }
    entries_.erase(oldest);
  }
  entries_.insert_or_assign(fingerprint, Entry{std::move(list), counter_});
}

std::optional<EvidenceList> ProjectEvidenceCache::find(std::string_view fingerprint) {
  const std::lock_guard lock(mutex_);
  ++counter_;
  auto it = entries_.find(fingerprint);
  if (it == entries_.end()) return std::nullopt;
  // A hit counts as a use and renews the entry's place. The list is returned as the caller's own
  // copy of the handle, so a later eviction does not take it away.
  it->second.stamp = counter_;
  return it->second.list;
}

std::size_t ProjectEvidenceCache::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

ProjectEvidenceCache& project_evidence_cache() {
  // One cache for the process, made on first use; the language makes that first use sound across
  // threads, and the cache's own lock covers the calls after it.
  static ProjectEvidenceCache cache;
  return cache;
}

// ---- JSON side ----------------------------------------------------------------------------

std::vector<json::Value*> collect_account_project_values(json::Value& engagement) {
  std::vector<json::Value*> out;
  json::Object* members = engagement.as_object();
  if (members == nullptr) return out;
  auto accounts = members->find("accounts");
  if (accounts == members->end() || !accounts->second.is_array()) return out;
  for (json::Value& account : *accounts->second.as_array()) {
    json::Object* fields = account.as_object();
    if (fields == nullptr) continue;
    auto project = fields->find("project");
    // A null project counts as none, as an account without a project does on the typed side. The
    // two lists must skip the same accounts or their positions would part.
    if (project == fields->end() || project->second.is_null()) continue;
    out.push_back(&project->second);
  }
  return out;
}

std::vector<EvidenceHolderValue> collect_project_evidence_holders(json::Value& project) {
  std::vector<EvidenceHolderValue> out;
  json::Object* members = project.as_object();
  if (members == nullptr) return out;
  add_holders(project, out);
  auto snapshots = members->find("finalisedSnapshots");
  if (snapshots == members->end()) return out;
  // Snapshots keep their array order. Anything other than an array adds no holders, and elements
  // that are not objects are passed over by add_holders.
  if (json::Array* list = snapshots->second.as_array(); list != nullptr) {
    for (json::Value& snapshot : *list) add_holders(snapshot, out);
  }
  return out;
}

Result<EvidenceHolderIdentity> evidence_holder_identity(json::Value& holder, EvidenceKind kind) {
  // For rows the message reads: an acceptedImport block on this project carries no
  // fullImportFingerprint.
  const auto refused = [&] {
    return fail("an " + std::string(holder_key(kind)) + " block on this project carries no " +
                std::string(identity_key(kind)));
  };
  json::Object* members = holder.as_object();
  if (members == nullptr) return refused();
  auto identity = members->find(identity_key(kind));
  if (identity == members->end() || !identity->second.is_text()) return refused();
  EvidenceHolderIdentity out{*identity->second.as_text(), nullptr};
  // A population holds its units directly, while an accepted import holds its rows one level down,
  // in `import`. If that is missing or not an object, list_holder stays null, and callers then
  // leave the lists alone.
  if (kind == EvidenceKind::Units) {
    out.list_holder = members;
  } else if (auto import = members->find("import"); import != members->end()) {
    out.list_holder = import->second.as_object();
  }
  return out;
}

// Gives one list of refs for each project and one ref for each holder, in walking order. It also
// edits the JSON, turning counts back into empty lists, so it must run before the record is read.
Result<std::vector<std::vector<ProjectEvidenceRef>>> collect_project_evidence_refs(
    std::span<json::Value* const> projects) {
  std::vector<std::vector<ProjectEvidenceRef>> out;
  out.reserve(projects.size());
  for (json::Value* project : projects) {
    std::vector<ProjectEvidenceRef>& refs = out.emplace_back();
    for (const EvidenceHolderValue& holder : collect_project_evidence_holders(*project)) {
      LEDVIK_TRY(EvidenceHolderIdentity identity, evidence_holder_identity(*holder.holder, holder.kind));
      ProjectEvidenceRef ref{std::move(identity.fingerprint), holder.kind, false};
      if (json::Object* lists = identity.list_holder; lists != nullptr) {
        const std::string_view list_key = evidence_list_key(holder.kind);
        // A list left out is looked up only where its count stands in for
        // it; with neither, the record reader refuses the holder.
        const bool counted = lists->erase(std::string(count_key(holder.kind))) > 0;
        auto list = lists->find(list_key);
        // {"rowCount":1200} becomes {"rows":[]} and is marked as needed. With a real array beside
        // it, the count is dropped and the array stays. With no count, nothing is put in.
        if (counted && (list == lists->end() || !list->second.is_array())) {
          lists->insert_or_assign(std::string(list_key), json::Value(json::Array{}));
          ref.needed = true;
        }
      }
      // Added even where there is no list to look up, so that refs and slots still match one to
      // one.
      refs.push_back(std::move(ref));
    }
  }
  return out;
}

// `detached` must come from this same project, in the order it was taken. After matching kind and
// fingerprint, the emptied list gives way to the count noted at detaching: "rows":[] becomes
// "rowCount":1200.
Result<void> check_embedded_project_identities(json::Value& project, std::span<const DetachedEvidence> detached) {
  std::vector<EvidenceHolderValue> holders = collect_project_evidence_holders(project);
  if (holders.size() != detached.size()) return fail(std::string(not_lined_up));
  for (std::size_t i = 0; i < holders.size(); ++i) {
    LEDVIK_TRY(EvidenceHolderIdentity identity, evidence_holder_identity(*holders[i].holder, holders[i].kind));
    if (holders[i].kind != detached[i].kind || identity.fingerprint != detached[i].fingerprint) {
      return fail(std::string(not_lined_up));
    }
    json::Object* lists = identity.list_holder;
    if (lists == nullptr) continue;
    auto list = lists->find(evidence_list_key(holders[i].kind));
    if (list == lists->end()) continue;
    // The count comes from `detached`, because the list in the JSON is already empty and its size
    // would say 0.
    lists->erase(list);
    lists->insert_or_assign(std::string(count_key(holders[i].kind)), json::Value(detached[i].count));
  }
  return ok();
}

// ---- Straight to text --------------------------------------------------------------------------

namespace {

// Writes a project by name, as its value is written, and at each holder puts
// the count of its entry in `detached` in place of its (detached, empty)
// list, under the count's name: where the value's way erases the list and
// inserts the count, the name order puts the count where the list stood (no
// member name of a holder falls between the two; a writer refuses one that
// does, being strictly ascending). Every call a record makes comes through
// here; `lined_up()` says whether the holders met, their kinds and
// fingerprints, are `detached`'s entries, as the value's way checks. The
// entries go the value's way: the project's own holders first (of the
// `root_holders`), then each snapshot's; by name the snapshots are written
// between the project's accepted import and its population.
class CountingProjectWriter : public records::NameOrderWriter {
 public:
  // Entries for the project's own holders stand first in `detached`, so the snapshots' start at
  // root_holders. With both own holders and two snapshots, the text meets entries 0, then 2 to 5,
  // then 1, which is why two counters run side by side.
  CountingProjectWriter(std::span<const DetachedEvidence> detached, std::size_t root_holders)
      : records::NameOrderWriter(json::TextStyle::Compact),
        detached_(detached),
        root_holders_(root_holders),
        next_snapshot_holder_(root_holders) {}

  void begin_object() {
    if (swallowing() || pending_ == Pending::Identity || pending_ == Pending::List) return mismatch();
    // The role is read from the waiting key and the enclosing frame, so this comes before pending_
    // is cleared and the new frame pushed.
    Frame frame{opened_role(), npos};
    if (frame.role == Role::AcceptedImport || frame.role == Role::Population) {
      const EvidenceKind kind = frame.role == Role::AcceptedImport ? EvidenceKind::Rows : EvidenceKind::Units;
      const bool own = frames_.back().role == Role::Root;
      frame.entry = own ? next_root_holder_++ : next_snapshot_holder_++;
      // An own holder numbered root_holders or higher would take an entry that belongs to a
      // snapshot, so that bound is tested apart from the size of `detached`.
      if ((own && frame.entry >= root_holders_) || frame.entry >= detached_.size() ||
          detached_[frame.entry].kind != kind) {
        mismatch();
      }
    } else if (frame.role == Role::Import) {
      // The rows are inside `import`, so it takes over its holder's entry; key() finds the count
      // through it.
      frame.entry = frames_.back().entry;
    }
    pending_ = Pending::None;
    frames_.push_back(frame);
    records::NameOrderWriter::begin_object();
  }
  void end_object() {
    if (swallowing()) return mismatch();
    if (!frames_.empty()) {
      const Frame& frame = frames_.back();
      // A holder that closes without its fingerprint having been met is a mismatch, as the value's
      // way refuses one.
      if ((frame.role == Role::AcceptedImport || frame.role == Role::Population) && !frame.identified) mismatch();
      frames_.pop_back();
    }
    records::NameOrderWriter::end_object();
  }
  void begin_array() {
    if (swallowing()) return mismatch();
    // The count already stands in the text, so the list's brackets are not written. The frame is
    // still pushed: it makes anything inside the list a mismatch, since a detached list is empty.
    if (pending_ == Pending::List) {
      pending_ = Pending::None;
      frames_.push_back({Role::Swallowed, npos});
      return;
    }
    const bool snapshots = pending_ == Pending::Snapshots;
    if (holder_pending()) mismatch();
    pending_ = Pending::None;
    frames_.push_back({snapshots ? Role::Snapshots : Role::Other, npos});
    records::NameOrderWriter::begin_array();
  }
  void end_array() {
    if (!frames_.empty()) {
      // Read before the pop; a swallowed array wrote no opening bracket and so gets no closing
      // one.
      const bool swallowed = frames_.back().role == Role::Swallowed;
      frames_.pop_back();
      if (swallowed) return;
    }
    records::NameOrderWriter::end_array();
  }
  void key(std::string_view name) {
    if (swallowing()) return mismatch();
    // Each name starts afresh, and what it announces depends on the enclosing role: `population`
    // counts in the project or a snapshot and is an ordinary member elsewhere.
    pending_ = Pending::None;
    const Role role = frames_.empty() ? Role::Other : frames_.back().role;
    if (role == Role::Root || role == Role::Snapshot) {
      if (name == "acceptedImport") pending_ = Pending::AcceptedImport;
      if (name == "population") pending_ = Pending::Population;
      if (role == Role::Root && name == "finalisedSnapshots") pending_ = Pending::Snapshots;
    }
    if (role == Role::AcceptedImport && name == "import") pending_ = Pending::Import;
    if ((role == Role::AcceptedImport && name == "fullImportFingerprint") ||
        (role == Role::Population && name == "populationFingerprint")) {
      pending_ = Pending::Identity;
    }
    const EvidenceKind list_kind = role == Role::Import ? EvidenceKind::Rows : EvidenceKind::Units;
    if ((role == Role::Import || role == Role::Population) && name == evidence_list_key(list_kind)) {
      const std::size_t entry = frames_.back().entry;
      // begin_object notes a mismatch but still pushes a holder whose entry is out of range, so
      // the bound is tested again before `detached` is read.
      if (entry >= detached_.size()) return mismatch();
      // Name and count go to the base writer at once; the waiting List state then tells
      // begin_array to drop the array that follows.
      records::NameOrderWriter::key(count_key(list_kind));
      records::NameOrderWriter::unsigned_integer(detached_[entry].count);
      pending_ = Pending::List;
      return;
    }
    records::NameOrderWriter::key(name);
  }
  void text(std::string_view t) {
    if (pending_ == Pending::Identity) {
      Frame& holder = frames_.back();
      if (holder.entry >= detached_.size() || t != detached_[holder.entry].fingerprint) mismatch();
      holder.identified = true;
      // Cleared before scalar(), which would otherwise take the fingerprint's own text for a
      // misplaced value.
      pending_ = Pending::None;
    }
    scalar();
    records::NameOrderWriter::text(t);
  }
  void null() {
    // A null holder is no holder.
    if (pending_ == Pending::AcceptedImport || pending_ == Pending::Population) pending_ = Pending::None;
    scalar();
    records::NameOrderWriter::null();
  }
  void boolean(bool b) {
    scalar();
    records::NameOrderWriter::boolean(b);
  }
  void unsigned_integer(std::uint64_t u) {
    scalar();
    records::NameOrderWriter::unsigned_integer(u);
  }
  void signed_integer(std::int64_t i) {
    scalar();
    records::NameOrderWriter::signed_integer(i);
  }
  void floating(double d) {
    scalar();
    records::NameOrderWriter::floating(d);
  }
  void value(const json::Value& v) {
    // A whole value passes as a single item and its inside is not followed, so one standing in for
    // a holder, a fingerprint or a list is a mismatch.
    scalar();
    records::NameOrderWriter::value(v);
  }

  [[nodiscard]] bool lined_up() const {
    // Both counters must have reached their ends, so an entry that no holder met is caught as well
    // as a holder without an entry. No open frame means the project itself was closed.
    return lined_up_ && next_root_holder_ == root_holders_ && next_snapshot_holder_ == detached_.size() &&
           frames_.empty();
  }

 private:
  // Stands for no entry; being the largest value, it fails the bound tests against `detached`.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  enum class Role : std::uint8_t { Root, Snapshots, Snapshot, AcceptedImport, Import, Population, Swallowed, Other };
  // What the last key announced for the value that follows it; the call that writes the value
  // clears it.
  enum class Pending : std::uint8_t { None, AcceptedImport, Import, Population, Snapshots, Identity, List };
  struct Frame {
    Role role = Role::Other;
    std::size_t entry = npos;  // the holder's entry in `detached`
    bool identified = false;   // its fingerprint met and matched
  };

  [[nodiscard]] Role opened_role() const {
    if (frames_.empty()) return Role::Root;
    switch (pending_) {
      case Pending::AcceptedImport: return Role::AcceptedImport;
      case Pending::Population: return Role::Population;
      case Pending::Import: return Role::Import;
      default: break;
    }
    // Snapshots are array elements and have no key of their own, so they are known by the array
    // around them.
    return frames_.back().role == Role::Snapshots ? Role::Snapshot : Role::Other;
  }
  [[nodiscard]] bool swallowing() const { return !frames_.empty() && frames_.back().role == Role::Swallowed; }
  // Import is left out: the value's way passes an accepted import whose `import` is not an object,
  // so a plain value there is no mismatch.
  [[nodiscard]] bool holder_pending() const {
    return pending_ == Pending::AcceptedImport || pending_ == Pending::Population || pending_ == Pending::Identity ||
           pending_ == Pending::List;
  }
  // A value standing where a holder, its identity or its list was expected
  // is a form the value's way refuses or reads otherwise.
  void scalar() {
    if (swallowing() || holder_pending()) mismatch();
    pending_ = Pending::None;
  }
  // The mark stays set and writing goes on; project_text_with_counts asks lined_up() before it
  // takes the text.
  void mismatch() { lined_up_ = false; }

  // A view of the caller's entries, which must outlive the writer.
  std::span<const DetachedEvidence> detached_;
  std::size_t root_holders_;
  std::size_t next_root_holder_ = 0;
  std::size_t next_snapshot_holder_;
  std::vector<Frame> frames_;
  Pending pending_ = Pending::None;
  bool lined_up_ = true;
};

}  // namespace

// A failure with any other wording counts as refused text, so this comparison has to follow the
// writer's message exactly.
StraightTextRefusal straight_text_refusal(std::string_view writer_failure) {
  // The text a name-ordered writer fails with for a member out of order.
  return writer_failure == "member names out of order" ? StraightTextRefusal::NamesOutOfOrder
                                                       : StraightTextRefusal::TextRefused;
}

// The project must already have had its lists taken, since an element met inside one is a
// mismatch. If the evidence does not line up, that is the refusal given, even when the writer has
// failed too.
Result<std::string, StraightTextRefusal> project_text_with_counts(const project::AuditProject& project,
                                                                  std::span<const DetachedEvidence> detached) {
  const std::size_t root_holders =
      (project.accepted_import.has_value() ? 1U : 0U) + (project.population.has_value() ? 1U : 0U);
  CountingProjectWriter out(detached, root_holders);
  records::write_record(out, project);
  if (!out.lined_up()) return fail(StraightTextRefusal::EvidenceNotLinedUp);
  auto text = std::move(out).finish();
  if (!text) return fail(straight_text_refusal(text.error()));
  return std::move(*text);
}

// ---- Typed side -----------------------------------------------------------------------------

std::vector<EvidenceSlot> collect_project_evidence_slots(project::AuditProject& project) {
  std::vector<EvidenceSlot> out;
  if (project.accepted_import) add_slot(out, *project.accepted_import);
  if (project.population) add_slot(out, *project.population);
  for (project::FinalisedSelectionSnapshot& snapshot : project.finalised_snapshots) {
    add_slot(out, snapshot.accepted_import);
    add_slot(out, snapshot.population);
  }
  return out;
}

std::vector<DetachedEvidence> take_project_evidence(project::AuditProject& project) {
  std::vector<DetachedEvidence> out;
  for (const EvidenceSlot& slot : collect_project_evidence_slots(project)) {
    // The fingerprint is copied and stays on the project too; it is what later ties the emptied
    // place to its list.
    DetachedEvidence entry{*slot.fingerprint, slot.kind, 0, std::nullopt};
    if (slot.rows != nullptr) {
      entry.list = EvidenceList(std::exchange(*slot.rows, SharedRows()));
    } else {
      entry.list = EvidenceList(std::exchange(*slot.units, SharedUnits()));
    }
    // Counted from the list just taken, as the project's own place is now empty.
    entry.count = count_of(*entry.list);
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<DetachedEvidence> detach_project_evidence(project::AuditProject& project, ProjectEvidenceCache& cache) {
  std::vector<DetachedEvidence> entries = take_project_evidence(project);
  for (DetachedEvidence& entry : entries) {
    cache.insert(entry.fingerprint, std::move(*entry.list));
    // Moving from the list leaves the optional filled with a moved-from value; the reset makes the
    // entry say plainly that it holds a count and no list.
    entry.list.reset();
  }
  return entries;
}

std::optional<EvidenceList> find_cached_project_evidence(std::string_view fingerprint, ProjectEvidenceCache& cache) {
  return cache.find(fingerprint);
}

std::string project_evidence_missing_error() {
  return "AUDIT_PROJECT_EVIDENCE_NOT_IN_MEMORY: the imported rows or population behind this account are no longer "
         "in memory, so it cannot be changed safely. Close this account and open it again.";
}

Result<void> restore_project_evidence(project::AuditProject& project, std::span<const ProjectEvidenceRef> refs,
                                      ProjectEvidenceCache& cache) {
  const std::string invalid = "AUDIT_PROJECT_EVIDENCE_INVALID: " + std::string(not_lined_up);
  std::vector<EvidenceSlot> slots = collect_project_evidence_slots(project);
  if (slots.size() != refs.size()) return fail(invalid);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Checked for lists that came along in the JSON as well, before the lookup is decided on, so a
    // list is not put under another holder's fingerprint.
    if (slots[i].kind != refs[i].kind || *slots[i].fingerprint != refs[i].fingerprint) return fail(invalid);
    if (!refs[i].needed) continue;
    std::optional<EvidenceList> cached = cache.find(refs[i].fingerprint);
    // Rows and units share one map, so the kind is compared before std::get, which throws on the
    // wrong alternative.
    if (!cached || kind_of(*cached) != slots[i].kind) return fail(project_evidence_missing_error());
    if (slots[i].rows != nullptr) {
      *slots[i].rows = std::get<SharedRows>(std::move(*cached));
    } else {
      *slots[i].units = std::get<SharedUnits>(std::move(*cached));
    }
  }
  return ok();
}

void share_identical_project_evidence(project::AuditProject& project) {
  // Holds the first slot of each distinct list. Where a project and two snapshots carry equal
  // rows, the second and third take over the first's list and just one slot is kept.
  std::vector<EvidenceSlot> kept;
  for (const EvidenceSlot& slot : collect_project_evidence_slots(project)) {
    bool shared = false;
    for (const EvidenceSlot& earlier : kept) {
      // Kind and fingerprint are a cheap first test; the lists themselves are compared before one
      // replaces the other, so equal fingerprints alone do not merge them.
      if (earlier.kind != slot.kind || *earlier.fingerprint != *slot.fingerprint) continue;
      if (slot.rows != nullptr && *earlier.rows == *slot.rows) {
        *slot.rows = *earlier.rows;
        shared = true;
      } else if (slot.units != nullptr && *earlier.units == *slot.units) {
        *slot.units = *earlier.units;
        shared = true;
      }
      if (shared) break;
    }
    if (!shared) kept.push_back(slot);
  }
}

// ---- Engagements to and from the page ----------------------------------------------------------

Result<json::Value> engagement_result_to_value(const Engagement& engagement, ProjectEvidenceCache& cache) {
  // Detaching empties the lists, so it works on a copy and the caller's engagement keeps its own.
  Engagement copy = engagement;
  std::vector<std::vector<DetachedEvidence>> detached;
  for (EngagementAccount& account : copy.accounts) {
    if (account.project) detached.push_back(detach_project_evidence(*account.project, cache));
  }
  // Built after the detaching, so the long lists are never turned into JSON values.
  json::Value value = engagement_to_value(copy);
  std::vector<json::Value*> projects = collect_account_project_values(value);
  if (projects.size() != detached.size()) return fail(std::string(projects_not_lined_up));
  for (std::size_t i = 0; i < projects.size(); ++i) {
    LEDVIK_TRY_VOID(check_embedded_project_identities(*projects[i], detached[i]));
  }
  return value;
}

Result<Engagement> read_engagement_argument(json::Value value, ProjectEvidenceCache& cache) {
  std::vector<json::Value*> projects = collect_account_project_values(value);
  // Comes before the read, which needs the empty lists this puts in place of counts. `value` is
  // this function's own parameter, so the edits stay here.
  LEDVIK_TRY(std::vector<std::vector<ProjectEvidenceRef>> refs, collect_project_evidence_refs(projects));
  // Read where the value came from, so a refusal names its place in the call.
  LEDVIK_TRY(Engagement engagement, records::record<Engagement>.read(value));
  std::size_t with_project = 0;
  for (const EngagementAccount& account : engagement.accounts) if (account.project) ++with_project;
  // Settled before refs is indexed below, where one entry is used up for each account with a
  // project.
  if (with_project != refs.size()) return fail(std::string(projects_not_lined_up));
  std::size_t next = 0;
  for (EngagementAccount& account : engagement.accounts) {
    if (!account.project) continue;
    LEDVIK_TRY_VOID(restore_project_evidence(*account.project, refs[next++], cache));
    // Runs once the cached lists are back, so lists from the JSON and lists from the cache are
    // compared with their full contents.
    share_identical_project_evidence(*account.project);
  }
  return engagement;
}

}  // namespace ledvik::sample_planning::engagement
