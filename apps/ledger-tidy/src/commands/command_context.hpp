#pragma once
// What every command body works with: the process's workbook cache, the
// table of source-reading operations, the folders the desktop shell reports
// and the client watch. The program has one (`program_context`); a test
// builds its own around stand-ins and dispatches through it.

#include "cache/book_cache.hpp"
#include "client_folder/client_folder.hpp"
#include "services/source_services.hpp"
#include "storage/session_storage.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

struct CommandContext {
  BookCache& cache;
  const SourceServices& services;
  ShellFolders folders;
  LauncherClientWatch& watch;
};

[[nodiscard]] CommandContext& program_context();

}  // namespace ledvik::ledger_tidy
