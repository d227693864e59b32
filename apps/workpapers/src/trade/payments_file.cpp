#include "trade/payments_file.hpp"

#include <string>
#include <utility>

#include "ledvik/platform/dialogs/dialogs.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

Result<json::Value> read_payments_file(const std::filesystem::path& path) {
  auto bytes = read_file_capped(path, payments_source_limit);
  if (!bytes) {
    if (bytes.error() == file_too_large_message) return fail(std::string(payments_too_large_message));
    return fail(bytes.error());
  }
  json::Array list;
  list.reserve(bytes->size());
  for (char c : *bytes) list.emplace_back(static_cast<std::int64_t>(static_cast<unsigned char>(c)));
  json::Object out;
  out.insert_or_assign("name", json::Value(path.filename().string()));
  out.insert_or_assign("bytes", json::Value(std::move(list)));
  return json::Value(std::move(out));
}

Result<json::Value> pick_payments_file() {
  platform::OpenDialogOptions options;
  options.title = "Import post-year-end payments CSV";
  options.filters = {{"Payments CSV", {"csv"}}};
  LEDVIK_TRY(auto chosen, platform::open_dialog(options));
  if (!chosen || chosen->empty()) return json::Value(nullptr);
  return read_payments_file(chosen->front());
}

}  // namespace ledvik::workpapers
