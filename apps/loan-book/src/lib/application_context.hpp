#pragma once
// The loan book's constant application context and its start.
//
// Who the program is ("Loan Book", "com.ledvik.loanbook", "1.1.1"), its one
// window ("main", 1180 x 780, minimum 900 x 620), the page's security
// policy, the embedded page and the permission tables: one allow-<name>
// permission per own command and the dialog plug-in's default set.

#include <string_view>

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::loan_book {

inline constexpr std::string_view product_name = "Loan Book";
inline constexpr std::string_view program_version = "1.1.1";
inline constexpr std::string_view program_identifier = "com.ledvik.loanbook";
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
    "img-src 'self' data:; connect-src 'self'";

[[nodiscard]] platform::AppConfig build_application_context();
[[nodiscard]] program_kit::ProgramStart program_start();
[[noreturn]] void start_application();

}  // namespace ledvik::loan_book
