#pragma once
// The reporting entities, their audit trail and the program's settings, as
// the workspace file, the settings file and the entity commands' replies
// carry them. Prime rates are binary floats: the stored form writes them in
// their shortest round-trip digits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

enum class AccountingFramework : std::uint8_t { FullIfrs, IfrsSme };

struct EntityPrimeHistoryRow {
  std::string effective_date;  // "YYYY-MM-DD"
  double percent = 0;
  friend bool operator==(const EntityPrimeHistoryRow&, const EntityPrimeHistoryRow&) = default;
};

struct CompanyProfile {
  std::string id;
  std::string name;
  AccountingFramework accounting_framework = AccountingFramework::FullIfrs;
  std::uint32_t financial_year_end_month = 12;
  std::optional<double> entity_prime_percent;
  std::optional<std::string> entity_prime_as_at;
  std::vector<EntityPrimeHistoryRow> entity_prime_history;
  friend bool operator==(const CompanyProfile&, const CompanyProfile&) = default;
};

enum class AuditActionType : std::uint8_t {
  CreateEntity,
  CreateLease,
  ModifyLease,
  DeleteLease,
  DeleteEntity,
  SystemBackup,
};

struct AuditEvent {
  std::string timestamp;
  AuditActionType action_type = AuditActionType::SystemBackup;
  std::string target_id;
  std::string description;
  friend bool operator==(const AuditEvent&, const AuditEvent&) = default;
};

struct WorkspaceState {
  std::uint32_t schema_version = 1;
  std::string active_company_id;
  std::vector<CompanyProfile> companies;
  std::vector<AuditEvent> audit_log;
  friend bool operator==(const WorkspaceState&, const WorkspaceState&) = default;
};

struct AppConfig {
  std::string theme;
  // Missing in a stored file: "ZAR" (see read_app_config).
  std::optional<std::string> default_currency = std::string("ZAR");
  bool eula_accepted = false;
  std::optional<std::string> eula_version_accepted;
  friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

namespace company_codecs {
namespace r = ledvik::records;
inline constexpr auto framework =
    r::text_enum<AccountingFramework>("enum AccountingFramework", "fullIfrs", "ifrsSme");
inline constexpr auto action_type = r::text_enum<AuditActionType>(
    "enum AuditActionType", "createEntity", "createLease", "modifyLease", "deleteLease", "deleteEntity",
    "systemBackup");
}  // namespace company_codecs

constexpr auto record_schema(ledvik::records::For<EntityPrimeHistoryRow>) {
  namespace r = ledvik::records;
  return r::schema<EntityPrimeHistoryRow>(
      "struct EntityPrimeHistoryRow", r::Unknown::Ignore,
      r::required("effectiveDate", &EntityPrimeHistoryRow::effective_date, r::text),
      r::required("percent", &EntityPrimeHistoryRow::percent, r::f64));
}

constexpr auto record_schema(ledvik::records::For<CompanyProfile>) {
  namespace r = ledvik::records;
  return r::schema<CompanyProfile>(
      "struct CompanyProfile", r::Unknown::Ignore, r::required("id", &CompanyProfile::id, r::text),
      r::required("name", &CompanyProfile::name, r::text),
      r::required("accountingFramework", &CompanyProfile::accounting_framework, company_codecs::framework),
      r::defaulted_written("financialYearEndMonth", &CompanyProfile::financial_year_end_month, r::u32, 12u),
      r::optional("entityPrimePercent", &CompanyProfile::entity_prime_percent, r::f64, r::Absent::Omit),
      r::optional("entityPrimeAsAt", &CompanyProfile::entity_prime_as_at, r::text, r::Absent::Omit),
      r::defaulted_list("entityPrimeHistory", &CompanyProfile::entity_prime_history,
                        r::record<EntityPrimeHistoryRow>, r::Absent::Omit));
}

constexpr auto record_schema(ledvik::records::For<AuditEvent>) {
  namespace r = ledvik::records;
  return r::schema<AuditEvent>("struct AuditEvent", r::Unknown::Ignore,
                               r::required("timestamp", &AuditEvent::timestamp, r::text),
                               r::required("actionType", &AuditEvent::action_type, company_codecs::action_type),
                               r::required("targetId", &AuditEvent::target_id, r::text),
                               r::required("description", &AuditEvent::description, r::text));
}

// The reply form of the workspace; its file reading (defaults, the legacy
// array form) belongs to the store.
constexpr auto record_schema(ledvik::records::For<WorkspaceState>) {
  namespace r = ledvik::records;
  return r::schema<WorkspaceState>(
      "struct WorkspaceState", r::Unknown::Ignore,
      r::required("schemaVersion", &WorkspaceState::schema_version, r::u32),
      r::required("activeCompanyId", &WorkspaceState::active_company_id, r::text),
      r::required("companies", &WorkspaceState::companies, r::list(r::record<CompanyProfile>)),
      r::required("auditLog", &WorkspaceState::audit_log, r::list(r::record<AuditEvent>)));
}

constexpr auto record_schema(ledvik::records::For<AppConfig>) {
  namespace r = ledvik::records;
  return r::schema<AppConfig>(
      "struct AppConfig", r::Unknown::Ignore, r::required("theme", &AppConfig::theme, r::text),
      r::optional("defaultCurrency", &AppConfig::default_currency, r::text, r::Absent::Omit),
      r::defaulted_written("eulaAccepted", &AppConfig::eula_accepted, r::boolean, false),
      r::optional("eulaVersionAccepted", &AppConfig::eula_version_accepted, r::text, r::Absent::WriteNull));
}

// One profile as compact text, members in declaration order.
[[nodiscard]] std::string write_company_profile(const CompanyProfile& profile);
// The `companies` and `auditLog` arrays of a workspace document's text.
[[nodiscard]] Result<std::vector<CompanyProfile>> read_company_profiles(std::string_view workspace_text);
[[nodiscard]] Result<std::vector<AuditEvent>> read_audit_events(std::string_view workspace_text);

// The settings: read from the file's text; written as the file holds them,
// a JSON tree whose keys stand in byte order.
[[nodiscard]] Result<AppConfig> read_app_config(std::string_view text);
[[nodiscard]] std::string write_app_config(const AppConfig& config);

}  // namespace ledvik::lease
