// The review sheets of the clean template that list what was held back for
// the accountant: disposal pairs, disposal-evidence rows, later disposals
// and anomalies, each written only when it has rows.

import type ExcelJS from 'exceljs';
import { exportStatus, pairViews, statusLabel, type DisposalPair, type DisposalPairView, type PairStatus } from '../disposals';
import { anomalyReasonLabels, type AnomalyEntry } from '../duplicates';
import { classOf, descriptionOf, disposedAfterTakeOn, type GateRow } from '../gate';
import { centsOf, randText } from '../money';
import { reviewSheet } from '../reviewSheets';

export const disposalsSheetName = 'Smart Import Disposals';
export const disposalRowsSheetName = 'Smart Import Disposal Rows';
export const laterDisposalsSheetName = 'Smart Import Later Disposals';
export const anomaliesSheetName = 'Smart Import Anomalies';

/** Rand text of a review sheet, written as it stands: "R1 234.50", "-R5.00", "—" without a number. */
export function reviewMoney(n: number | undefined): { plain: string } {
  const d = centsOf(n);
  return { plain: d ? randText(d) : '—' };
}

/** The label of an anomaly's reason; a reason without one is shown as it stands. */
export const anomalyReasonLabel = (reason: string): string => anomalyReasonLabels[reason as keyof typeof anomalyReasonLabels] ?? reason;

const userActions: Record<Exclude<PairStatus, 'unreviewed'>, string> = {
  confirmed_disposal: 'Confirmed by user',
  not_disposal: 'Marked not a disposal',
  unresolved: 'Left unresolved by accountant - not imported as active assets',
};

export interface ReviewTableInputs {
  rows: readonly GateRow[];
  disposalPairs: readonly DisposalPair[];
  disposalOverrides: readonly { pairId: string; status: PairStatus }[];
  anomalies: readonly AnomalyEntry[];
  takeOnDate?: string;
}

/** The disposal pairs as the review shows them, with their current status. */
export function disposalPairViews(i: Pick<ReviewTableInputs, 'rows' | 'disposalPairs' | 'disposalOverrides'>): DisposalPairView[] {
  const pairRows = i.rows.map((r) => ({
    id: r.id,
    sheetName: r.sourceSheet,
    assetId: r.assetId,
    referenceCode: r.values.referenceCode,
    description: descriptionOf(r),
    cost: r.values.cost,
    accumulatedDepreciation: r.values.accDepreciationAtTakeOn,
  }));
  return pairViews(pairRows, i.disposalPairs, i.disposalOverrides).pairs;
}

export function addReviewTables(book: ExcelJS.Workbook, i: ReviewTableInputs): void {
  const views = disposalPairViews(i);
  if (views.length > 0) {
    reviewSheet(
      book,
      disposalsSheetName,
      ['Disposal Status', 'Source Sheet', 'Positive Row', 'Negative Row', 'Asset Code', 'Positive Description', 'Negative Description', 'Positive Cost', 'Negative Cost', 'Net Cost Effect', 'Positive Acc Dep', 'Negative Acc Dep', 'Net Acc Dep Effect', 'Match Confidence', 'Match Reason', 'User Action'],
      views.map((v) => {
        const rowOf = (id: string) => i.rows.find((r) => r.id === id)?.sourceRow;
        const status = exportStatus(v.status);
        return [
          statusLabel(status), v.sourceSheet, rowOf(v.positiveRow.id), rowOf(v.negativeRow.id), v.assetCode, v.positiveDescription, v.negativeDescription,
          reviewMoney(v.positiveCost), reviewMoney(v.negativeCost), reviewMoney(v.netCostEffect), reviewMoney(v.positiveAccDep), reviewMoney(v.negativeAccDep),
          reviewMoney(v.netAccDepEffect), v.confidence, v.matchReasons.join('; '), v.status === 'unreviewed' ? 'Review before import' : userActions[status],
        ];
      }),
      [22, 24, 14, 14, 18, 38, 38, 16, 16, 18, 18, 18, 18, 18, 48, 24],
    );
  }

  const evidenceRows = i.rows.filter((r) => !r.possibleDisposalPairId && r.disposalEvidence?.band === 'high' && !disposedAfterTakeOn(r, i.takeOnDate));
  if (evidenceRows.length > 0) {
    reviewSheet(
      book,
      disposalRowsSheetName,
      ['Disposal Status', 'Source Sheet', 'Source Row', 'Asset Code', 'Description', 'Cost', 'Acc Dep at Take-on', 'Disposal Date', 'Evidence', 'Why Flagged', 'Suggested Action'],
      evidenceRows.map((r) => [
        'Unresolved - accountant review required', r.sourceSheet, r.sourceRow, r.values.referenceCode ?? r.assetId ?? '', descriptionOf(r),
        reviewMoney(r.values.cost), reviewMoney(r.values.accDepreciationAtTakeOn), r.values.disposalDate ?? '', r.disposalEvidence!.band,
        r.disposalEvidence!.reasons.join('; '),
        r.values.disposalDate ? 'Review before import' : 'Disposal evidence with no date — confirm whether this asset was held at the take-on date',
      ]),
      [22, 18, 10, 16, 34, 16, 18, 14, 12, 46, 30],
    );
  }

  const later = i.rows.filter((r) => r.status !== 'excluded' && disposedAfterTakeOn(r, i.takeOnDate));
  if (later.length > 0) {
    reviewSheet(
      book,
      laterDisposalsSheetName,
      ['Source Sheet', 'Source Row', 'Asset Code', 'Description', 'Asset Class', 'Disposal Date', 'Cost', 'Disposal Proceeds', 'Status'],
      later.map((r) => [
        r.sourceSheet, r.sourceRow, r.values.referenceCode ?? r.assetId ?? '', descriptionOf(r), classOf(r), r.values.disposalDate ?? '',
        reviewMoney(r.values.cost), reviewMoney(r.values.disposalProceeds), 'Imported as an active asset — capture this disposal in Ledvik after import',
      ]),
      [18, 10, 16, 36, 26, 14, 16, 18, 44],
    );
  }

  if (i.anomalies.length > 0) {
    reviewSheet(
      book,
      anomaliesSheetName,
      ['Import Status', 'Reason', 'Source Sheet', 'Source Row', 'Detected Class', 'Description', 'Asset Code', 'Purchase Date', 'Cost', 'Acc Dep', 'Carrying Amount / NBV', 'Confidence', 'Suggested Action', 'Moved By', 'Note'],
      i.anomalies.map((a) => [
        'Not for import - accountant review required', anomalyReasonLabel(a.reason), a.sourceSheet, a.sourceRow,
        a.detectedClass, a.description, a.assetCode, a.purchaseDate, reviewMoney(a.cost), reviewMoney(a.accumulatedDepreciation), reviewMoney(a.carryingAmount),
        a.confidence, a.suggestedAction, a.decision, a.note,
      ]),
      [34, 32, 24, 12, 24, 45, 16, 14, 16, 16, 18, 12, 55, 20, 55],
    );
  }
}
