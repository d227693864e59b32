/*
 * Stores and reads back the borrowings disclosure handoff, one JSON packet kept in the
 * engagement's folder. Saving checks the schema, client and year end before it looks for the
 * folder or writes; opening finds the same file and checks the schema again, since the text on
 * disk may have changed in between. Both use the same size limit.
 */
#include "file_papers/packets/borrowings_handoff.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

// False for a missing member and for one that is not text; otherwise an exact comparison.
bool text_member_is(const json::Value& value, std::string_view key, std::string_view expected) {
  const json::Value* member = value.find(key);
  const std::string* text = member != nullptr ? member->as_text() : nullptr;
  return text != nullptr && *text == expected;
}

}  // namespace

Result<fs::path> save_borrowings_handoff(const fs::path& root, std::string_view client_name, std::string_view year_end,
                                         const json::Value& packet) {
  if (!packet.is_object() || !text_member_is(packet, "schema", borrowings_handoff_schema)) {
    return fail(std::string("This is not a borrowings disclosure handoff."));
  }
  // Compared with the names as the caller gave them, without trimming or folding case.
  if (!text_member_is(packet, "client", client_name) || !text_member_is(packet, "yearEnd", year_end)) {
    return fail(std::string("This borrowings handoff belongs to a different client or year."));
  }
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(root, client_name, year_end));
  auto text = write_json_indented(packet);
  if (!text) return fail(std::string("The borrowings handoff could not be written."));
  // Counts the bytes of the indented text, and exactly the limit still passes.
  if (text->size() > borrowings_handoff_limit) return fail(std::string("The borrowings handoff is too large to save."));
  const fs::path path = folder / borrowings_handoff_file;
  LEDVIK_TRY_VOID(files::write_file_atomic(path, *text));
  return path;
}

Result<json::Value> open_borrowings_handoff(const fs::path& root, std::string_view client_name,
                                                           std::string_view year_end) {
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(root, client_name, year_end));
  const fs::path path = folder / borrowings_handoff_file;
  std::error_code ignored;
  // No handoff yet is a normal answer, a JSON null and not a failure. The name itself is examined,
  // so a link with a missing target counts as present and goes on to the read.
  if (!fs::exists(fs::symlink_status(path, ignored))) return json::Value(nullptr);
  auto text = platform::read_regular_file(path, borrowings_handoff_limit);
  if (!text) return fail(std::string(borrowings_handoff_unreadable));
  auto value = json::read_strict_json_value(*text);
  // A failed read, bad JSON and a wrong schema all give the same sentence.
  if (!value || !value->is_object() || !text_member_is(*value, "schema", borrowings_handoff_schema)) {
    return fail(std::string(borrowings_handoff_unreadable));
  }
  return std::move(*value);
}

}  // namespace ledvik::workpapers
