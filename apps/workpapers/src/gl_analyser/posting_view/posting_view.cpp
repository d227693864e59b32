/*
 * Builds the full view of one posting: its summary, its other side, whether it was reversed, and
 * the figures used to judge its risk. The other side is found first, because a balanced one tells
 * which postings form the transaction that a full reversal has to undo. The reversal search then
 * goes from full, to line, to partial, to merely possible, and the first that holds gives the
 * answer. Links between postings rest on their references and on reversal words in their texts.
 * The ledger and its indexes are only read.
 */
#include "gl_analyser/posting_view/posting_view.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl_analyser/other_side/other_side.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers {

namespace {

// Entries must be single lower-case words of ASCII letters and digits, since texts are
// lower-cased, cut at every other character and compared as whole words. The array size must match
// the list: a spare place would be an empty word, which equals the empty run that trailing
// punctuation leaves in `holds_reversal_word`.
constexpr std::array<std::string_view, 7> reversal_words = {"rev",           "reversal", "reverse",    "reversing",
                                                            "terugskrywing", "omkering", "teenboeking"};

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string posting_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Anything but an ASCII letter or digit ends a word, bytes of accented letters included. "INV-204
// Rev" gives inv, 204 and rev.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (ascii_alnum(c)) {
      word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A string that was moved from has no promised content, so it is cleared before the next
      // word starts.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool words_hold_reversal(const std::vector<std::string>& words) {
  for (std::string_view reversal : reversal_words) {
    if (std::find(words.begin(), words.end(), reversal) != words.end()) return true;
  }
  return false;
}

std::string dated(const AnalysedPosting& p) { return posting_label(p) + " on " + display_date(p.date); }

// Postings in the same account for the same cents on the opposite side, the ones that could cancel
// `p`. The pointer leads into the ledger's own index, so it is good only while the ledger lives
// unchanged; null means there are none.
const Positions* index_list(const AnalysedLedger& ledger, const AnalysedPosting& p, std::int64_t cents) {
  const auto found = ledger.account_amount_side.find(AmountSideKey{p.account_key, cents, opposite(posting_side(p))});
  return found == ledger.account_amount_side.end() ? nullptr : &found->second;
}

// Where the amount was posted again after the reversal, if anywhere.
std::optional<std::string> reposted_to(const AnalysedLedger& ledger, std::uint32_t position, const Positions& reversal) {
  const AnalysedPosting& p = ledger.postings[position];
  std::string latest;
  // Dates are compared as text, here and below, which relies on a form that sorts by day. The new
  // posting may fall on the date of the last reversal but not before it.
  for (std::uint32_t at : reversal) latest = std::max(latest, ledger.postings[at].date);
  const Decimal amount = posting_amount(p);
  for (std::uint32_t i = 0; i < ledger.postings.size(); ++i) {
    const AnalysedPosting& c = ledger.postings[i];
    if (i == position || c.account_key == p.account_key) continue;
    if (std::find(reversal.begin(), reversal.end(), i) != reversal.end()) continue;
    if (posting_amount(c) != amount || c.date < latest) continue;
    // An equal amount in another account is not enough by itself: a linked reference or text, or a
    // reversal word in the description, must support it. The first such posting in file order is
    // reported.
    if (references_linked(c.reference, p.reference) || texts_linked(c, p) || holds_reversal_word(c.description)) {
      return "Reversed and posted again to " + c.account_code + " " + c.account_name + " on " + c.date + ".";
    }
  }
  return std::nullopt;
}

std::vector<AnalyserPosting> summaries(const AnalysedLedger& ledger, const Positions& positions) {
  std::vector<AnalyserPosting> out;
  for (std::uint32_t at : positions) out.push_back(posting_summary(ledger.postings[at]));
  return out;
}

// Reversed in full: another reference group whose later postings undo every
// posting of the transaction.
std::optional<Positions> full_reversal(const AnalysedLedger& ledger, std::uint32_t position,
                                       const Positions& transaction) {
  const AnalysedPosting& p = ledger.postings[position];
  // Another group's posting can be linked to the transaction only through a
  // reversal word, its own or in a text of the transaction (its reference
  // differs from the transaction's, so an equal one cannot link).
  const bool transaction_words = std::any_of(transaction.begin(), transaction.end(), [&](std::uint32_t t) {
    return holds_reversal_word(ledger.postings[t].description) || holds_reversal_word(ledger.postings[t].reference);
  });
  const auto may_link = [&](const AnalysedPosting& c) {
    return transaction_words || holds_reversal_word(c.description) || holds_reversal_word(c.reference);
  };
  for (std::uint32_t i = 0; i < ledger.postings.size(); ++i) {
    const AnalysedPosting& first = ledger.postings[i];
    if (first.reference_key.empty() || first.reference_key == p.reference_key) continue;
    // `at` throws for an unknown key, so the index must hold a group for every posting with a
    // reference key.
    const Positions& group = ledger.reference_groups.at(first.reference_key);
    // A group too large to be one transaction is not considered as a reversal either.
    if (group.front() != i || group.size() > max_transaction_postings) continue;  // each group once, in file order
    Positions later;
    bool linked = false;
    for (std::uint32_t at : group) {
      const AnalysedPosting& c = ledger.postings[at];
      // Lateness is measured from the viewed posting, not from each line of the transaction.
      if (!posting_is_later(p, c)) continue;
      later.push_back(at);
      // One link is enough for the group, so the text comparison stops there, while later postings
      // are still collected for the check below.
      if (linked || !may_link(c)) continue;
      for (std::uint32_t t : transaction) linked = linked || texts_linked(c, ledger.postings[t]);
    }
    if (!linked) continue;
    // Every line of the transaction needs a later posting in its own account, on the other side,
    // for the same amount; one line left standing rules the group out.
    const bool undoes_all = std::all_of(transaction.begin(), transaction.end(), [&](std::uint32_t t) {
      const AnalysedPosting& tp = ledger.postings[t];
      return std::any_of(later.begin(), later.end(), [&](std::uint32_t at) {
        const AnalysedPosting& c = ledger.postings[at];
        return c.account_key == tp.account_key && posting_side(c) != posting_side(tp) &&
               posting_amount(c) == posting_amount(tp);
      });
    });
    // The whole of `later` is returned, which may include postings that undo no line of the
    // transaction.
    if (undoes_all) return later;
  }
  return std::nullopt;
}

PostingRisk risk_of(const AnalysedLedger& ledger, std::uint32_t position, const ContraExplanation& other) {
  const AnalysedPosting& p = ledger.postings[position];
  PostingRisk risk;
  risk.date = p.date;
  risk.source_type = p.source_type;
  risk.description = p.description;
  risk.reference = p.reference;
  const std::int64_t cents = amount_cents(posting_amount(p)).value_or(0);
  // Debits are positive and credits negative, so a credit of 250.00 becomes -25000. An amount with
  // no value in cents counts as 0.
  risk.amount_cents = posting_side(p) == Column::Credit ? -cents : cents;
  risk.account_code = p.account_code;
  risk.account_name = p.account_name;
  const auto group = ledger.account_groups.find(p.account_key);
  risk.account_postings = group == ledger.account_groups.end() ? 0 : static_cast<std::uint32_t>(group->second.size());
  risk.ledger_postings = static_cast<std::uint32_t>(ledger.postings.size());
  // Only these rungs give a contra that can be counted; the legs of the others are candidates or
  // an incomplete set.
  if (other.rung == "A" || other.rung == "B" || other.rung == "C") {
    for (const AnalyserPosting& leg : other.legs) {
      const std::string key = account_key(leg.account_code);
      // Legs of B and C include the posting itself, and an account does not form a pair with
      // itself.
      if (key.empty() || key == p.account_key) continue;
      // The smaller key goes first, so both directions between two accounts find the same count.
      // Whatever fills `pair_counts` must order its keys the same way.
      const auto pair = key < p.account_key ? std::pair(key, p.account_key) : std::pair(p.account_key, key);
      const auto found = ledger.pair_counts.find(pair);
      // With several contra accounts the most frequent pair counts, so one common pair outweighs
      // the rare ones.
      if (found != ledger.pair_counts.end()) risk.pair_postings = std::max(risk.pair_postings, found->second);
    }
  }
  risk.entered_by = p.entered_by;
  risk.transaction_number = p.transaction_number;
  risk.usual_source = usual_source(ledger, p.account_key);
  const std::string_view source = text::trim_white_space(p.source_type);
  // An empty source, or an account with no usual one, is not marked unusual. Case matters in the
  // comparison; outer white space does not.
  risk.unusual_source = !source.empty() && !risk.usual_source.empty() && source != risk.usual_source;
  return risk;
}

}  // namespace

// ---- Text links ----------------------------------------------------------------------

std::string usual_source(const AnalysedLedger& ledger, std::string_view account_key) {
  const auto group = ledger.account_groups.find(std::string(account_key));
  if (group == ledger.account_groups.end()) return {};
  std::vector<std::pair<std::string, std::uint32_t>> counts;
  for (std::uint32_t at : group->second) {
    const std::string_view source = text::trim_white_space(ledger.postings[at].source_type);
    if (source.empty()) continue;
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == source; });
    if (it == counts.end()) counts.emplace_back(std::string(source), 1);
    else ++it->second;
  }
  const std::pair<std::string, std::uint32_t>* best = nullptr;
  for (const auto& c : counts) {
    // Counts stand in order of first appearance and only a larger one replaces the best, so a tie
    // goes to the source seen first. With JNL, INV, INV, JNL both have 2 and JNL is returned.
    if (best == nullptr || c.second > best->second) best = &c;
  }
  return best ? best->first : std::string();
}

bool holds_reversal_word(std::string_view text) {
  // Run by run, without building the words.
  std::size_t start = 0;
  // Only whole runs count: "REV-1204" holds the word rev, but "REV1204" and "revenue" do not.
  while (start < text.size()) {
    while (start < text.size() && !ascii_alnum(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && ascii_alnum(text[end])) ++end;
    const std::string_view run = text.substr(start, end - start);
    for (std::string_view word : reversal_words) {
      if (run.size() != word.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < run.size() && same; ++k) {
        const char c = run[k] >= 'A' && run[k] <= 'Z' ? static_cast<char>(run[k] - 'A' + 'a') : run[k];
        same = c == word[k];
      }
      if (same) return true;
    }
    start = end;
  }
  return false;
}

bool references_linked(std::string_view a, std::string_view b) {
  const std::string_view ta = text::trim_white_space(a);
  const std::string_view tb = text::trim_white_space(b);
  // Two blank references would otherwise be equal and link unrelated postings.
  if (ta.empty() || tb.empty()) return false;
  if (ta == tb) return true;
  std::vector<std::string> wa = words_of(ta);
  std::vector<std::string> wb = words_of(tb);
  // Beyond equality a link needs extra words on one side, so "REV 204" and "INV 204" are not
  // linked. From here on the order of the arguments does not matter.
  if (wa.size() == wb.size()) return false;
  const auto& shorter = wa.size() < wb.size() ? wa : wb;
  const auto& longer = wa.size() < wb.size() ? wb : wa;
  if (!words_hold_reversal(longer)) return false;
  std::size_t next = 0;
  // Looks for the words of the shorter in the longer, in order but with gaps allowed. "INV 204"
  // against "REV INV 204" passes over rev, matches inv and 204, and so links.
  for (const std::string& word : longer) {
    if (next < shorter.size() && word == shorter[next]) ++next;
  }
  return next == shorter.size();
}

bool texts_linked(const AnalysedPosting& later, const AnalysedPosting& earlier) {
  if (references_linked(later.reference, earlier.reference)) return true;
  // Without an equal or extended reference, a reversal word must appear somewhere before the
  // descriptions are searched. The arguments are not interchangeable: the later posting's
  // description is the one expected to mention the earlier reference.
  if (!holds_reversal_word(later.description) && !holds_reversal_word(later.reference) &&
      !holds_reversal_word(earlier.description)) {
    return false;
  }
  // The empty check is needed because a search for an empty text always succeeds.
  if (!earlier.reference_key.empty() &&
      posting_ascii_lower(later.description).find(posting_ascii_lower(earlier.reference_key)) != std::string::npos) {
    return true;
  }
  // Treats the description as a reference, which compares words and not punctuation: "Reversal of
  // INV 204" links to "INV-204".
  return references_linked(later.description, earlier.reference);
}

// ---- The view ----------------------------------------------------------------------------

std::optional<AnalyserTransaction> build_posting_view(const AnalysedLedger& ledger, std::string_view posting_id) {
  const std::optional<std::uint32_t> found = find_posting(ledger, posting_id);
  if (!found) return std::nullopt;
  const std::uint32_t position = *found;
  const AnalysedPosting& p = ledger.postings[position];

  AnalyserTransaction view;
  view.posting = posting_summary(p);
  view.contra = find_other_side(ledger, position);
  ReversalExplanation& reversal = view.reversal;
  reversal.ledger_through = display_date(ledger.last_date);
  const std::string not_reversed = "Not reversed in this ledger, which runs to " + reversal.ledger_through + ".";

  // Starts as the posting alone, and only a balanced other side widens it. Rung D and the
  // suggested contras do not, since undoing an incomplete or guessed set would not prove a full
  // reversal.
  Positions transaction{position};
  if (view.contra.rung == "B" || view.contra.rung == "C") {
    transaction.clear();
    for (const AnalyserPosting& leg : view.contra.legs) {
      if (auto at = find_posting(ledger, leg.posting_id)) transaction.push_back(*at);
    }
  }
  const Decimal amount = posting_amount(p);
  const std::optional<std::int64_t> cents = amount_cents(amount);
  // Null for a zero amount or one with no value in cents; the earlier-reversal check, R2 and R4
  // are then passed over.
  const Positions* opposite_list = cents && *cents != 0 ? index_list(ledger, p, *cents) : nullptr;

  // Whether this posting reverses an earlier one.
  if (opposite_list != nullptr) {
    // A reversal word on the posting itself is enough here, as the list already fixes the account,
    // amount and opposite side. The first earlier posting in the list is named.
    const bool own_words = holds_reversal_word(p.description) || holds_reversal_word(p.reference);
    for (std::uint32_t at : *opposite_list) {
      const AnalysedPosting& earlier = ledger.postings[at];
      if (at == position || !posting_is_later(earlier, p)) continue;
      if (own_words || texts_linked(p, earlier)) {
        reversal.reverses_earlier = "This is a reversal of " + dated(earlier) + ".";
        break;
      }
    }
  }

  // Every outcome leaves through here, so the risk figures are always filled. It returns a copy of
  // `view`, so whatever is set on the view, `reverses_earlier` included, must be set before the
  // call.
  const auto answer = [&](std::string rung, std::string words, const Positions& matches, bool repost) {
    reversal.rung = std::move(rung);
    reversal.words = std::move(words);
    reversal.matches = summaries(ledger, matches);
    if (repost) reversal.reposted_to = reposted_to(ledger, position, matches);
    view.risk = risk_of(ledger, position, view.contra);
    return view;
  };

  // R1: reversed in full.
  if (transaction.size() > 1) {
    // The candidate is never empty, as a group becomes linked only through a later posting already
    // collected, so `front` has something to return.
    if (auto candidate = full_reversal(ledger, position, transaction)) {
      return answer("R1", "Reversed in full by " + dated(ledger.postings[candidate->front()]) + ".", *candidate,
                    true);
    }
  }
  // R2: the line reversed.
  if (opposite_list != nullptr) {
    for (std::uint32_t at : *opposite_list) {
      const AnalysedPosting& c = ledger.postings[at];
      // The list is keyed on cents, so the exact amounts are compared as well.
      if (at != position && posting_is_later(p, c) && texts_linked(c, p) && posting_amount(c) == amount) {
        return answer("R2", "Line reversed by " + dated(c) + ".", Positions{at}, true);
      }
    }
  }
  // R3: partly reversed.
  if (amount.is_positive()) {
    // Takes up to four linked parts in file order, passing over one that would carry the total
    // above the amount. For 1000.00 with parts 300.00, 800.00 and 200.00, the second would make
    // 1100.00 and is left out, and the answer is 500.00 of 1000.00.
    Positions taken;
    Decimal total;
    for (std::uint32_t i = 0; i < ledger.postings.size() && taken.size() < 4; ++i) {
      const AnalysedPosting& c = ledger.postings[i];
      if (i == position || c.account_key != p.account_key || posting_side(c) == posting_side(p)) continue;
      if (!posting_is_later(p, c) || !texts_linked(c, p)) continue;
      const Decimal part = posting_amount(c);
      if (!part.is_positive() || !(part < amount)) continue;
      auto next = total.checked_add(part);
      // An empty sum means the addition could not be represented; that part is skipped and the
      // total stays as it was.
      if (!next || *next > amount) continue;
      total = *next;
      taken.push_back(i);
    }
    if (total.is_positive() && total < amount) {
      const std::string& currency = ledger.facts.currency;
      return answer("R3",
                    "Partly reversed: " + money_text(total, currency) + " of " + money_text(amount, currency) + ".",
                    taken, false);
    }
  }
  // R4: possible reversals, nearest date first.
  if (opposite_list != nullptr) {
    Positions possible;
    for (std::uint32_t at : *opposite_list) {
      const AnalysedPosting& c = ledger.postings[at];
      // Only unlinked postings are listed here: account, amount and side fit, but no text supports
      // them, so the words call the reversal possible.
      if (at != position && posting_is_later(p, c) && !texts_linked(c, p)) possible.push_back(at);
    }
    if (!possible.empty()) {
      const std::int64_t day = day_number(p.date);
      // Equal distances keep the order of the index. The sort comes before the cut so that the
      // nearest dates are kept, and the text and the matches then list the same postings in the
      // same order.
      std::stable_sort(possible.begin(), possible.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::llabs(day_number(ledger.postings[a].date) - day) <
               std::llabs(day_number(ledger.postings[b].date) - day);
      });
      if (possible.size() > max_possible_reversals) possible.resize(max_possible_reversals);
      std::string listed;
      for (std::uint32_t at : possible) listed += (listed.empty() ? "" : ", ") + dated(ledger.postings[at]);
      return answer("R4", "Possible reversal, nearest date first, not chosen: " + listed + ". " + not_reversed,
                    possible, false);
    }
  }
  // A posting that is itself a reversal says so first, then that nothing reversed it in turn.
  std::string words = reversal.reverses_earlier ? *reversal.reverses_earlier + " " + not_reversed : not_reversed;
  return answer("none", std::move(words), {}, false);
}

}  // namespace ledvik::workpapers
