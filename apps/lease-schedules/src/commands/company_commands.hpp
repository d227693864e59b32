#pragma once
// The bodies of the six company and settings commands. Each answers its
// reply as compact JSON text, or one message text. The company commands
// take the company-state lock through the store's change forms: a change
// reaches memory only with the save of the workspace file that records it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/company_state.hpp"
#include "engine/company_records.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::size_t company_profiles_limit = 5;
inline constexpr std::size_t company_name_characters = 200;

// The framework as the page may spell it: trimmed, ASCII letters in lower
// case, blanks, hyphens and underscores removed, then "ifrs16" or "fullifrs"
// (full IFRS), "ifrssme" or "ifrsforsmes" (IFRS for SMEs). Anything else:
// "Unknown framework '{framework}'. Use ..." quoting the argument as sent.
[[nodiscard]] Result<AccountingFramework> framework_from_text(std::string_view framework);

// The workspace as the commands answer it: its four members in order.
[[nodiscard]] Result<std::string> get_companies(CompanyState& state);
// The new entity, active, with the built-in prime and a createEntity event.
[[nodiscard]] Result<std::string> create_company(CompanyState& state, std::string_view name,
                                                 std::string_view framework, std::uint32_t financial_year_end_month);
[[nodiscard]] Result<std::string> set_active_company(CompanyState& state, std::string_view id);
// The entity out of the workspace (saved), then its leases out of the
// register (saved); no archive, no event.
[[nodiscard]] Result<std::string> delete_company(CompanyState& state, std::string_view id);

// `app_config.json` read afresh; without the file the four defaults, and
// nothing written.
[[nodiscard]] Result<AppConfig> read_app_config_file();
// Nothing while the settings read (or there are none); else the words for
// the page: the file, the reader's text, that it is kept, and the way on.
// save_app_config refuses while they do not read.
[[nodiscard]] std::optional<std::string> unreadable_app_config_notice();
[[nodiscard]] Result<std::string> get_app_config();
// Replaces `app_config.json` with all four members (keys in byte order).
[[nodiscard]] Result<std::string> save_app_config(const AppConfig& config);

}  // namespace ledvik::lease
