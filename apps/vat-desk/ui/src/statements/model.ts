// The statement evidence model: one transaction per dated printed row, with a
// proposed classification (type, stream, tax period) and the evidence for
// each proposal, and one control per printed balance row or supplementary
// total. The printed rows are never changed; review adds its confirmations
// and corrections beside them. Nothing here proposes or posts a journal.

import {
  groupTextRows,
  isCumulativeLine,
  normaliseText,
  parseStatementAmount,
  readBalanceLine,
  type AmountField,
  type PrintedAmount,
  type StatementRow,
  type StatementSource,
  type StatementTextItem,
  type TextRow,
  ageingHeading,
} from './source';

export type TransactionType =
  | 'return'
  | 'assessment'
  | 'refund'
  | 'payment'
  | 'interest'
  | 'penalty'
  | 'reversal'
  | 'journal_correction'
  | 'transfer'
  | 'unknown';

export const transactionTypeLabels: Record<TransactionType, string> = {
  return: 'Return',
  assessment: 'Assessment',
  refund: 'Refund',
  payment: 'Payment',
  interest: 'Interest',
  penalty: 'Penalty',
  reversal: 'Reversal',
  journal_correction: 'Journal correction',
  transfer: 'Transfer',
  unknown: 'Unknown',
};
export const transactionTypes = Object.keys(transactionTypeLabels) as TransactionType[];

export type Stream = 'vat' | 'diesel' | 'account';
export const streamLabels: Record<Stream, string> = { vat: 'VAT', diesel: 'Diesel', account: 'Whole SARS account' };
export const streams = Object.keys(streamLabels) as Stream[];

export type ClassificationStatus = 'proposed' | 'unresolved' | 'confirmed' | 'corrected';
export const classificationStatuses: readonly ClassificationStatus[] = ['proposed', 'unresolved', 'confirmed', 'corrected'];

export type EvidenceRule = 'description' | 'period_balance_grouping' | 'reference_structure' | 'manual_confirmation' | 'manual_correction';
export const evidenceRules: readonly EvidenceRule[] = [
  'description',
  'period_balance_grouping',
  'reference_structure',
  'manual_confirmation',
  'manual_correction',
];

export interface ClassificationEvidence {
  rule: EvidenceRule;
  detail: string;
  sourcePage: number;
  sourceRow: number;
  sourceControlId: string | null;
}

export type CorrectionField = 'type' | 'stream' | 'tax_period';
export const correctionFields: readonly CorrectionField[] = ['type', 'stream', 'tax_period'];

export interface ClassificationCorrection {
  id: string;
  field: CorrectionField;
  previousValue: string | null;
  correctedValue: string;
  reason: string;
  actionBy: string;
  actionAt: string;
}

export interface StatementTransaction {
  id: string;
  rawRow: StatementRow;
  canonicalMovementCents: number | null;
  proposedType: TransactionType;
  confirmedType: TransactionType | null;
  proposedStream: Stream | null;
  confirmedStream: Stream | null;
  proposedTaxPeriod: string | null;
  confirmedTaxPeriod: string | null;
  classificationStatus: ClassificationStatus;
  classificationEvidence: ClassificationEvidence[];
  corrections: ClassificationCorrection[];
}

export type ControlType = 'vat_balance' | 'diesel_balance' | 'cumulative_balance' | 'closing_balance' | 'unallocated_payments' | 'ageing_total';
export const controlTypes: readonly ControlType[] = [
  'vat_balance',
  'diesel_balance',
  'cumulative_balance',
  'closing_balance',
  'unallocated_payments',
  'ageing_total',
];

export type ControlSourceKind = 'printed_row' | 'printed_supplementary' | 'derived_cross_check';
export const controlSourceKinds: readonly ControlSourceKind[] = ['printed_row', 'printed_supplementary', 'derived_cross_check'];

export const ageingBucketNames = ['current', 'days30', 'days60', 'days90', 'days120Plus', 'total'] as const;
export type AgeingBuckets = Record<(typeof ageingBucketNames)[number], PrintedAmount>;

export interface StatementControl extends Record<AmountField, PrintedAmount> {
  id: string;
  controlType: ControlType;
  sourceKind: ControlSourceKind;
  stream: Stream;
  taxPeriod: string | null;
  sourcePage: number;
  sourceRow: number | null;
  sourceFragments: StatementTextItem[];
  rawRow: StatementRow | null;
  ageingBuckets: AgeingBuckets | null;
}

export interface StatementModel {
  schemaVersion: 1;
  source: StatementSource;
  transactions: StatementTransaction[];
  controls: StatementControl[];
}

/** The type a transaction's description proposes, by its leading whole word. */
export function classifyDescription(description: string): TransactionType {
  const text = normaliseText(description).toUpperCase();
  const rules: readonly [string, TransactionType][] = [
    ['RETURN', 'return'],
    ['ASSESSMENT', 'assessment'],
    ['REFUND', 'refund'],
    ['PAYMENT', 'payment'],
    ['INTEREST', 'interest'],
    ['PENALTY', 'penalty'],
    ['REVERSAL', 'reversal'],
    ['JOURNAL', 'journal_correction'],
    ['CORRECTION', 'journal_correction'],
    ['TRANSFER', 'transfer'],
  ];
  for (const [leading, type] of rules) {
    if (new RegExp(`^${leading}(?![\\p{L}\\p{N}_])`, 'u').test(text)) return type;
  }
  return 'unknown';
}

/** The effective classification: the confirmed value when present, else the proposed one. */
export const effectiveType = (t: StatementTransaction): TransactionType => t.confirmedType ?? t.proposedType;
export const effectiveStream = (t: StatementTransaction): Stream | null => t.confirmedStream ?? t.proposedStream;
export const effectiveTaxPeriod = (t: StatementTransaction): string | null => t.confirmedTaxPeriod ?? t.proposedTaxPeriod;

/** The transactions in printed order: by page, then row. */
export function inPrintedOrder(transactions: readonly StatementTransaction[]): StatementTransaction[] {
  return [...transactions].sort((a, b) => a.rawRow.sourcePage - b.rawRow.sourcePage || a.rawRow.sourceRow - b.rawRow.sourceRow);
}

/**
 * The members of each balance control's group: every transaction listed once
 * under each control its grouping evidence names, in printed order.
 */
export function groupedUnderControls(transactions: readonly StatementTransaction[]): Map<string, StatementTransaction[]> {
  const grouped = new Map<string, StatementTransaction[]>();
  for (const t of inPrintedOrder(transactions)) {
    const named = new Set(t.classificationEvidence.filter((e) => e.rule === 'period_balance_grouping').map((e) => e.sourceControlId ?? ''));
    for (const id of named) {
      const members = grouped.get(id);
      if (members) members.push(t);
      else grouped.set(id, [t]);
    }
  }
  return grouped;
}

const missing = (): PrintedAmount => ({ raw: null, cents: null, printedSign: 'missing' });
const copy = <T>(value: T): T => structuredClone(value);

function newTransaction(sha: string, row: StatementRow): StatementTransaction {
  const type = classifyDescription(row.rawDescription);
  return {
    id: `${sha}:transaction:${row.sourcePage}:${row.sourceRow}`,
    rawRow: copy(row),
    canonicalMovementCents: row.transactionValue.cents,
    proposedType: type,
    confirmedType: null,
    proposedStream: null,
    confirmedStream: null,
    proposedTaxPeriod: row.parsedTaxPeriod,
    confirmedTaxPeriod: null,
    classificationStatus: 'unresolved',
    classificationEvidence: [
      {
        rule: 'description',
        detail: type === 'unknown' ? 'No supported transaction-description rule matched.' : `Supported description rule proposed ${type}.`,
        sourcePage: row.sourcePage,
        sourceRow: row.sourceRow,
        sourceControlId: null,
      },
    ],
    corrections: [],
  };
}

function rowControl(id: string, controlType: ControlType, stream: Stream, taxPeriod: string | null, row: StatementRow): StatementControl {
  return {
    id,
    controlType,
    sourceKind: 'printed_row',
    stream,
    taxPeriod,
    sourcePage: row.sourcePage,
    sourceRow: row.sourceRow,
    sourceFragments: copy(row.sourceFragments),
    rawRow: copy(row),
    transactionValue: copy(row.transactionValue),
    tax: copy(row.tax),
    penalty: copy(row.penalty),
    interest: copy(row.interest),
    accountBalance: copy(row.accountBalance),
    ageingBuckets: null,
  };
}

function groupUnder(transaction: StatementTransaction, control: StatementControl): void {
  const streamWord = control.stream.toUpperCase();
  transaction.proposedStream = control.stream;
  transaction.proposedTaxPeriod = control.taxPeriod;
  transaction.classificationStatus = transaction.proposedType === 'unknown' ? 'unresolved' : 'proposed';
  transaction.classificationEvidence.push({
    rule: 'period_balance_grouping',
    detail: `The supported table group closes with a ${streamWord} balance control.`,
    sourcePage: control.sourcePage,
    sourceRow: control.sourceRow ?? 0,
    sourceControlId: control.id,
  });
  const leading = control.stream === 'vat' ? 'V' : 'D';
  if (new RegExp(`^${leading}\\d{4}`).test(transaction.rawRow.parsedReference ?? '')) {
    transaction.classificationEvidence.push({
      rule: 'reference_structure',
      detail: `The supported reference structure corroborates the ${streamWord} table group.`,
      sourcePage: transaction.rawRow.sourcePage,
      sourceRow: transaction.rawRow.sourceRow,
      sourceControlId: control.id,
    });
  }
}

// ---- Supplementary controls ---------------------------------------------------------------------

const amountLike = /^\s*[()+\-\u2212\u2012\u2013]?\d[\d\s,]*\.\d{2}\)?\s*$/;

/**
 * The row's words with a grouped number the reader split at its spaces
 * ("1" "234.56") put back together: a word of one to three digits (or such
 * groups), directly followed by a word that starts with three digits.
 */
function printedCells(items: readonly StatementTextItem[]): StatementTextItem[] {
  const cells: StatementTextItem[] = [];
  for (const item of items) {
    const last = cells.at(-1);
    const gap = last ? item.x - (last.x + last.width) : Infinity;
    if (
      last &&
      /^\s*[(+\-\u2212\u2012\u2013]?\d{1,3}(?:[ ,]\d{3})*$/.test(last.rawText) &&
      /^\d{3}(?:\D|$)/.test(item.rawText) &&
      gap >= 0 &&
      gap <= Math.max(last.height, item.height)
    ) {
      cells[cells.length - 1] = { ...last, rawText: `${last.rawText} ${item.rawText}`, width: item.x + item.width - last.x, hasEOL: item.hasEOL };
    } else {
      cells.push(item);
    }
  }
  return cells;
}

const isAmountLike = (item: StatementTextItem) => amountLike.test(item.rawText);

function supplementaryControl(id: string, controlType: ControlType, page: number, fragments: StatementTextItem[], balance: PrintedAmount): StatementControl {
  return {
    id,
    controlType,
    sourceKind: 'printed_supplementary',
    stream: 'account',
    taxPeriod: null,
    sourcePage: page,
    sourceRow: null,
    sourceFragments: copy(fragments),
    rawRow: null,
    transactionValue: missing(),
    tax: missing(),
    penalty: missing(),
    interest: missing(),
    accountBalance: balance,
    ageingBuckets: null,
  };
}

function supplementaryControls(source: StatementSource, sha: string): StatementControl[] {
  const rows: { page: number; row: TextRow }[] = source.pages
    .filter((p) => p.kind !== 'general_information')
    .flatMap((p) => groupTextRows(p.textItems).map((row) => ({ page: p.pageNumber, row })));
  const out: StatementControl[] = [];

  const unallocated = rows.find((r) => /Unallocated\s+payments\s+excluded/i.test(r.row.text));
  if (unallocated) {
    const cells = printedCells(unallocated.row.items).filter((c) => isAmountLike(c) && c.x + c.width / 2 > 300);
    const text = normaliseText(cells.map((c) => c.rawText).join(' '));
    out.push(
      supplementaryControl(`${sha}:control:unallocated-payments`, 'unallocated_payments', unallocated.page, unallocated.row.items, parseStatementAmount(text === '' ? null : text)),
    );
  }

  const heading = rows.find((r) => ageingHeading(r.row.text));
  if (heading) {
    const below = rows
      .filter((r) => r.page === heading.page && heading.row.y - r.row.y > 0 && heading.row.y - r.row.y <= 20)
      .sort((a, b) => heading.row.y - a.row.y - (heading.row.y - b.row.y));
    let amounts: StatementTextItem[] = [];
    let amountRowItems: StatementTextItem[] = [];
    for (const candidate of below) {
      const cells = printedCells(candidate.row.items).filter(isAmountLike);
      if (cells.length > 0) {
        amounts = [...cells].sort((a, b) => a.x - b.x);
        amountRowItems = candidate.row.items;
        break;
      }
    }
    const read = amounts.map((c) => parseStatementAmount(c.rawText));
    const bucket = (i: number) => read[i] ?? missing();
    const total = read.length >= 6 ? read[5]! : (read.at(-1) ?? missing());
    const buckets: AgeingBuckets = {
      current: bucket(0),
      days30: bucket(1),
      days60: bucket(2),
      days90: bucket(3),
      days120Plus: bucket(4),
      total: copy(total),
    };
    const control = supplementaryControl(`${sha}:control:ageing-total`, 'ageing_total', heading.page, [...heading.row.items, ...amountRowItems], copy(total));
    control.ageingBuckets = buckets;
    out.push(control);
  }
  return out;
}

// ---- The model ----------------------------------------------------------------------------------

/** The evidence model of a statement source record; pure. */
export function buildStatementModel(sourceRecord: StatementSource): StatementModel {
  const source = copy(sourceRecord);
  const sha = source.sourceSha256;
  const transactions: StatementTransaction[] = [];
  const controls: StatementControl[] = [];
  let pending: StatementTransaction[] = [];
  let lastCumulative: StatementControl | null = null;
  for (const row of source.rows) {
    if (row.parsedDate !== null) {
      const transaction = newTransaction(sha, row);
      transactions.push(transaction);
      pending.push(transaction);
      continue;
    }
    const balance = readBalanceLine(row.rawDescription);
    if (balance) {
      const control = rowControl(`${sha}:control:${balance.stream}-balance:${row.sourcePage}:${row.sourceRow}`, `${balance.stream}_balance`, balance.stream, balance.taxPeriod, row);
      controls.push(control);
      for (const transaction of pending) groupUnder(transaction, control);
      pending = [];
      continue;
    }
    if (isCumulativeLine(row.rawDescription)) {
      lastCumulative = rowControl(`${sha}:control:cumulative-balance:${row.sourcePage}:${row.sourceRow}`, 'cumulative_balance', 'account', null, row);
      controls.push(lastCumulative);
    }
  }
  if (lastCumulative) {
    controls.push({ ...copy(lastCumulative), id: `${sha}:control:closing-balance`, controlType: 'closing_balance', sourceKind: 'derived_cross_check' });
  }
  controls.push(...supplementaryControls(source, sha));
  return { schemaVersion: 1, source, transactions, controls };
}
