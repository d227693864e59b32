#pragma once
// Digests that meet the same imported rows again resume past them.
//
// A project's state fingerprint and an accepted import's fingerprint each
// stream every imported row through SHA-256, and one command computes them
// several times over rows that never change: the state fingerprint before and
// after each history event, the acceptance fingerprint when the import is
// accepted and again when the changed project is validated. While a
// `KeptDigestScope` lives (on any thread), a `KeptDigestStream` that reaches
// one of the row lists it was given keeps the digest state after the list,
// keyed by the list and the SHA-256 of every byte before it; a later digest
// that reaches the same list after the same bytes continues from the kept
// state instead of writing the rows again. Every digest is the one the plain
// stream gives: only the work of writing and hashing the rows a second time is
// saved.
//
// A kept state holds its list, so the list's address names that list, whose
// rows are immutable, for as long as the state is kept; the last scope to end
// drops every kept state, and a list a digest was not given is always written.
//
//   KeptDigestScope scope;                                   // one command
//   LEDVIK_TRY(std::string fingerprint, project_state_fingerprint(project));
//   LEDVIK_TRY(std::string again, project_state_fingerprint(project));   // rows not written again

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::project {

// Keeps digest states while it lives; scopes nest and overlap across threads.
class KeptDigestScope {
 public:
  KeptDigestScope();
  ~KeptDigestScope();
  KeptDigestScope(const KeptDigestScope&) = delete;
  KeptDigestScope& operator=(const KeptDigestScope&) = delete;
};

// The number of digest states kept now (for tests).
[[nodiscard]] std::size_t kept_digest_count();

// SHA-256 of the bytes appended, as records::DigestStream; a compact writer
// over it passes each shared list through `shared`.
class KeptDigestStream {
 public:
  static constexpr bool replays_shared_values = true;
  // `lists`: the row lists whose states may be kept or resumed; each must
  // stay held by its owner until the digest is finished.
  explicit KeptDigestStream(std::vector<const SharedRows*> lists);
  ~KeptDigestStream();
  KeptDigestStream(const KeptDigestStream&) = delete;
  KeptDigestStream& operator=(const KeptDigestStream&) = delete;

  bool append(const char* bytes, std::size_t n);
  [[nodiscard]] std::string_view error() const noexcept;

  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    const SharedRows* list = given(key);
    if (list == nullptr) return produce(*this);
    const Mark mark = before_list(key);
    if (mark.resumed) return ok();
    LEDVIK_TRY_VOID(produce(*this));
    keep(mark, key, *list);
    return ok();
  }

  // The digest of every byte appended, as 64 lower-case hex digits.
  [[nodiscard]] Result<std::string> finish();

 private:
  struct State;
  // Where a given list begins: the digest of the bytes before it (when a
  // scope lives), and whether a kept state has already carried the stream
  // past the list.
  struct Mark {
    std::array<unsigned char, 32> before{};
    bool keyed = false;
    bool resumed = false;
  };
  [[nodiscard]] const SharedRows* given(const records::SharedKey& key) const noexcept;
  [[nodiscard]] Mark before_list(const records::SharedKey& key);
  void keep(const Mark& mark, const records::SharedKey& key, const SharedRows& list);

  std::vector<const SharedRows*> lists_;
  std::unique_ptr<State> state_;
};

// The row lists an import holds: its rows and any account scope's complete rows.
void add_row_lists(const ImportResult& import, std::vector<const SharedRows*>& lists);

// The accepted-import fingerprint (accepted_import_fingerprint's digest and
// failure), streamed through a KeptDigestStream over the import's row lists.
[[nodiscard]] Result<std::string, ProjectError> kept_accepted_import_fingerprint(const ImportResult& import);

}  // namespace ledvik::sample_planning::project
