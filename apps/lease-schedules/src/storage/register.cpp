#include "storage/register.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/seal/result_readiness.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace fs = std::filesystem;

namespace {

// The register as its file holds it, read strictly: besides the engine's
// rules for each member, nothing but the register's own three members, and
// its leases always there. A file that parses and holds something else (the
// leases under another name, another program's document) is not a register
// with no leases: saved over, it would lose whatever it holds.
struct StoredRegister {
  std::uint32_t schema_version = 1;
  decltype(LeasePortfolio::register_name) register_name;
  std::vector<LeaseRecord> leases;
};

constexpr auto record_schema(records::For<StoredRegister>) {
  namespace r = ledvik::records;
  using S = StoredRegister;
  return r::schema<S>("struct LeasePortfolio", r::Unknown::Refuse,
                      r::defaulted_written("schemaVersion", &S::schema_version, r::u32, std::uint32_t{1}),
                      r::empty_when_missing("registerName", &S::register_name, lease_codecs::register_name),
                      r::required("leases", &S::leases, r::list(r::record<LeaseRecord>)));
}

// Whether the text is an empty object, white space aside.
bool is_empty_object(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') kept.push_back(c);
    if (kept.size() > 2) return false;
  }
  return kept == "{}";
}

// The register as this process last read or wrote it, so that a read of a
// file unchanged since is not a parse again, and a save prints only the
// leases that changed. The file is known unchanged by its identity: the
// same file (device and inode: every write replaces the file by a new one),
// of the same size, last modified and changed at the same instants. Any
// other writer (a second copy of the program, an editor) changes at least
// the inode or the change time, which no program can set, and the register
// is then read and parsed afresh. Every register the program reads is kept:
// at thousands of leases a reading costs seconds, and each command would
// pay it again.
constexpr std::uint64_t remembered_register_limit = lease_register_file_limit;

using FileIdentity = RegisterFileMark;

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

// The file's identity; none when it is not there (or not a regular file).
std::optional<FileIdentity> identity_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

// A stretch of the register file: one lease's text.
struct TextSpan {
  std::uint64_t offset = 0, size = 0;
};

// The register file as this process last wrote it, open to read its
// leases' texts back while the next one is written: only while it is still
// that file, by its identity, when opened and when the write ends.
class WrittenFile {
 public:
  WrittenFile(const fs::path& path, const std::optional<FileIdentity>& expected) {
    if (!expected) return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && !unchanged(*expected)) close();
    if (fd_ >= 0) expected_ = *expected;
  }
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;
  ~WrittenFile() { close(); }

  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  // The text at `span` into `into`; false when it cannot be read whole.
  bool read(const TextSpan& span, std::string& into) const {
    if (fd_ < 0 || span.size == 0 || span.offset + span.size > expected_.size) return false;
    into.resize(span.size);
    std::uint64_t done = 0;
    while (done < span.size) {
      const ssize_t got = ::pread(fd_, into.data() + done, span.size - done, static_cast<off_t>(span.offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<std::uint64_t>(got);
    }
    return true;
  }
  // Whether the open file is still the one expected (nothing wrote it since).
  [[nodiscard]] bool unchanged() const { return fd_ >= 0 && unchanged(expected_); }

 private:
  [[nodiscard]] bool unchanged(const FileIdentity& expected) const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim),
                        nanoseconds(st.st_ctim)} == expected;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  FileIdentity expected_;
};

// A lease's readiness as worked out under one entity's context.
struct KeptReadiness {
  LeaseCalculationContext context;
  ResultReadiness readiness;
};

struct RememberedRegister {
  FileIdentity file;
  LeasePortfolio portfolio;
  // Where each lease's text stands in the file as this process wrote it
  // (read back from there when the lease is written again unchanged, so
  // that the register is never held twice, parsed and printed); empty when
  // the register was read (its leases are printed at the next save).
  std::vector<TextSpan> leases;
  std::unordered_map<std::string, std::size_t> by_id;
  // Each lease's readiness, beside it: worked out when first asked for, and
  // dropped whenever the lease is put, taken out or read afresh, so that it
  // is worked out once per change of the lease (or of the entity's context).
  std::vector<std::optional<KeptReadiness>> readiness;
};

std::mutex remembered_mutex;
std::optional<RememberedRegister> remembered;
std::atomic<std::uint64_t> readings{0};

// Under remembered_mutex: the register as it stands now, read and parsed
// afresh when the file is not the one remembered. A missing file is the
// empty register (remembered with no identity it could match).
Result<const LeasePortfolio*> current_register(const fs::path& path, LeasePortfolio& scratch) {
  const std::optional<FileIdentity> before = identity_of(path);
  if (remembered && before && remembered->file == *before) return &remembered->portfolio;
  remembered.reset();
  readings.fetch_add(1);
  auto bytes = platform::read_regular_file(path, lease_register_file_limit);
  if (!bytes) {
    // Only a register that is not there is a new one: a register that cannot
    // be read must never be taken for an empty one and saved over.
    if (bytes.error().kind == platform::ReadFailure::NotFound) {
      scratch = LeasePortfolio{};
      return &scratch;
    }
    return fail("Cannot read lease portfolio: " + bytes.error().message);
  }
  LEDVIK_TRY(LeasePortfolio portfolio, read_lease_register_text(*bytes));
  const std::optional<FileIdentity> after = identity_of(path);
  // Remembered only when nothing wrote the file while it was read.
  if (before && after && *before == *after && bytes->size() <= remembered_register_limit) {
    RememberedRegister known{*after, std::move(portfolio), {}, {}, {}};
    for (std::size_t i = 0; i < known.portfolio.leases.size(); ++i) known.by_id.emplace(known.portfolio.leases[i].id, i);
    known.readiness.resize(known.portfolio.leases.size());
    remembered = std::move(known);
    return &remembered->portfolio;
  }
  scratch = std::move(portfolio);
  return &scratch;
}

// Lease i's text for a write: read back from `from` (the file this process
// last wrote, null when it is gone or was never written) or printed, into
// `scratch` or held elsewhere.
using LeaseTextOf = std::function<Result<const std::string*>(std::size_t, const WrittenFile*, std::string& scratch)>;

// The file written: its identity (none when it could not be taken) and
// where each lease's text stands in it.
struct WrittenRegister {
  std::optional<FileIdentity> file;
  std::vector<TextSpan> leases;
};

// One attempt of write_register; none when `from` changed while it was read
// (nothing is then written).
Result<std::optional<WrittenRegister>> write_register_once(const fs::path& path, const LeasePortfolio& portfolio,
                                                           const WrittenFile* from, const LeaseTextOf& text_of,
                                                           std::uint64_t limit) {
  std::optional<std::string> unprintable;
  // A register is never written larger than a register is read: the file
  // would not open again.
  std::uint64_t file_size = 0;
  bool too_large = false;
  bool source_changed = false;
  WrittenRegister out;
  out.leases.reserve(portfolio.leases.size());
  // The lease text handed to the printer last, placed when the printer puts it.
  const std::string* pending = nullptr;
  std::string scratch;
  auto written = files::write_file_atomic_from(path, [&](const files::PieceTaker& write) {
    auto put = [&](std::string_view piece) {
      if (pending != nullptr) {
        if (piece.data() == pending->data() && piece.size() == pending->size()) {
          out.leases.push_back(TextSpan{file_size, piece.size()});
        }
        pending = nullptr;
      }
      file_size += piece.size();
      too_large = file_size > limit;
      return !too_large && write(piece);
    };
    auto printed = print_lease_register(portfolio, put, [&](std::size_t i) -> const std::string* {
      auto text = text_of(i, from, scratch);
      if (!text) {
        unprintable = std::move(text).error();
        return nullptr;  // printed again by the printer, which then fails
      }
      pending = *text;
      return *text;
    });
    if (!printed) {
      if (!unprintable) unprintable = std::move(printed).error();
      return false;
    }
    // Texts read back from a file someone changed meanwhile are not written.
    if (*printed && from != nullptr && !from->unchanged()) {
      source_changed = true;
      return false;
    }
    return *printed;
  });
  if (unprintable) return fail("Serialisation error: " + *unprintable);
  if (too_large) return fail(register_too_large_text(limit));
  if (source_changed) return std::optional<WrittenRegister>();
  if (!written) return fail(std::move(written).error());
  // The file as this process wrote it: its size says no one replaced it since.
  out.file = identity_of(path);
  if (out.file && out.file->size != file_size) out.file.reset();
  if (!out.file || out.leases.size() != portfolio.leases.size()) out.leases.clear();
  return std::optional<WrittenRegister>(std::move(out));
}

// Writes `portfolio` to `path`, lease i's text from `text_of` (reading back
// from the file this process last wrote, `kept`, while it is still that
// file, else printing), never larger than `limit`: the file written. When
// that file changes while its texts are read back, the register is written
// again with every lease printed.
Result<WrittenRegister> write_register(const fs::path& path, const LeasePortfolio& portfolio,
                                       const std::optional<FileIdentity>& kept, const LeaseTextOf& text_of,
                                       std::uint64_t limit) {
  {
    const WrittenFile from(path, kept);
    LEDVIK_TRY(std::optional<WrittenRegister> written,
               write_register_once(path, portfolio, from.is_open() ? &from : nullptr, text_of, limit));
    if (written) return std::move(*written);
  }
  LEDVIK_TRY(std::optional<WrittenRegister> printed, write_register_once(path, portfolio, nullptr, text_of, limit));
  if (!printed) return fail(std::string("Cannot write lease portfolio: the file changed while it was written."));
  return std::move(*printed);
}

// Lease i printed into `scratch`.
Result<const std::string*> printed_into(const LeaseRecord& lease, std::string& scratch) {
  LEDVIK_TRY(scratch, printed_register_lease(lease));
  return &scratch;
}

std::function<void()>& read_back_step() {
  static std::function<void()> step;
  return step;
}

// Lease i of a kept register: read back from where `spans` place it when the
// file is there to read, else printed.
Result<const std::string*> kept_text(const LeaseRecord& lease, const std::vector<TextSpan>& spans, std::size_t i,
                                     const WrittenFile* from, std::string& scratch) {
  if (from != nullptr && i < spans.size() && from->read(spans[i], scratch)) {
    if (read_back_step()) read_back_step()();
    return &scratch;
  }
  return printed_into(lease, scratch);
}

// A register this process does not keep written whole, each lease printed
// as the file is written.
Result<std::optional<FileIdentity>> write_unkept_register(const fs::path& path, const LeasePortfolio& portfolio,
                                                          std::uint64_t limit) {
  LEDVIK_TRY(WrittenRegister written,
             write_register(path, portfolio, std::nullopt,
                            [&](std::size_t i, const WrittenFile*, std::string& scratch) {
                              return printed_into(portfolio.leases[i], scratch);
                            },
                            limit));
  return written.file;
}

// Under remembered_mutex: the kept register written to `path` after a
// change, each lease whose place in the file `spans` gives read back from
// there (lease i's place `spans[i]`), the others printed; the file written
// then remembered, or the register forgotten when its identity could not be
// taken. The register is left as it is when the file cannot be written.
Result<std::optional<FileIdentity>> write_kept_register(const fs::path& path, RememberedRegister& known,
                                                        const std::vector<TextSpan>& spans,
                                                        const std::function<const std::string*(std::size_t)>& own,
                                                        std::uint64_t limit) {
  LEDVIK_TRY(WrittenRegister written,
             write_register(path, known.portfolio, known.file,
                            [&](std::size_t i, const WrittenFile* from, std::string& scratch)
                                -> Result<const std::string*> {
                              if (const std::string* text = own ? own(i) : nullptr) return text;
                              return kept_text(known.portfolio.leases[i], spans, i, from, scratch);
                            },
                            limit));
  if (!written.file) {
    remembered.reset();
    return std::optional<FileIdentity>();
  }
  known.file = *written.file;
  known.leases = std::move(written.leases);
  return written.file;
}

// Under remembered_mutex: the lease `id` taken out of the register at `path`
// and the file written, the others' texts read back from the file; false
// when no lease has the id (nothing is written). The register stays as it
// was when the file cannot be written.
Result<bool> take_out(const fs::path& path, std::string_view id) {
  LeasePortfolio scratch;
  LEDVIK_TRY(const LeasePortfolio* current, current_register(path, scratch));
  if (current == &scratch) {
    if (std::erase_if(scratch.leases, [&](const LeaseRecord& lease) { return lease.id == id; }) == 0) return false;
    LEDVIK_TRY_VOID(write_unkept_register(path, scratch, lease_register_file_limit));
    return true;
  }
  RememberedRegister& known = *remembered;
  const auto found = known.by_id.find(std::string(id));
  if (found == known.by_id.end()) return false;
  const std::size_t at = found->second;
  std::vector<TextSpan> spans = known.leases;
  if (!spans.empty()) spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(at));
  LeaseRecord taken = std::move(known.portfolio.leases[at]);
  std::optional<KeptReadiness> taken_readiness = std::move(known.readiness[at]);
  known.portfolio.leases.erase(known.portfolio.leases.begin() + static_cast<std::ptrdiff_t>(at));
  known.readiness.erase(known.readiness.begin() + static_cast<std::ptrdiff_t>(at));
  auto rewritten = write_kept_register(path, known, spans, {}, lease_register_file_limit);
  if (!rewritten) {
    known.portfolio.leases.insert(known.portfolio.leases.begin() + static_cast<std::ptrdiff_t>(at), std::move(taken));
    known.readiness.insert(known.readiness.begin() + static_cast<std::ptrdiff_t>(at), std::move(taken_readiness));
    return fail(std::move(rewritten).error());
  }
  if (!*rewritten) return true;  // forgotten: read afresh next time
  known.by_id.erase(found);
  for (auto& [other, index] : known.by_id) {
    if (index > at) --index;
  }
  return true;
}

}  // namespace

program_kit::OwnFile register_own_file(const fs::path& path) {
  return program_kit::OwnFile{path, lease_register_file_limit, [](std::string_view bytes) -> std::optional<std::string> {
                                auto read = read_lease_register_text(bytes);
                                if (!read) return std::move(read).error();
                                return std::nullopt;
                              }};
}

Result<LeasePortfolio> read_lease_register_text(std::string_view text) {
  if (is_empty_object(text)) return LeasePortfolio{};
  auto stored = records::read_record_from_text<StoredRegister>(text);
  if (stored) {
    LeasePortfolio portfolio;
    portfolio.schema_version = stored->schema_version;
    portfolio.register_name = std::move(stored->register_name);
    portfolio.leases = std::move(stored->leases);
    return portfolio;
  }
  // Refused: the engine's reader says what is wrong in a member; a document
  // it takes is one that holds something else than a register.
  auto engine = read_lease_portfolio_json(text);
  if (!engine) return fail("Lease portfolio contains invalid JSON: " + engine.error());
  return fail(std::string(not_a_register_text));
}

std::uint64_t lease_register_reading() { return readings.load(); }

std::string register_too_large_text(std::uint64_t limit) {
  return "Serialisation error: the lease register would be larger than " +
         std::to_string(limit >> 20) +
         " MiB, the largest register file the program reads; nothing was written.";
}

Result<LeasePortfolio> load_lease_register() {
  LEDVIK_TRY(fs::path path, lease_register_path());
  const std::lock_guard hold(remembered_mutex);
  LeasePortfolio scratch;
  LEDVIK_TRY(const LeasePortfolio* current, current_register(path, scratch));
  if (current == &scratch) return scratch;
  return *current;
}

Result<void> look_at_lease_register(const std::function<Result<void>(const LeasePortfolio&)>& look) {
  LEDVIK_TRY(fs::path path, lease_register_path());
  const std::lock_guard hold(remembered_mutex);
  LeasePortfolio scratch;
  LEDVIK_TRY(const LeasePortfolio* current, current_register(path, scratch));
  return look(*current);
}

Result<void> look_at_lease_register(const LeaseCalculationContext& context,
                                    const std::function<Result<void>(const LeasePortfolio&, const ReadinessOf&)>& look) {
  LEDVIK_TRY(fs::path path, lease_register_path());
  const std::lock_guard hold(remembered_mutex);
  LeasePortfolio scratch;
  LEDVIK_TRY(const LeasePortfolio* current, current_register(path, scratch));
  // Only the kept register keeps verdicts; one not kept has each worked out.
  RememberedRegister* known = current == &scratch ? nullptr : &*remembered;
  const ReadinessOf readiness_of = [&](const LeaseRecord& lease) -> ResultReadiness {
    const LeaseRecord* first = current->leases.data();
    if (known == nullptr || &lease < first || &lease >= first + current->leases.size()) {
      return lease_result_readiness(lease, context);
    }
    std::optional<KeptReadiness>& kept = known->readiness[static_cast<std::size_t>(&lease - first)];
    if (!kept || !(kept->context == context)) kept = KeptReadiness{context, lease_result_readiness(lease, context)};
    return kept->readiness;
  };
  return look(*current, readiness_of);
}

namespace {

// Under remembered_mutex: writes `portfolio` whole and answers what of it
// the process keeps (where each lease's text stands in the file, its
// readiness, the file's identity; its leases not yet put in), or none when
// the register is not kept. A lease as the register last written held it
// is read back from that file, any other printed, one lease at a time, so
// that a register of thousands of leases is never held whole as a value or
// a text.
Result<std::optional<RememberedRegister>> write_whole_register(const fs::path& path, const LeasePortfolio& portfolio,
                                                               std::uint64_t limit) {
  std::optional<RememberedRegister> before = std::move(remembered);
  remembered.reset();
  readings.fetch_add(1);
  RememberedRegister next;
  next.readiness.resize(portfolio.leases.size());
  // The lease of the register before with the same id, when it is the same
  // lease and its text or readiness is there to take.
  const auto as_before = [&](const LeaseRecord& lease) -> std::optional<std::size_t> {
    if (!before) return std::nullopt;
    const auto found = before->by_id.find(lease.id);
    if (found == before->by_id.end()) return std::nullopt;
    const std::size_t at = found->second;
    if (at >= before->leases.size() && !before->readiness[at]) return std::nullopt;
    if (!(before->portfolio.leases[at] == lease)) return std::nullopt;
    return at;
  };
  LEDVIK_TRY(WrittenRegister written,
             write_register(path, portfolio, before ? std::optional<FileIdentity>(before->file) : std::nullopt,
                            [&](std::size_t i, const WrittenFile* from, std::string& scratch)
                                -> Result<const std::string*> {
                              const LeaseRecord& lease = portfolio.leases[i];
                              const std::optional<std::size_t> same = as_before(lease);
                              if (!same) return printed_into(lease, scratch);
                              // (Taken once: a second attempt finds it taken.)
                              if (!next.readiness[i] && before->readiness[*same]) {
                                next.readiness[i] = std::move(before->readiness[*same]);
                              }
                              return kept_text(lease, before->leases, *same, from, scratch);
                            },
                            limit));
  if (!written.file || written.file->size > remembered_register_limit) return std::optional<RememberedRegister>();
  next.file = *written.file;
  next.leases = std::move(written.leases);
  return std::optional<RememberedRegister>(std::move(next));
}

void keep_register(RememberedRegister&& next) {
  for (std::size_t i = 0; i < next.portfolio.leases.size(); ++i) next.by_id.emplace(next.portfolio.leases[i].id, i);
  remembered = std::move(next);
}

}  // namespace

Result<void> save_lease_register(const LeasePortfolio& portfolio, std::uint64_t limit) {
  LEDVIK_TRY(fs::path path, lease_register_path());
  const std::lock_guard hold(remembered_mutex);
  LEDVIK_TRY(std::optional<RememberedRegister> next, write_whole_register(path, portfolio, limit));
  if (next) {
    next->portfolio = portfolio;
    keep_register(std::move(*next));
  }
  return ok();
}

Result<void> replace_lease_register(LeasePortfolio&& portfolio) {
  LEDVIK_TRY(fs::path path, lease_register_path());
  const std::lock_guard hold(remembered_mutex);
  LEDVIK_TRY(std::optional<RememberedRegister> next, write_whole_register(path, portfolio, lease_register_file_limit));
  if (next) {
    next->portfolio = std::move(portfolio);
    keep_register(std::move(*next));
  }
  return ok();
}

Result<std::optional<RegisterFileMark>> put_lease_record(const LeaseRecord& record, std::uint64_t limit) {
  LEDVIK_TRY(fs::path path, lease_register_path());
  const std::lock_guard hold(remembered_mutex);
  LeasePortfolio scratch;
  LEDVIK_TRY(const LeasePortfolio* current, current_register(path, scratch));
  if (current == &scratch) {
    // Not kept (a register too large to keep, or a new one): saved whole.
    LeasePortfolio changed = std::move(scratch);
    auto found = std::find_if(changed.leases.begin(), changed.leases.end(),
                              [&](const LeaseRecord& lease) { return lease.id == record.id; });
    if (found == changed.leases.end()) {
      changed.leases.push_back(record);
    } else {
      *found = record;
    }
    remembered.reset();
    return write_unkept_register(path, changed, limit);
  }
  RememberedRegister& known = *remembered;
  LEDVIK_TRY(std::string text, printed_register_lease(record));
  // Kept as its text reads back, as a later reading of the file would hold
  // it: figures print in their shortest form, so a lease kept as the caller
  // built it (800.00) would report otherwise (800) than one read.
  LEDVIK_TRY(LeaseRecord as_read, records::read_record_from_text<LeaseRecord>(text));
  const auto found = known.by_id.find(record.id);
  const bool added = found == known.by_id.end();
  const std::size_t at = added ? known.portfolio.leases.size() : found->second;
  // Put in place, and taken out again when the file cannot be written.
  std::optional<LeaseRecord> replaced;
  std::optional<KeptReadiness> replaced_readiness;
  if (added) {
    known.portfolio.leases.push_back(std::move(as_read));
    known.readiness.emplace_back();
  } else {
    replaced = std::exchange(known.portfolio.leases[at], std::move(as_read));
    replaced_readiness = std::exchange(known.readiness[at], std::nullopt);
  }
  const std::vector<TextSpan> spans = known.leases;
  auto written = write_kept_register(path, known, spans, [&](std::size_t i) { return i == at ? &text : nullptr; },
                                     limit);
  if (!written) {
    if (added) {
      known.portfolio.leases.pop_back();
      known.readiness.pop_back();
    } else {
      known.portfolio.leases[at] = std::move(*replaced);
      known.readiness[at] = std::move(replaced_readiness);
    }
    return fail(std::move(written).error());
  }
  // Written, but the file is no longer known as this process wrote it (the
  // register forgotten, read afresh next time).
  if (!*written) return std::optional<RegisterFileMark>();
  if (added) known.by_id.emplace(record.id, at);
  return *written;
}

Result<bool> take_back_lease_record(std::string_view id, const std::optional<RegisterFileMark>& written) {
  LEDVIK_TRY(fs::path path, lease_register_path());
  const std::lock_guard hold(remembered_mutex);
  // Only the file as that write left it: anything written since stays.
  const std::optional<FileIdentity> now = identity_of(path);
  if (!written || !now || *now != *written) return false;
  return take_out(path, id);
}

Result<bool> take_out_lease_record(std::string_view id) {
  LEDVIK_TRY(fs::path path, lease_register_path());
  const std::lock_guard hold(remembered_mutex);
  return take_out(path, id);
}

void set_register_read_back_step(std::function<void()> step) { read_back_step() = std::move(step); }

void remove_company_leases(LeasePortfolio& portfolio, std::string_view company_id) {
  std::erase_if(portfolio.leases, [&](const LeaseRecord& lease) { return lease_belongs_to_entity(lease, company_id); });
}

Result<void> with_register_lock(const std::function<Result<void>()>& body) {
  static std::mutex register_mutex;
  // Held by this thread already: the body runs inside that holding.
  thread_local bool held = false;
  if (held) return body();
  const std::lock_guard hold(register_mutex);
  // And across every copy of the program on the data folder, under the save
  // guard's lock of the register: a read, change and write of the register
  // is never interleaved with another window's.
  LEDVIK_TRY(fs::path path, lease_register_path());
  Result<void> outcome = ok();
  auto locked = program_kit::with_own_files_locked(
      {register_own_file(path)}, [&]() -> Result<void, program_kit::SaveFailure> {
        held = true;
        outcome = body();
        held = false;
        return ok();
      });
  if (!locked) return fail("Cannot lock the lease register: " + locked.error().reason);
  return outcome;
}

Result<LeasePortfolio> update_lease_register(const std::function<Result<void>(LeasePortfolio&)>& change) {
  LeasePortfolio saved;
  auto updated = with_register_lock([&]() -> Result<void> {
    LEDVIK_TRY(LeasePortfolio portfolio, load_lease_register());
    LEDVIK_TRY_VOID(change(portfolio));
    LEDVIK_TRY_VOID(save_lease_register(portfolio));
    saved = std::move(portfolio);
    return ok();
  });
  if (!updated) return fail(std::move(updated).error());
  return saved;
}

}  // namespace ledvik::lease
