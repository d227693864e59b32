/*
 * Lists, reads and replaces parts of a ZIP-format package held in memory. The directory at the end
 * is parsed into entries holding offsets and views into the caller's bytes, and listing, reading
 * and replacing work from that list. New text is fed in pieces to a zlib wrapper, which must be
 * finished before its output is taken. Replacing builds a new string of headers with data,
 * directory and end record, patching sizes, CRC and offsets after the copy.
 */
#include "template/package_parts.hpp"

#include <zlib.h>

#include <cstring>
#include <utility>
#include <vector>

namespace ledvik::ledger_tidy {
namespace {

// Each record's signature and the size of its fixed part.
enum Signature : std::uint32_t { local_signature = 0x04034b50, central_signature = 0x02014b50, end_signature = 0x06054b50 };
enum RecordSize : std::size_t { local_size = 30, central_size = 46, end_size = 22 };

// Little-endian, with no bounds check of its own. The unsigned char cast keeps a byte such as 0x80
// from being sign-extended over the high bits.
std::uint32_t read16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
std::uint32_t read32(std::string_view b, std::size_t at) { return read16(b, at) | read16(b, at + 2) << 16; }
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Offsets count from the start of the package. The name is a view into it, so the package must
// outlive the entry.
struct Entry {
  std::string_view name;
  std::size_t central_at = 0;    // its central record
  std::size_t central_record = 0;  // with name, extra field and comment
  std::size_t local_at = 0;
  std::size_t data_at = 0;
  std::size_t compressed = 0;
};

// The end record must be the last 22 bytes, so a package with a trailing archive comment is
// refused. With 1000 bytes, end is 978, the count is read at 988 and the directory's offset at
// 994.
Result<std::vector<Entry>> entries(std::string_view package) {
  if (package.size() < end_size || read32(package, package.size() - end_size) != end_signature) {
    return fail("the built workbook has no readable directory");
  }
  const std::size_t end = package.size() - end_size;
  const std::size_t count = read16(package, end + 10);
  std::size_t at = read32(package, end + 16);
  std::vector<Entry> out;
  for (std::size_t i = 0; i < count; ++i) {
    if (at + central_size > end || read32(package, at) != central_signature) {
      return fail("the built workbook's directory is damaged");
    }
    Entry e;
    const std::size_t name_size = read16(package, at + 28);
    const std::size_t record = central_size + name_size + read16(package, at + 30) + read16(package, at + 32);
    if (at + record > end) return fail("the built workbook's directory is damaged");
    e.name = package.substr(at + central_size, name_size);
    e.central_at = at;
    e.central_record = record;
    e.local_at = read32(package, at + 42);
    e.compressed = read32(package, at + 20);
    if (e.local_at + local_size > end || read32(package, e.local_at) != local_signature) {
      return fail("the built workbook's entries are damaged");
    }
    // The lengths come from the local header, whose extra field may differ in length from the
    // central one. A header at 100 with an 11-byte name and no extra field puts the data at 141.
    e.data_at = e.local_at + local_size + read16(package, e.local_at + 26) + read16(package, e.local_at + 28);
    if (e.data_at + e.compressed > end) return fail("the built workbook's entries are damaged");
    out.push_back(e);
    at += record;
  }
  return out;
}

// Raw deflate of a text given piece by piece, with its CRC and size.
class Deflater {
 public:
  Deflater() {
    // The negative window size asks zlib for raw deflate without a header or checksum trailer, the
    // form ZIP stores.
    ok_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }
  void feed(std::string_view piece) {
    crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
    size_ += piece.size();
    run(piece, Z_NO_FLUSH);
  }
  // Must follow the last piece and precede take(), because Z_FINISH writes out what zlib still
  // holds back. False also reports a failed start or an earlier failed run.
  [[nodiscard]] bool finish() {
    run({}, Z_FINISH);
    return ok_;
  }
  [[nodiscard]] const std::string& out() const { return out_; }
  [[nodiscard]] std::string take() { return std::move(out_); }
  [[nodiscard]] std::uint32_t crc() const { return static_cast<std::uint32_t>(crc_); }
  [[nodiscard]] std::uint64_t size() const { return size_; }

 private:
  // Drains the output through a 64 KiB buffer: 150000 bytes come out as 65536, 65536 and 18928. A
  // completely full buffer may mean more is waiting, so the loop goes on. If nothing was left,
  // zlib returns Z_BUF_ERROR, which is not treated as a failure, and the untouched buffer ends the
  // loop.
  void run(std::string_view piece, int flush) {
    if (!ok_) return;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream_.avail_in = static_cast<uInt>(piece.size());
    for (;;) {
      unsigned char buffer[65536];
      stream_.next_out = buffer;
      stream_.avail_out = sizeof buffer;
      const int r = deflate(&stream_, flush);
      if (r == Z_STREAM_ERROR) {
        ok_ = false;
        return;
      }
      out_.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream_.avail_out);
      if (flush == Z_FINISH ? r == Z_STREAM_END : (stream_.avail_in == 0 && stream_.avail_out != 0)) return;
    }
  }

  z_stream stream_{};
  bool ok_ = false;
  uLong crc_ = crc32_z(0, nullptr, 0);
  std::uint64_t size_ = 0;
  std::string out_;
};

Result<std::string> inflate_entry(std::string_view package, const Entry& e) {
  const std::size_t expected = read32(package, e.central_at + 24);
  if (read16(package, e.central_at + 10) != Z_DEFLATED) return fail("a built workbook part is not deflated");
  z_stream s{};
  if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return fail("cannot read a built workbook part");
  // Sized exactly as the directory states, so one inflate call must do it all: longer data cannot
  // reach Z_STREAM_END, and shorter data leaves avail_out above zero. Both are refused.
  std::string out(expected, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(package.data() + e.data_at));
  s.avail_in = static_cast<uInt>(e.compressed);
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&s, Z_FINISH);
  inflateEnd(&s);
  if (r != Z_STREAM_END || s.avail_out != 0) return fail("a built workbook part is damaged");
  return out;
}

// Compares names byte for byte and returns the first match. The pointer leads into `all`, which
// must outlive it and not grow.
Result<const Entry*> find_entry(const std::vector<Entry>& all, std::string_view name) {
  for (const Entry& e : all) {
    if (e.name == name) return &e;
  }
  return fail("the built workbook has no part " + std::string(name));
}

}  // namespace

Result<std::vector<std::string>> package_part_names(std::string_view package) {
  LEDVIK_TRY(std::vector<Entry> all, entries(package));
  std::vector<std::string> names;
  for (const Entry& e : all) names.emplace_back(e.name);
  return names;
}

Result<std::string> package_part_text(std::string_view package, std::string_view name) {
  LEDVIK_TRY(std::vector<Entry> all, entries(package));
  LEDVIK_TRY(const Entry* e, find_entry(all, name));
  return inflate_entry(package, *e);
}

Result<CompressedPart> compress_part(const PartWriter& write) {
  Deflater deflater;
  LEDVIK_TRY_VOID(write([&](std::string_view piece) { deflater.feed(piece); }));
  if (!deflater.finish()) return fail("cannot compress a workbook part");
  // ZIP's size fields here hold 32 bits and 0xFFFFFFFF is the ZIP64 marker, so the largest size
  // accepted is one below it.
  if (deflater.size() > 0xFFFFFFFEu || deflater.out().size() > 0xFFFFFFFEu) return fail("a workbook part is too large");
  return CompressedPart{deflater.take(), deflater.crc(), deflater.size()};
}

Result<std::string> replace_package_part(std::string_view package, std::string_view name, const PartWriter& write) {
  LEDVIK_TRY(CompressedPart part, compress_part(write));
  return replace_package_part(package, name, part);
}

Result<std::string> replace_package_part(std::string_view package, std::string_view name,
                                        const CompressedPart& part) {
  LEDVIK_TRY(std::vector<Entry> all, entries(package));
  LEDVIK_TRY(const Entry* replaced, find_entry(all, name));
  std::string out;
  out.reserve(package.size() - replaced->compressed + part.data.size());
  std::vector<std::size_t> new_local(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Entry& e = all[i];
    new_local[i] = out.size();
    const std::size_t header_at = out.size();
    out.append(package.substr(e.local_at, e.data_at - e.local_at));
    // Compares addresses, not names, so exactly one entry is replaced even if a name occurs twice.
    if (&e == replaced) {
      put32(out, header_at + 14, part.crc);
      put32(out, header_at + 18, static_cast<std::uint32_t>(part.data.size()));
      put32(out, header_at + 22, static_cast<std::uint32_t>(part.size));
      out.append(part.data);
    } else {
      out.append(package.substr(e.data_at, e.compressed));
    }
  }
  const std::size_t directory_at = out.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Entry& e = all[i];
    const std::size_t record_at = out.size();
    out.append(package.substr(e.central_at, e.central_record));
    if (&e == replaced) {
      put32(out, record_at + 16, part.crc);
      put32(out, record_at + 20, static_cast<std::uint32_t>(part.data.size()));
      put32(out, record_at + 24, static_cast<std::uint32_t>(part.size));
    }
    // Patched for unchanged parts too, since those behind the replaced one move. With headers at
    // 0, 100 and 200, growing the first part's data from 50 to 80 bytes gives 0, 130 and 230.
    put32(out, record_at + 42, static_cast<std::uint32_t>(new_local[i]));
  }
  const std::size_t directory_size = out.size() - directory_at;
  const std::size_t end_at = out.size();
  out.append(package.substr(package.size() - end_size));
  put32(out, end_at + 12, static_cast<std::uint32_t>(directory_size));
  put32(out, end_at + 16, static_cast<std::uint32_t>(directory_at));
  return out;
}

}  // namespace ledvik::ledger_tidy
