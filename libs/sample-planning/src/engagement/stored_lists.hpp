#pragma once
// Reading a stored document whose bulky lists its writer moved into the
// top-level `evidenceStore` (an engagement document, a ledger sidecar) in one
// pass over its text: every other member is read into the document's value as
// the strict reader reads it, and each store entry is handed, at its place in
// the text, to the caller, which decodes the list straight from the tokens
// into its record (no value tree is built for the rows, nor destroyed).
//
//   auto document = read_beside_evidence_store(text, [&](const StoreEntry& entry) {
//     return records::read_from_text(entry.in, shared_rows, rows[entry.fingerprint]);
//   });
//   if (!document) ...  // read the text the usual way for its exact refusal
//
// This is a quick route only: nothing comes back (and the caller reads the
// text the usual way, which gives the exact refusal) for any fault of the
// text, a repeated name at the top level or in the store, a store that is not
// an object or is missing, or an entry the caller gives up on. The document
// given back lacks `evidenceStore`. A caller that takes this route for a text
// the retention checks must see whole takes `read_inert_beside_evidence_store`.

#include <functional>
#include <optional>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::sample_planning::engagement {

struct StoreEntry {
  std::string_view fingerprint;  // the entry's name in the store
  records::TextSource& in;       // the cursor stands before the entry's value
  json::Value& document;         // the members read so far (the store's own excepted)
};

// True when the entry's value was read from `in` (the cursor after it);
// false gives up on the route.
using StoreEntryReader = std::function<bool(const StoreEntry& entry)>;

struct BesideStore {
  json::Value document;       // without `evidenceStore`
  std::string_view store_text;  // the store's object as it stands in the text
};

[[nodiscard]] std::optional<BesideStore> read_beside_evidence_store(std::string_view text,
                                                                    const StoreEntryReader& read_entry);

// Whether the text provably holds no signed-source or legacy marker: it has no
// escape (a backslash and "u"), and no marker stands where the bytes every
// marker shares occur.
[[nodiscard]] bool text_free_of_markers(std::string_view text);

// read_beside_evidence_store, answering only where the retention checks of
// the whole stored document can meet nothing in its store: the whole text
// holds no signed-source or legacy marker and no escape (so no name is
// hidden), and the store's text names no `accepted` or `acceptedImport`
// member (the other names those checks look at). The text is searched for
// markers while it is read, and nothing read comes back before the search
// has ended.
[[nodiscard]] std::optional<BesideStore> read_inert_beside_evidence_store(std::string_view text,
                                                                          const StoreEntryReader& read_entry);

}  // namespace ledvik::sample_planning::engagement
