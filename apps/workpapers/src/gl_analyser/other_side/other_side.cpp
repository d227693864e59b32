/*
 * Explains what stands opposite one posting, trying the strongest evidence first and returning at
 * the first rung that applies. A named contra account decides at once; after it come the postings
 * under the same reference, then an index of equal amounts on the same date. A reference with too
 * many postings to be one transaction goes to a separate search, which tries an equal amount, then
 * a net and VAT pair, then a small sum. The ledger is only read, and postings are handled as
 * positions in it until they are turned into summaries for the result.
 */
#include "gl_analyser/other_side/other_side.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers {

namespace {

// The ASCII-lower-cased text.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Legs keep the order of `legs`, and the list may be empty, as it is for rung F.
ContraExplanation rung_with(std::string rung, std::string words, const AnalysedLedger& ledger, const Positions& legs) {
  ContraExplanation side;
  side.rung = std::move(rung);
  side.words = std::move(words);
  for (std::uint32_t at : legs) side.legs.push_back(posting_summary(ledger.postings[at]));
  return side;
}

// The number of members of each subset of at most 16 candidates, looked up
// rather than counted: the subsets of a batch are walked once per posting.
const std::array<std::uint8_t, 1u << 16>& subset_sizes() {
  static const auto sizes = [] {
    std::array<std::uint8_t, 1u << 16> out{};
    for (std::uint32_t mask = 1; mask < out.size(); ++mask) {
      // A mask has the members of the mask shifted right by one, plus its lowest bit. For 13
      // (binary 1101) that is the 2 of mask 6 plus 1, so 3. Rising order matters, since the
      // smaller mask must be filled in already.
      out[mask] = static_cast<std::uint8_t>(out[mask >> 1] + (mask & 1u));
    }
    return out;
  }();
  return sizes;
}

// Tries three kinds of match in turn and stops at the first that gives legs. The opening words are
// set before any search, and `finish` adds one closing sentence to them, so each path must call it
// just once.
ContraExplanation batch_side(const AnalysedLedger& ledger, std::uint32_t position, const Positions& group) {
  const AnalysedPosting& p = ledger.postings[position];
  const Column side = opposite(posting_side(p));
  const Decimal amount = posting_amount(p);
  const std::optional<std::int64_t> cents = amount_cents(amount);
  // The opposite postings with a positive amount.
  struct Candidate {
    std::uint32_t at;
    Decimal amount;
    std::optional<std::int64_t> cents;
  };
  std::vector<Candidate> candidates;
  for (std::uint32_t at : group) {
    const AnalysedPosting& c = ledger.postings[at];
    if (at == position || c.side != side) continue;
    if (c.amount.is_positive()) candidates.push_back(Candidate{at, c.amount, c.amount_in_cents});
  }
  ContraExplanation out;
  out.rung = "batch";
  out.batch = true;
  out.batch_size = static_cast<std::uint32_t>(group.size());
  out.words = "This reference is a batch of " + std::to_string(group.size()) +
              " postings. Matches inside it are possible, not chosen.";
  const auto finish = [&](std::string_view suffix, const Positions& legs) {
    out.words += suffix;
    for (std::uint32_t at : legs) out.legs.push_back(posting_summary(ledger.postings[at]));
    return out;
  };

  // One-to-one on the amount, nearest date first.
  Positions equal;
  // Exact amounts are compared here, so this step also works for a posting whose amount has no
  // value in cents.
  for (const Candidate& c : candidates) {
    if (c.amount == amount) equal.push_back(c.at);
  }
  if (!equal.empty()) {
    const std::int64_t day = day_number(p.date);
    std::stable_sort(equal.begin(), equal.end(), [&](std::uint32_t a, std::uint32_t b) {
      return std::llabs(day_number(ledger.postings[a].date) - day) <
             std::llabs(day_number(ledger.postings[b].date) - day);
    });
    // Cut only after the sort, so that the legs dropped are the furthest in date.
    if (equal.size() > max_other_side_legs) equal.resize(max_other_side_legs);
    return finish(" Possible one-to-one match on the amount.", equal);
  }

  // The splits add and scale cents: beyond a bound no ledger reaches, they
  // are not tried, so that no sum can overflow.
  if (cents && *cents <= std::numeric_limits<std::int64_t>::max() / 115) {
    // Below the posting's cents, with their own cents.
    std::vector<std::pair<std::uint32_t, std::int64_t>> below;
    for (const Candidate& c : candidates) {
      if (c.cents && *c.cents > 0 && *c.cents < *cents) below.emplace_back(c.at, *c.cents);
    }
    // Net and VAT split at 15 %.
    const std::int64_t vat = *cents * 15 / 115;
    // Taking net as the remainder makes the two figures add up to the amount whatever the
    // rounding: 10000 cents give VAT 1304 and net 8696.
    const std::int64_t net = *cents - vat;
    // The 40 nearest to either figure (ties in group order); only they are paired.
    const auto distance = [&](std::int64_t c) { return std::min(std::llabs(c - vat), std::llabs(c - net)); };
    // Sorting on the pair settles equal distances by place in `below`, which keeps the result the
    // same from run to run.
    std::vector<std::pair<std::int64_t, std::size_t>> order;  // (distance, place in `below`)
    order.reserve(below.size());
    for (std::size_t n = 0; n < below.size(); ++n) order.emplace_back(distance(below[n].second), n);
    // With 40 kept there are at most 780 pairs to try, however large the batch is.
    const std::size_t kept = std::min<std::size_t>(order.size(), 40);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end());
    std::vector<std::pair<std::uint32_t, std::int64_t>> near;
    near.reserve(kept);
    for (std::size_t n = 0; n < kept; ++n) near.push_back(below[order[n].second]);
    for (std::size_t i = 0; i < near.size(); ++i) {
      for (std::size_t j = i + 1; j < near.size(); ++j) {
        if (near[i].second + near[j].second != *cents) continue;
        const std::int64_t smaller = std::min(near[i].second, near[j].second);
        const std::int64_t larger = std::max(near[i].second, near[j].second);
        // Both sides are in hundredths of a cent, so the pair may be off by less than one cent of
        // VAT. For 10000, 1304 and 8696 give 130400 against 130440, a gap of 40, and pass; 1303
        // and 8697 give a gap of 155 and do not.
        if (std::llabs(smaller * 100 - larger * 15) <= 100) {
          return finish(" Possible net and VAT split (15%).", Positions{near[i].first, near[j].first});
        }
      }
    }
    // Several amounts that add up: 2 to 4 of the first 18, same-day ones first, 16 kept.
    auto first = below;
    if (first.size() > 18) first.resize(18);
    std::stable_partition(first.begin(), first.end(),
                          [&](const auto& c) { return ledger.postings[c.first].date == p.date; });
    // Sixteen is also the limit of the `subset_sizes` table: its 65536 entries cover the masks of
    // 16 candidates, and a seventeenth would read past its end.
    if (first.size() > 16) first.resize(16);
    if (first.size() >= 2) {
      const std::uint32_t subsets = 1u << first.size();
      // Each bit of the mask stands for one place in `first`. Masks rise, so sums made from the
      // front of the list, where the same-day postings are, come before any that need a later
      // place.
      for (std::uint32_t mask = 1; mask < subsets; ++mask) {
        const int members = subset_sizes()[mask];
        if (members < 2 || members > 4) continue;
        std::int64_t sum = 0;
        for (std::size_t k = 0; k < first.size(); ++k) {
          if (mask & (1u << k)) sum += first[k].second;
        }
        if (sum != *cents) continue;
        Positions legs;
        for (std::size_t k = 0; k < first.size(); ++k) {
          if (mask & (1u << k)) legs.push_back(first[k].first);
        }
        return finish(" Possible split of several amounts that add up.", legs);
      }
    }
  }
  return finish(" No other side found inside this batch.", {});
}

}  // namespace

// Rungs A to D rest on what the ledger itself links; E looks only at date, amount and side. A
// group of two or more always returns from its block, so E is reached only when no contra account
// is named and the reference is empty, not found or held by this posting alone.
ContraExplanation find_other_side(const AnalysedLedger& ledger, std::uint32_t position) {
  const AnalysedPosting& p = ledger.postings[position];
  const Column other = opposite(posting_side(p));
  const Decimal amount = posting_amount(p);

  // A: the contra account the ledger names.
  if (!p.contra_account.empty()) {
    const std::string contra_key = account_key(p.contra_account);
    const std::string contra_lower = ascii_lower(p.contra_account);
    Positions legs;
    // Scans the whole ledger in file order and stops once the list is full, so the legs shown are
    // the earliest in the file, not the nearest in date.
    for (std::uint32_t i = 0; i < ledger.postings.size() && legs.size() < max_other_side_legs; ++i) {
      const AnalysedPosting& c = ledger.postings[i];
      if (i == position || posting_side(c) != other || posting_amount(c) != amount) continue;
      // The ledger may name the contra by code or by account name, so either may match.
      if (c.account_key == contra_key || ascii_lower(c.account_name) == contra_lower) legs.push_back(i);
    }
    // Returned even when no leg was found: the named account is the answer, and the legs only
    // illustrate it.
    return rung_with("A", "Contra per the ledger: account " + p.contra_account + ".", ledger, legs);
  }

  // B, C, D and batches: the postings under the reference.
  if (!p.reference_key.empty()) {
    const auto found = ledger.reference_groups.find(p.reference_key);
    if (found != ledger.reference_groups.end()) {
      const Positions& group = found->second;
      // Must come before the balance tests, so that a large batch that happens to net to zero is
      // not called one transaction.
      if (group.size() > max_transaction_postings) return batch_side(ledger, position, group);
      if (group.size() >= 2) {
        Positions same_date;
        for (std::uint32_t at : group) {
          if (ledger.postings[at].date == p.date) same_date.push_back(at);
        }
        // The posting itself is in `same_date`, so more than one means that at least one other
        // posting shares its date. The legs of B, C and D include the posting too.
        if (same_date.size() > 1 && positions_balance(ledger, same_date)) {
          return rung_with("B", "Balanced transaction.", ledger, same_date);
        }
        bool several_dates = false;
        // Comparing neighbours is enough: if no two neighbours differ, all the dates are the same.
        for (std::size_t n = 1; n < group.size(); ++n) {
          several_dates = several_dates || ledger.postings[group[n]].date != ledger.postings[group[n - 1]].date;
        }
        const std::optional<Decimal> net = net_of(ledger, group);
        if (net && net->is_zero() && several_dates) {
          return rung_with("C", "Balanced under this reference, over several dates.", ledger, group);
        }
        const Decimal unexplained = net ? net->abs() : Decimal();
        ContraExplanation side = rung_with("D",
                                   "Part of the other side is not in this ledger: " +
                                       money_text(unexplained, ledger.facts.currency) + " unexplained.",
                                   ledger, group);
        std::string two = amount_text(unexplained);
        side.unexplained = two.empty() ? "0.00" : two;
        return side;
      }
    }
  }

  // E: the same amount on the other side, on the same date, in another account.
  const std::optional<std::int64_t> cents = amount_cents(amount);
  // A zero amount is left out, as it would pair with any other zero posting of that day.
  if (cents && *cents != 0) {
    const auto found = ledger.date_amount_side.find(AmountSideKey{p.date, *cents, other});
    if (found != ledger.date_amount_side.end()) {
      Positions legs;
      for (std::uint32_t at : found->second) {
        if (legs.size() == max_other_side_legs) break;
        // The same account is passed over, because an equal amount on its other side would cancel
        // the posting rather than show where it went.
        if (at != position && ledger.postings[at].account_key != p.account_key) legs.push_back(at);
      }
      if (!legs.empty()) {
        return rung_with("E",
                         "Possible contra. The same amount is on the other side, on the same date, in another "
                         "account. Listed, not chosen.",
                         ledger, legs);
      }
    }
  }
  return rung_with("F", "No other side found in this ledger.", ledger, {});
}

}  // namespace ledvik::workpapers
