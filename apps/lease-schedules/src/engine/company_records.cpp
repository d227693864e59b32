#include "engine/company_records.hpp"

#include "ledvik/core/json/writer.hpp"

namespace ledvik::lease {

namespace {

constexpr std::string_view default_currency = "ZAR";

// The workspace document seen for one of its arrays; everything else in it
// is skipped (and still read strictly, so a repeated key anywhere refuses).
struct CompanyList {
  std::vector<CompanyProfile> companies;
};
constexpr auto record_schema(records::For<CompanyList>) {
  namespace r = ledvik::records;
  return r::schema<CompanyList>("struct WorkspaceState", r::Unknown::Ignore,
                                r::defaulted_list("companies", &CompanyList::companies, r::record<CompanyProfile>,
                                                  r::Absent::WriteNull));
}

struct AuditList {
  std::vector<AuditEvent> audit_log;
};
constexpr auto record_schema(records::For<AuditList>) {
  namespace r = ledvik::records;
  return r::schema<AuditList>("struct WorkspaceState", r::Unknown::Ignore,
                              r::defaulted_list("auditLog", &AuditList::audit_log, r::record<AuditEvent>,
                                                r::Absent::WriteNull));
}

}  // namespace

std::string write_company_profile(const CompanyProfile& profile) {
  // Writing fails only for a text that is not UTF-8, which no reader or
  // command lets into a profile.
  auto text = records::to_compact_text(profile);
  return text ? std::move(*text) : std::string();
}

Result<std::vector<CompanyProfile>> read_company_profiles(std::string_view workspace_text) {
  auto list = records::read_record_from_text<CompanyList>(workspace_text);
  if (!list) return fail(list.error());
  return std::move(list->companies);
}

Result<std::vector<AuditEvent>> read_audit_events(std::string_view workspace_text) {
  auto list = records::read_record_from_text<AuditList>(workspace_text);
  if (!list) return fail(list.error());
  return std::move(list->audit_log);
}

Result<AppConfig> read_app_config(std::string_view text) {
  auto config = records::read_record_from_text<AppConfig>(text);
  if (config && !config->default_currency) config->default_currency = std::string(default_currency);
  return config;
}

std::string write_app_config(const AppConfig& config) {
  // All four members are written: a currency never given is the default.
  AppConfig written = config;
  if (!written.default_currency) written.default_currency = std::string(default_currency);
  auto text = json::to_pretty_text(records::record_to_value(written));
  return text ? std::move(*text) : std::string();
}

}  // namespace ledvik::lease
