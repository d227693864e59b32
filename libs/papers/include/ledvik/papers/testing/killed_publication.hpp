#pragma once
// For tests: a publication killed at one of its steps, as a process that
// dies there leaves it (the disk as it was at that moment, the lock gone
// with the process).
//
//   for (PublicationStep at : every_publication_step) {
//     ASSERT_TRUE(killed_at(at, [&](const PublicationProbe& probe) { (void)save(..., probe); }));
//     ... read the pair: the earlier one, or the new one when `at` is `Committed` ...
//   }

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "ledvik/papers/publication/pair_publication.hpp"

namespace ledvik::papers::testing {

// Every step a publication passes, in their order.
inline constexpr PublicationStep every_publication_step[] = {
    PublicationStep::Locked,           PublicationStep::Recovered,          PublicationStep::StagingCreated,
    PublicationStep::NewWorkbookStaged, PublicationStep::NewPacketStaged,   PublicationStep::PreviousWorkbookKept,
    PublicationStep::PreviousPacketKept, PublicationStep::Marked,           PublicationStep::WorkbookMoved,
    PublicationStep::PacketMoved,      PublicationStep::Committed,
};

// Whether a publication stopped at `at` leaves the new pair (the commit is
// behind it) rather than the earlier one.
[[nodiscard]] inline bool leaves_new_pair(PublicationStep at) { return at == PublicationStep::Committed; }

[[nodiscard]] inline std::string step_name(PublicationStep at) {
  switch (at) {
    case PublicationStep::Locked: return "locked";
    case PublicationStep::Recovered: return "recovered";
    case PublicationStep::StagingCreated: return "staging created";
    case PublicationStep::NewWorkbookStaged: return "new workbook staged";
    case PublicationStep::NewPacketStaged: return "new packet staged";
    case PublicationStep::PreviousWorkbookKept: return "previous workbook kept";
    case PublicationStep::PreviousPacketKept: return "previous packet kept";
    case PublicationStep::Marked: return "marked";
    case PublicationStep::WorkbookMoved: return "workbook moved";
    case PublicationStep::PacketMoved: return "packet moved";
    case PublicationStep::Committed: return "committed";
  }
  return "?";
}

// Runs `publish` in a child process, handing it a probe that kills the
// process (SIGKILL) when its publication reaches `at`; true when the child
// died there.
[[nodiscard]] inline bool killed_at(PublicationStep at, const std::function<void(const PublicationProbe&)>& publish) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    publish([at](PublicationStep step) {
      if (step == at) ::kill(::getpid(), SIGKILL);
      return StepOutcome::Continue;
    });
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace ledvik::papers::testing
