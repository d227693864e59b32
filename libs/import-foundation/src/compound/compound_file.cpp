/*
 * Reads an OLE compound file held in memory: checks its header and allocation tables once, then
 * looks up streams that sit directly under the root and copies out their bytes. open() runs
 * load(), which must go in order, because the FAT is needed to follow the directory, MiniFAT and
 * mini stream chains, and the root entry is needed to find the mini stream. The tables that load()
 * leaves in the object serve find_root_stream(), which turns a name into a directory id, and
 * read_stream(), which turns that id into bytes. Both allocation tables are followed by chain(),
 * which holds the bounds and loop checks.
 */
#include "compound/compound_file.hpp"

#include <algorithm>
#include <cstring>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::import::compound {

namespace {

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// Same value as kFreeSector, but used for directory links: it marks an absent child or sibling.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;

// Builds the value byte by byte in little-endian order, so it needs neither an aligned pointer nor
// a particular host byte order. The caller must have checked the bounds.
std::uint16_t u16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const std::uint8_t* p) noexcept {
  return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}

// Folds A to Z only. Bytes of multi-byte UTF-8 characters must match exactly, so accented letters
// that differ in case compare as different.
bool ascii_iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Converts units UTF-16 code units, terminator excluded, to UTF-8. A surrogate pair becomes one
// character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
// partner becomes U+FFFD, so bad names still yield valid code points.
std::string utf16_name(const std::uint8_t* p, std::size_t units) {
  std::string out;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t unit = u16(p + 2 * i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      std::uint32_t low = u16(p + 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        ledvik::text::append_utf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        ++i;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
    ledvik::text::append_utf8(out, static_cast<char32_t>(unit));
  }
  return out;
}

}  // namespace

Result<CompoundFile> CompoundFile::open(std::span<const std::uint8_t> bytes) {
  CompoundFile file;
  // load() reads everything through bytes_, so it has to be set first.
  file.bytes_ = bytes;
  LEDVIK_TRY_VOID(file.load());
  return file;
}

// Follows table from start until kEndOfChain and returns the sectors in stream order. A start of
// kEndOfChain gives an empty list, which is not an error. Since seen rejects repeats, the loop
// ends after at most table.size() steps. A chain longer than max_length fails here, but a shorter
// one is returned, so callers compare the size themselves.
Result<std::vector<std::uint32_t>> CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                                       std::uint64_t sector_limit, std::size_t max_length) const {
  std::vector<std::uint32_t> sectors;
  std::vector<bool> seen(table.size(), false);
  std::uint32_t sector = start;
  while (sector != kEndOfChain) {
    // Must come before seen and table are indexed. It also catches kFreeSector, which is larger
    // than any valid index.
    if (sector >= table.size() || sector >= sector_limit) return fail("a chain names a sector out of range");
    if (seen[sector]) return fail("a chain repeats a sector");
    if (sectors.size() >= max_length) return fail("a chain is longer than its stream");
    seen[sector] = true;
    sectors.push_back(sector);
    sector = table[sector];
  }
  return sectors;
}

Result<void> CompoundFile::load() {
  if (bytes_.size() < 512) return fail("shorter than a compound-file header");
  const std::uint8_t* h = bytes_.data();
  static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (std::memcmp(h, kSignature, 8) != 0) return fail("no compound-file signature");
  std::uint16_t major = u16(h + 26);
  if (u16(h + 28) != 0xFFFE) return fail("wrong byte-order mark");
  std::uint16_t shift = u16(h + 30);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return fail("unsupported version or sector size");
  if (u16(h + 32) != 6) return fail("wrong mini sector size");
  if (u32(h + 56) != kMiniStreamCutoff) return fail("wrong mini stream cutoff");
  sector_size_ = 1U << shift;
  // Version 4 headers fill a 4096-byte sector, so the 512-byte check above is not enough. Without
  // this the subtraction below would wrap.
  if (bytes_.size() < sector_size_) return fail("shorter than its header sector");
  // Rounds up so that a cut-off last sector still counts. With 512-byte sectors, 1300 bytes give
  // (1300 - 512 + 511) / 512 = 2, although sector 1 has only 276 bytes.
  sector_count_ = (bytes_.size() - sector_size_ + sector_size_ - 1) / sector_size_;
  std::uint32_t directory_sectors = u32(h + 40);
  std::uint32_t fat_sectors = u32(h + 44);
  std::uint32_t first_directory = u32(h + 48);
  std::uint32_t first_mini_fat = u32(h + 60);
  std::uint32_t mini_fat_sectors = u32(h + 64);
  std::uint32_t first_difat = u32(h + 68);
  std::uint32_t difat_sectors = u32(h + 72);
  if (major == 3 && directory_sectors != 0) return fail("version 3 header counts directory sectors");
  // Bounds the counts by the file size before they drive the reservations and loops below.
  if (fat_sectors == 0 || fat_sectors > sector_count_ || difat_sectors > sector_count_ ||
      mini_fat_sectors > sector_count_) {
    return fail("header counts do not fit the file");
  }
  const std::size_t per_sector = sector_size_ / 4;
  // Returns a sector only if all of it is in the file, as tables are read whole. Sector 0 starts
  // one sector in, after the header. Stream data does not use this, since a stream may end inside
  // a cut-off last sector.
  auto full_sector = [&](std::uint32_t sector) -> const std::uint8_t* {
    if (sector >= sector_count_) return nullptr;
    std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * sector_size_;
    if (offset + sector_size_ > bytes_.size()) return nullptr;
    return bytes_.data() + offset;
  };

  // The DIFAT: the FAT's own sectors.
  std::vector<std::uint32_t> fat_list;
  fat_list.reserve(fat_sectors);
  // The header holds the first 109 FAT sector numbers, ending at byte 512. Further ones come from
  // DIFAT sectors.
  for (std::size_t i = 0; i < 109 && fat_list.size() < fat_sectors; ++i) fat_list.push_back(u32(h + 76 + 4 * i));
  std::vector<bool> structural(sector_count_, false);
  std::uint32_t difat = first_difat;
  std::uint32_t difat_seen = 0;
  while (fat_list.size() < fat_sectors) {
    if (difat_seen == difat_sectors) return fail("the DIFAT is shorter than its FAT");
    const std::uint8_t* data = full_sector(difat);
    if (data == nullptr) return fail("a DIFAT sector is out of range");
    // structural is shared by the DIFAT and FAT loops, so a repeated sector, or one claimed by
    // both, is refused. The index is valid because full_sector() has already accepted it.
    if (structural[difat]) return fail("the DIFAT repeats a sector");
    structural[difat] = true;
    ++difat_seen;
    // The last slot links to the next DIFAT sector, so a 512-byte sector supplies 127 FAT sector
    // numbers, not 128.
    for (std::size_t i = 0; i + 1 < per_sector && fat_list.size() < fat_sectors; ++i) fat_list.push_back(u32(data + 4 * i));
    difat = u32(data + 4 * (per_sector - 1));
  }
  if (difat_seen != difat_sectors) return fail("the DIFAT does not agree with the header");
  if (difat_sectors > 0 && difat != kEndOfChain && difat != kFreeSector) return fail("the DIFAT chain does not end");
  if (difat_sectors == 0 && first_difat != kEndOfChain && first_difat != kFreeSector) {
    return fail("the DIFAT start does not agree with the header");
  }

  fat_.reserve(static_cast<std::size_t>(fat_sectors) * per_sector);
  for (std::uint32_t sector : fat_list) {
    const std::uint8_t* data = full_sector(sector);
    if (data == nullptr) return fail("a FAT sector is out of range");
    if (structural[sector]) return fail("the FAT repeats a sector");
    structural[sector] = true;
    for (std::size_t i = 0; i < per_sector; ++i) fat_.push_back(u32(data + 4 * i));
  }

  // The directory.
  LEDVIK_TRY(auto directory, chain(first_directory, fat_, sector_count_, sector_count_));
  if (directory.empty()) return fail("the directory is empty");
  // Only version 4 headers count the directory's sectors; for version 3 the chain alone sets the
  // length.
  if (major == 4 && directory.size() != directory_sectors) return fail("the directory does not agree with the header");
  const std::size_t per_directory_sector = sector_size_ / 128;
  entries_.reserve(directory.size() * per_directory_sector);
  for (std::uint32_t sector : directory) {
    const std::uint8_t* data = full_sector(sector);
    if (data == nullptr) return fail("a directory sector is out of range");
    for (std::size_t k = 0; k < per_directory_sector; ++k) {
      const std::uint8_t* e = data + 128 * k;
      DirectoryEntry entry;
      entry.type = e[66];
      // Unused slots are stored too, because links between entries are indexes into entries_ and
      // skipping one would shift the rest.
      if (entry.type != 0) {
        std::uint16_t name_bytes = u16(e + 64);
        if (name_bytes < 2 || name_bytes > 64 || name_bytes % 2 != 0) return fail("a directory name is malformed");
        // The stored length is in bytes and includes the terminator: 10 bytes mean 4 code units.
        entry.name = utf16_name(e, name_bytes / 2 - 1);
        if (entry.type != 1 && entry.type != 2 && entry.type != 5) return fail("a directory entry has an unknown type");
      }
      entry.left = u32(e + 68);
      entry.right = u32(e + 72);
      entry.child = u32(e + 76);
      entry.start_sector = u32(e + 116);
      // In version 3 only the low 32 bits of the size field are used.
      entry.size = major == 3 ? u32(e + 120) : u64(e + 120);
      entries_.push_back(std::move(entry));
    }
  }
  if (entries_[0].type != 5) return fail("the first directory entry is not the root");

  // The MiniFAT and the mini stream.
  LEDVIK_TRY(auto mini_fat_chain, chain(first_mini_fat, fat_, sector_count_, sector_count_));
  // A file without a MiniFAT passes with a start of kEndOfChain and a count of 0.
  if (mini_fat_chain.size() != mini_fat_sectors) return fail("the MiniFAT does not agree with the header");
  for (std::uint32_t sector : mini_fat_chain) {
    const std::uint8_t* data = full_sector(sector);
    if (data == nullptr) return fail("a MiniFAT sector is out of range");
    for (std::size_t i = 0; i < per_sector; ++i) mini_fat_.push_back(u32(data + 4 * i));
  }
  // The root entry's size and start sector describe the mini stream, the container for small
  // streams.
  mini_stream_size_ = entries_[0].size;
  if (mini_stream_size_ > 0) {
    std::uint64_t needed = (mini_stream_size_ + sector_size_ - 1) / sector_size_;
    if (needed > sector_count_) return fail("the mini stream is larger than the file");
    LEDVIK_TRY(auto sectors, chain(entries_[0].start_sector, fat_, sector_count_, static_cast<std::size_t>(needed)));
    if (sectors.size() != needed) return fail("the mini stream chain does not agree with its size");
    mini_stream_sectors_ = std::move(sectors);
  }

  // The root storage's children, walked through the sibling tree.
  std::vector<bool> visited(entries_.size(), false);
  std::vector<std::uint32_t> pending;
  if (entries_[0].child != kNoStream) pending.push_back(entries_[0].child);
  while (!pending.empty()) {
    std::uint32_t id = pending.back();
    pending.pop_back();
    // Entry 0 is the root, which cannot be its own descendant.
    if (id >= entries_.size() || id == 0) return fail("a directory link is out of range");
    if (visited[id]) return fail("the directory tree repeats an entry");
    visited[id] = true;
    const DirectoryEntry& entry = entries_[id];
    if (entry.type == 0) return fail("the directory tree names an unused entry");
    // Only sibling links are followed. The child of a nested storage is never pushed, so streams
    // inside it are not listed.
    if (entry.type == 2) root_streams_.push_back(id);
    if (entry.left != kNoStream) pending.push_back(entry.left);
    if (entry.right != kNoStream) pending.push_back(entry.right);
  }
  // Puts ids in directory order, whatever the tree's shape, so that find_root_stream() returns the
  // lowest id when names are equal.
  std::sort(root_streams_.begin(), root_streams_.end());
  return ok();
}

std::optional<std::uint32_t> CompoundFile::find_root_stream(std::string_view name) const {
  for (std::uint32_t id : root_streams_) {
    if (ascii_iequals(entries_[id].name, name)) return id;
  }
  return std::nullopt;
}

// Precondition: id is a valid index into entries_, such as find_root_stream() returns. An
// oversized stream is still read up to max_bytes + 1 bytes, so damage found in that part is
// reported as damaged rather than too_large.
Result<std::vector<std::uint8_t>, StreamReadFailure> CompoundFile::read_stream(std::uint32_t id,
                                                                              std::uint64_t max_bytes) const {
  const DirectoryEntry& entry = entries_[id];
  const bool too_large = entry.size > max_bytes;
  const std::uint64_t wanted = too_large ? max_bytes + 1 : entry.size;
  std::vector<std::uint8_t> out;
  if (wanted > bytes_.size() && entry.size >= kMiniStreamCutoff) return fail(StreamReadFailure::damaged);
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, bytes_.size())));
  if (entry.size < kMiniStreamCutoff) {
    std::uint64_t needed = (entry.size + kMiniSectorSize - 1) / kMiniSectorSize;
    std::uint64_t mini_sectors = mini_stream_size_ / kMiniSectorSize;
    // Here needed comes from the full entry size even when the stream is too large, so the chain
    // must match exactly. An empty stream needs a start of kEndOfChain.
    auto sectors = chain(entry.start_sector, mini_fat_, mini_sectors, static_cast<std::size_t>(needed));
    if (!sectors || sectors->size() != needed) return fail(StreamReadFailure::damaged);
    for (std::uint32_t mini : *sectors) {
      std::uint64_t offset = static_cast<std::uint64_t>(mini) * kMiniSectorSize;
      std::uint64_t take = std::min<std::uint64_t>(kMiniSectorSize, wanted - out.size());
      while (take > 0) {
        // Maps a mini sector to the file through the mini stream's own sectors. With 512-byte
        // sectors, mini sector 9 is at offset 576: index 1, 64 bytes in.
        std::uint64_t index = offset / sector_size_;
        std::uint64_t within = offset % sector_size_;
        if (index >= mini_stream_sectors_.size()) return fail(StreamReadFailure::damaged);
        std::uint64_t file_offset = (static_cast<std::uint64_t>(mini_stream_sectors_[index]) + 1) * sector_size_ + within;
        std::uint64_t piece = std::min<std::uint64_t>(take, sector_size_ - within);
        if (file_offset + piece > bytes_.size()) return fail(StreamReadFailure::damaged);
        out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(file_offset),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(file_offset + piece));
        offset += piece;
        take -= piece;
      }
    }
  } else {
    std::uint64_t needed = (wanted + sector_size_ - 1) / sector_size_;
    if (needed > sector_count_) return fail(StreamReadFailure::damaged);
    // For an oversized stream the chain covers more than is read, so it may run past needed. With
    // max_bytes 10000 and 512-byte sectors, needed is 20, and a longer chain is accepted.
    auto sectors = chain(entry.start_sector, fat_, sector_count_, too_large ? sector_count_ : static_cast<std::size_t>(needed));
    if (!sectors || sectors->size() < needed) return fail(StreamReadFailure::damaged);
    if (!too_large && sectors->size() != needed) return fail(StreamReadFailure::damaged);
    for (std::size_t i = 0; i < needed; ++i) {
      std::uint64_t file_offset = (static_cast<std::uint64_t>((*sectors)[i]) + 1) * sector_size_;
      std::uint64_t piece = std::min<std::uint64_t>(sector_size_, wanted - out.size());
      // Checks just the bytes taken, so a stream may end in a cut-off last sector.
      if (file_offset + piece > bytes_.size()) return fail(StreamReadFailure::damaged);
      out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(file_offset),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(file_offset + piece));
    }
  }
  if (too_large) return fail(StreamReadFailure::too_large);
  return out;
}

}  // namespace ledvik::import::compound
