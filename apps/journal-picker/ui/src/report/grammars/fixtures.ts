// Small reports of the heading-led layouts, as rows of field texts, shared by
// the grammar tests and the reopening checks' tests.

export const JOURNAL_ID_LISTING = [
  ['Journal listing for March'],
  ['Journal ID', 'Date', 'Account Code', 'Account Name', 'Debit', 'Credit', 'Narration', 'Posted by'],
  ['J1', '2024-03-01', '1000', 'Bank', '100.00', '', 'Rent', 'kim'],
  ['J1', '2024-03-01', '6100', 'Rent', '', '100.00', 'Rent', 'kim'],
  ['Total', '', '', '', '100.00', '100.00'],
  ['J2', '2024-03-02', '1000', 'Bank', '', '20.00', 'Fees', ''],
];

/** A paired listing keyed by book, series and reference. */
export const BOOK_PAIRED_LISTING = [
  ['Book', 'Series', 'Reference', 'Date', 'Account', 'Exclusive', 'Tax'],
  ['', '', 'Contra Acc', 'Batch ID'],
  ['B', 'S', 'R1', '2024-03-01', '1000', '50.00', '0.00'],
  ['', '', '2000', 'B1'],
  ['B', 'S', 'R1', '2024-03-01', '2000', '-50.00', '0.00'],
  ['', '', '1000', 'B1'],
];

export const PAIRED_LISTING = [
  ['Paired journal report'],
  ['Reference', 'Date', 'Account', 'Exclusive', 'Tax', 'Posted by'],
  ['Contra Acc', 'Batch ID', 'User'],
  ['', '', '(if available)'],
  ['Entry type 1 - General Journal'],
  ['R1', '2024-03-01', '1000', '100.00', '0.00', 'kim'],
  ['6100', 'B1', 'kim'],
  ['R1', '2024-03-01', '6100', '-100.00', '0.00', 'kim'],
  ['1000', 'B1', 'kim'],
  ['Period 3'],
  ['R2', '2024-03-02', '1000', '5.00', '0.00', 'lee'],
  ['6100', 'B2', 'sam'],
];

export const FLAT_REGISTER = [
  ['G/L Register', 'March 2024'],
  ['Posting Date', 'Document No.', 'Entry No.', 'G/L Account No.', 'Amount (LCY)', 'Source Code', 'User ID', 'Description'],
  ['2024-03-01', 'D1', '1', '1000', '100.00', 'GENJNL', 'A', 'Rent'],
  ['2024-03-01', 'D1', '2', '6100', '-100.00', 'GENJNL', 'A', 'Rent'],
  ['2024-03-02', 'D1', '3', '1000', '50.00', 'PURCH', 'A', 'Stock'],
  ['2024-03-02', 'D1', '4', '2000', '-50.00', 'PURCH', '', 'Stock'],
  ['Posting Date', 'Document No', 'Entry No', 'G/L Account No', 'Amount (LCY)', 'Source Code', 'User ID', 'Description'],
  ['2024-03-03', 'D2', '5', '1000', '10.00', '', 'B', ''],
];

export const HEADING = ['Account Number', 'Account Description', 'Debit', 'Credit', 'Srce.'];

/** Dense: each label followed by its value, a posting heading in every entry. */
export const DENSE_LISTING = [
  ['Company A'],
  ['G/L Batch Listing'],
  ['From Batch Number', '1'],
  ['Status', 'Posted'],
  ['Batch Number', '1', 'Creation Date', '2024-03-01', 'Status', 'Posted'],
  ['Entry Number', '1', 'Posting Date', '2024-03-01', 'Document Date', '2024-03-01'],
  HEADING,
  ['1000', 'Bank', '100.00', '', 'GL'],
  ['6100', 'Rent', '', '100.00', 'GL'],
  ['Entry Total', '', '100.00', '100.00'],
  ['Entry Number', '2', 'Posting Date', '2024-03-02', 'Entry Status', 'Open'],
  HEADING,
  ['1000', 'Bank', '5.00', ''],
  ['2000', 'Loan', '', '5.00'],
  ['Entry Total', '', '5.00', ''],
  ['Entry Number', '3', 'Posting Date', '2024-03-03', 'Entry Status', ''],
  HEADING,
  ['1000', 'Bank', '7.00', ''],
  ['2000', 'Loan', '', '7.00'],
  ['Entry Number', '4', 'Posting Date', '2024-03-04'],
  HEADING,
  ['1000', 'Bank', '1.00', '', '', '#N/A'],
  ['2000', 'Loan', '', '1.00'],
  ['Batch Total', '', '113.00', '113.00'],
];

/** Sparse: one posting heading before the first batch; values further along the row. */
export const SPARSE_LISTING = [
  ['G/L Batch Listing', '', 'Page 1'],
  ['Account Number', 'Account Description', 'Debit', 'Credit'],
  ['Batch Number', '', '1'],
  ['Creation Date', '2024-03-01', 'Status', 'Posted', 'Type', 'GL'],
  ['Entry Number', '', '1'],
  ['Post. Date', '2024-03-01', 'Document Date', '2024-03-01', 'Year-Prd.', '2024-03'],
  ['1000', 'Bank', '100.00', ''],
  ['6100', 'Rent', '', '100.00'],
  ['Entry Total', '', '100.00', '100.00'],
  ['Batch Total', '', '100.00', '100.00'],
  ['Batch Number', '2'],
  ['Creation Date', '2024-03-02', 'Status', 'Posted'],
  ['Entry Number', '1'],
  ['Post. Date', '2024-03-02'],
  ['1000', 'Bank', '7.00', ''],
  ['2000', 'Loan', '', '7.00'],
];

