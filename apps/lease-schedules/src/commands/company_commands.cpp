/*
 * Runs the company and settings commands and answers each with JSON text or one message. A company
 * change is a lambda handed to change_workspace_and_save: it checks, edits the workspace it is
 * given, and a failure it returns leaves memory and file as they were. What the reply needs is
 * copied out of the lambda, because the text is built after the save. Deletion goes on to a second
 * file, the lease register. The settings have no copy in the company state: reading, the notice
 * and the check before a save all go through read_app_config_file.
 */
#include "commands/company_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/reporting_date/reporting_date.hpp"
#include "input/lease_input_preparation.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace fs = std::filesystem;

namespace {

Result<std::string> workspace_reply(const WorkspaceState& workspace) {
  auto text = records::to_compact_text(workspace);
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

}  // namespace

// " IFRS for SMEs " is trimmed, then loses its inner blanks and becomes "ifrsforsmes", a match. "
// ifrs 9 " becomes "ifrs9", which matches nothing and is refused.
Result<AccountingFramework> framework_from_text(std::string_view framework) {
  std::string normal;
  for (char c : text::trim_white_space(framework)) {
    if (c == ' ' || c == '-' || c == '_') continue;
    normal.push_back(text::ascii_lower(c));
  }
  if (normal == "ifrs16" || normal == "fullifrs") return AccountingFramework::FullIfrs;
  if (normal == "ifrssme" || normal == "ifrsforsmes") return AccountingFramework::IfrsSme;
  return fail("Unknown framework '" + std::string(framework) +
              "'. Use 'fullIfrs' (Full IFRS / IFRS 16) or 'ifrsSme' (IFRS for SMEs).");
}

// The text is built from a copy of the state, and a state that cannot be copied answers with its
// own error.
Result<std::string> get_companies(CompanyState& state) {
  auto copy = state.copy();
  if (!copy) return fail(std::move(copy).error());
  return workspace_reply(*copy);
}

// The framework is decided before the workspace is touched, so an unknown one is refused ahead of
// the name, the limit and the month. Inside the change the checks run in that order, and the first
// to fail gives the message.
Result<std::string> create_company(CompanyState& state, std::string_view name, std::string_view framework,
                                   std::uint32_t financial_year_end_month) {
  LEDVIK_TRY(AccountingFramework chosen, framework_from_text(framework));
  const std::string_view trimmed = text::trim_white_space(name);
  CompanyProfile created;
  LEDVIK_TRY_VOID(change_workspace_and_save(state, [&](WorkspaceState& workspace) -> Result<void> {
    if (trimmed.empty()) return fail("Company name is required.");
    if (workspace.companies.size() >= company_profiles_limit) {
      return fail("Maximum of " + std::to_string(company_profiles_limit) + " company profiles allowed.");
    }
    for (const CompanyProfile& company : workspace.companies) {
      // Only ASCII letters are compared without case: "ACME" collides with "Acme", while "Éclair"
      // and "éclair" count as two names.
      if (company.name.size() == trimmed.size() && text::equals_ignore_ascii_case(company.name, trimmed)) {
        return fail("A company with this name already exists.");
      }
    }
    if (!check_year_end_month(financial_year_end_month)) {
      return fail("Financial year-end month must be between 1 and 12.");
    }
    // The profile must be complete, prime included, before push_back, since the workspace takes a
    // copy and later edits to `created` would not reach it. The audit event needs the new id and
    // the shortened name.
    created.id = new_company_id();
    created.name = leading_characters(trimmed, company_name_characters);
    created.accounting_framework = chosen;
    created.financial_year_end_month = financial_year_end_month;
    give_default_entity_prime(created);
    workspace.companies.push_back(created);
    workspace.active_company_id = created.id;
    append_audit_event(workspace, AuditActionType::CreateEntity, created.id, "Created new entity " + created.name);
    return ok();
  }));
  return write_company_profile(created);
}

Result<std::string> set_active_company(CompanyState& state, std::string_view id) {
  WorkspaceState after;
  LEDVIK_TRY_VOID(change_workspace_and_save(state, [&](WorkspaceState& workspace) -> Result<void> {
    const bool known = std::any_of(workspace.companies.begin(), workspace.companies.end(),
                                   [&](const CompanyProfile& company) { return company.id == id; });
    if (!known) return fail("Company '" + std::string(id) + "' not found.");
    workspace.active_company_id = std::string(id);
    // Taken inside the change, so the reply shows the workspace as this command left it.
    after = workspace;
    return ok();
  }));
  return workspace_reply(after);
}

Result<std::string> delete_company(CompanyState& state, std::string_view id) {
  WorkspaceState after;
  LEDVIK_TRY_VOID(change_workspace_and_save(state, [&](WorkspaceState& workspace) -> Result<void> {
    auto removed_company = remove_company_from_state(workspace, id);
    if (removed_company) after = workspace;
    return removed_company;
  }));
  // Runs only once the workspace without the company is saved. If the register fails here, the
  // command answers with that error although the company is already gone from memory and file.
  auto removed = update_lease_register([&](LeasePortfolio& portfolio) -> Result<void> {
    remove_company_leases(portfolio, id);
    return ok();
  });
  if (!removed) return fail(std::move(removed).error());
  return workspace_reply(after);
}

Result<AppConfig> read_app_config_file() {
  LEDVIK_TRY(fs::path path, app_config_path());
  std::error_code error;
  (void)fs::status(path, error);
  if (error || !fs::exists(path, error)) {
    return AppConfig{"light", std::string("ZAR"), false, std::nullopt};
  }
  auto bytes = platform::read_regular_file(path, stored_file_limit);
  if (!bytes) return fail("Cannot read app config: " + bytes.error().message);
  // Checked ahead of the JSON reader, so wrongly encoded bytes get their own message and not a
  // JSON one.
  if (!text::is_valid_utf8(*bytes)) return fail(std::string("Cannot read app config: stream did not contain valid UTF-8"));
  auto config = read_app_config(*bytes);
  if (!config) return fail("App config contains invalid JSON: " + config.error());
  return std::move(*config);
}

Result<std::string> get_app_config() {
  LEDVIK_TRY(AppConfig config, read_app_config_file());
  auto text = records::to_compact_text(config);
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

std::optional<std::string> unreadable_app_config_notice() {
  auto read = read_app_config_file();
  if (read) return std::nullopt;
  // The path itself may be what failed; the notice then gives the bare file name.
  auto path = app_config_path();
  std::string reason = read.error();
  if (!reason.ends_with('.')) reason += '.';
  return "The settings file " + (path ? path->string() : std::string(app_config_file_name)) +
         " could not be read: " + reason +
         " It is kept exactly as it is: the program uses its default settings and saves none over it. To go on, "
         "close the program and move the file elsewhere; the next start begins with the default settings.";
}

// A missing file reads as the defaults, so a first save passes the check below.
Result<std::string> save_app_config(const AppConfig& config) {
  LEDVIK_TRY(fs::path path, app_config_path());
  // Settings that cannot be read are never saved over.
  if (auto current = read_app_config_file(); !current) {
    return fail("Nothing was saved: the settings file " + path.string() + " could not be read, and the program " +
                "writes nothing over it. " + current.error());
  }
  const std::string text = write_app_config(config);
  // Empty text is how a failed write of the settings shows; stopping here keeps the existing file
  // from being replaced by nothing.
  if (text.empty()) return fail(std::string("Serialisation error: the settings cannot be written as JSON"));
  LEDVIK_TRY_VOID(files::write_file_atomic(path, text));
  // The JSON value null: the command succeeded and has no data to return.
  return std::string("null");
}

}  // namespace ledvik::lease
