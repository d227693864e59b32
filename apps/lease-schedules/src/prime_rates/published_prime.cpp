/*
 * Downloads or opens a bank's published prime page and turns each way it can fail into a text for
 * the user. The bank picks an address from the settings, which are the built-in ones unless a
 * scoped object has installed others. Both commands take a copy of the settings under the mutex
 * and work from it without the lock, so a slow download does not hold up other readers. A
 * downloaded page must pass the status, size and captcha checks in that order before its bytes are
 * returned.
 */
#include "prime_rates/published_prime.hpp"

#include <array>
#include <exception>
#include <mutex>
#include <utility>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/http/http_get.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::lease {

namespace {
namespace LEDVIK_UNITY_ID {

// Guards installed_settings. An empty optional there means the built-in settings apply.
std::mutex settings_mutex;
std::optional<PublishedPrimeSettings> installed_settings;

const std::string could_not_download =
    "Could not download the published prime page. Open the bank page and paste the dated history. ";
constexpr std::string_view not_served =
    "The bank did not serve the rate table (it may have asked for a captcha). Open the bank page and paste the "
    "dated history.";
constexpr std::string_view empty_or_large = "The published prime page is empty or exceeds 4 MB.";
constexpr std::string_view asked_for_captcha =
    "The bank asked for a captcha instead of the rate table. Open the bank page in your browser and enter the "
    "current prime from there.";

// These must be in lower case, because they are searched for in a lowered copy of the page: Bot
// Manager in a title is found as bot manager.
constexpr std::array<std::string_view, 3> captcha_markers = {"hcaptcha", "bot manager", "aperture.js"};

// The page as UTF-8 text (broken sequences replaced), ASCII letters lowered.
bool asks_for_captcha(std::string_view body) {
  std::string lower = text::with_broken_utf8_replaced(body);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view marker : captcha_markers) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

// Returns a reference into the settings, so the caller must keep them alive for as long as it uses
// the address.
const std::string& address_of(PrimeBank bank, const PublishedPrimeSettings& settings) {
  return bank == PrimeBank::Fnb ? settings.fnb_address : settings.absa_address;
}

}  // namespace LEDVIK_UNITY_ID
using namespace LEDVIK_UNITY_ID;
}  // namespace

PublishedPrimeSettings published_prime_settings() {
  std::lock_guard lock(settings_mutex);
  return installed_settings ? *installed_settings : PublishedPrimeSettings{};
}

ScopedPublishedPrimeSettings::ScopedPublishedPrimeSettings(PublishedPrimeSettings settings) {
  std::lock_guard lock(settings_mutex);
  // Keeps whatever was installed before, even nothing, for the destructor to put back. Nested
  // objects must therefore end in the reverse order of their making, or an older value would
  // replace a newer one.
  saved_ = std::exchange(installed_settings, std::move(settings));
}
ScopedPublishedPrimeSettings::~ScopedPublishedPrimeSettings() {
  std::lock_guard lock(settings_mutex);
  installed_settings = std::move(saved_);
}

Result<std::string> fetch_published_prime_page(PrimeBank bank, const PublishedPrimeSettings& settings) {
  const std::string& address = address_of(bank, settings);
  platform::HttpGetSettings get;
  get.overall_timeout = settings.deadline;
  // With no redirects followed, a 302 comes back as the answer itself and is refused by the status
  // checks below.
  get.redirect_limit = 0;
  // One byte over the largest page shows a page that is too large.
  get.body_limit = published_prime_page_limit + 1;
  get.headers = {"Cache-Control: no-cache"};
  get.test_root_file = settings.test_root_file;
  auto answer = platform::http_get(address, get);
  if (!answer) return fail(could_not_download + answer.error());
  // A status of 400 or more names the status and the address. Others that are not 200, such as 302
  // or 204, get the text below, and since this comes before the size check an empty 204 is not
  // reported as an empty page.
  if (answer->status >= 400) return fail(could_not_download + platform::http_status_text(address, answer->status));
  if (answer->status != 200) return fail(std::string(not_served));
  // A body of exactly 4,194,304 bytes passes and one byte more is refused.
  if (answer->body_over_limit || answer->body.empty() || answer->body.size() > published_prime_page_limit) {
    return fail(std::string(empty_or_large));
  }
  if (asks_for_captcha(answer->body)) return fail(std::string(asked_for_captcha));
  // The original bytes go out; the lowered and repaired copy served only the search.
  return std::move(answer->body);
}

Result<std::string> fetch_published_prime_bytes(PrimeBank bank) {
  try {
    return fetch_published_prime_page(bank, published_prime_settings());
  } catch (const std::exception& stopped) {
    return fail("The download stopped: " + std::string(stopped.what()));
  } catch (...) {
    return fail(std::string("The download stopped: the download ended without an answer."));
  }
}

Result<std::string> open_published_prime_page(PrimeBank bank) {
  // A named copy, because the address passed on below is a reference into it.
  const PublishedPrimeSettings settings = published_prime_settings();
  static constexpr std::array<std::string_view, 1> https = {"https"};
  auto opened = platform::open_web_address(address_of(bank, settings), https, settings.handler);
  if (!opened) return fail("Could not open the browser. " + opened.error());
  return std::string("null");
}

}  // namespace ledvik::lease
