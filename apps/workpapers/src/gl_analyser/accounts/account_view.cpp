/*
 * Builds the view of one account in a single pass over its postings. Each posting becomes a line
 * with the balance so far, and a copy of that line goes into the group for its other side,
 * labelled by contra_group_label. The account and each group keep exact sums until the pass ends
 * and are only then written as totals. A sum that does not fit fails the whole view.
 */
#include "gl_analyser/accounts/account_view.hpp"

#include <algorithm>
#include <map>

#include "gl_analyser/other_side/other_side.hpp"
#include "gl_analyser/posting_view/posting_view.hpp"
#include "gl_analyser/records/account_summaries.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers {

namespace {

constexpr std::string_view contra_words_opening = "Contra per the ledger: account ";

// Exact running sums, written with two decimals only at the end.
struct Sums {
  Decimal debit;
  Decimal credit;
  // Returns false on overflow. The difference is tried here as well, which is what lets net()
  // dereference without a check. The sums may already have changed on failure, so the caller must
  // give up.
  bool add(const AnalysedPosting& p) {
    auto d = debit.checked_add(p.debit);
    auto c = credit.checked_add(p.credit);
    if (!d || !c) return false;
    debit = *d;
    credit = *c;
    return static_cast<bool>(debit.checked_sub(credit));
  }
  [[nodiscard]] Decimal net() const { return *debit.checked_sub(credit); }
};

// The group's amounts are text, so the exact sums wait beside it until the last posting.
struct OpenGroup {
  ContraGroup group;
  Sums sums;
};

std::string legs_label(const ContraExplanation& other) {
  std::vector<std::string> labels;
  for (const AnalyserPosting& leg : other.legs) {
    labels.emplace_back(text::trim_white_space(leg.account_code + " " + leg.account_name));
  }
  // Sorting and removing repeats makes the label independent of leg order: "200 Sales", "100
  // Bank", "200 Sales" gives "100 Bank, 200 Sales", so such postings share a group.
  std::sort(labels.begin(), labels.end());
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  if (labels.empty()) return std::string(no_other_side_label);
  std::string out;
  for (const std::string& label : labels) out += (out.empty() ? "" : ", ") + label;
  return out;
}

}  // namespace

std::pair<std::string, std::string> contra_group_label(const ContraExplanation& other) {
  if (other.rung == "A") {
    // For rung A, "Contra per the ledger: account 8400 Bank." becomes "8400 Bank".
    std::string_view words = other.words;
    while (words.ends_with('.')) words.remove_suffix(1);
    while (words.starts_with(contra_words_opening)) words.remove_prefix(contra_words_opening.size());
    return {std::string(words), "A"};
  }
  if (other.rung == "B" || other.rung == "C") return {legs_label(other), other.rung};
  if (other.rung == "D") return {std::string(outside_ledger_label), "D"};
  return {std::string(no_other_side_label), other.rung};
}

Result<AccountView> account_view(const AnalysedLedger& ledger, std::string_view account_code) {
  const auto group = ledger.account_groups.find(account_key(account_code));
  // Refusing an empty group also makes positions.front() below valid.
  if (group == ledger.account_groups.end() || group->second.empty()) return fail(std::string(unknown_account_message));
  const Positions& positions = group->second;
  const AnalysedPosting& first = ledger.postings[positions.front()];
  const auto too_large = [&] { return fail("The totals of account " + first.account_code + " are too large to add."); };

  AccountView view;
  view.account_code = first.account_code;
  const auto name = ledger.account_names.find(first.account_key);
  if (name != ledger.account_names.end()) view.account_name = name->second;
  const std::string usual = usual_source(ledger, first.account_key);
  view.source_note = usual.empty() ? std::string(no_source_note)
                                   : "The usual source on this account is " + usual +
                                         ". A different source is highlighted.";

  Sums running;
  std::map<std::string, OpenGroup> groups;  // byte order of the labels
  view.lines.reserve(positions.size());
  for (std::uint32_t at : positions) {
    const AnalysedPosting& p = ledger.postings[at];
    // Adding comes before the line is built, so the balance includes this posting: a debit of 100
    // then a credit of 30 show 100 and 70.
    if (!running.add(p)) return too_large();
    // Trimmed for comparison only; the line keeps the source as written. A blank source, or an
    // account without a usual one, is never highlighted.
    const std::string_view source = text::trim_white_space(p.source_type);
    const ContraExplanation other = find_other_side(ledger, at);
    AccountLine line{p.posting_id,
                     p.date,
                     p.reference,
                     p.description,
                     amount_text(p.debit),
                     amount_text(p.credit),
                     amount_text(running.net()),
                     p.source_type,
                     !source.empty() && !usual.empty() && source != usual,
                     other.words,
                     p.sheet,
                     p.source_row};
    auto [label, rung] = contra_group_label(other);
    // The key is a copy of the label, so moving the label into a new group below leaves the map
    // intact.
    auto [slot, created] = groups.try_emplace(label);
    OpenGroup& open = slot->second;
    if (created) {
      open.group.contra_account = std::move(label);
      // The first posting sets the rung; later ones with the same label do not change it.
      open.group.rung = std::move(rung);
      open.group.unusual = open.group.rung == "D";
    }
    if (!open.sums.add(p)) return too_large();
    ++open.group.postings;
    // Once set, the flag stays: one unusual source marks the whole group.
    open.group.unusual = open.group.unusual || line.unusual_source;
    // The copy must come before the move on the next line.
    open.group.lines.push_back(line);
    view.lines.push_back(std::move(line));
  }
  view.debit_total = total_text(running.debit);
  view.credit_total = total_text(running.credit);
  view.net = total_text(running.net());
  view.by_contra.reserve(groups.size());
  for (auto& [label, open] : groups) {
    open.group.debit = total_text(open.sums.debit);
    open.group.credit = total_text(open.sums.credit);
    open.group.net = total_text(open.sums.net());
    view.by_contra.push_back(std::move(open.group));
  }
  return view;
}

}  // namespace ledvik::workpapers
