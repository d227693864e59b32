// The re-adding of an age analysis accepted into a trade paper: each row's
// age columns against its total, the columns against the grand total, and
// the grand total against the file's own Total row. The result goes into
// the paper's "casts" procedure as evidence. Also the bucket totals, the
// note for amounts whose age cannot be placed on either side of the
// long-outstanding line, and the bucket shares.

import { canonicalDecimalText, groupedDecimalText } from '@ledvik/ui-shared/decimal';

import { centsText } from '../../paper/amounts';
import type { AgeingRecord, AgeingReport, ProcedureResponse, TradePaper } from './document';
import { exactCents } from '../../paper/trialBalanceLines';

export interface RecastBreak {
  where: string;
  detail: string;
}

export interface Recast {
  rowsAddUp: boolean;
  columnsAddUp: boolean;
  totalRowAgrees: boolean;
  breaks: RecastBreak[];
  evidence: string;
  headline: string;
}

export interface AgeingBucket {
  key: string;
  label: string;
  amount: bigint | null;
  uncertain: boolean;
}

export const castsHeadline = 'The age analysis casts to the cent.';
export const doesNotCastHeadline = 'The age analysis does not cast. See the differences.';
const noAnalysisHeadline = 'No age analysis has been imported.';
const recastStart = 'Recast performed.';
const recastEnd = 'End of recast.';

/** Cents as the recast's details write them: two decimals, a leading minus, no separators ("-1234.50"). */
export const recastFigure = (cents: bigint): string => groupedDecimalText(centsText(cents), { separator: '' });

const isEmpty = (v: unknown): boolean => v === undefined || v === null || v === '';

// The reader's further fields are kept as read: each is taken here only when it has the expected kind.
const members = (v: unknown): Record<string, unknown> => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

/** The records being cast: the party summaries when there are any, else every record. */
export function rowsBeingCast(report: AgeingReport): AgeingRecord[] {
  const summaries = report.records.filter((r) => r.kind === 'party_summary');
  return summaries.length > 0 ? summaries : report.records;
}

/** The bucket keys: the report's in order, then any further key found on the rows being cast. */
function bucketKeys(report: AgeingReport, rows: readonly AgeingRecord[]): { key: string; label: string }[] {
  const keys = Object.entries(members(report.buckets)).map(([key, b]) => ({ key, label: typeof members(b).label === 'string' ? (members(b).label as string) : key }));
  const listed = new Set(keys.map((k) => k.key));
  for (const row of rows) {
    for (const key of Object.keys(members(row.buckets))) {
      if (!listed.has(key)) {
        listed.add(key);
        keys.push({ key, label: key });
      }
    }
  }
  return keys;
}

/**
 * The bucket totals over the rows being cast. A bucket that no row carries,
 * or one holding a value that is not an exact amount, has no amount and is
 * uncertain. An empty cell (the reader writes it as null) adds nothing, so a
 * column that every row carries empty totals nil.
 */
export function ageingBuckets(report: AgeingReport): AgeingBucket[] {
  const rows = rowsBeingCast(report);
  return bucketKeys(report, rows).map(({ key, label }) => {
    let sum: bigint | null = 0n;
    let filled = false;
    for (const row of rows) {
      const values = members(row.buckets);
      if (!Object.prototype.hasOwnProperty.call(values, key)) continue;
      filled = true;
      const value = values[key];
      if (isEmpty(value)) continue;
      const cents = exactCents(value);
      if (cents === null) sum = null;
      else if (sum !== null) sum += cents;
    }
    const amount = filled ? sum : null;
    return { key, label, amount, uncertain: amount === null };
  });
}

const rowLabel = (row: AgeingRecord): string => {
  const code = typeof row.account_id === 'string' && row.account_id !== '' ? row.account_id : 'No code';
  const name = typeof row.name === 'string' ? row.name : '';
  return `Row ${row.row} · ${code} ${name}`.trim();
};

const yesNo = (b: boolean) => (b ? 'Yes' : 'No');

/** The recast of a reading: whether rows, columns and the Total row add up, each break, the evidence text and the headline. */
export function recastAgeing(report: AgeingReport | null | undefined): Recast {
  if (!report) {
    return {
      rowsAddUp: false,
      columnsAddUp: false,
      totalRowAgrees: false,
      breaks: [{ where: 'Age analysis', detail: 'No age analysis has been imported, so there is nothing to recast.' }],
      evidence: '',
      headline: noAnalysisHeadline,
    };
  }
  const rows = rowsBeingCast(report);
  const breaks: RecastBreak[] = [];
  let rowsAddUp = true;
  let grand = 0n;
  for (const row of rows) {
    const where = rowLabel(row);
    const total = exactCents(row.total);
    let sum: bigint | null = 0n;
    for (const value of Object.values(members(row.buckets))) {
      if (isEmpty(value)) continue;
      const cents = exactCents(value);
      sum = cents === null || sum === null ? null : sum + cents;
    }
    if (total === null || sum === null) {
      rowsAddUp = false;
      breaks.push({ where, detail: `${where}: a bucket or the Total is not an exact amount, so the row was not cast.` });
      continue;
    }
    grand += total;
    if (sum !== total) {
      rowsAddUp = false;
      breaks.push({
        where,
        detail: `${where}: the file shows ${recastFigure(total)} and the buckets add to ${recastFigure(sum)}, a difference of ${recastFigure(total - sum)}.`,
      });
    }
  }
  const hasRows = rows.length > 0;

  const buckets = ageingBuckets(report);
  const known = buckets.every((b) => b.amount !== null);
  const columnSum = buckets.reduce((acc, b) => acc + (b.amount ?? 0n), 0n);
  const columnsAddUp = hasRows && known && columnSum === grand;
  if (hasRows && !columnsAddUp) {
    breaks.push({
      where: 'Column totals',
      detail: known
        ? `Column totals: the rows add to ${recastFigure(grand)} and the bucket columns add to ${recastFigure(columnSum)}, a difference of ${recastFigure(grand - columnSum)}.`
        : 'Column totals: a column amount is missing, so the columns were not added.',
    });
  }

  const control = list(report.controls).map(members).find((c) => c.kind === 'report');
  const bucketSet = new Set(buckets.map((b) => b.key));
  const others = control ? Object.entries(members(control.values)).filter(([key]) => !bucketSet.has(key)) : [];
  const figure = others.length === 1 ? exactCents(others[0]![1]) : null;
  const differences = Object.entries(members(control?.differences)).map(([key, d]) => [key, members(d)] as const);
  const totalRowAgrees = hasRows && control !== undefined && differences.length === 0 && figure !== null && figure === grand;
  if (hasRows && !totalRowAgrees) {
    if (control === undefined) {
      breaks.push({ where: 'Total row', detail: 'Total row: the file has no Total row to agree to.' });
    } else if (differences.length > 0) {
      for (const [key, d] of differences) {
        const reported = exactCents(d.reported);
        const computed = exactCents(d.computed);
        const shown = (c: bigint | null) => (c === null ? 'an unknown amount' : recastFigure(c));
        const gap = reported !== null && computed !== null ? `, a difference of ${recastFigure(reported - computed)}` : '';
        breaks.push({ where: `Total row ${key}`, detail: `Total row, column ${key}: the file shows ${shown(reported)} and the rows add to ${shown(computed)}${gap}.` });
      }
    } else if (figure === null) {
      breaks.push({ where: 'Total row', detail: "Total row: the Total amount on the file's Total row is not a single exact figure." });
    } else {
      breaks.push({
        where: 'Total row',
        detail: `Total row: the file shows ${recastFigure(figure)} and the rows add to ${recastFigure(grand)}, a difference of ${recastFigure(figure - grand)}.`,
      });
    }
  }

  const rowsOk = hasRows && rowsAddUp;
  const evidence = hasRows
    ? [
        recastStart,
        `Each row's buckets add to its Total: ${yesNo(rowsOk)}`,
        `The column totals add to the grand total: ${yesNo(columnsAddUp)}`,
        `The grand total agrees to the file's Total row: ${yesNo(totalRowAgrees)}`,
        ...breaks.map((b) => b.detail),
        recastEnd,
      ].join('\n')
    : '';
  const headline = rowsOk && columnsAddUp && totalRowAgrees ? castsHeadline : hasRows ? doesNotCastHeadline : noAnalysisHeadline;
  return { rowsAddUp: rowsOk, columnsAddUp, totalRowAgrees, breaks, evidence, headline };
}

/** Evidence with an earlier recast block taken out (to the end when its closing line is missing), trimmed. */
function withoutRecastBlock(evidence: string): string {
  const start = evidence.indexOf(recastStart);
  if (start < 0) return evidence.trim();
  const end = evidence.indexOf(recastEnd, start);
  const rest = end < 0 ? evidence.slice(0, start) : evidence.slice(0, start) + evidence.slice(end + recastEnd.length);
  return rest.trim();
}

/** The paper with the recast of its source written into the casts procedure; unchanged without a source or recast evidence. */
export function writeRecast(paper: TradePaper): TradePaper {
  if (!paper.source) return paper;
  const recast = recastAgeing(paper.source.report);
  if (recast.evidence === '') return paper;
  const earlier: ProcedureResponse = paper.lead.casts ?? { status: 'not_started', evidence: '', finding: '' };
  const rest = withoutRecastBlock(earlier.evidence);
  const ownFinding = earlier.finding === castsHeadline || earlier.finding === doesNotCastHeadline ? '' : earlier.finding;
  const allHold = recast.rowsAddUp && recast.columnsAddUp && recast.totalRowAgrees;
  const casts: ProcedureResponse = {
    status: allHold ? 'completed' : 'in_progress',
    evidence: rest === '' ? recast.evidence : `${recast.evidence}\n${rest}`,
    finding: ownFinding !== '' ? ownFinding : recast.headline,
  };
  return { ...paper, lead: { ...paper.lead, casts } };
}

const positiveWhole = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v > 0;

/** The reading's long-outstanding threshold in days when it is a positive whole number, else the default. */
export function ageThresholdDays(report: AgeingReport | null | undefined, fallback = 90): number {
  const days = members(report?.analysis_threshold).days;
  return positiveWhole(days) ? days : fallback;
}

/** The first non-blank straddle note of the records' age analyses, trimmed; else empty. */
export function straddleNote(records: readonly AgeingRecord[]): string {
  for (const r of records) {
    const note = members(r.age_analysis).straddle_note;
    if (typeof note === 'string' && note.trim() !== '') return note.trim();
  }
  return '';
}

/** The note for amounts whose age cannot be placed against the long-outstanding line, or null when every age is placed. */
export function uncertainAgeNote(records: readonly AgeingRecord[], days: unknown): { line: string; detail: string } | null {
  const uncertain = records.some((r) => {
    const a = members(r.age_analysis);
    return a.threshold_met === undefined || a.threshold_met === null || (typeof a.uncertain_bucket_count === 'number' && a.uncertain_bucket_count > 0);
  });
  if (!uncertain) return null;
  const labels: string[] = [];
  for (const r of records) {
    for (const e of list(members(r.age_analysis).bucket_evidence).map(members)) {
      if (e.classification !== 'cannot_resolve_threshold' || typeof e.label !== 'string') continue;
      const label = e.label.trim();
      if (label !== '' && !labels.includes(label)) labels.push(label);
    }
  }
  const line = positiveWhole(days) ? days : 90;
  if (labels.length === 0) {
    return { line: 'Age is uncertain', detail: 'The file does not show which column this amount belongs to. The amount stays in the total and is not dropped.' };
  }
  const named = labels.join(', ');
  return {
    line: `${named}: may reach the ${line}-day line`,
    detail: `${named} may include amounts on both sides of the ${line}-day line. The file does not split that column. The amount stays in the total and is not dropped.`,
  };
}

/** Hundredths as a percentage with up to two decimals, trailing zeros dropped ("25", "12.5", "3.33"). */
export const hundredthsText = (hundredths: bigint): string => canonicalDecimalText(centsText(hundredths));

/** A bucket's share of the total as a percentage, truncated to hundredths; null when the total is zero or missing. */
export function bucketShare(amount: bigint | null, total: bigint | null): string | null {
  if (amount === null || total === null || total === 0n) return null;
  const abs = (v: bigint) => (v < 0n ? -v : v);
  return hundredthsText((abs(amount) * 10000n) / abs(total));
}
