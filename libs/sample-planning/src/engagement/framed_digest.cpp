#include "engagement/framed_digest.hpp"

#include <mutex>

#include "engagement/remembered_lists.hpp"

namespace ledvik::sample_planning::engagement::framing {

namespace {

struct KeptLength {
  records::SharedKey key;
  RememberedList list;
  std::uint64_t length = 0;
};

struct KeptLengths {
  static constexpr std::size_t capacity = 16;
  std::mutex lock;
  std::vector<KeptLength> newest;  // oldest first
};

KeptLengths& kept_lengths() {
  static KeptLengths kept;
  return kept;
}

// Whether only remembered references (these lengths, the sealed
// engagements) hold the list now.
bool held_alone(const RememberedList& list) { return !list.held_elsewhere(); }

// Moves the lengths of lists no one else holds into `dropped` (freed by the
// caller outside the lock). Called under the lock.
void drop_unheld(KeptLengths& kept, std::vector<KeptLength>& dropped) {
  std::vector<KeptLength> still;
  for (KeptLength& entry : kept.newest) (held_alone(entry.list) ? dropped : still).push_back(std::move(entry));
  kept.newest = std::move(still);
}

}  // namespace

std::optional<std::uint64_t> kept_list_length(const records::SharedKey& key) {
  std::vector<KeptLength> dropped;
  KeptLengths& kept = kept_lengths();
  const std::lock_guard guard(kept.lock);
  drop_unheld(kept, dropped);
  for (const KeptLength& entry : kept.newest) {
    if (entry.key == key) return entry.length;
  }
  return std::nullopt;
}

void keep_list_length(const records::SharedKey& key, const CountedList& list, std::uint64_t length) {
  if (std::visit([&](const auto& l) { return l.handle() != key.list; }, list)) return;
  std::vector<KeptLength> dropped;
  KeptLengths& kept = kept_lengths();
  const std::lock_guard guard(kept.lock);
  drop_unheld(kept, dropped);
  for (const KeptLength& entry : kept.newest) {
    if (entry.key == key) return;
  }
  if (kept.newest.size() >= KeptLengths::capacity) {
    dropped.push_back(std::move(kept.newest.front()));
    kept.newest.erase(kept.newest.begin());
  }
  kept.newest.push_back(KeptLength{key, RememberedList(list), length});
}

}  // namespace ledvik::sample_planning::engagement::framing
