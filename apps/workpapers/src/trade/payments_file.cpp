/*
 * Reads one CSV of the user's choosing whole into memory, under a size cap, and hands back its
 * bare file name with the bytes.
 */
#include "trade/payments_file.hpp"

#include <string>
#include <utility>

#include "ledvik/platform/dialogs/dialogs.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

Result<PaymentsFile> read_payments_file(const std::filesystem::path& path) {
  auto bytes = read_file_capped(path, payments_source_limit);
  if (!bytes) {
    // The shared reader's too-large failure is known by its text and swapped for the payments
    // wording; other failures pass on as they are.
    if (bytes.error() == file_too_large_message) return fail(std::string(payments_too_large_message));
    return fail(bytes.error());
  }
  return PaymentsFile{path.filename().string(), std::move(*bytes)};
}

Result<std::optional<PaymentsFile>> pick_payments_file() {
  platform::OpenDialogOptions options;
  options.title = "Import post-year-end payments CSV";
  options.filters = {{"Payments CSV", {"csv"}}};
  LEDVIK_TRY(auto chosen, platform::open_dialog(options));
  // An empty list counts as a cancel too, which keeps front() below valid.
  if (!chosen || chosen->empty()) return std::optional<PaymentsFile>();
  LEDVIK_TRY(PaymentsFile file, read_payments_file(chosen->front()));
  return std::optional<PaymentsFile>(std::move(file));
}

}  // namespace ledvik::workpapers
