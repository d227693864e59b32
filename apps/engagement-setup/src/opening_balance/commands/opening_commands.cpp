#include "opening_balance/commands/opening_commands.hpp"

#include "ledvik/platform/dialogs/dialogs.hpp"
#include "opening_balance/commands/workbook_store.hpp"
#include "opening_balance/storage/setup_store.hpp"

namespace ledvik::engagement_setup::opening_balance {

namespace fs = std::filesystem;

Result<std::string> pick_opening_balance_workbook(const fs::path& root, std::string_view client_name,
                                                  std::string_view year_end) {
  LEDVIK_TRY_VOID(resolve_setup_engagement(root, client_name, year_end));
  platform::OpenDialogOptions options;
  options.title = std::string(workbook_dialog_title);
  options.filters = {{"Excel workbook", {"xlsx"}}};
  auto answer = platform::open_dialog(options);
  if (!answer) return fail(std::string("WORKBOOK_READ_FAILED"));
  if (!*answer) return std::string("null");
  if ((*answer)->size() != 1 || !(*answer)->front().is_absolute()) return fail(std::string("WORKBOOK_READ_FAILED"));
  LEDVIK_TRY(fs::path canonical, resolve_setup_engagement(root, client_name, year_end));
  LEDVIK_TRY(PickedWorkbook picked,
             selected_workbook_store().keep((*answer)->front(), canonical.string(), client_name, year_end));
  return picked_workbook_json(picked);
}

Result<std::string> read_opening_balance_workbook(const fs::path& root, std::string_view client_name,
                                                  std::string_view year_end, std::string_view token) {
  LEDVIK_TRY(fs::path canonical, resolve_setup_engagement(root, client_name, year_end));
  return selected_workbook_store().read_reply(token, canonical.string(), client_name, year_end);
}

void discard_opening_balance_workbook(std::string_view token) { selected_workbook_store().discard(token); }

Result<std::string> load_opening_balance_setup(const fs::path& root, std::string_view client_name,
                                               std::string_view year_end) {
  LEDVIK_TRY(auto paper, load_setup_paper(root, client_name, year_end));
  if (!paper) return std::string("null");
  auto reply = write_setup_paper_json(*paper);
  if (!reply) return fail(std::string(setup_corrupt_code));
  return std::move(reply).value();
}

Result<std::string> save_opening_balance_setup(const fs::path& root, std::string_view client_name,
                                               std::string_view year_end, const SetupPaper& paper) {
  LEDVIK_TRY(SetupPaper saved, save_setup_paper(root, client_name, year_end, paper));
  auto reply = write_setup_paper_json(saved);
  if (!reply) return fail(std::string("SETUP_WRITE_FAILED"));
  return std::move(reply).value();
}

}  // namespace ledvik::engagement_setup::opening_balance
