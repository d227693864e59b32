// GCC 12 warns, wrongly, that a JSON value moved into the prepared document's
// variant may be read uninitialised; the state must be set before the
// standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "ledvik/sample_planning/storage/engagement_storage.hpp"

#include <string_view>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/engagement/proved_engagements.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"
#include "ledvik/sample_planning/storage/trial_balance_freeze.hpp"
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"
#include "engagement/name_ordered_writer.hpp"
#include "engagement/placed_writer.hpp"
#include "engagement/row_rounds.hpp"
#include "engagement/rows_in_blocks.hpp"
#include "storage/recovery.hpp"

namespace ledvik::sample_planning::storage {

namespace fs = std::filesystem;
using engagement::Engagement;
using engagement::ProjectValidator;

namespace {

using engagement::EvidenceKind;
using engagement::EvidenceList;

// Every signed-source key and schema prefix holds this run of bytes, so a
// text without it holds none of them.
constexpr std::string_view signed_marker_core = "igned";
constexpr bool every_marker_holds_core() {
  for (std::string_view key : core::signed_source_keys) {
    if (key.find(signed_marker_core) == std::string_view::npos) return false;
  }
  for (std::string_view prefix : core::signed_schema_prefixes) {
    if (prefix.find(signed_marker_core) == std::string_view::npos) return false;
  }
  return true;
}
static_assert(every_marker_holds_core());

// No marker holds a byte a JSON text escapes, so a marker written into a text
// stands in it as it is.
constexpr bool no_marker_is_escaped() {
  const auto plain = [](std::string_view marker) {
    for (const char c : marker) {
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
        return false;
      }
    }
    return true;
  };
  for (std::string_view key : core::signed_source_keys) {
    if (!plain(key)) return false;
  }
  for (std::string_view prefix : core::signed_schema_prefixes) {
    if (!plain(prefix)) return false;
  }
  return true;
}
static_assert(no_marker_is_escaped());

// Whether `text` holds a signed-source key or schema prefix anywhere. Each
// holds the core, so only the places the core stands are looked at: a
// marker found there is found wherever it stands (its first core is at a
// fixed offset into it).
bool holds_signed_marker(std::string_view text) {
  const auto marker_at = [&](std::size_t core_at, std::string_view marker) {
    const std::size_t offset = marker.find(signed_marker_core);
    return core_at >= offset && text.substr(core_at - offset, marker.size()) == marker;
  };
  for (std::size_t at = text.find(signed_marker_core); at != std::string_view::npos;
       at = text.find(signed_marker_core, at + 1)) {
    for (std::string_view key : core::signed_source_keys) {
      if (marker_at(at, key)) return true;
    }
    for (std::string_view prefix : core::signed_schema_prefixes) {
      if (marker_at(at, prefix)) return true;
    }
  }
  return false;
}

// Writes one element of a list as the whole value's writer would, from its
// record straight into the text, never built as a value, `drain` called
// after it; false where the element holds a signed-source artifact, as the
// artifact check of the whole document would find it (the text is then not
// to be used). A row goes through its stored text where that writer takes
// it: a marker key or schema text always shows in it as it stands (no marker
// holds a byte the text escapes), so only a row whose text holds a marker is
// checked as a value (an amount's "signed" member holds the markers' core,
// not a marker). Every other element is checked as it is written.
// `legacy_free` is cleared at an element whose text may carry
// legacy-alignment evidence (any legacy marker in a row's text; a legacy
// member or version text in another element).
template <class Element, class Drain>
bool write_element(engagement::NameOrderedWriter& out, const Element& element, const Drain& drain,
                   bool& legacy_free) {
  if constexpr (std::is_same_v<Element, ImportedRow>) {
    bool shows = false;
    const bool written = out.value_text([&](std::string& text) {
      const std::size_t from = text.size();
      if (!append_stored_row_text(text, element)) return false;
      const std::string_view row = std::string_view(text).substr(from);
      shows = holds_signed_marker(row);
      if (legacy_free && core::has_legacy_alignment_markers(row)) legacy_free = false;
      return true;
    });
    if (written) {
      if (shows && !core::refuse_signed_source_artifacts(records::record_to_value(element))) return false;
      return drain();
    }
  }
  core::SignedMarkerScan scan;
  out.watch(&scan);
  records::write_record(out, element);
  out.watch(nullptr);
  if (scan.found()) return false;
  if (legacy_free) {
    core::LegacyMarkerScan legacy;
    records::write_record(legacy, element);
    legacy_free = !legacy.found();
  }
  return drain();
}

// A run of a list's elements written on a thread of its own: their texts as
// write_element gives them, one after another, each ending where `ends`
// says, up to the first element whose text fails or shows a signed-source
// marker (that one and the rest of the run are left to write_element in
// their turn); `legacy` where a text written may carry legacy-alignment
// evidence.
struct ElementRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
  std::vector<std::size_t> ends;
  bool legacy = false;
};

template <class Element>
void write_run(ElementRun& run, const std::vector<Element>& elements, std::size_t begin, std::size_t end) {
  run.begin = begin;
  run.end = end;
  run.text.clear();
  run.ends.clear();
  run.legacy = false;
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t from = run.text.size();
    if constexpr (std::is_same_v<Element, ImportedRow>) {
      if (!append_stored_row_text(run.text, elements[i])) return;
    } else {
      engagement::NameOrderedWriter one;
      core::SignedMarkerScan scan;
      one.watch(&scan);
      records::write_record(one, elements[i]);
      one.watch(nullptr);
      auto text = std::move(one).finish();
      if (scan.found() || !text) return;
      run.text += *text;
    }
    const std::string_view written = std::string_view(run.text).substr(from);
    if constexpr (std::is_same_v<Element, ImportedRow>) {
      if (holds_signed_marker(written)) {
        run.text.resize(from);
        return;
      }
      if (!run.legacy) run.legacy = core::has_legacy_alignment_markers(written);
    } else if (!run.legacy) {
      core::LegacyMarkerScan legacy;
      records::write_record(legacy, elements[i]);
      run.legacy = legacy.found();
    }
    run.ends.push_back(run.text.size());
  }
}

// Writes one list's elements as write_element writes them one after another
// (the same bytes, `drain` called after each element, the same answer,
// `legacy_free` cleared alike), with runs of them written on several threads
// at once and handed on in order; false at the first element that holds a
// signed-source artifact.
template <class Element, class Drain>
bool write_elements(engagement::NameOrderedWriter& out, const std::vector<Element>& elements, const Drain& drain,
                    bool& legacy_free) {
  out.begin_array();
  std::vector<ElementRun> runs(engagement::row_block_slots);
  const bool going = engagement::in_row_rounds(
      elements.size(), engagement::elements_per_block<Element>,
      [&](std::size_t slot, std::size_t begin, std::size_t end) { write_run(runs[slot], elements, begin, end); },
      [&](std::size_t slot) {
        const ElementRun& run = runs[slot];
        if (run.legacy) legacy_free = false;
        std::size_t i = run.begin;
        std::size_t from = 0;
        for (const std::size_t to : run.ends) {
          if (!out.value_text([&](std::string& text) {
                text.append(run.text, from, to - from);
                return true;
              })) {
            break;  // the writer failed before: the rest as write_element meets it
          }
          from = to;
          ++i;
          if (!drain()) return false;
        }
        for (; i < run.end; ++i) {
          if (!write_element(out, elements[i], drain, legacy_free)) return false;
        }
        return true;
      });
  if (!going) return false;
  out.end_array();
  return true;
}

// The stored form of an engagement whose projects' lists can all be moved to
// the evidence store, laid out: the engagement without its lists (a small
// value) with the store in place, each list's place in it holding as many
// nulls as the list has elements (so the store's layout counts them), and
// the list that fills each place, known by the address of its first null
// (which moving the array into the store keeps).
struct ListsLaidOut {
  json::Value value;
  std::vector<EvidenceList> lists;
  std::map<const json::Value*, const EvidenceList*> placed;
  // The stored import retention checks pass the engagement beside its lists,
  // and the holders that name one fingerprint hold one list (the store keeps
  // one list for each fingerprint).
  bool reads_back = false;
};

// Nothing when the layout does not line up or an artifact beside the lists
// keeps every list in place.
std::shared_ptr<const ListsLaidOut> lay_out_by_lists(Engagement copy) {
  auto laid = std::make_shared<ListsLaidOut>();
  std::map<std::string, std::size_t> first_of;  // each fingerprint's first list
  bool one_list_a_fingerprint = true;
  for (engagement::EngagementAccount& account : copy.accounts) {
    if (!account.project) continue;
    for (engagement::DetachedEvidence& taken : engagement::take_project_evidence(*account.project)) {
      const auto [first, fresh] = first_of.try_emplace(taken.fingerprint, laid->lists.size());
      if (!fresh) {
        const EvidenceList& earlier = laid->lists[first->second];
        one_list_a_fingerprint = one_list_a_fingerprint && std::visit(
            [&](const auto& list) {
              using List = std::decay_t<decltype(list)>;
              const List* other = std::get_if<List>(&earlier);
              return other != nullptr && other->shares_with(list);
            },
            *taken.list);
      }
      laid->lists.push_back(std::move(*taken.list));
    }
  }
  laid->value = engagement::engagement_to_value(copy);
  std::vector<json::Value*> places;
  for (json::Value* project : engagement::collect_account_project_values(laid->value)) {
    for (const engagement::EvidenceHolderValue& holder : engagement::collect_project_evidence_holders(*project)) {
      auto identity = engagement::evidence_holder_identity(*holder.holder, holder.kind);
      if (!identity || identity->list_holder == nullptr) return nullptr;
      const auto at = identity->list_holder->find(engagement::evidence_list_key(holder.kind));
      if (at == identity->list_holder->end() || !at->second.is_array() || !at->second.as_array()->empty()) {
        return nullptr;
      }
      if (places.size() == laid->lists.size()) return nullptr;
      const bool rows = std::holds_alternative<SharedRows>(laid->lists[places.size()]);
      if (rows != (holder.kind == EvidenceKind::Rows)) return nullptr;
      places.push_back(&at->second);
    }
  }
  if (places.size() != laid->lists.size()) return nullptr;
  if (!core::refuse_signed_source_artifacts(laid->value)) return nullptr;
  laid->reads_back = one_list_a_fingerprint && import::check_stored_import_retention(laid->value).has_value();
  for (std::size_t i = 0; i < laid->lists.size(); ++i) {
    const std::size_t count = std::visit([](const auto& l) { return l.get().size(); }, laid->lists[i]);
    if (count == 0) continue;
    json::Array nulls(count);
    const json::Value* first = nulls.data();
    *places[i] = json::Value(std::move(nulls));
    laid->placed.emplace(first, &laid->lists[i]);
  }
  EvidenceStore store;
  move_evidence_to_store(laid->value, store);
  write_evidence_store_field(laid->value, std::move(store));
  return laid;
}

// The whole engagement's value, its lists moved to the store unless an
// artifact keeps every list in place.
json::Value whole_value_form(const Engagement& engagement) {
  json::Value value = engagement::engagement_to_value(engagement);
  if (core::refuse_signed_source_artifacts(value)) {
    EvidenceStore store;
    move_evidence_to_store(value, store);
    write_evidence_store_field(value, std::move(store));
  }
  return value;
}

ErrorRecord not_written(std::string_view inner) {
  return error_record(std::string(engagement_document.code_prefix) + "_ATOMIC_WRITE_FAILED",
                      "The project could not be written safely: " + std::string(inner));
}

// What a save keeps of the engagement it writes, for the load cache: the
// engagement as verified for writing, and whether the text written is one the
// loader reads back to it (every list streamed into the store, one list for
// each fingerprint, no signed or legacy evidence anywhere, the retention
// checks passing beside the lists).
struct WrittenEngagement {
  std::optional<Engagement> verified;
  bool reads_back = false;
};

// The stored text of `laid` handed to `sink` a piece at a time as its lists
// are written: the same bytes as writing the whole engagement's value with
// its lists moved. Where a list holds an artifact, or the text cannot be laid
// out so, the sink starts again with the whole value's text, every list in
// place where an artifact keeps them (`engagement` is then read).
Result<void, ErrorRecord> stream_stored_form(const ListsLaidOut& laid, const Engagement& engagement,
                                             engagement::StoredTextSink& sink, WrittenEngagement* written) {
  if (written != nullptr) written->reads_back = false;
  bool legacy_free = true;
  engagement::NameOrderedWriter out;
  bool refused = false;
  const auto take = [&sink](std::string_view bytes) { return sink.take(bytes); };
  const auto drain = [&] {
    if (out.held() < sink.piece_size() || out.drain(take)) return true;
    refused = !out.failed();
    return false;
  };
  // The lists are checked for artifacts as they are written: one that holds
  // one keeps every list in place, so nothing written is used.
  bool lists_unsigned = true;
  engagement::write_placed(out, laid.value, [&](const json::Value& v) {
    if (!lists_unsigned) return true;  // nothing more is written
    const json::Array* array = v.as_array();
    if (array == nullptr || array->empty()) return false;
    const auto at = laid.placed.find(array->data());
    if (at == laid.placed.end()) return false;
    lists_unsigned =
        std::visit([&](const auto& list) { return write_elements(out, list.get(), drain, legacy_free); }, *at->second);
    return true;
  });
  if (refused) return fail(not_written("the text could not be handed on"));
  if (lists_unsigned) {
    if (auto text = std::move(out).finish()) {
      if (!sink.take_last(std::move(text).value())) return fail(not_written("the text could not be handed on"));
      if (written != nullptr) written->reads_back = legacy_free && laid.reads_back;
      return ok();
    }
  }
  if (!sink.restart()) return fail(not_written("the text could not be handed on"));
  json::TextWriter whole(json::TextStyle::Compact);
  whole.value(whole_value_form(engagement));
  auto text = std::move(whole).finish();
  if (!text) return fail(not_written("Serialisation error: " + text.error()));
  if (!sink.take_last(std::move(text).value())) return fail(not_written("the text could not be handed on"));
  return ok();
}

}  // namespace

namespace {

Result<PreparedJson, ErrorRecord> prepare_engagement_document(const Engagement& engagement,
                                                              const ProjectValidator& validate,
                                                              const std::shared_ptr<WrittenEngagement>& written) {
  // Equal lists of one project shared first: the fingerprint writes a shared
  // list's text once, and the stored form checks it once. In a proving scope
  // the verified engagement is kept, so the read-back of what is written
  // here is not verified again where it decodes to the same engagement.
  Engagement shared = engagement;
  for (engagement::EngagementAccount& account : shared.accounts) {
    if (account.project) engagement::share_identical_project_evidence(*account.project);
  }
  if (auto verified = engagement::verify_engagement_proving(shared, validate); !verified) {
    const ValidationIssue issue = std::move(verified).error();
    return fail(error_record(std::string_view("AUDIT_ENGAGEMENT_VALIDATION_FAILED"),
                             *joined_issue_message(std::span<const ValidationIssue>(&issue, 1))));
  }
  if (written) written->verified = shared;
  if (std::shared_ptr<const ListsLaidOut> laid = lay_out_by_lists(std::move(shared))) {
    return PreparedJson(StreamedJson{[laid, &engagement, written](engagement::StoredTextSink& sink) {
      return stream_stored_form(*laid, engagement, sink, written.get());
    }});
  }
  return PreparedJson(whole_value_form(engagement));
}

}  // namespace

Result<PreparedJson, ErrorRecord> write_engagement_document(const Engagement& engagement,
                                                            const ProjectValidator& validate) {
  return prepare_engagement_document(engagement, validate, nullptr);
}

Result<void, ErrorRecord> store_engagement_document(const fs::path& path, const Engagement& engagement,
                                                    const ProjectValidator& validate) {
  LEDVIK_TRY(PreparedJson prepared, write_engagement_document(engagement, validate));
  return write_prepared_document(engagement_document, path, std::move(prepared));
}

Result<SaveResult, ErrorRecord> save_engagement_document(OpenDocumentRegistry& registry, const fs::path& path,
                                                         const Engagement& engagement, const ProjectValidator& validate,
                                                         std::optional<ExpectedPrior> expected_prior) {
  const auto written = std::make_shared<WrittenEngagement>();
  const DocumentSave save{
      engagement_document, [&]() { return prepare_engagement_document(engagement, validate, written); },
      [&](const fs::path& at) -> Result<std::string, std::string> {
        LEDVIK_TRY(engagement::LoadedEngagement loaded, engagement::load_engagement_document(at, validate));
        return std::move(loaded.bytes);
      }};
  auto saved = save_document(registry, path, save, std::move(expected_prior));
  // The file now holds the bytes written from the verified engagement, which
  // the loader reads back to it: the load cache answers for them, as it
  // would once a load had decoded them (the digest is that of the bytes
  // written, and every load digests the file first).
  if (saved && written->reads_back && written->verified) {
    if (const auto entry = registry.find(path); entry != registry.end()) {
      engagement::engagement_load_cache().replace(path, entry->second, *written->verified);
    }
  }
  return saved;
}

EngagementIdentity engagement_identity(const Engagement& engagement) {
  return {engagement.details.entity_name, engagement.details.financial_year_end.to_iso()};
}

Result<Engagement, std::string> decode_engagement_from_value(json::Value value, const fs::path& path,
                                                             const ProjectValidator& validate) {
  const auto from_file = [&]() -> Result<Engagement, std::string> {
    LEDVIK_TRY(engagement::LoadedEngagement loaded, engagement::load_engagement_document(path, validate));
    return std::move(loaded.engagement);
  };
  if (auto kept = import::check_stored_import_retention(value); !kept) return fail(std::move(kept).error());
  auto store = read_evidence_store_ref(value);
  if (!store) return from_file();
  if (auto restored = restore_stored_evidence(value, *store); !restored) return fail(std::move(restored).error());
  auto decoded = engagement::decode_engagement_value(std::move(value), validate);
  if (!decoded) return fail(*joined_issue_message(decoded.error()));
  return std::move(decoded).value();
}

Result<OpenOutcome<Engagement>, ErrorRecord> open_project_with_recovery(const fs::path& given,
                                                                        const ProjectValidator& validate) {
  const detail::OpenCodec<Engagement> codec{
      engagement_document,
      [&](const fs::path& at) -> Result<Engagement, std::string> {
        LEDVIK_TRY(engagement::LoadedEngagement loaded, engagement::load_engagement_document(at, validate));
        return std::move(loaded.engagement);
      },
      [&](json::Value value, const fs::path& at) { return decode_engagement_from_value(std::move(value), at, validate); },
      [](const fs::path& at, std::string_view digest) { return engagement::engagement_load_cache().find(at, digest); },
      [](const fs::path& at, std::string_view digest, const Engagement& engagement) {
        engagement::engagement_load_cache().replace(at, std::string(digest), engagement);
      },
      [&](const fs::path& at, const Engagement& engagement) { return store_engagement_document(at, engagement, validate); },
      // A sound stored document read once, its lists decoded straight from
      // the text: no value tree of the whole document is built to open it.
      [&](const fs::path& at) { return engagement::read_engagement_quickly(at, validate); },
      [](const fs::path& at) { return engagement::engagement_load_cache().holds(at); }};
  const auto checked_path = [&]() -> Result<fs::path, ErrorRecord> {
    auto checked = project::validate_local_document_path(given.native(), engagement_document);
    if (!checked) return fail(ErrorRecord{checked.error().code, checked.error().message});
    return fs::path(std::move(checked).value());
  };

  Result<OpenOutcome<Engagement>, ErrorRecord> opened = fail(ErrorRecord{});
  {
    LEDVIK_TRY(StorageHold storage, lock_document_storage(engagement_document, storage_busy_message));
    LEDVIK_TRY(fs::path path, checked_path());
    LEDVIK_TRY(std::optional<papers::HeldLocks> folder_locks,
               check_engagement_folder_identity(engagement_document, path, std::nullopt));
    LEDVIK_TRY(platform::FileLock document_lock, take_document_lock(engagement_document, path));
    DocumentHold held{std::move(storage), std::move(folder_locks), std::move(document_lock)};
    opened = detail::open_with_recovery(held.registry(), path, codec);
  }
  if (!opened) return opened;
  LEDVIK_TRY(fs::path path, checked_path());
  LEDVIK_TRY(std::optional<papers::HeldLocks> again,
             check_engagement_folder_identity(engagement_document, path, engagement_identity(opened->document)));
  // Under the folder's locks again: the trial-balance evidence the engagement
  // retains still proves out, and its readings are known to this process as
  // retained acceptances (after a restart, for the first time).
  if (auto retained = verify_retained_trial_balance_evidence(path, opened->document, validate); !retained) {
    return fail(ErrorRecord{retained.error().code, retained.error().message});
  }
  (void)again;
  return opened;
}

}  // namespace ledvik::sample_planning::storage
