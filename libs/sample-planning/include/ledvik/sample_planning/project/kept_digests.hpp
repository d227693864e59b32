#pragma once
// Digests that meet the same imported rows again resume past them.
//
// A project's state fingerprint and an accepted import's fingerprint each
// stream every imported row through SHA-256, and one command computes them
// several times over rows that never change: the state fingerprint before and
// after each history event, the acceptance fingerprint when the import is
// accepted and again when the changed project is validated. A population's
// units are as long and as unchanging, and the state and snapshot
// fingerprints meet them as often: a digest may be given unit lists too,
// which are kept and resumed the same way (a unit list is never written
// ahead or carried). While a
// `KeptDigestScope` lives (on any thread), a `KeptDigestStream` that reaches
// one of the row lists it was given keeps the digest state after the list,
// keyed by the list and the SHA-256 of every byte before it; a later digest
// that reaches the same list after the same bytes continues from the kept
// state instead of writing the rows again. Every digest is the one the plain
// stream gives: only the work of writing and hashing the rows a second time is
// saved.
//
// A kept state holds its list, so the list's address names that list, whose
// rows are immutable, for as long as the state is kept; a list a digest was
// not given is always written. When the last scope ends, the states of lists
// still held elsewhere (a project the page sends back has its lists from the
// evidence cache) are carried to the next command's scope, the newest few of
// them: the next command's digests of the same project resume past its rows
// too. The states of a list nothing but memories of earlier work holds any
// more (this keeper's states and held texts, the other memories' references
// noted beside them) are dropped then and again as the next scope begins, so
// no list lives on for a kept state, nor for memories keeping each other's.
//
// A list's compact text may also be written ahead, before the list itself
// exists, from the rows it will copy (`write_chosen_rows_text`), and held for
// that list once it does (`hold_list_text`): a digest given the list, inside
// a scope, then takes the held bytes instead of writing the rows again, so
// one writing of the rows serves every digest of them in the command. The
// held text is dropped with the kept states.
//
// A digest ended where its first given list begins (`end_before_first_list`)
// can be carried past that list by another stream that writes the same list
// (`carry`, as many ended digests as it is given): the one writing of the
// rows feeds them all, each digesting the bytes on its own thread beside the
// others, and each carried state is kept as if the ended digest had written
// them itself. A digest whose bytes
// before the list differ never meets that state, so a wrong guess of a later
// text costs nothing but the saving.
//
//   KeptDigestScope scope;                                   // one command
//   LEDVIK_TRY(std::string fingerprint, project_state_fingerprint(project));
//   LEDVIK_TRY(std::string again, project_state_fingerprint(project));   // rows not written again

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::project {

// Keeps digest states while it lives (and carries some to the next, above);
// scopes nest and overlap across threads.
// One command's scope also keeps what it proves of unchanged inputs: the
// populations proved sound (proved_populations), the selection previews
// made (kept_previews) and the sample runs' record fingerprints taken
// (run::kept_record_fingerprints), so each is proved or made once in the
// command, and the parts of a project a validation proved (proved_parts.hpp).
class KeptDigestScope {
 public:
  KeptDigestScope();
  ~KeptDigestScope();
  KeptDigestScope(const KeptDigestScope&) = delete;
  KeptDigestScope& operator=(const KeptDigestScope&) = delete;

 private:
  struct Proofs;
  std::unique_ptr<Proofs> proofs_;
};

// The number of digest states kept now (for tests); between scopes, those of
// lists still held by something other than a memory of earlier work.
[[nodiscard]] std::size_t kept_digest_count();

struct HeldRowsText;

// SHA-256 of the bytes appended, as records::DigestStream; a compact writer
// over it passes each shared list through `shared`.
class KeptDigestStream {
 public:
  static constexpr bool replays_shared_values = true;
  // `lists` and `units`: the row and unit lists whose states may be kept or
  // resumed; each must stay held by its owner until the digest is finished.
  explicit KeptDigestStream(std::vector<const SharedRows*> lists, std::vector<const SharedUnits*> units = {});
  ~KeptDigestStream();
  KeptDigestStream(const KeptDigestStream&) = delete;
  KeptDigestStream& operator=(const KeptDigestStream&) = delete;

  bool append(const char* bytes, std::size_t n);
  [[nodiscard]] std::string_view error() const noexcept;

  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    if (ended()) return ok();
    if (const SharedUnits* units = given_units(key)) {
      const Mark mark = before_list(key);
      if (mark.resumed) return ok();
      LEDVIK_TRY_VOID(append_in_blocks(*units));
      keep_units(mark, key, *units);
      return ok();
    }
    const SharedRows* list = given(key);
    if (list == nullptr) return produce(*this);
    if (end_here(key)) return ok();
    const Mark mark = before_list(key);
    if (mark.resumed) return ok();
    const bool carrying = mark.keyed && begin_carry(key);
    if (!append_held(key)) LEDVIK_TRY_VOID(append_in_blocks(*list));
    if (carrying) end_carry(key, *list);
    keep(mark, key, *list);
    return ok();
  }

  // Ends this digest where the first given list begins: the bytes before it
  // are digested, everything after is dropped, and `finish` fails.
  void end_before_first_list() noexcept;
  // When this stream writes the list `ended` stopped before, inside a scope,
  // the list's bytes also go on `ended`'s digest, whose state after the list
  // is then kept (once: `ended` is not carried again). Several ended digests
  // may be carried. `ended` must outlive this stream.
  void carry(KeptDigestStream& ended) noexcept;

  // For a digest ended before its first given list: digests `text` there,
  // on this thread, as the text of a list that may not exist yet. `text`
  // must live until `keep_past`.
  void take_text(const HeldRowsText& text);
  // Keeps the state past the text taken as the state past `list` after the
  // bytes this digest ended on, as if it had written `list` there itself:
  // `list` must hold copies of the very rows the text was written from (a
  // list of other row numbers keeps nothing).
  void keep_past(const SharedRows& list);
  // take_text and keep_past with the text held for the list this digest
  // ended before (hold_list_text); nothing when none is held.
  void take_held_text();

  // The digest of every byte appended, as 64 lower-case hex digits.
  [[nodiscard]] Result<std::string> finish();

 private:
  friend std::optional<std::string> acceptance_fingerprint_past_text(const KeptDigestStream& digest,
                                                                     const ImportResult& import);
  struct State;
  // Where a given list begins: the digest of the bytes before it (when a
  // scope lives), and whether a kept state has already carried the stream
  // past the list.
  struct Mark {
    std::array<unsigned char, 32> before{};
    bool keyed = false;
    bool resumed = false;
  };
  // A given list's text, the bytes its writer gives, written in blocks on
  // other threads while the blocks before are digested; or the writer's
  // failure text for the first element it cannot write.
  [[nodiscard]] Result<void> append_in_blocks(const SharedRows& list);
  [[nodiscard]] Result<void> append_in_blocks(const SharedUnits& units);
  [[nodiscard]] const SharedRows* given(const records::SharedKey& key) const noexcept;
  [[nodiscard]] const SharedUnits* given_units(const records::SharedKey& key) const noexcept;
  [[nodiscard]] bool ended() const noexcept;
  [[nodiscard]] bool end_here(const records::SharedKey& key);
  [[nodiscard]] bool begin_carry(const records::SharedKey& key);
  void end_carry(const records::SharedKey& key, const SharedRows& list);
  [[nodiscard]] Mark before_list(const records::SharedKey& key);
  // Appends the text held for `key`'s list, if any is; false when none is.
  [[nodiscard]] bool append_held(const records::SharedKey& key);
  void keep(const Mark& mark, const records::SharedKey& key, const SharedRows& list);
  void keep_units(const Mark& mark, const records::SharedKey& key, const SharedUnits& units);

  std::vector<const SharedRows*> lists_;
  std::vector<const SharedUnits*> units_;
  std::unique_ptr<State> state_;
};

// The compact text of a list of rows, as a row list's writer writes it, in
// pieces; `numbers` are the rows' original row numbers, in order.
struct HeldRowsText {
  std::vector<std::string> pieces;
  std::vector<std::uint32_t> numbers;
};

// The text of the list of those of `rows` that `chosen` picks, in their
// order, written in up to three blocks of at least `rows_per_block` rows at
// once; nothing when a row cannot be written (its writer's failure is left to
// the digest that writes it).
[[nodiscard]] std::optional<HeldRowsText> write_chosen_rows_text(
    const std::vector<ImportedRow>& rows, const std::function<bool(const ImportedRow&)>& chosen,
    std::size_t rows_per_block = 8192);

// Holds `text` as the text of `list` while a scope lives (nothing outside
// one), when it is the text of rows with the list's row numbers, in order:
// `list` must hold copies of the very rows the text was written from.
// True when held.
bool hold_list_text(const SharedRows& list, HeldRowsText text);

// The accepted-import fingerprint's digest of `import`, ended where its first
// row list begins (end_before_first_list): nothing is written past there.
[[nodiscard]] std::unique_ptr<KeptDigestStream> acceptance_digest_before_rows(const ImportResult& import);

// The accepted-import fingerprint of an import with `import`'s members and the
// rows of the text `digest` took (take_text), where `digest` is
// acceptance_digest_before_rows(import): a copy of its state carried on
// through the text `import` holds after its rows, so the fingerprint of a cut
// is known from its foreseen members before the cut exists. `digest` is left
// as it is; nothing when it took no text or a digest fails.
[[nodiscard]] std::optional<std::string> acceptance_fingerprint_past_text(const KeptDigestStream& digest,
                                                                         const ImportResult& import);

// The row lists an import holds: its rows and any account scope's complete rows.
void add_row_lists(const ImportResult& import, std::vector<const SharedRows*>& lists);

// The accepted-import fingerprint (accepted_import_fingerprint's digest and
// failure), streamed through a KeptDigestStream over the import's row lists;
// the stream carries `ended` (see KeptDigestStream::carry) when given.
[[nodiscard]] Result<std::string, ProjectError> kept_accepted_import_fingerprint(const ImportResult& import,
                                                                                 KeptDigestStream* ended = nullptr);

}  // namespace ledvik::sample_planning::project
