/*
 * Hands over a cleaned ledger's text whole, telling a ledger that is not there (success holding
 * nothing) from one that cannot be used (a failure sentence). The published-pair reader decides
 * when the file is read and calls the local reader to do it.
 */
#include "paper_ledger/cleaned_gl_text.hpp"

#include <system_error>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::workpapers {

namespace {

Result<std::optional<std::string>> read_text_at(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // A status that cannot be had counts as no ledger, not as a failure.
  if (error || !std::filesystem::is_regular_file(status)) return std::optional<std::string>();
  auto read = platform::read_regular_file(path, max_cleaned_gl_text_bytes);
  if (!read) {
    switch (read.error().kind) {
      // The file can go or be replaced after the status check, so these give the same answer as a
      // missing file.
      case platform::ReadFailure::NotFound:
      case platform::ReadFailure::NotRegular: return std::optional<std::string>();
      case platform::ReadFailure::TooLarge: return fail(std::string("The cleaned general ledger is larger than 5 MiB."));
      case platform::ReadFailure::Unreadable:
      case platform::ReadFailure::Other: break;
    }
    return fail(std::string(cleaned_gl_unreadable));
  }
  if (!text::is_valid_utf8(*read)) return fail(std::string("The cleaned general ledger is not text."));
  return std::optional<std::string>(std::move(read).value());
}

}  // namespace

Result<std::optional<std::string>> read_cleaned_gl_text_at(const std::filesystem::path& path) {
  // The ledger tidy's published pair: read under its lock once a killed
  // export of it is finished.
  return papers::read_published_pair(
      papers::cleaned_ledger_pair(path), [&] { return read_text_at(path); },
      [](const papers::PairHoldFailure&) -> Result<std::optional<std::string>> {
        // A pair that cannot be held is a failure, since answering nothing would say there is no
        // ledger.
        return fail(std::string(cleaned_gl_unreadable));
      });
}

}  // namespace ledvik::workpapers
