/*
 * Turns the platform's bounded regular-file read into the sentences or coded errors that callers
 * show. The plain read maps each failure kind to a sentence; the workbook read puts a size check
 * before that same read and a container check after it. No state is kept between calls, and
 * accepted bytes come back whole in one string.
 */
#include "shared_files/shared_files.hpp"

#include <span>
#include <system_error>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::workpapers {

Result<std::string> read_file_capped(const std::filesystem::path& path, std::uint64_t limit) {
  auto bytes = platform::read_regular_file(path, limit);
  if (bytes) return std::move(bytes).value();
  switch (bytes.error().kind) {
    case platform::ReadFailure::TooLarge: return fail(std::string(file_too_large_message));
    case platform::ReadFailure::Unreadable: return fail(std::string(file_not_read_message));
    // A missing path, a non-regular file and any other failure share the sentence after the
    // switch.
    case platform::ReadFailure::NotFound:
    case platform::ReadFailure::NotRegular:
    case platform::ReadFailure::Other: break;
  }
  return fail(std::string(file_not_opened_message));
}

Result<std::string> write_json_indented(const json::Value& value) { return json::to_pretty_text(value); }

Result<std::string, errors::CommandError> read_import_workbook_file(const std::filesystem::path& path) {
  const auto read_failed = [] {
    return fail(errors::CommandError(std::string(workbook_read_failed_code), std::string(workbook_read_failed_message)));
  };
  const auto invalid = [](std::string_view message) {
    return fail(errors::CommandError(std::string(trial_balance_measure_invalid_code), std::string(message)));
  };
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return read_failed();
  // Only a regular file has a size to ask for; anything else goes on to the read, which refuses
  // it.
  if (std::filesystem::is_regular_file(status)) {
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return read_failed();
    // Strictly greater: 52,428,800 bytes pass, 52,428,801 are refused before any are read.
    if (size > import_workbook_limit) return invalid(workbook_too_large_message);
  }
  auto bytes = platform::read_regular_file(path, import_workbook_limit);
  if (!bytes) {
    // A file that grew past the limit after its size was taken.
    if (bytes.error().kind == platform::ReadFailure::TooLarge) return invalid(workbook_too_large_message);
    return read_failed();
  }
  // A view into the string, so the bytes are moved out only after the verdict.
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  import::LimitReached reached;
  auto verdict = import::sniff_workbook_container(std::span<const std::uint8_t>(data, bytes->size()),
                                                  import::SourceLimits{}, &reached);
  if (!verdict) return invalid(import::workbook_refusal_message(verdict.error(), reached));
  return std::move(bytes).value();
}

}  // namespace ledvik::workpapers
