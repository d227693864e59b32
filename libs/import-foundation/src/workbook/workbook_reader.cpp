#include "ledvik/import/workbook/workbook_reader.hpp"

#include <cstring>

#include "ledvik/platform/zip/zip_archive.hpp"
#include "workbook/xlsx_reader.hpp"

namespace ledvik::import::workbook {

namespace {

Failure<WorkbookReadFailure> refused(WorkbookRefusal refusal) {
  return fail(WorkbookReadFailure{refusal, std::string(workbook_refusal_message(refusal))});
}

}  // namespace

Result<Workbook, WorkbookReadFailure> read_workbook(std::span<const std::uint8_t> bytes, const SourceLimits& limits) {
  // The same recognition as the container check.
  if (bytes.size() > limits.max_source_bytes) return refused(WorkbookRefusal::resource_limit);
  if (bytes.size() < 2) return refused(WorkbookRefusal::unsupported);
  if (bytes[0] == 0x09 && bytes[1] == 0x04) return refused(WorkbookRefusal::raw_legacy_biff);
  if (bytes.size() < 4) return refused(WorkbookRefusal::unsupported);
  static constexpr std::uint8_t kZip[4] = {0x50, 0x4B, 0x03, 0x04};
  if (std::memcmp(bytes.data(), kZip, 4) == 0) return detail::read_xlsx(bytes, limits);
  if (bytes.size() < 8) return refused(WorkbookRefusal::unsupported);
  static constexpr std::uint8_t kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (std::memcmp(bytes.data(), kCompound, 8) == 0) return detail::read_xls(bytes, limits);
  return refused(WorkbookRefusal::unsupported);
}

std::optional<std::uint64_t> declared_package_size(std::span<const std::uint8_t> bytes) {
  auto archive = platform::ZipArchive::open(bytes);
  if (!archive) return std::nullopt;
  std::uint64_t total = 0;
  for (std::size_t index = 0; index < archive->entry_count(); ++index) {
    auto info = archive->entry(index);
    if (!info || info->declared_size > UINT64_MAX - total) return std::nullopt;
    total += info->declared_size;
  }
  return total;
}

}  // namespace ledvik::import::workbook
