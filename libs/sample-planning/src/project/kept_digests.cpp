#include "ledvik/sample_planning/project/kept_digests.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <type_traits>
#include <variant>

#include "engagement/remembered_lists.hpp"
#include "engagement/rows_in_blocks.hpp"
#include "ledvik/core/fingerprint/sha256_hex.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/project/lifecycle/proved_parts.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"
#include "ledvik/sample_planning/workbook/row_blocks.hpp"

namespace ledvik::sample_planning::project {

namespace {

constexpr std::string_view digest_failed = "The SHA-256 digest of the source could not be computed.";

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Context new_context() {
  Context context(EVP_MD_CTX_new());
  if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) context.reset();
  return context;
}

// A copy of `from`, or nothing when OpenSSL cannot make one.
Context copy_of(const EVP_MD_CTX* from) {
  Context copy(EVP_MD_CTX_new());
  if (copy && EVP_MD_CTX_copy_ex(copy.get(), from) != 1) copy.reset();
  return copy;
}

// A kept row or unit list: holding it keeps its address naming it. The
// keeper's references are noted with every other memory's, so that none of
// them counts another's as a reason to keep a list.
using engagement::RememberedEvidence;
using engagement::RememberedList;

// One kept state: the stream past `key`'s list after the bytes whose digest
// is `before`. `held` keeps the list, and so its address, alive.
struct KeptState {
  records::SharedKey key;
  std::array<unsigned char, 32> before{};
  Context after;
  RememberedList held;
};

// A list's text written ahead; `list` keeps the list, and so its address, alive.
struct HeldText {
  records::SharedKey key;
  RememberedList list;
  std::shared_ptr<const HeldRowsText> text;

  [[nodiscard]] const SharedRows& rows() const { return std::get<SharedRows>(list.get()); }
};

struct Keeper {
  static constexpr std::size_t capacity = 16;
  // States carried from one command's scope to the next.
  static constexpr std::size_t carried_capacity = 8;
  std::mutex lock;
  std::size_t scopes = 0;
  std::vector<KeptState> states;  // oldest first
  std::vector<HeldText> held;
};

// Between scopes the keeper holds no list for itself: the states of a list
// nothing but memories of earlier work (this keeper's or another's) holds any
// more go (into `dropped`, freed by the caller outside the lock), and of the
// rest the newest `carried_capacity`. Called under the keeper's lock.
void drop_unheld_states(Keeper& k, std::vector<KeptState>& dropped) {
  std::vector<KeptState> carried;
  for (KeptState& kept : k.states) {
    (kept.held.held_elsewhere() ? carried : dropped).push_back(std::move(kept));
  }
  while (carried.size() > Keeper::carried_capacity) {
    dropped.push_back(std::move(carried.front()));
    carried.erase(carried.begin());
  }
  k.states = std::move(carried);
}

records::SharedKey key_of(const SharedRows& list) {
  return records::SharedKey{list.handle(), &records::shared_codec_tag<SharedRowsCodec>};
}

Keeper& keeper() {
  static Keeper k;
  return k;
}

// Keeps `after`, the stream past `key`'s list after the bytes digested as
// `before`, while a scope lives.
void keep_state(const records::SharedKey& key, const std::array<unsigned char, 32>& before, Context after,
                RememberedEvidence list) {
  KeptState kept{key, before, std::move(after), RememberedList(std::move(list))};
  std::vector<KeptState> dropped;
  Keeper& k = keeper();
  std::lock_guard guard(k.lock);
  if (k.scopes == 0) return;
  if (k.states.size() >= Keeper::capacity) {
    dropped.push_back(std::move(k.states.front()));
    k.states.erase(k.states.begin());
  }
  k.states.push_back(std::move(kept));
}

// The digest of the bytes `context` has taken, leaving it as it is.
bool digest_so_far(const EVP_MD_CTX* context, std::array<unsigned char, 32>& out) {
  Context probe = copy_of(context);
  unsigned int size = 0;
  return probe && EVP_DigestFinal_ex(probe.get(), out.data(), &size) == 1 && size == out.size();
}

}  // namespace

struct KeptDigestScope::Proofs {
  ProvedPopulations::Scope populations{proved_populations()};
  KeptPreviews::Scope previews{kept_previews()};
  run::KeptRecordFingerprints::Scope record_fingerprints{run::kept_record_fingerprints()};
  ProvedSnapshots::Scope snapshots{proved_snapshots()};
  ProvedEvidences::Scope evidences{proved_evidences()};
};

KeptDigestScope::KeptDigestScope() : proofs_(std::make_unique<Proofs>()) {
  std::vector<KeptState> dropped;
  Keeper& k = keeper();
  std::lock_guard guard(k.lock);
  // A list carried from the last command may have been let go since.
  if (k.scopes++ == 0) drop_unheld_states(k, dropped);
}

KeptDigestScope::~KeptDigestScope() {
  proofs_.reset();  // what it proved may hold lists too
  std::vector<KeptState> dropped;
  std::vector<HeldText> dropped_text;
  {
    Keeper& k = keeper();
    std::lock_guard guard(k.lock);
    if (--k.scopes == 0) {
      drop_unheld_states(k, dropped);
      dropped_text.swap(k.held);
    }
  }
  // The held lists may be the last holders of their rows: freed outside the lock.
}

std::size_t kept_digest_count() {
  std::vector<KeptState> dropped;
  Keeper& k = keeper();
  std::lock_guard guard(k.lock);
  if (k.scopes == 0) drop_unheld_states(k, dropped);
  return k.states.size();
}

// The stream's bytes gather in a buffer; a full buffer is handed to a second
// thread to digest while the writer fills the other, so a long text costs
// little more than its writing. A short text never starts the thread, and
// where none can start the buffers are digested here in turn. The context is
// touched here only once the second thread is idle (`settle`).
struct KeptDigestStream::State {
  static constexpr std::size_t buffer_size = 262144;
  Context context = new_context();
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
  std::size_t used = 0;
  bool failed = !context;

  std::unique_ptr<char[]> handed;  // the buffer the second thread digests
  std::size_t handed_used = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool pending = false;  // `handed` waits for the second thread
  bool closing = false;
  bool alone = false;    // no second thread could be started
  std::thread worker;

  // Ending before the first given list, and where this digest ended.
  bool ending = false;
  bool ended = false;
  bool ended_keyed = false;
  records::SharedKey ended_at{};
  std::array<unsigned char, 32> ended_before{};
  // A text taken past where this digest ended (take_text).
  const HeldRowsText* taken = nullptr;
  // The ended digests this stream may carry past their list, and those it
  // carries now: each is fed the list's bytes as they are written and
  // digests them on its own second thread, beside this one's.
  std::vector<State*> carried;
  std::vector<State*> carrying;

  ~State() {
    if (!worker.joinable()) return;
    {
      std::lock_guard guard(mutex);
      closing = true;
    }
    changed.notify_all();
    worker.join();
  }

  void update(const char* bytes, std::size_t n) {
    if (failed || n == 0) return;
    if (EVP_DigestUpdate(context.get(), bytes, n) != 1) failed = true;
  }

  void digest_handed() {
    std::unique_lock lock(mutex);
    while (true) {
      changed.wait(lock, [&] { return pending || closing; });
      if (!pending) return;
      lock.unlock();
      update(handed.get(), handed_used);
      lock.lock();
      pending = false;
      changed.notify_all();
    }
  }

  // Waits until the second thread has digested what it was handed.
  void settle() {
    if (!worker.joinable()) return;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return !pending; });
  }

  // Every byte so far digested into `context`.
  void flush() {
    settle();
    update(buffer.get(), used);
    used = 0;
  }

  // Bytes into the buffer, handed on as it fills.
  void feed(const char* bytes, std::size_t n) {
    while (n >= buffer_size - used) {
      const std::size_t room = buffer_size - used;
      std::memcpy(buffer.get() + used, bytes, room);
      used += room;
      bytes += room;
      n -= room;
      hand_over();
    }
    if (n != 0) std::memcpy(buffer.get() + used, bytes, n);
    used += n;
  }

  // The full buffer to the second thread, the other one to fill.
  void hand_over() {
    if (!worker.joinable() && !alone) {
      try {
        handed = std::make_unique_for_overwrite<char[]>(buffer_size);
        worker = std::thread([this] { digest_handed(); });
      } catch (const std::exception&) {
        alone = true;
      }
    }
    if (alone) {
      update(buffer.get(), used);
      used = 0;
      return;
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return !pending; });
    std::swap(buffer, handed);
    handed_used = used;
    pending = true;
    lock.unlock();
    changed.notify_all();
    used = 0;
  }
};

KeptDigestStream::KeptDigestStream(std::vector<const SharedRows*> lists, std::vector<const SharedUnits*> units)
    : lists_(std::move(lists)), units_(std::move(units)), state_(std::make_unique<State>()) {}

KeptDigestStream::~KeptDigestStream() = default;

bool KeptDigestStream::append(const char* bytes, std::size_t n) {
  State& s = *state_;
  if (s.ended) return true;
  for (State* carried : s.carrying) carried->feed(bytes, n);
  s.feed(bytes, n);
  return true;
}

std::string_view KeptDigestStream::error() const noexcept { return {}; }

const SharedRows* KeptDigestStream::given(const records::SharedKey& key) const noexcept {
  if (key.codec != &records::shared_codec_tag<SharedRowsCodec>) return nullptr;
  for (const SharedRows* list : lists_) {
    if (list != nullptr && list->handle() == key.list) return list;
  }
  return nullptr;
}

const SharedUnits* KeptDigestStream::given_units(const records::SharedKey& key) const noexcept {
  if (key.codec != &records::shared_codec_tag<std::remove_cvref_t<decltype(units_codec)>>) return nullptr;
  for (const SharedUnits* units : units_) {
    if (units != nullptr && units->handle() != nullptr && units->handle() == key.list) return units;
  }
  return nullptr;
}

bool KeptDigestStream::ended() const noexcept { return state_->ended; }

void KeptDigestStream::end_before_first_list() noexcept { state_->ending = true; }

void KeptDigestStream::carry(KeptDigestStream& ended) noexcept {
  State* carried = ended.state_.get();
  if (&ended == this || std::find(state_->carried.begin(), state_->carried.end(), carried) != state_->carried.end()) {
    return;
  }
  try {
    state_->carried.push_back(carried);
  } catch (const std::bad_alloc&) {
    // Not carried: the ended digest's later text writes the list itself.
  }
}

bool KeptDigestStream::end_here(const records::SharedKey& key) {
  State& s = *state_;
  if (!s.ending) return false;
  s.flush();
  s.ended = true;
  s.ended_at = key;
  lists_.clear();  // nothing is written past here
  units_.clear();
  s.ended_keyed = !s.failed && digest_so_far(s.context.get(), s.ended_before);
  return true;
}

bool KeptDigestStream::begin_carry(const records::SharedKey& key) {
  State& s = *state_;
  // Each ended digest is carried past its list once.
  std::erase_if(s.carried, [&](State* carried) {
    if (!carried->ended || !carried->ended_keyed || carried->failed || !(carried->ended_at == key)) return false;
    s.carrying.push_back(carried);
    return true;
  });
  return !s.carrying.empty();
}

void KeptDigestStream::end_carry(const records::SharedKey& key, const SharedRows& list) {
  State& s = *state_;
  for (State* carried : std::exchange(s.carrying, {})) {
    carried->flush();
    // Its digest has gone past the list: it is not carried again.
    carried->ended_keyed = false;
    if (s.failed || carried->failed) continue;
    if (Context after = copy_of(carried->context.get())) keep_state(key, carried->ended_before, std::move(after), list);
  }
}

Result<void> KeptDigestStream::append_in_blocks(const SharedRows& list) {
  const auto hand = [this](std::string_view piece) { append(piece.data(), piece.size()); };
  LEDVIK_TRY_VOID(engagement::write_list_in_blocks(list.get(), hand));
  return ok();
}

Result<void> KeptDigestStream::append_in_blocks(const SharedUnits& units) {
  const auto hand = [this](std::string_view piece) { append(piece.data(), piece.size()); };
  LEDVIK_TRY_VOID(engagement::write_list_in_blocks(units.get(), hand));
  return ok();
}

bool KeptDigestStream::append_held(const records::SharedKey& key) {
  std::shared_ptr<const HeldRowsText> text;
  {
    Keeper& k = keeper();
    std::lock_guard guard(k.lock);
    for (const HeldText& held : k.held) {
      if (held.key == key) text = held.text;
    }
  }
  if (!text) return false;
  for (const std::string& piece : text->pieces) append(piece.data(), piece.size());
  return true;
}

KeptDigestStream::Mark KeptDigestStream::before_list(const records::SharedKey& key) {
  Mark mark;
  State& s = *state_;
  Keeper& k = keeper();
  {
    std::lock_guard guard(k.lock);
    if (k.scopes == 0) return mark;
  }
  s.flush();
  if (s.failed) return mark;
  // The digest of the bytes so far names them: the same digest, the same bytes.
  if (!digest_so_far(s.context.get(), mark.before)) return mark;
  mark.keyed = true;
  std::lock_guard guard(k.lock);
  for (const KeptState& kept : k.states) {
    if (kept.key == key && kept.before == mark.before) {
      if (Context resumed = copy_of(kept.after.get())) {
        s.context = std::move(resumed);
        mark.resumed = true;
      }
      break;
    }
  }
  return mark;
}

void KeptDigestStream::keep(const Mark& mark, const records::SharedKey& key, const SharedRows& list) {
  if (!mark.keyed) return;
  State& s = *state_;
  s.flush();
  if (s.failed) return;
  if (Context after = copy_of(s.context.get())) keep_state(key, mark.before, std::move(after), list);
}

void KeptDigestStream::keep_units(const Mark& mark, const records::SharedKey& key, const SharedUnits& units) {
  if (!mark.keyed) return;
  State& s = *state_;
  s.flush();
  if (s.failed) return;
  if (Context after = copy_of(s.context.get())) keep_state(key, mark.before, std::move(after), units);
}

Result<std::string> KeptDigestStream::finish() {
  State& s = *state_;
  s.flush();
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (s.failed || s.ended || EVP_DigestFinal_ex(s.context.get(), digest.data(), &size) != 1 || size != 32) {
    s.failed = true;
    return fail(std::string(digest_failed));
  }
  s.failed = true;  // finished: nothing more is digested
  std::string out(64, '\0');
  core::write_sha256_hex(std::span<const unsigned char, 32>(digest.data(), 32), std::span<char, 64>(out.data(), 64));
  return out;
}

std::optional<HeldRowsText> write_chosen_rows_text(const std::vector<ImportedRow>& rows,
                                                   const std::function<bool(const ImportedRow&)>& chosen,
                                                   std::size_t rows_per_block) {
  std::vector<const ImportedRow*> picked;
  for (const ImportedRow& row : rows) {
    if (chosen(row)) picked.push_back(&row);
  }
  constexpr std::size_t most_blocks = 3;
  const std::size_t blocks = std::clamp<std::size_t>(picked.size() / std::max<std::size_t>(rows_per_block, 1), 1, most_blocks);
  // Each block's text in pieces of about a mebibyte, so none grows by copying.
  constexpr std::size_t piece_size = 1 << 20;
  std::vector<std::vector<std::string>> texts(blocks);
  std::vector<char> whole(blocks, 0);
  core::run_in_blocks(picked.size(), blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
    std::vector<std::string>& pieces = texts[block];
    std::string out;
    out.reserve(piece_size + piece_size / 4);
    for (std::size_t i = begin; i < end; ++i) {
      if (i != 0) out.push_back(',');
      if (!append_any_row_text(out, *picked[i])) return;
      if (out.size() >= piece_size) {
        pieces.push_back(std::move(out));
        out = std::string();
        out.reserve(piece_size + piece_size / 4);
      }
    }
    if (!out.empty()) pieces.push_back(std::move(out));
    whole[block] = 1;
  });
  if (std::find(whole.begin(), whole.end(), 0) != whole.end()) return std::nullopt;
  HeldRowsText held;
  held.pieces.emplace_back("[");
  for (std::vector<std::string>& block : texts) {
    for (std::string& piece : block) held.pieces.push_back(std::move(piece));
  }
  held.pieces.emplace_back("]");
  held.numbers.reserve(picked.size());
  for (const ImportedRow* row : picked) held.numbers.push_back(row->identity.original_row_number);
  return held;
}

namespace {

// Whether `list` holds rows with the text's row numbers, in its order.
bool numbers_match(const SharedRows& list, const HeldRowsText& text) {
  const std::vector<ImportedRow>& rows = list.get();
  if (text.numbers.size() != rows.size()) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].identity.original_row_number != text.numbers[i]) return false;
  }
  return true;
}

}  // namespace

void KeptDigestStream::take_text(const HeldRowsText& text) {
  State& s = *state_;
  if (!s.ended || !s.ended_keyed || s.failed || s.taken != nullptr) return;
  s.settle();
  for (const std::string& piece : text.pieces) s.update(piece.data(), piece.size());
  s.taken = &text;
}

void KeptDigestStream::keep_past(const SharedRows& list) {
  State& s = *state_;
  if (s.taken == nullptr || s.failed || !numbers_match(list, *s.taken)) return;
  if (Context after = copy_of(s.context.get())) keep_state(key_of(list), s.ended_before, std::move(after), list);
}

void KeptDigestStream::take_held_text() {
  State& s = *state_;
  if (!s.ended) return;
  std::optional<HeldText> found;
  {
    Keeper& k = keeper();
    std::lock_guard guard(k.lock);
    for (const HeldText& held : k.held) {
      if (held.key == s.ended_at) found = held;
    }
  }
  if (!found) return;
  take_text(*found->text);
  keep_past(found->rows());
}

namespace {

// A digest that takes nothing until the writer reaches `list`, skips the
// list, and takes every byte after it, onto a state that already holds the
// bytes up to and through the list.
class PastListSink {
 public:
  static constexpr bool replays_shared_values = true;
  PastListSink(const records::SharedKey& list, Context context) : list_(list), context_(std::move(context)) {}

  bool append(const char* bytes, std::size_t n) {
    if (past_ && n != 0 && EVP_DigestUpdate(context_.get(), bytes, n) != 1) failed_ = true;
    return true;
  }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }

  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    if (!past_ && key == list_) {
      past_ = true;
      return ok();
    }
    return produce(*this);
  }

  [[nodiscard]] std::optional<std::string> finish() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (!past_ || failed_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1 || size != 32) {
      return std::nullopt;
    }
    std::string out(64, '\0');
    core::write_sha256_hex(std::span<const unsigned char, 32>(digest.data(), 32),
                           std::span<char, 64>(out.data(), 64));
    return out;
  }

 private:
  records::SharedKey list_;
  Context context_;
  bool past_ = false;
  bool failed_ = false;
};

}  // namespace

std::optional<std::string> acceptance_fingerprint_past_text(const KeptDigestStream& digest,
                                                            const ImportResult& import) {
  const KeptDigestStream::State& s = *digest.state_;
  if (s.taken == nullptr || s.failed || !s.ended) return std::nullopt;
  Context context = copy_of(s.context.get());
  if (!context) return std::nullopt;
  PastListSink sink(s.ended_at, std::move(context));
  if (!write_accepted_import_input(sink, import)) return std::nullopt;
  return sink.finish();
}

std::unique_ptr<KeptDigestStream> acceptance_digest_before_rows(const ImportResult& import) {
  std::vector<const SharedRows*> lists;
  add_row_lists(import, lists);
  auto digest = std::make_unique<KeptDigestStream>(std::move(lists));
  digest->end_before_first_list();
  static_cast<void>(write_accepted_import_input(*digest, import));  // ended, it takes nothing past the rows
  return digest;
}

bool hold_list_text(const SharedRows& list, HeldRowsText text) {
  if (!numbers_match(list, text)) return false;
  HeldText held{key_of(list), RememberedList(RememberedEvidence(list)),
                std::make_shared<const HeldRowsText>(std::move(text))};
  std::vector<HeldText> dropped;
  Keeper& k = keeper();
  std::lock_guard guard(k.lock);
  if (k.scopes == 0) return false;
  std::erase_if(k.held, [&](const HeldText& h) {
    if (!(h.key == held.key)) return false;
    dropped.push_back(h);
    return true;
  });
  k.held.push_back(std::move(held));
  return true;
}

void add_row_lists(const ImportResult& import, std::vector<const SharedRows*>& lists) {
  lists.push_back(&import.rows);
  if (import.signed_source_account_scope) lists.push_back(&import.signed_source_account_scope->complete_rows);
  if (import.legacy_alignment_account_scope) lists.push_back(&import.legacy_alignment_account_scope->complete_rows);
}

Result<std::string, ProjectError> kept_accepted_import_fingerprint(const ImportResult& import,
                                                                  KeptDigestStream* ended) {
  std::vector<const SharedRows*> lists;
  add_row_lists(import, lists);
  KeptDigestStream digest(std::move(lists));
  if (ended != nullptr) digest.carry(*ended);
  if (auto written = write_accepted_import_input(digest, import); !written) {
    return fail(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", written.error()));
  }
  auto hex = digest.finish();
  if (!hex) return fail(field_error("AUDIT_IMPORT_FINGERPRINT_FAILED", hex.error()));
  return std::move(hex).value();
}

}  // namespace ledvik::sample_planning::project
