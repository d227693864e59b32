#pragma once
// The lease register on disk, `lease_register.json` in the data folder, kept
// parsed between commands and read again only when the file changed (another
// window, another program).
//
//   auto saved = update_lease_register([&](LeasePortfolio& register_) -> Result<void> {
//     register_.leases.push_back(lease);
//     return ok();
//   });
//
// A missing file is the empty "Lease Register" (nothing is written by a
// read); a damaged one is refused and left as it is. The file is written
// with the core's atomic writer, keys of every object in byte order.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/records/lease_register.hpp"
#include "engine/seal/lease_fingerprints.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"

namespace ledvik::lease {

// A register file's text: an empty object is the new register; a refusal
// is "Lease portfolio contains invalid JSON: {e}", or not_a_register_text
// for a document that reads but is not a register (its leases under another
// name, a member it never holds, another program's file).
// The register file as the save guard knows it: read back as a register,
// no larger than lease_register_file_limit. Every change of the register
// runs under its lock (with_register_lock).
[[nodiscard]] program_kit::OwnFile register_own_file(const std::filesystem::path& path);

inline constexpr std::string_view not_a_register_text =
    "The file reads, but what it holds is not a lease register: its leases are missing or stand under another "
    "name, or it is another program's file.";
[[nodiscard]] Result<LeasePortfolio> read_lease_register_text(std::string_view text);

// The register, or "Cannot read lease portfolio: {e}", "Lease portfolio
// contains invalid JSON: {e}" (or the data folder's error). A file this
// process read or wrote last and nothing has changed since is not read again.
[[nodiscard]] Result<LeasePortfolio> load_lease_register();
// A count that moves whenever the register is read afresh from its file or
// replaced whole: while it stands, a lease with the same id and `updatedAt`
// is the same lease (one saved alone always gets a new `updatedAt`).
[[nodiscard]] std::uint64_t lease_register_reading();
// The same register lent to `look`, not copied; `look` must not read or
// write the register itself.
[[nodiscard]] Result<void> look_at_lease_register(const std::function<Result<void>(const LeasePortfolio&)>& look);

// A lent lease's readiness under the context the register was lent with.
using ReadinessOf = std::function<ResultReadiness(const LeaseRecord&)>;
// The register lent as above, with each lease's readiness under `context`:
// kept beside the lease between commands, worked out again only once the
// lease was put, read afresh from the file, or asked for under another
// context. `readiness` takes only the lent register's own leases (any other
// is worked out each time) and only while `look` runs.
[[nodiscard]] Result<void> look_at_lease_register(
    const LeaseCalculationContext& context,
    const std::function<Result<void>(const LeasePortfolio&, const ReadinessOf&)>& look);

// The largest register file read, and so the largest written (512 MiB): a
// lease takes about 150 KB of it, so thousands of leases fit; a larger file
// is refused from its size as unreadable, never read in part.
inline constexpr std::uint64_t lease_register_file_limit = std::uint64_t{512} << 20;

// Replaces the register file. "Serialisation error: {e}" or the atomic
// writer's texts; the file keeps its previous content on failure. A register
// whose file would be larger than the largest one read (`limit`, which only
// a test sets) is not written: register_too_large_text(limit).
[[nodiscard]] Result<void> save_lease_register(const LeasePortfolio& portfolio,
                                               std::uint64_t limit = lease_register_file_limit);
[[nodiscard]] std::string register_too_large_text(std::uint64_t limit = lease_register_file_limit);
// Replaces the register file as save_lease_register does, the same bytes,
// and keeps `portfolio` itself as the register (moved from once written; as
// it was when the file cannot be written) rather than a copy beside it: for
// a change of many leases at once (an import).
[[nodiscard]] Result<void> replace_lease_register(LeasePortfolio&& portfolio);

// A register file as one write left it: the same file (every write replaces
// it by a new one), of that size, last modified and changed at those
// instants. Any later write changes at least the file or its change time.
struct RegisterFileMark {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0, changed_ns = 0;
  friend bool operator==(const RegisterFileMark&, const RegisterFileMark&) = default;
};

// One lease saved: `record` put in place of the register's lease with its
// id, or last when none has it, and the file written as save_lease_register
// writes it, with the texts of the others read back from the file as this
// process wrote it (printed once after a reading of the file): the register is
// neither copied nor compared nor held printed, so a save prints only its
// lease. The
// register stays as it was when the file cannot be written. Take the
// register lock around the reading and the put.
// Answers the mark of the file written (none when it could not be taken).
[[nodiscard]] Result<std::optional<RegisterFileMark>> put_lease_record(
    const LeaseRecord& record, std::uint64_t limit = lease_register_file_limit);

// Takes the lease `id` out of the register again (a new lease whose save
// could not be completed): true when done, false when the file is no longer
// as the put that `written` marks left it (nothing is then written), or the
// writer's text.
[[nodiscard]] Result<bool> take_back_lease_record(std::string_view id,
                                                  const std::optional<RegisterFileMark>& written);

// One lease deleted: the lease `id` taken out of the register and the file
// written as save_lease_register writes it, the others' texts read back as
// a put reads them, so a deletion costs what a put costs. False when no lease has the
// id (nothing is written); the register stays as it was when the file cannot
// be written. Take the register lock around the reading and the take-out.
[[nodiscard]] Result<bool> take_out_lease_record(std::string_view id);

// For tests: runs after each lease's text is read back from the register
// file during a write (nothing when empty).
void set_register_read_back_step(std::function<void()> step);

// Takes every lease of the entity (its `companyId` equal to `company_id`,
// byte for byte) out of the register, the rest keeping their order.
void remove_company_leases(LeasePortfolio& portfolio, std::string_view company_id);

// The register lock: one per process, and the lock file beside the register
// across every copy of the program on the data folder, serialising every
// read-modify-write of the register by the commands so that two overlapping
// changes both stay (a thread that holds it already just runs `body`).
// `body` runs while it is held. Take it before the company state lock, never
// while holding that lock, and never hold it over a dialog.
[[nodiscard]] Result<void> with_register_lock(const std::function<Result<void>()>& body);

// Under the register lock: reads the register, lets `change` change it (its
// refusal is answered as it stands, nothing written) and saves it; answers
// the register as saved.
[[nodiscard]] Result<LeasePortfolio> update_lease_register(
    const std::function<Result<void>(LeasePortfolio&)>& change);

}  // namespace ledvik::lease
