#include "storage/register.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace fs = std::filesystem;

namespace {

// The register as this process last read or wrote it, so that reading the
// same bytes again is not parsing them again and a save prints only the
// leases that changed. The file is still read whole by every read and its
// bytes compared with these in full: a register that anything else changed
// is parsed afresh. Only a register of up to `remembered_register_limit`
// bytes is kept.
constexpr std::uint64_t remembered_register_limit = stored_file_limit;

struct RememberedRegister {
  LeasePortfolio portfolio;
  // The file as it was read; empty when the frame and the leases' texts
  // (the register as this process wrote it) stand for it.
  std::string text;
  RegisterFrame frame;
  std::vector<std::string> leases;
  std::unordered_map<std::string, std::size_t> by_id;
};

std::mutex remembered_mutex;
std::optional<RememberedRegister> remembered;

bool written_text_is(const RememberedRegister& known, std::string_view bytes) {
  std::size_t at = 0;
  auto next = [&](std::string_view piece) {
    if (bytes.substr(at, piece.size()) != piece) return false;
    at += piece.size();
    return true;
  };
  if (!next(known.frame.before_leases)) return false;
  for (std::size_t i = 0; i < known.leases.size(); ++i) {
    if ((i > 0 && !next(lease_separator)) || !next(known.leases[i])) return false;
  }
  return (known.leases.empty() || next(known.frame.after_leases)) && at == bytes.size();
}

std::optional<LeasePortfolio> remembered_as(std::string_view bytes) {
  const std::lock_guard hold(remembered_mutex);
  if (!remembered) return std::nullopt;
  const bool same = remembered->text.empty() ? written_text_is(*remembered, bytes) : remembered->text == bytes;
  if (!same) return std::nullopt;
  return remembered->portfolio;
}

}  // namespace

std::string register_too_large_text(std::uint64_t limit) {
  return "Serialisation error: the lease register would be larger than " +
         std::to_string(limit >> 20) +
         " MiB, the largest register file the program reads; nothing was written.";
}

Result<LeasePortfolio> load_lease_register() {
  LEDVIK_TRY(fs::path path, lease_register_path());
  auto bytes = platform::read_regular_file(path, lease_register_file_limit);
  if (!bytes) {
    // Only a register that is not there is a new one: a register that cannot
    // be read must never be taken for an empty one and saved over.
    if (bytes.error().kind == platform::ReadFailure::NotFound) return LeasePortfolio{};
    return fail("Cannot read lease portfolio: " + bytes.error().message);
  }
  if (std::optional<LeasePortfolio> known = remembered_as(*bytes)) return std::move(*known);
  auto portfolio = read_lease_portfolio_json(*bytes);
  if (!portfolio) return fail("Lease portfolio contains invalid JSON: " + portfolio.error());
  const std::lock_guard hold(remembered_mutex);
  remembered.reset();
  if (bytes->size() <= remembered_register_limit) {
    remembered = RememberedRegister{*portfolio, std::move(*bytes), {}, {}, {}};
  }
  return std::move(*portfolio);
}

Result<void> save_lease_register(const LeasePortfolio& portfolio, std::uint64_t limit) {
  LEDVIK_TRY(fs::path path, lease_register_path());
  std::optional<RememberedRegister> before = [] {
    const std::lock_guard hold(remembered_mutex);
    std::optional<RememberedRegister> out = std::move(remembered);
    remembered.reset();
    return out;
  }();
  auto frame = lease_register_frame(portfolio);
  if (!frame) return fail("Serialisation error: " + frame.error());
  RememberedRegister next;
  next.frame = std::move(*frame);
  std::size_t size = next.frame.before_leases.size() + next.frame.after_leases.size();
  bool keep = true;
  // Each lease's text in the file: the one printed before when the lease is
  // as it was then, else printed now, one lease's value at a time, so that a
  // register of thousands of leases is never held whole as a value. Texts
  // are kept only from this process's own writes, and every change of a
  // lease stamps its `updatedAt` anew, so a lease equal to the one printed
  // is that lease unchanged.
  std::optional<std::string> unprintable;
  std::string text;
  // A register is never written larger than a register is read: the file
  // would not open again.
  std::uint64_t file_size = 0;
  bool too_large = false;
  auto written = files::write_file_atomic_from(path, [&](const files::PieceTaker& write) {
    auto put = [&](std::string_view piece) {
      file_size += piece.size();
      too_large = file_size > limit;
      return !too_large && write(piece);
    };
    auto printed = print_lease_register(portfolio, put, [&](std::size_t i) -> const std::string* {
      const LeaseRecord& lease = portfolio.leases[i];
      text.clear();
      if (before && !before->leases.empty()) {
        const auto found = before->by_id.find(lease.id);
        if (found != before->by_id.end() && before->portfolio.leases[found->second] == lease) {
          text = std::move(before->leases[found->second]);
        }
      }
      if (text.empty()) {
        auto fresh = printed_register_lease(lease);
        if (!fresh) {
          unprintable = std::move(fresh).error();
          return nullptr;  // printed again by the printer, which then fails
        }
        text = std::move(*fresh);
      }
      size += text.size() + lease_separator.size();
      keep = keep && size <= remembered_register_limit;
      if (!keep) {
        next.leases.clear();
        return &text;
      }
      next.leases.push_back(std::move(text));
      return &next.leases.back();
    });
    if (!printed) {
      if (!unprintable) unprintable = std::move(printed).error();
      return false;
    }
    return *printed;
  });
  if (unprintable) return fail("Serialisation error: " + *unprintable);
  if (too_large) return fail(register_too_large_text(limit));
  if (!written) return written;
  if (keep) {
    next.portfolio = portfolio;
    for (std::size_t i = 0; i < portfolio.leases.size(); ++i) next.by_id.emplace(portfolio.leases[i].id, i);
    const std::lock_guard hold(remembered_mutex);
    remembered = std::move(next);
  }
  return ok();
}

void remove_company_leases(LeasePortfolio& portfolio, std::string_view company_id) {
  std::erase_if(portfolio.leases, [&](const LeaseRecord& lease) { return lease_belongs_to_entity(lease, company_id); });
}

Result<void> with_register_lock(const std::function<Result<void>()>& body) {
  static std::mutex register_mutex;
  const std::lock_guard hold(register_mutex);
  return body();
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
