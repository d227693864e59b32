/*
 * Publishes a JSON packet into an engagement folder under that engagement's locks.
 * store_shared_packet checks the schema name and the launch details, then passes the value to
 * write_locked_packet, which does no such checks itself. The first failure ends the work and
 * becomes the result.
 */
#include "file_papers/packets/shared_packets.hpp"

#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

Result<fs::path> write_locked_packet(const fs::path& root, std::string_view client_name, std::string_view year_end,
                                     std::string_view file_name, const json::Value& value) {
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(root, client_name, year_end));
  LEDVIK_TRY(papers::HeldLocks locks, papers::open_engagement_locks(folder));
  // Checked with the locks already held, so another holder of the same locks cannot change the
  // engagement between the check and the write.
  LEDVIK_TRY_VOID(papers::check_engagement_identity(root, client_name, year_end));
  const fs::path path = folder / file_name;
  LEDVIK_TRY_VOID(files::write_json_atomic(path, value));
  papers::release_file_locks(locks);
  return path;
}

Result<fs::path> store_shared_packet(const fs::path& root, std::string_view client_name, std::string_view year_end,
                                     std::string_view file_name, std::string_view schema, const json::Value& value) {
  // A value that is no object, has no schema or has one that is not text ends as a null pointer
  // and gets the same refusal as a wrong name.
  const json::Value* named = value.is_object() ? value.find("schema") : nullptr;
  const std::string* text = named != nullptr ? named->as_text() : nullptr;
  if (text == nullptr || *text != schema) return fail("The packet must use schema " + std::string(schema) + ".");
  if (text::trim_white_space(client_name).empty() || text::trim_white_space(year_end).empty()) {
    return fail(std::string("The packet has no client and year end, so it cannot go into a Ledvik folder."));
  }
  return write_locked_packet(root, client_name, year_end, file_name, value);
}

}  // namespace ledvik::workpapers
