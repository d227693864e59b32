/*
 * Takes a picked workbook from its path to bytes held in memory and hands them back on request.
 * The keep method runs its checks and the file read before it takes the mutex, so a slow disk
 * holds up no reader. read_bytes and discard then find the pick by the token that keep gave out,
 * and the mutex guards the one slot in all three.
 */
#include "opening_balance/commands/workbook_store.hpp"

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::engagement_setup::opening_balance {

namespace {

// Folds ASCII capitals only, so "Book.XLSX" passes, while "book.xls" fails on the length test with
// its four characters.
bool is_xlsx(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  if (extension.size() != 5 || !text::is_valid_utf8(extension)) return false;
  const std::string_view wanted = ".xlsx";
  for (std::size_t i = 0; i < 5; ++i) {
    char c = extension[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != wanted[i]) return false;
  }
  return true;
}

// A password-protected .xlsx is no zip package but a compound document
// holding the encrypted package under this stream name (UTF-16 in its
// directory), as the page tells it apart too, so it can say how to go on.
bool is_protected_workbook(std::string_view content) {
  static constexpr std::string_view compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  if (!content.starts_with(compound)) return false;
  // Each ASCII letter followed by a zero byte is its UTF-16 little-endian form, so the 16 letters
  // make a search key of 32 bytes.
  std::string stream_name;
  for (const char c : std::string_view("EncryptedPackage")) {
    stream_name += c;
    stream_name += '\0';
  }
  return content.find(stream_name) != std::string_view::npos;
}

}  // namespace

Result<PickedWorkbook> SelectedWorkbookStore::keep(const std::filesystem::path& path, std::string_view canonical_root,
                                                   std::string_view client_name, std::string_view year_end) {
  if (!is_xlsx(path)) return fail(std::string("WORKBOOK_UNSUPPORTED_TYPE"));
  auto bytes = platform::read_user_file(path, workbook_size_limit);
  if (!bytes) {
    return fail(std::string(bytes.error().kind == platform::ReadFailure::TooLarge ? "WORKBOOK_TOO_LARGE"
                                                                                  : "WORKBOOK_READ_FAILED"));
  }
  const std::string& content = *bytes;
  if (content.size() < 4 || content.compare(0, 4, std::string_view("PK\x03\x04", 4)) != 0)
    return fail(std::string(is_protected_workbook(content) ? "WORKBOOK_PROTECTED" : "WORKBOOK_MALFORMED"));
  const std::string basename = path.filename().string();
  if (!text::is_valid_utf8(basename)) return fail(std::string("WORKBOOK_READ_FAILED"));
  // Drawn after the last check, so a refused pick uses up no number. The atomic keeps the tokens
  // of two simultaneous picks apart although the mutex is not held yet.
  const std::uint64_t number = counter_.fetch_add(1);
  // The size is taken here because `content` refers into `bytes`, which is moved into the slot
  // below; `content` must not be read after that move.
  PickedWorkbook picked{"wb-" + std::to_string(number), basename, content.size()};
  std::lock_guard lock(mutex_);
  slot_ = Selected{picked.token, basename, std::string(canonical_root), std::string(client_name),
                   std::string(year_end), std::move(bytes).value()};
  return picked;
}

Result<std::string> SelectedWorkbookStore::read_bytes(std::string_view token, std::string_view canonical_root,
                                                      std::string_view client_name, std::string_view year_end) const {
  std::string copy;
  {
    std::lock_guard lock(mutex_);
    // An outdated token, another client or year end and an empty slot all end in the same code, so
    // the caller can't tell which one it was.
    if (!slot_ || slot_->token != token || slot_->root != canonical_root || slot_->client_name != client_name ||
        slot_->year_end != year_end)
      return fail(std::string("WORKBOOK_SELECTION_EXPIRED"));
    // Copied while the lock is held, since a keep or discard on another thread could replace or
    // free the string.
    copy = slot_->bytes;
  }
  return copy;
}

void SelectedWorkbookStore::discard(std::string_view token) {
  std::lock_guard lock(mutex_);
  // A late discard of "wb-0" after "wb-1" was kept does nothing, so it can't drop the newer pick.
  if (slot_ && slot_->token == token) slot_.reset();
}

SelectedWorkbookStore& selected_workbook_store() {
  static SelectedWorkbookStore store;
  return store;
}

std::string picked_workbook_json(const PickedWorkbook& picked) {
  return "{\"token\":" + platform::json_quote(picked.token) + ",\"basename\":" + platform::json_quote(picked.basename) +
         ",\"size\":" + std::to_string(picked.size) + "}";
}

}  // namespace ledvik::engagement_setup::opening_balance
