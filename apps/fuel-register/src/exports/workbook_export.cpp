/*
 * Checks workbook bytes, asks the user for a place to save them and writes them there through
 * POSIX calls. export_evidence_workbook drives the rest: it checks the bytes, proposes a cleaned
 * name in the dialog, checks the chosen path, then hands over to write_workbook_file. Refusals
 * travel back as failed results carrying the text to show, while a cancelled dialog is a success
 * without a path. Nothing is kept between calls.
 */
#include "exports/workbook_export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "printing/sheet_printing.hpp"
#include "storage/state_files.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {

std::string workbook_error_text(int error) { return std::generic_category().message(error); }

// Closes the descriptor on every path out of the write.
class WorkbookFile {
 public:
  explicit WorkbookFile(int fd) : fd_(fd) {}
  WorkbookFile(const WorkbookFile&) = delete;
  WorkbookFile& operator=(const WorkbookFile&) = delete;
  ~WorkbookFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

Result<void> write_workbook_file(const fs::path& file, std::string_view bytes) {
  std::error_code ec;
  if (file.has_parent_path() && !fs::exists(file.parent_path(), ec)) {
    // Sets ec afresh, so an error left by the exists test above does not count as a failure here.
    fs::create_directories(file.parent_path(), ec);
    if (ec) return fail("Cannot create workbook folder: " + ec.message());
  }
  int fd = -1;
  // A signal can interrupt open before it finishes; that case is retried instead of being
  // reported.
  do {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail("Cannot create workbook file: " + workbook_error_text(errno));
  const WorkbookFile open_file(fd);
  // write may accept fewer bytes than asked, so the view shrinks by what was taken until it is
  // empty.
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(open_file.fd(), bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    // A return of zero sets no errno, so EIO stands in to give the message a reason.
    if (wrote <= 0) return fail("Cannot write workbook file: " + workbook_error_text(wrote < 0 ? errno : EIO));
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (::fsync(open_file.fd()) != 0) return fail("Cannot flush workbook file safely: " + workbook_error_text(errno));
  return ok();
}

}  // namespace

Result<void> check_workbook_bytes(std::string_view bytes) {
  if (bytes.empty()) return fail(std::string("Workbook export produced no data."));
  // Exactly 104,857,600 bytes still pass; one more is refused.
  if (bytes.size() > max_workbook_bytes) {
    return fail("Workbook export exceeds the " + std::to_string(max_workbook_bytes / (1024 * 1024)) +
                " MB local safety limit.");
  }
  if (bytes.size() < 4 || bytes.compare(0, 4, std::string_view("PK\x03\x04", 4)) != 0) {
    return fail(std::string("Workbook export is not a valid XLSX package."));
  }
  return ok();
}

std::string workbook_file_name(std::string_view suggested_name) {
  const std::string stem = sanitise_file_stem(suggested_name, "xlsx", default_workbook_stem);
  std::size_t cut = 0;
  // Steps over whole characters, so the cut never splits one. With 199 one-byte letters and then a
  // two-byte character, next becomes 201, the loop stops and cut stays 199.
  while (cut < stem.size()) {
    const std::size_t next = cut + text::decode_utf8_at(stem, cut).length;
    if (next > max_workbook_stem_bytes) break;
    cut = next;
  }
  return std::string(text::trim_white_space(std::string_view(stem).substr(0, cut))) + ".xlsx";
}

Result<std::optional<std::string>> export_evidence_workbook(std::span<const std::uint8_t> bytes,
                                                            std::string_view suggested_name) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  LEDVIK_TRY_VOID(check_workbook_bytes(view));
  platform::SaveDialogOptions options;
  options.title = "Export accountant evidence workbook";
  options.default_path = fs::path(workbook_file_name(suggested_name));
  options.filters = {{"Excel workbook", {"xlsx"}}};
  auto chosen = platform::save_dialog(options);
  if (!chosen) return fail(chosen.error());
  // The outer result tells whether the dialog worked, the inner optional whether the user chose
  // something.
  if (!chosen->has_value()) return std::optional<std::string>();
  const fs::path file = **chosen;
  // A relative path would be resolved against the process's working folder, not a place the user
  // picked.
  if (!file.is_absolute() || !file.has_filename()) return fail(std::string("Invalid workbook save path."));
  LEDVIK_TRY_VOID(check_workbook_bytes(view));
  LEDVIK_TRY_VOID(write_workbook_file(file, view));
  return std::optional<std::string>(path_text(file));
}

}  // namespace ledvik::fuel_register
