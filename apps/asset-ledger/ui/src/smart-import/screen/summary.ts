// The figures and sentences of the review screen that follow from the rows
// and the derived views: the scan summary's tiles, the import summary line,
// the empty-result note and the download button's label.

import { sheetBucketsOf, stagedRows, type GateRow } from '../gate';
import type { SheetReview } from '../headers';
import { shownCents, sumCents } from '../money';
import { excludedSheetWarning, type LeftOutAmounts } from '../scan';

const plural = (n: number, word: string, many = `${word}s`): string => `${n} ${n === 1 ? word : many}`;

export interface Tile {
  label: string;
  value: number;
}

export function summaryTiles(rows: readonly GateRow[], reviews: readonly SheetReview[]): Tile[] {
  const kept = rows.filter((r) => r.status !== 'excluded');
  const buckets = sheetBucketsOf(reviews);
  const pairs = new Set(kept.flatMap((r) => (r.possibleDisposalPairId ? [r.possibleDisposalPairId] : [])));
  return [
    { label: 'High confidence', value: kept.filter((r) => r.confidence === 'high').length },
    { label: 'Medium confidence', value: kept.filter((r) => r.confidence === 'medium').length },
    { label: 'Low confidence', value: kept.filter((r) => r.confidence === 'low').length },
    { label: 'Needs Review', value: kept.filter((r) => r.needsReview).length },
    { label: 'Unclassified', value: kept.filter((r) => r.status === 'unclassified').length },
    { label: 'Excluded', value: rows.length - kept.length },
    { label: 'Possible disposals', value: pairs.size },
    { label: 'Sheets detected', value: buckets.detected.length },
    { label: 'Sheets included', value: buckets.included.length },
    { label: 'Sheets excluded', value: buckets.excluded.length },
    { label: 'Rows scanned', value: rowsScanned(reviews) },
  ];
}

export const rowsScanned = (reviews: readonly SheetReview[]): number => reviews.reduce((n, r) => n + r.rowCount, 0);

/** A scan that read rows but staged no asset. */
export const noAssetsStaged = (rows: readonly GateRow[], reviews: readonly SheetReview[]): boolean =>
  (rows.length > 0 || rowsScanned(reviews) > 0) && stagedRows(rows).length === 0;

export function noAssetsSentence(scanned: number): string {
  return `Ledvik scanned ${plural(scanned, 'row')} and staged none. This is not a clean result: the workbook may not be an asset register, its sheets may not have mapped, or every asset row was excluded.`;
}

/** Why nothing was staged, each line when it applies. */
export function noAssetsReasons(reviews: readonly SheetReview[]): string[] {
  const buckets = sheetBucketsOf(reviews);
  const warned = reviews.filter((r) => r.warnings.some((w) => w !== excludedSheetWarning)).map((r) => r.sheetName);
  const awaiting = buckets.awaitingDecision;
  const lines: string[] = [];
  if (warned.length > 0) lines.push(`Sheet mapping warnings: ${warned.join(', ')}.`);
  if (buckets.excluded.length > 0) lines.push(`Excluded sheets: ${buckets.excluded.join(', ')}.`);
  if (awaiting.length > 0) lines.push(`Sheets still awaiting an include/exclude or class decision: ${awaiting.join(', ')}.`);
  if (lines.length === 0) lines.push('Open the scan summary and sheet list above to see what Ledvik could not treat as an asset listing.');
  return lines;
}

export interface SummaryLineInputs {
  scanned: number;
  staged: number;
  rejectedByNormalImport: number;
  unresolvedDecisions: number;
}

export function importSummaryLine(s: SummaryLineInputs): string {
  if (s.staged === 0) return [plural(s.scanned, 'row') + ' scanned', '0 assets staged — not ready to download'].join(' · ');
  const parts = [`${plural(s.scanned, 'row')} scanned`, `${s.staged} assets staged`, `${Math.max(0, s.scanned - s.staged)} rows not imported (headings, totals, notes, disposals)`];
  if (s.rejectedByNormalImport > 0) {
    parts.push(`${s.rejectedByNormalImport} active ${s.rejectedByNormalImport === 1 ? 'asset stays' : 'assets stay'} off the class sheets until the reason on each row is dealt with`);
  } else parts.push(`${s.unresolvedDecisions} ${s.unresolvedDecisions === 1 ? 'needs' : 'need'} your decision`);
  return parts.join(' · ');
}

export const downloadButtonLabel = 'Download Clean Ledvik Import Template';

/** The armed button's label: how many active rows the normal import would reject. */
export const armedLabel = (rejected: number): string => (rejected > 0 ? `Download now — ${plural(rejected, 'active asset')} stay off the class sheets` : 'Download now');

/**
 * The sheets the import leaves out that hold amounts, with their totals: those
 * the scan left out (unless included since) and those excluded during review.
 */
export function leftOutSheetsWithAmounts(review: {
  leftOutAmounts?: readonly LeftOutAmounts[];
  sheetReviews: readonly SheetReview[];
  excludedSheetRows: Readonly<Record<string, readonly GateRow[]>>;
}): LeftOutAmounts[] {
  const included = new Set(review.sheetReviews.filter((r) => r.action === 'include').map((r) => r.sheetName));
  const out = (review.leftOutAmounts ?? []).filter((a) => !included.has(a.sheetName));
  for (const [sheetName, rows] of Object.entries(review.excludedSheetRows)) {
    if (included.has(sheetName) || out.some((a) => a.sheetName === sheetName)) continue;
    const costs = rows.filter((r) => r.rowType === 'asset' && typeof r.values.cost === 'number').map((r) => r.values.cost);
    if (costs.length > 0) out.push({ sheetName, amountRows: costs.length, total: sumCents(costs) });
  }
  return out;
}

export const leftOutSheetLine = (a: LeftOutAmounts): string => `${a.sheetName} — ${plural(a.amountRows, 'row')} with amounts, ${shownCents(a.total)}`;
