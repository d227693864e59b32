// A paper's save on a full disk: the writer stops as the atomic writer does
// when the device has no space left (its error taken from /dev/full), and the
// save says plainly that nothing was saved, the paper kept as it was.
#include "shared_files/paper_file.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "ledvik/core/files/atomic_stream.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::write_text;

struct Saved {
  std::string token;
};

// The error a write to a device with no space left gives.
int full_device_error() {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return ENOSPC;
  const char byte = 'x';
  const ssize_t written = ::write(fd, &byte, 1);
  const int error = written < 0 ? errno : 0;
  ::close(fd);
  return error;
}

TEST(PaperSaveOnAFullDisk, SaysNothingWasSavedAndKeepsThePaper) {
  const int error = full_device_error();
  ASSERT_EQ(error, ENOSPC);
  const std::string no_space = std::strerror(error);
  struct Case {
    const char* name;
    std::string failure;  // as the writer gives it
    std::string shown;
  };
  const Case cases[] = {
      {"writing the temporary", files::atomic_failure_text({files::AtomicStep::WriteTemporary, no_space}),
       std::string(disk_full_message)},
      {"making the temporary", files::atomic_failure_text({files::AtomicStep::CreateTemporary, no_space}),
       std::string(disk_full_message)},
      {"flushing the temporary", files::atomic_failure_text({files::AtomicStep::FlushTemporary, no_space}),
       std::string(disk_full_message)},
      {"making the folder", files::atomic_failure_text({files::AtomicStep::CreateFolder, no_space}),
       std::string(disk_full_message)},
      // After the paper's rename the outcome is not known: said as it stands.
      {"flushing the folder after the replace", files::atomic_failure_text({files::AtomicStep::FlushFolder, no_space}),
       files::atomic_failure_text({files::AtomicStep::FlushFolder, no_space})},
      {"another error", files::atomic_failure_text({files::AtomicStep::WriteTemporary, std::strerror(EACCES)}),
       files::atomic_failure_text({files::AtomicStep::WriteTemporary, std::strerror(EACCES)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path path = folder.path() / "trade-debtors-paper.json";
    write_text(path, "{\"saved\":1}");
    write_text(paper_backup_path(path), "{\"saved\":0}");
    const std::string token = core::source_sha256_hex(std::string_view("{\"saved\":1}")).value();
    const PaperFileRules rules{.size_limit = 1 << 20,
                               .encode_failed = "encode",
                               .too_large = "large",
                               .changed = "changed",
                               .read_back_missing = "missing",
                               .check = {},
                               .read = {}};
    const auto read = [](const fs::path& at) -> Result<std::optional<Saved>> {
      auto bytes = read_file_capped(at, 1 << 20);
      if (!bytes) return std::optional<Saved>();
      return std::optional<Saved>(Saved{core::source_sha256_hex(*bytes).value()});
    };
    const auto write = [&](const fs::path&) -> Result<void> { return fail(c.failure); };
    const auto saved = replace_paper_with_backup<Saved>(path, token, rules, read, write);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.shown);
    EXPECT_EQ(read_file_capped(path, 1 << 20).value(), "{\"saved\":1}");
  }
  EXPECT_EQ(save_step_failure(std::string(disk_full_message)), disk_full_message);

  // The windows tell this sentence from an uncertain save by its words.
  const auto page = read_file_capped(fs::path(LEDVIK_SOURCE_DIR) / "apps/workpapers/ui/src/windowApi.ts", 1 << 20);
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("export const diskFullText = '" + std::string(disk_full_message) + "';"), std::string::npos);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
