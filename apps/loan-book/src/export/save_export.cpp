/*
 * Turns a suggested report name into a file on disk, and opens the rate pages. A save runs in one
 * line: the name is cleaned, the cleaned name shapes the dialog, and the bytes go to the path the
 * user picks. Cleaning works on code points, so accented letters survive while control characters
 * and odd spaces do not. Failures come back as text for the user; a cancelled dialog is a success
 * without a path.
 */
#include "export/save_export.hpp"

#include <cctype>
#include <vector>

#include "ledvik/program_kit/file_names/save_choice.hpp"

namespace ledvik::loan_book {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view no_data = "That report produced no data. Nothing was saved.";
constexpr std::string_view unusable_location = "That save location cannot be used. Nothing was saved.";

// One UTF-8 character at `at`: its code point and length (a broken byte is
// taken as one character; the bridge hands on only valid UTF-8).
std::pair<char32_t, std::size_t> next_code_point(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // A broken or cut-off character counts as one byte, so the caller always moves forward and
  // nothing is read past the end. U+FFFD is neither unsafe nor white space, so that byte is copied
  // as it is.
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  // The mask keeps the payload bits of the first byte. For C3 A9 the length is 2, C3 & 1F is 3,
  // and 3 shifted by 6 with 29 added gives E9, the letter é.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (next & 0x3F);
  }
  return {cp, length};
}

bool unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The cast is needed because `isalnum` is undefined for negative values, and the limit keeps out
// bytes a locale might count as letters.
bool ascii_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80; }

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

}  // namespace

Result<void, std::string> open_rate_page(std::string_view url, const platform::DesktopHandler& handler) {
  // The whole address is compared, so even an added slash is refused before anything starts.
  if (url != prime_rate_page && url != official_rate_page)
    return fail(std::string("Ledvik will only open the published SARS or FNB rate source."));
  constexpr std::string_view https[] = {"https"};
  auto opened = platform::open_web_address_and_wait(url, https, handler);
  if (!opened) return fail("Could not open the browser. " + opened.error());
  return ok();
}

std::string clean_report_name(std::string_view suggested) {
  // Steps 1 and 2: unsafe characters and control characters become spaces,
  // then white space is collapsed to single spaces between pieces.
  std::string collapsed;
  bool pending_space = false;
  for (std::size_t at = 0; at < suggested.size();) {
    auto [cp, length] = next_code_point(suggested, at);
    const bool unsafe = cp == '"' || cp == '*' || cp == '/' || cp == ':' || cp == '<' || cp == '>' || cp == '?' ||
                        cp == '\\' || cp == '|' || cp <= 31 || (cp >= 127 && cp <= 159);
    if (unsafe || unicode_space(cp)) {
      // A space is only remembered here and written before the next kept character, so none ends
      // up at the start or the end of the name.
      pending_space = !collapsed.empty();
    } else {
      if (pending_space) collapsed.push_back(' ');
      pending_space = false;
      collapsed.append(suggested.substr(at, length));
    }
    at += length;
  }
  // Step 3: a short ASCII extension, lower-cased.
  std::string stem = collapsed;
  std::string extension;
  const auto dot = collapsed.rfind('.');
  if (dot != std::string::npos) {
    // Only the part after the last dot counts, and its length is measured in bytes: "xlsx" passes,
    // "abcdef" stays part of the name.
    const std::string after = collapsed.substr(dot + 1);
    bool short_ascii = !after.empty() && after.size() <= 5;
    for (char c : after) short_ascii = short_ascii && ascii_alnum(c);
    if (short_ascii) {
      for (char c : after) extension.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      stem = trimmed(collapsed.substr(0, dot));
    }
  }
  // Step 4: an empty name.
  if (stem.empty()) stem = "Loan Book report";
  return extension.empty() ? stem : stem + "." + extension;
}

platform::SaveDialogOptions report_save_options(const std::string& cleaned) {
  platform::SaveDialogOptions options;
  options.title = "Save the Loan Book report";
  options.default_path = fs::path(cleaned);
  const auto dot = cleaned.rfind('.');
  // The comparison below is case-sensitive and relies on `clean_report_name` having lower-cased
  // the extension.
  const std::string extension = dot == std::string::npos ? std::string() : cleaned.substr(dot + 1);
  if (extension == "pdf") options.filters = {{"PDF", {"pdf"}}};
  else if (extension == "xlsx") options.filters = {{"Excel", {"xlsx"}}};
  return options;
}

Result<std::optional<fs::path>, std::string> save_report(std::string_view suggested,
                                                         std::span<const std::uint8_t> bytes) {
  // Checked first, so the user is not asked for a place to save nothing.
  if (bytes.empty()) return fail(std::string(no_data));
  auto chosen = platform::save_dialog(report_save_options(clean_report_name(suggested)));
  if (!chosen) return fail(chosen.error());
  // The outer result says whether the dialog worked, the inner optional whether a path was chosen.
  if (!*chosen) return std::optional<fs::path>();
  const fs::path path = **chosen;
  if (!path.is_absolute() || !path.has_filename()) return fail(std::string(unusable_location));

  LEDVIK_TRY_VOID(program_kit::write_chosen_file(path, bytes));
  return std::optional<fs::path>(path);
}

}  // namespace ledvik::loan_book
