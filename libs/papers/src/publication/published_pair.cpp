#include "ledvik/papers/publication/published_pair.hpp"

#include <system_error>

#include "ledvik/papers/publication/pair_publication.hpp"

namespace ledvik::papers {

namespace fs = std::filesystem;

namespace {

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

PublishedPair journal_sample_pair(const fs::path& engagement_folder) {
  return {engagement_folder / std::string(journal_sample_workbook_name),
          engagement_folder / std::string(journal_sample_packet_name)};
}

PublishedPair sample_handoff_pair(const fs::path& packet) {
  fs::path workbook = packet;
  workbook.replace_extension("xlsx");
  return {std::move(workbook), packet};
}

PublishedPair cleaned_ledger_pair(const fs::path& interchange) {
  constexpr std::string_view ending = ".interchange.json";
  const std::string name = interchange.filename().string();
  if (name.size() <= ending.size() || !name.ends_with(ending)) return sample_handoff_pair(interchange);
  return {interchange.parent_path() / (name.substr(0, name.size() - ending.size()) + ".xlsx"), interchange};
}

Result<HeldPair, PairHoldFailure> hold_published_pair(const PublishedPair& pair) {
  const fs::path folder = pair.workbook.has_parent_path() ? pair.workbook.parent_path() : fs::path(".");
  // No folder, no pair; and the lock would create the folder.
  if (!entry_exists(folder)) return HeldPair();
  const fs::path staging = staging_folder_for(pair.workbook);
  auto locked = lock_publication(lock_path_for(pair.workbook));
  if (!locked) {
    if (locked.error() == LockRefusal::HeldElsewhere) {
      return fail(PairHoldFailure{PairHoldRefusal::BeingPublished, "another publication holds the lock"});
    }
    // A lock file that cannot be made where nothing waits to be finished:
    // nothing here can have been published half-way by this user.
    if (!entry_exists(staging)) return HeldPair();
    return fail(PairHoldFailure{PairHoldRefusal::NotFinished, "cannot take the publication lock"});
  }
  PublicationLock lock = std::move(locked).value();
  if (auto restored = restore_publication(pair.workbook, pair.packet, staging); !restored) {
    lock.release();  // the lock file stays for the next publication, as after its own failed recovery
    return fail(PairHoldFailure{PairHoldRefusal::NotFinished, restored.error()});
  }
  return HeldPair(std::move(lock));
}

}  // namespace ledvik::papers
