// Sheet 10 of the VAT working paper: every record of the client's SARS
// account evidence — each statement's source, transactions, printed
// controls, validation checks and review events — and every year-end
// control with its computed result, as one flat, filterable table of 29
// columns. Amounts are the statements' exact cents written in rand.

import type ExcelJS from 'exceljs';
import { computeYearEndControl } from '../sars_account/yearEnd';
import { ageingBucketNames, type StatementControl, type StatementTransaction } from '../statements/model';
import { shownReviewStatus, type StatementRecord, type YearEndControl } from '../statements/store';
import type { PrintedAmount, StatementRow } from '../statements/source';
import {
  columnWidths,
  dateCell,
  joinedDetail,
  paperFormats,
  statusStyle,
  tableFinish,
  textOrBlank,
  timestampCell,
  wordLabel,
  wrapColumns,
  headerStyle,
  type StatusTone,
} from './paperLook';
import type { PaperContext } from './workingPaper';

export const sarsColumns: readonly [string, number][] = [
  ['Section', 28],
  ['Record ID', 42],
  ['Statement ID', 38],
  ['Active / source status', 25],
  ['Page', 10],
  ['Source row', 12],
  ['Date / time', 22],
  ['Tax period', 13],
  ['Type / control / action / check', 38],
  ['Stream', 12],
  ['Transaction value', 19],
  ['Tax', 19],
  ['Penalty', 19],
  ['Interest', 19],
  ['Account balance', 19],
  ['Expected', 19],
  ['Actual', 19],
  ['Residual', 19],
  ['Result / status', 27],
  ['Evidence / reason / detail', 78],
  ['Actor', 25],
  ['Source file', 34],
  ['Source SHA-256', 68],
  ['File size (bytes)', 18],
  ['Layout profile', 22],
  ['Extraction outcome', 20],
  ['Proposed type', 20],
  ['Confirmed type', 20],
  ['Raw description', 48],
];

const disclaimers = [
  'VATSA evidence does not replace VAT201.',
  'VATSA evidence does not prove an assessment is correct.',
  'VATSA evidence does not prove an assessment was accepted by the taxpayer.',
];

const bucketLabels: Readonly<Record<(typeof ageingBucketNames)[number], string>> = {
  current: 'Current',
  days30: '30 days',
  days60: '60 days',
  days90: '90 days',
  days120Plus: '120+ days',
  total: 'Total',
};

/** Whole cents in rand; anything else is blank. */
export function centsToRand(cents: unknown): number | null {
  return typeof cents === 'number' && Number.isSafeInteger(cents) ? cents / 100 : null;
}

const printed = (amount: PrintedAmount | undefined) => centsToRand(amount?.cents);

const fiveAmounts = (row: StatementRow | null): Cells =>
  row === null
    ? {}
    : { 11: printed(row.transactionValue), 12: printed(row.tax), 13: printed(row.penalty), 14: printed(row.interest), 15: printed(row.accountBalance) };

/** The tone of a result cell by its words, first match wins; null keeps it unstyled. */
export function sarsResultTone(text: string): StatusTone | null {
  const lower = text.toLowerCase();
  if (['fail', 'manual', 'reject', 'review', 'superseded'].some((w) => lower.includes(w))) return 'review';
  if (['incomplete', 'not imported', 'missing'].some((w) => lower.includes(w))) return 'open';
  if (['pass', 'ready', 'accept', 'complete'].some((w) => lower.includes(w))) return 'done';
  return null;
}

type Cells = Readonly<Record<number, ExcelJS.CellValue>>;

export function addSarsSheet(ctx: PaperContext): void {
  const { book, client } = ctx;
  const evidence = client.sarsAccountEvidence;
  const sheet = book.addWorksheet('SARS Account (VATSA)');
  columnWidths(sheet, sarsColumns.map(([, w]) => w));
  headerStyle(sheet.addRow(sarsColumns.map(([h]) => h)), sarsColumns.length);
  const put = (section: string, cells: Cells): ExcelJS.Row => {
    const row = sheet.addRow([section]);
    for (const [c, v] of Object.entries(cells)) row.getCell(Number(c)).value = v;
    return row;
  };

  for (const text of disclaimers) put('Disclaimer', { 19: 'Important limitation', 20: text });
  if (evidence.statements.length === 0) {
    put('Source history', { 4: 'Not imported', 9: 'VATSA evidence', 19: 'Incomplete', 20: 'No VATSA evidence has been imported for this client.' });
  }

  const statusLabel = (s: StatementRecord) => `${s.active ? 'Active' : 'Historical'} / ${wordLabel(shownReviewStatus(s))}`;
  const ofStatement = (s: StatementRecord): Cells => ({
    3: textOrBlank(s.id),
    4: statusLabel(s),
    22: textOrBlank(s.model.source.sourceFileName),
    23: textOrBlank(s.model.source.sourceSha256),
  });
  const typeOf = (t: StatementTransaction) => t.confirmedType ?? t.proposedType;
  const streamOf = (t: StatementTransaction) => t.confirmedStream ?? t.proposedStream;

  for (const s of evidence.statements) {
    const src = s.model.source;
    const base = ofStatement(s);
    put('Source history', {
      ...base,
      2: textOrBlank(s.id),
      7: timestampCell(s.importedAt),
      9: textOrBlank(src.profileId),
      19: wordLabel(s.validationOutcome),
      20: joinedDetail([
        `Issue date: ${src.issueDate}`,
        `Statement period: ${src.statementPeriodStart} to ${src.statementPeriodEnd}`,
        `Source VAT number: ${src.sourceVatNumber}`,
        `Transaction year: ${src.transactionYear}`,
        `Page count: ${src.pageCount}`,
        s.rejectionReason,
        s.supersessionReason,
        s.supersededByStatementId === null ? null : `Superseded by: ${s.supersededByStatementId}`,
      ]),
      21: textOrBlank(s.importedBy),
      24: src.sourceSizeBytes,
      25: textOrBlank(src.profileId),
      26: textOrBlank(s.extractionOutcome),
    });
    for (const t of s.model.transactions) {
      const last = t.corrections[t.corrections.length - 1];
      put('Transactions', {
        ...base,
        2: textOrBlank(t.id),
        5: t.rawRow.sourcePage,
        6: t.rawRow.sourceRow,
        7: dateCell(t.rawRow.parsedDate),
        8: textOrBlank(t.confirmedTaxPeriod ?? t.proposedTaxPeriod),
        9: wordLabel(typeOf(t)),
        10: textOrBlank(wordLabel(streamOf(t))),
        ...fiveAmounts(t.rawRow),
        19: wordLabel(t.classificationStatus),
        20: joinedDetail([
          t.rawRow.rawDescription,
          t.rawRow.parsedReference ? `Reference: ${t.rawRow.parsedReference}` : null,
          ...t.classificationEvidence.map((e) => `${wordLabel(e.rule)}: ${e.detail}`),
          ...t.corrections.map((c) => `${wordLabel(c.field)} corrected from ${c.previousValue ?? 'blank'} to ${c.correctedValue}: ${c.reason}`),
        ]),
        21: textOrBlank(last?.actionBy),
        27: textOrBlank(t.proposedType),
        28: textOrBlank(t.confirmedType),
        29: textOrBlank(t.rawRow.rawDescription),
      });
    }
    for (const c of s.model.controls) addControlRows(put, base, c);
    for (const check of s.validation.checks) {
      put('Validation checks', {
        ...base,
        2: textOrBlank(check.id),
        5: check.sourcePage,
        6: check.sourceRow,
        8: textOrBlank(check.taxPeriod),
        9: wordLabel(check.code),
        10: textOrBlank(wordLabel(check.stream)),
        16: centsToRand(check.expectedCents),
        17: centsToRand(check.actualCents),
        18: centsToRand(check.residualCents),
        19: wordLabel(check.result),
        20: joinedDetail([
          check.message,
          check.field === null ? null : `Field: ${check.field}`,
          check.evidenceIds.length === 0 ? null : `Evidence IDs: ${check.evidenceIds.join(', ')}`,
        ]),
      });
    }
    for (const e of s.reviewEvents) {
      const t = s.model.transactions.find((x) => x.id === e.transactionId);
      put('Review events', {
        ...base,
        2: textOrBlank(e.id),
        5: t?.rawRow.sourcePage ?? null,
        6: t?.rawRow.sourceRow ?? null,
        7: timestampCell(e.actionAt),
        8: textOrBlank(t === undefined ? null : (t.confirmedTaxPeriod ?? t.proposedTaxPeriod)),
        9: textOrBlank(e.action),
        10: wordLabel((t === undefined ? null : streamOf(t)) ?? 'account'),
        19: 'Audit event',
        20: textOrBlank(e.reason),
        21: textOrBlank(e.actionBy),
      });
    }
  }

  for (const control of evidence.yearEndControls) addYearEndRows(put, evidence.statements, control);

  const formats: [readonly number[], string][] = [
    [[11, 12, 13, 14, 15, 16, 17, 18], paperFormats.money],
    [[5, 6, 24], paperFormats.count],
    [[7], paperFormats.dateTime],
    [[2, 3, 8, 22, 23, 25, 26, 27, 28, 29], paperFormats.text],
  ];
  sheet.eachRow((row, number) => {
    if (number === 1) return;
    for (const [cols, format] of formats) for (const c of cols) row.getCell(c).numFmt = format;
  });
  wrapColumns(sheet, [2, 3, 4, 9, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29]);
  tableFinish(sheet, sarsColumns.length);
  sheet.eachRow((row, number) => {
    if (number === 1) return;
    const cell = row.getCell(19);
    const tone = sarsResultTone(String(cell.value ?? ''));
    if (tone !== null) statusStyle(cell, tone);
  });
}

type Put = (section: string, cells: Cells) => ExcelJS.Row;

function addControlRows(put: Put, base: Cells, c: StatementControl): void {
  const raw = c.rawRow;
  const common: Cells = { ...base, 5: c.sourcePage, 6: c.sourceRow, 8: textOrBlank(c.taxPeriod), 10: textOrBlank(wordLabel(c.stream)) };
  put('Printed controls', {
    ...common,
    2: textOrBlank(c.id),
    7: dateCell(raw?.parsedDate),
    9: wordLabel(c.controlType),
    11: printed(c.transactionValue),
    12: printed(c.tax),
    13: printed(c.penalty),
    14: printed(c.interest),
    15: printed(c.accountBalance),
    19: wordLabel(c.sourceKind),
    20: joinedDetail([raw?.rawDescription, raw?.parsedReference ? `Reference: ${raw.parsedReference}` : null]),
  });
  if (c.ageingBuckets === null) return;
  for (const bucket of ageingBucketNames) {
    put('Control ageing buckets', {
      ...common,
      2: `${c.id}:${bucket}`,
      9: bucketLabels[bucket],
      17: printed(c.ageingBuckets[bucket]),
      19: wordLabel(c.sourceKind),
      20: 'Printed VATSA ageing evidence.',
    });
  }
}

function addYearEndRows(put: Put, statements: readonly StatementRecord[], control: YearEndControl): void {
  const statement = statements.find((s) => s.id === control.statementId);
  const reportingDate = dateCell(control.reportingDate);
  if (statement === undefined) {
    put('Year-end control', {
      2: textOrBlank(control.id),
      3: textOrBlank(control.statementId),
      4: 'Missing source statement',
      7: reportingDate,
      9: 'Control input',
      17: centsToRand(control.booksVatControlBalanceCents),
      19: 'Rejected',
      20: 'The referenced VATSA source statement is unavailable.',
      21: textOrBlank(control.preparedBy),
    });
    return;
  }
  const result = computeYearEndControl(statement, control);
  const base: Cells = {
    3: textOrBlank(statement.id),
    4: `${statement.active ? 'Active' : 'Historical'} / ${wordLabel(shownReviewStatus(statement))}`,
    22: textOrBlank(statement.model.source.sourceFileName),
    23: textOrBlank(statement.model.source.sourceSha256),
  };
  const preparer = textOrBlank(control.preparedBy);
  const status = wordLabel(result.status);
  put('Year-end control', {
    ...base,
    2: textOrBlank(control.id),
    7: reportingDate,
    9: 'Control input',
    17: centsToRand(control.booksVatControlBalanceCents),
    19: status,
    20: joinedDetail([
      control.booksBalanceSignConvention === null ? null : `Books sign basis: ${wordLabel(control.booksBalanceSignConvention)}`,
      control.accountingPresentation === null ? null : `Accounting presentation: ${wordLabel(control.accountingPresentation)}`,
    ]),
    21: preparer,
  });
  const outputs: [string, number | null, string | null][] = [
    ['VAT stream balance', result.vatStreamBalanceCents, null],
    ['Diesel stream balance', result.dieselStreamBalanceCents, null],
    ['SARS account balance at reporting date', result.sarsAccountBalanceAtReportingDateCents, result.rawSarsSign === null ? null : `Raw SARS sign: ${result.rawSarsSign}`],
    ['Included penalty movement', result.includedPenaltyMovementCents, null],
    ['Included interest movement', result.includedInterestMovementCents, null],
    ['Unallocated payments (separate control)', result.unallocatedPaymentsCents, null],
    ['Books VAT control balance', result.booksVatControlBalanceCents, null],
    ['Comparable books balance', result.comparableBooksBalanceCents, null],
    ['Manual reconciling items total', result.manualReconcilingItemsTotalCents, null],
    ['Adjusted SARS position', result.adjustedSarsPositionCents, null],
    ['Unexplained difference', result.unexplainedDifferenceCents, null],
    ['Final supported amount', result.finalSupportedAmountCents, result.accountingPresentationLabel],
  ];
  for (const [measure, cents, detail] of outputs) {
    put('Year-end output', { ...base, 2: `${control.id}:${measure}`, 7: reportingDate, 9: measure, 17: centsToRand(cents), 19: status, 20: detail, 21: preparer });
  }
  put('Year-end output', {
    ...base,
    2: `${control.id}:automatic-posting`,
    7: reportingDate,
    9: 'Automatic posting',
    19: 'Disabled',
    20: 'VATSA evidence and the year-end control never create an automatic posting.',
    21: preparer,
  });
  for (const cut of result.cutoffRows) {
    put('Year-end cutoff', {
      ...base,
      2: `${control.id}:${cut.transactionId}`,
      7: dateCell(cut.processingDate),
      8: textOrBlank(cut.taxPeriod),
      9: 'Processing-date cutoff',
      10: wordLabel(cut.stream),
      11: centsToRand(cut.movementCents),
      13: centsToRand(cut.penaltyCents),
      14: centsToRand(cut.interestCents),
      19: wordLabel(cut.inclusion),
      20: 'Year-end inclusion is based on the SARS processing date.',
    });
  }
  for (const item of control.reconcilingItems) {
    put('Year-end reconciling items', {
      ...base,
      2: textOrBlank(item.id),
      7: timestampCell(item.createdAt),
      9: 'Manual signed item',
      11: centsToRand(item.amountCents),
      19: 'User-entered evidence',
      20: joinedDetail([item.description, item.reason, item.evidenceReference]),
      21: textOrBlank(item.actionBy),
    });
  }
  const reasonRows = (section: string, kind: string, label: string, verdict: string, reasons: readonly string[]) => {
    for (const reason of reasons) {
      // The id names the sheet row the line is written to.
      const row = put(section, { ...base, 7: reportingDate, 9: label, 19: verdict, 20: reason, 21: preparer });
      row.getCell(2).value = `${control.id}:${kind}:${row.number}`;
    }
  };
  reasonRows('Year-end review reasons', 'review', 'Review reason', 'Review required', result.reviewReasons);
  reasonRows('Year-end rejection reasons', 'rejection', 'Rejection reason', 'Rejected', result.rejectionReasons);
}
