#pragma once
// The postings of a client's general-ledger workbook as the balance papers'
// ledger grid takes them: one record per kept row of the ledger-source
// reading, in the reading's order, its texts copied as read.
//
//   std::vector<PaperLedgerPosting> postings = paper_ledger_postings(population.rows);
//   paper_ledger_posting_list.write(writer, postings);   // compact objects, members in table order
//
// The same rows always give the same postings, so a retained ledger can be
// rebuilt and compared with the grid stored from it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"

namespace ledvik::workpapers {

// Every member is always written; an absent date, description or reference
// is the empty text.
struct PaperLedgerPosting {
  std::uint32_t row = 0;  // the source row number
  std::string account_code;
  std::string account_name;
  std::string date;
  std::string description;
  std::string reference;
  std::string debit;
  std::string credit;
  friend bool operator==(const PaperLedgerPosting&, const PaperLedgerPosting&) = default;
};

constexpr auto record_schema(records::For<PaperLedgerPosting>) {
  namespace r = records;
  using P = PaperLedgerPosting;
  return r::schema<P>("struct PaperLedgerPosting", r::Unknown::Ignore, r::required("row", &P::row, r::u32),
                      r::required("accountCode", &P::account_code, r::text),
                      r::required("accountName", &P::account_name, r::text),
                      r::required("date", &P::date, r::text),
                      r::required("description", &P::description, r::text),
                      r::required("reference", &P::reference, r::text), r::required("debit", &P::debit, r::text),
                      r::required("credit", &P::credit, r::text));
}

inline constexpr auto paper_ledger_posting_list = records::list(records::record<PaperLedgerPosting>);

// One posting per row of the posting kind (RowFate::keep), in row order;
// discarded and blocked rows give none.
[[nodiscard]] std::vector<PaperLedgerPosting> paper_ledger_postings(std::span<const ledger_source::ClassifiedRow> rows);

}  // namespace ledvik::workpapers
