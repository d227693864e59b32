/*
 * Builds the archive in one pass over the descriptor. Each add appends a local header and the
 * deflated data, then goes back to patch the compressed size, and keeps a record of the entry in
 * memory. Those records become the central directory when finish runs, so finish comes last and
 * once. Local headers and directory entries both take their offsets from position_, a running
 * count of the bytes appended, so every append has to go through write.
 */
#include "backup/zip_writer.hpp"

#include "backup/file_io.hpp"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace ledvik::launcher {

namespace {

// The largest 32-bit value is itself reserved: in a directory field it means that the real number
// is in a zip64 record. That is why the tests below use >= and not >.
constexpr std::uint32_t classic_limit = 0xFFFFFFFFu;
// The day sits in the low five bits, the month in the next four and the years since 1980 above
// them: (0 << 9) | (1 << 5) | 1 is 0x0021.
constexpr std::uint16_t dos_date = 0x0021;  // 1980-01-01
constexpr std::uint16_t dos_time = 0;
constexpr std::uint16_t version_needed = 20;
constexpr std::uint16_t version_needed_zip64 = 45;
constexpr std::uint16_t made_on_unix = (3u << 8) | 20u;
// The Unix file mode belongs in the upper 16 bits of the external attributes, giving 0x81A40000.
constexpr std::uint32_t regular_file_644 = 0100644u << 16;
constexpr std::uint16_t language_encoding_flag = 1u << 11;

// Collects header fields in the little-endian order zip requires, whatever the machine's own
// order. Each put keeps only the low bytes of its value, so callers check or cap the range first.
class Bytes {
 public:
  void u16(std::uint64_t v) { put(v, 2); }
  void u32(std::uint64_t v) { put(v, 4); }
  void u64(std::uint64_t v) { put(v, 8); }
  void text(std::string_view t) { out_.insert(out_.end(), t.begin(), t.end()); }
  [[nodiscard]] std::span<const std::uint8_t> view() const { return out_; }
  void clear() { out_.clear(); }

 private:
  void put(std::uint64_t v, int count) {
    for (int i = 0; i < count; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> out_;
};

bool plain_ascii(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

Result<void> ZipWriter::write(std::span<const std::uint8_t> bytes) {
  LEDVIK_TRY_VOID(write_all(fd_, bytes));
  position_ += bytes.size();
  return ok();
}

Result<void> ZipWriter::add(std::string_view name, std::span<const std::uint8_t> bytes) {
  // Also keeps the cast to zlib's 32-bit avail_in below from cutting the length short.
  if (bytes.size() >= classic_limit) {
    return fail(std::string("a single file of 4 GiB or more cannot be stored"));
  }
  if (name.size() > std::numeric_limits<std::uint16_t>::max()) return fail(std::string("the name is too long"));
  Central entry;
  entry.name = std::string(name);
  entry.crc = static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
  entry.size = bytes.size();
  entry.offset = position_;

  // The header first, its compressed size filled in once the data is written.
  Bytes header;
  header.u32(0x04034b50);
  header.u16(version_needed);
  header.u16(plain_ascii(name) ? 0 : language_encoding_flag);
  header.u16(Z_DEFLATED);
  header.u16(dos_time);
  header.u16(dos_date);
  header.u32(entry.crc);
  header.u32(0);
  header.u32(entry.size);
  header.u16(name.size());
  header.u16(0);
  header.text(name);
  LEDVIK_TRY_VOID(write(header.view()));

  // Deflate at level 6, raw, a chunk of output at a time.
  z_stream stream{};
  // The negative window size leaves out the zlib header and checksum, as a zip entry carries its
  // own CRC.
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return fail(std::string("the compressor cannot start"));
  }
  deflated_.resize(256 * 1024);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  const std::uint64_t data_start = position_;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = deflated_.data();
    stream.avail_out = static_cast<uInt>(deflated_.size());
    // All the input is supplied up front, so every call asks to finish; Z_OK only means the output
    // chunk filled up and another round is needed.
    status = deflate(&stream, Z_FINISH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      deflateEnd(&stream);
      return fail(std::string("the compressor failed"));
    }
    const std::size_t produced = deflated_.size() - stream.avail_out;
    if (auto wrote = write(std::span(deflated_.data(), produced)); !wrote) {
      deflateEnd(&stream);
      return wrote;
    }
  }
  deflateEnd(&stream);
  entry.compressed = position_ - data_start;
  // Deflate can slightly enlarge incompressible data, so an input just under the limit may still
  // end up over it.
  if (entry.compressed >= classic_limit) {
    return fail(std::string("a single file of 4 GiB or more cannot be stored"));
  }
  Bytes size;
  size.u32(entry.compressed);
  // The compressed size follows 18 bytes of header: the signature (4), five 16-bit fields (10) and
  // the CRC (4).
  LEDVIK_TRY_VOID(write_at(size.view(), entry.offset + 18));
  // Recorded only once the size is patched, so the directory lists only entries that were
  // completed.
  entries_.push_back(std::move(entry));
  return ok();
}

// Uses pwrite, which leaves the descriptor's own offset alone, so the next append still lands at
// the end; position_ stays unchanged for the same reason. Loops because a single call may write
// only part of the bytes.
Result<void> ZipWriter::write_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(std::string(std::strerror(errno)));
    }
    if (wrote == 0) return fail(std::string("no bytes could be written"));
    done += static_cast<std::size_t>(wrote);
  }
  return ok();
}

Result<void> ZipWriter::finish() {
  const std::uint64_t directory_start = position_;
  Bytes record;
  for (const Central& entry : entries_) {
    record.clear();
    // Only the offset can outgrow 32 bits here, since add refuses sizes that large.
    const bool far = entry.offset >= classic_limit;
    record.u32(0x02014b50);
    record.u16(made_on_unix);
    record.u16(far ? version_needed_zip64 : version_needed);
    record.u16(plain_ascii(entry.name) ? 0 : language_encoding_flag);
    record.u16(Z_DEFLATED);
    record.u16(dos_time);
    record.u16(dos_date);
    record.u32(entry.crc);
    record.u32(entry.compressed);
    record.u32(entry.size);
    record.u16(entry.name.size());
    // Two bytes of tag, two of length and eight of offset make 12; this must match what is
    // appended after the name.
    record.u16(far ? 12 : 0);  // the zip64 field holding the offset
    record.u16(0);             // comment
    record.u16(0);             // disk
    record.u16(0);             // internal attributes
    record.u32(regular_file_644);
    record.u32(far ? classic_limit : entry.offset);
    record.text(entry.name);
    if (far) {
      record.u16(0x0001);
      record.u16(8);
      record.u64(entry.offset);
    }
    LEDVIK_TRY_VOID(write(record.view()));
  }
  const std::uint64_t directory_size = position_ - directory_start;
  const std::uint64_t count = entries_.size();
  // An entry with a far offset lies before the directory, so directory_start is then past the
  // limit too and the zip64 end record is sure to be written.
  const bool zip64 = count >= 0xFFFF || directory_start >= classic_limit || directory_size >= classic_limit;
  record.clear();
  if (zip64) {
    // Taken before the end records are buffered, because the locator further down must point at
    // the first byte of the zip64 end record.
    const std::uint64_t zip64_end = position_;
    record.u32(0x06064b50);
    // The record's length without its signature and this field: 2 + 2 + 4 + 4 + 4 × 8 = 44.
    record.u64(44);
    record.u16(made_on_unix);
    record.u16(version_needed_zip64);
    record.u32(0);
    record.u32(0);
    record.u64(count);
    record.u64(count);
    record.u64(directory_size);
    record.u64(directory_start);
    record.u32(0x07064b50);
    record.u32(0);
    record.u64(zip64_end);
    record.u32(1);
  }
  record.u32(0x06054b50);
  record.u16(0);
  record.u16(0);
  // A capped field sends the reader to the zip64 record: 70000 entries give 0xFFFF here and 70000
  // there.
  record.u16(count >= 0xFFFF ? 0xFFFF : count);
  record.u16(count >= 0xFFFF ? 0xFFFF : count);
  record.u32(directory_size >= classic_limit ? classic_limit : directory_size);
  record.u32(directory_start >= classic_limit ? classic_limit : directory_start);
  record.u16(0);
  return write(record.view());
}

}  // namespace ledvik::launcher
