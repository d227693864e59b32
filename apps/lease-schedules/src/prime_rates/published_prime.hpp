#pragma once
// The two banks' published prime pages: opened in the user's browser, or
// downloaded for the page to read. The addresses are build settings.
//
// The download is one bounded GET (the request header "Cache-Control:
// no-cache", no redirects, 20 s for the whole exchange, the built-in roots,
// a body of at most 4 MiB). A redirect or any status but 200 is refused
// without its body; a page that carries a bot check is refused as a captcha.
// Every failure is one text that sends the user to the bank page instead.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"

// Build settings (CMake cache values).
#ifndef LEDVIK_LEASE_FNB_PRIME_PAGE
#define LEDVIK_LEASE_FNB_PRIME_PAGE "https://www.fnb.co.za/rates/LendingRates.html"
#endif
#ifndef LEDVIK_LEASE_ABSA_PRIME_PAGE
#define LEDVIK_LEASE_ABSA_PRIME_PAGE "https://www.absa.co.za/indices/"
#endif

namespace ledvik::lease {

inline constexpr std::string_view fnb_prime_page = LEDVIK_LEASE_FNB_PRIME_PAGE;
inline constexpr std::string_view absa_prime_page = LEDVIK_LEASE_ABSA_PRIME_PAGE;

inline constexpr std::size_t published_prime_page_limit = std::size_t{4} * 1024 * 1024;

enum class PrimeBank : std::uint8_t { Fnb, Absa };

struct PublishedPrimeSettings {
  std::string fnb_address{fnb_prime_page};
  std::string absa_address{absa_prime_page};
  std::chrono::milliseconds deadline{20000};
  // Tests only: a PEM file of roots instead of the built-in ones.
  std::optional<std::string> test_root_file;
  platform::DesktopHandler handler;
};

// The settings the commands use: the built ones, or a test's.
[[nodiscard]] PublishedPrimeSettings published_prime_settings();
class ScopedPublishedPrimeSettings {
 public:
  explicit ScopedPublishedPrimeSettings(PublishedPrimeSettings settings);
  ~ScopedPublishedPrimeSettings();
  ScopedPublishedPrimeSettings(const ScopedPublishedPrimeSettings&) = delete;
  ScopedPublishedPrimeSettings& operator=(const ScopedPublishedPrimeSettings&) = delete;

 private:
  std::optional<PublishedPrimeSettings> saved_;
};

// The page's bytes, unchanged, or the text of the failure.
[[nodiscard]] Result<std::string> fetch_published_prime_page(PrimeBank bank, const PublishedPrimeSettings& settings);
// The bytes as the command answers them (sent raw, never as a list of
// numbers). A download that ends by an exception answers "The download
// stopped: {why}".
[[nodiscard]] Result<std::string> fetch_published_prime_bytes(PrimeBank bank);

// Opens the bank's page with the desktop's handler. "Could not open the
// browser. {why}".
[[nodiscard]] Result<std::string> open_published_prime_page(PrimeBank bank);

}  // namespace ledvik::lease
