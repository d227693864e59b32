#include "records/command_records.hpp"

#include <algorithm>
#include <set>

#include "ledvik/core/records/record.hpp"
#include "records/layout_records.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

namespace {

using json::TextWriter;

void optional_text(TextWriter& out, std::string_view key, const std::optional<std::string>& text) {
  out.key(key);
  if (text) {
    out.text(*text);
  } else {
    out.null();
  }
}

void text_if_present(TextWriter& out, std::string_view key, const std::optional<std::string>& text) {
  if (!text) return;
  out.key(key);
  out.text(*text);
}

void write_identity(TextWriter& out, const SourceIdentity& identity) {
  out.begin_object();
  out.key("workbookFingerprint");
  out.text(identity.workbook_fingerprint);
  out.key("sheetName");
  out.text(identity.sheet_name);
  out.key("originalRowNumber");
  out.unsigned_integer(identity.original_row_number);
  out.key("continuationRows");
  out.begin_array();
  for (std::uint32_t row : identity.continuation_rows) out.unsigned_integer(row);
  out.end_array();
  out.key("normalizedRowId");
  out.text(identity.normalized_row_id);
  if (!identity.csv_records.empty()) {
    out.key("csvRecords");
    out.begin_array();
    for (const core::CsvRecordSource& record : identity.csv_records) records::write_record(out, record);
    out.end_array();
  }
  out.end_object();
}

void write_cell(TextWriter& out, const SourceCell& cell) {
  out.begin_object();
  out.key("text");
  out.text(cell.text);
  out.key("excelSerial");
  if (cell.excel_serial) {
    out.signed_integer(*cell.excel_serial);
  } else {
    out.null();
  }
  if (cell.formula) {
    out.key("formula");
    out.text(*cell.formula);
  }
  out.end_object();
}

void write_preview_row(TextWriter& out, const PreviewRow& row) {
  out.begin_object();
  out.key("number");
  out.unsigned_integer(row.number);
  out.key("cells");
  out.begin_array();
  for (const SourceCell& cell : row.cells) write_cell(out, cell);
  out.end_array();
  out.end_object();
}

void write_rows(TextWriter& out, std::string_view key, const std::vector<ClassifiedRow>& rows) {
  out.key(key);
  out.begin_array();
  for (const ClassifiedRow& row : rows) write_classified_row(out, row);
  out.end_array();
}

void write_texts(TextWriter& out, std::string_view key, const std::vector<std::string>& texts) {
  out.key(key);
  out.begin_array();
  for (const std::string& t : texts) out.text(t);
  out.end_array();
}

void write_columns(TextWriter& out, std::string_view key, const std::array<std::uint32_t, 3>& columns) {
  out.key(key);
  out.begin_array();
  for (std::uint32_t c : columns) out.unsigned_integer(c);
  out.end_array();
}

template <class F>
std::string finish_compact(F&& body) {
  TextWriter out(json::TextStyle::Compact);
  body(out);
  return std::move(out).finish().value_or(std::string("null"));
}

}  // namespace

void write_classified_row(TextWriter& out, const ClassifiedRow& row) {
  out.begin_object();
  out.key("identity");
  write_identity(out, row.identity);
  out.key("fate");
  out.text(fate_word(row.fate));
  optional_text(out, "blockReason", row.block_reason);
  out.key("accountCode");
  out.text(row.account_code);
  out.key("accountName");
  out.text(row.account_name);
  out.key("accountCodeSynthesised");
  out.boolean(row.account_code_synthesised);
  optional_text(out, "date", row.date);
  if (row.date_role) {
    out.key("dateRole");
    out.text(date_role_word(*row.date_role));
  }
  optional_text(out, "reference", row.reference);
  optional_text(out, "description", row.description);
  text_if_present(out, "sourceType", row.source_type);
  out.key("debit");
  out.text(row.debit);
  out.key("credit");
  out.text(row.credit);
  text_if_present(out, "controlFormula", row.control_formula);
  text_if_present(out, "controlScope", row.control_scope);
  text_if_present(out, "controlNote", row.control_note);
  text_if_present(out, "contraAccount", row.contra_account);
  text_if_present(out, "transactionNumber", row.transaction_number);
  text_if_present(out, "enteredBy", row.entered_by);
  out.end_object();
}

void write_sheet_preview(TextWriter& out, const SheetPreview& preview) {
  out.begin_object();
  out.key("name");
  out.text(preview.name);
  out.key("columnCount");
  out.unsigned_integer(preview.column_count);
  out.key("rows");
  out.begin_array();
  for (const PreviewRow& row : preview.rows) write_preview_row(out, row);
  out.end_array();
  out.end_object();
}

std::string classified_row_json(const ClassifiedRow& row) {
  return finish_compact([&](TextWriter& out) { write_classified_row(out, row); });
}

std::string sheet_preview_json(const SheetPreview& preview) {
  return finish_compact([&](TextWriter& out) { write_sheet_preview(out, preview); });
}

std::string source_window_json(const SourceWindow& window) {
  return finish_compact([&](TextWriter& out) {
    out.begin_object();
    out.key("sourceDigest");
    out.text(window.source_digest);
    out.key("generation");
    out.unsigned_integer(window.generation);
    out.key("firstRow");
    out.unsigned_integer(window.first_row);
    out.key("lastRow");
    out.unsigned_integer(window.last_row);
    out.key("preview");
    write_sheet_preview(out, window.preview);
    out.end_object();
  });
}

std::string opened_workbook_json(const OpenedWorkbook& reply) {
  return finish_compact([&](TextWriter& out) {
    out.begin_object();
    if (reply.legacy_alignment) {
      const LegacyAlignmentSummary& a = *reply.legacy_alignment;
      out.key("legacyAlignment");
      out.begin_object();
      write_columns(out, "printedAmountColumns", a.printed_amount_columns);
      write_columns(out, "physicalAmountColumns", a.physical_amount_columns);
      out.key("accounts");
      out.unsigned_integer(a.accounts);
      out.key("postings");
      out.unsigned_integer(a.postings);
      out.key("continuityRows");
      out.unsigned_integer(a.continuity_rows);
      out.end_object();
    }
    if (reply.legacy_inspection) {
      const LegacyInspectionSummary& i = *reply.legacy_inspection;
      out.key("legacyInspection");
      out.begin_object();
      out.key("physicalRows");
      out.unsigned_integer(i.physical_rows);
      out.key("physicalColumns");
      out.unsigned_integer(i.physical_columns);
      out.key("explicitCells");
      out.unsigned_integer(i.explicit_cells);
      out.key("records");
      out.unsigned_integer(i.records);
      out.key("mappingConfirmed");
      out.boolean(i.mapping_confirmed);
      out.key("question");
      out.text(i.question);
      out.end_object();
    }
    out.key("path");
    out.text(reply.path);
    out.key("fileName");
    out.text(reply.file_name);
    write_texts(out, "sheetNames", reply.sheet_names);
    out.key("sheetCandidates");
    out.begin_array();
    for (const SheetCandidate& c : reply.sheet_candidates) {
      out.begin_object();
      out.key("name");
      out.text(c.name);
      out.key("visibility");
      out.text(visibility_word(c.visibility));
      out.key("hasContent");
      out.boolean(c.has_content);
      out.key("firstRow");
      out.unsigned_integer(c.first_row);
      out.key("lastRow");
      out.unsigned_integer(c.last_row);
      out.key("columnCount");
      out.unsigned_integer(c.column_count);
      out.key("proposal");
      records::write_record(out, c.proposal);
      out.end_object();
    }
    out.end_array();
    out.key("sourceFingerprint");
    out.text(reply.source_fingerprint);
    out.key("sourceDigest");
    out.text(reply.source_digest);
    out.key("preview");
    write_sheet_preview(out, reply.preview);
    out.key("mapping");
    records::write_record(out, reply.mapping);
    out.end_object();
  });
}

std::string layout_reading_json(const LayoutReading& reading) {
  return finish_compact([&](TextWriter& out) {
    out.begin_object();
    out.key("summary");
    records::write_record(out, reading.summary);
    write_texts(out, "stillNeeded", reading.still_needed);
    write_rows(out, "sampleKeeps", reading.sample_keeps);
    write_rows(out, "keepsForReview", reading.keeps_for_review);
    write_rows(out, "blocked", reading.blocked);
    write_rows(out, "rows", reading.rows);
    if (reading.amount_basis) {
      out.key("amountBasis");
      records::write_record(out, *reading.amount_basis);
    }
    if (reading.signed_amount_basis) {
      out.key("signedAmountBasis");
      records::write_record(out, *reading.signed_amount_basis);
    }
    if (reading.implied_amount_basis) {
      out.key("impliedAmountBasis");
      out.text(amount_basis_word(*reading.implied_amount_basis));
    }
    if (reading.amount_basis_stale) {
      out.key("amountBasisStale");
      out.boolean(true);
    }
    if (!reading.split_codes.empty()) {
      out.key("splitCodes");
      out.begin_array();
      for (const SplitCode& code : reading.split_codes) {
        out.begin_object();
        out.key("accountCode");
        out.text(code.account_code);
        out.key("names");
        out.begin_array();
        for (const SplitCodeName& name : code.names) {
          out.begin_object();
          out.key("name");
          out.text(name.name);
          out.key("postings");
          out.unsigned_integer(name.postings);
          out.end_object();
        }
        out.end_array();
        out.end_object();
      }
      out.end_array();
    }
    if (!reading.synthesised_accounts.empty()) {
      out.key("synthesisedAccounts");
      out.begin_array();
      for (const SynthesisedAccount& account : reading.synthesised_accounts) {
        out.begin_object();
        out.key("accountCode");
        out.text(account.account_code);
        out.key("accountName");
        out.text(account.account_name);
        out.key("postings");
        out.unsigned_integer(account.postings);
        out.end_object();
      }
      out.end_array();
    }
    out.key("accountsWithoutControls");
    out.unsigned_integer(reading.accounts_without_controls);
    out.end_object();
  });
}

std::string source_row_page_json(const SourceRowPage& page) {
  return finish_compact([&](TextWriter& out) {
    out.begin_object();
    out.key("offset");
    out.unsigned_integer(page.offset);
    out.key("total");
    out.unsigned_integer(page.total);
    out.key("rows");
    out.begin_array();
    for (const SourceRowEntry& entry : page.rows) {
      out.begin_object();
      out.key("row");
      write_classified_row(out, entry.row);
      out.key("sourceRow");
      write_preview_row(out, entry.source_row);
      out.key("continuationCount");
      out.unsigned_integer(entry.continuation_count);
      if (entry.source_csv_record) {
        out.key("sourceCsvRecord");
        records::write_record(out, *entry.source_csv_record);
      }
      out.end_object();
    }
    out.end_array();
    out.end_object();
  });
}

std::string export_receipt_json(const ExportReceipt& receipt) {
  return finish_compact([&](TextWriter& out) {
    out.begin_object();
    out.key("templatePath");
    out.text(receipt.template_path);
    out.key("interchangePath");
    out.text(receipt.interchange_path);
    out.key("summary");
    records::write_record(out, receipt.summary);
    out.end_object();
  });
}

void trim_for_preview(LayoutReading& reading) {
  reading.rows.clear();
  if (reading.blocked.size() > 40) reading.blocked.resize(40);
  std::vector<ClassifiedRow>& keeps = reading.keeps_for_review;
  if (keeps.size() <= 8) return;
  std::vector<ClassifiedRow> chosen;
  std::set<std::string> ids;
  auto take = [&](const ClassifiedRow& row) {
    if (ids.insert(row.identity.normalized_row_id).second) chosen.push_back(row);
  };
  auto negative = [](const std::string& amount) {
    std::string_view t = trimmed(amount);
    return !t.empty() && t.front() == '-';
  };
  for (std::size_t i = 0; i < 4; ++i) take(keeps[i]);
  for (const ClassifiedRow& row : keeps) {
    if (negative(row.debit) || negative(row.credit)) take(row);
  }
  for (std::size_t i = 0; i < 4; ++i) take(keeps[keeps.size() - 1 - i]);
  std::stable_sort(chosen.begin(), chosen.end(), [](const ClassifiedRow& a, const ClassifiedRow& b) {
    return a.identity.original_row_number < b.identity.original_row_number;
  });
  keeps = std::move(chosen);
}

}  // namespace ledvik::ledger_tidy
