// The workbook-wide issues: zero-value rows, transfers, disposal amounts
// without a date, disposal evidence and possible disposal pairs.

import type { AnomalyEntry } from '../duplicates';
import { disposalTiming } from '../gate';
import type { ScanRow } from '../scan';
import { excludeRowsFix, isActiveAsset, issue, reviewRowsFix, type IssueContext, type IssueGroup } from './model';

const distinct = (texts: readonly string[], most: number): string[] => [...new Set(texts.filter((t) => t.trim() !== ''))].slice(0, most);
const withNotes = (text: string, notes: readonly string[]): string => [text, ...notes].join(' ');

/**
 * The scan keeps zero-value lines out on its own; they stay on this list until
 * the user excludes them. A fully disposed line with a status flag is a
 * disposal, not a blank.
 */
export function zeroValueIssue(rows: readonly ScanRow[]): IssueGroup[] {
  const zero = rows.filter((r) => r.rowType === 'zero_value_non_asset' && r.statusFlag === undefined && (r.status !== 'excluded' || r.excludedBy === 'scan'));
  if (zero.length === 0) return [];
  return [
    issue({
      id: 'zero-value-blank-rows',
      issueType: 'zero_value_rows',
      severity: 'medium',
      title: 'Zero-value / blank asset rows',
      description:
        'These rows carry no cost, accumulated depreciation, book value, or meaningful description. They are probably empty lines or placeholders, not assets. You can move them to the Anomaly List — nothing is deleted.',
      affectedRowIds: zero.map((r) => r.id),
      suggestedFixes: [reviewRowsFix('Show the zero-value / blank rows in the table below.', 'Review these rows')],
    }),
  ];
}

export function transferIssue(anomalies: readonly AnomalyEntry[]): IssueGroup[] {
  if (anomalies.length === 0) return [];
  return [
    issue({
      id: 'transfer-movement-rows',
      issueType: 'transfer_movement',
      severity: 'high',
      title: 'Transfers, reclassifications and unresolved movements',
      description: withNotes(
        'These rows look like transfers, reclassifications, journals, corrections, or unmatched negative movements rather than active assets. They are kept out of the clean class sheets and exported to Smart Import Anomalies for accountant review — nothing is deleted.',
        distinct(anomalies.map((a) => a.note), 2),
      ),
      affectedRowIds: anomalies.map((a) => a.rowId),
      suggestedFixes: [
        {
          label: 'Keep on anomaly list',
          description: 'Accept that these rows stay out of active class sheets and remain on Smart Import Anomalies for accountant review.',
          action: 'accept_keep_out',
          resultHint: 'Kept on the anomaly list. Rows stay out of active class sheets.',
        },
      ],
    }),
  ];
}

const outsidePair = (r: ScanRow): boolean => r.possibleDisposalPairId === undefined;

export function disposalNoDateIssue(rows: readonly ScanRow[]): IssueGroup[] {
  const found = rows.filter(
    (r) =>
      isActiveAsset(r) &&
      outsidePair(r) &&
      (r.values.disposalDate ?? '') === '' &&
      (r.disposalEvidence?.signals ?? []).some((s) => s === 'proceeds_value' || s === 'profit_loss_value'),
  );
  if (found.length === 0) return [];
  return [
    issue({
      id: 'disposal-evidence-no-date',
      issueType: 'disposal_no_date',
      severity: 'medium',
      title: 'Disposal amounts with no disposal date',
      description:
        'These rows carry disposal proceeds or a profit/loss on disposal, but no disposal date. Ledvik cannot tell whether the asset was still held at the take-on date, so it does not decide for you: the asset imports as active unless you exclude it.',
      recommendedTreatment: 'Confirm whether each asset was still held at the take-on date. If it was disposed of before then, exclude it.',
      affectedRowIds: found.map((r) => r.id),
      suggestedFixes: [
        {
          label: 'Keep these assets — they were held at the take-on date',
          description: 'Import these rows as active assets exactly as the source states them. The disposal amounts are left for you to capture in Ledvik.',
          action: 'accept_warning',
          resultHint: 'Accepted — imported as active assets.',
        },
        reviewRowsFix('Show the rows carrying disposal amounts without a date.'),
        excludeRowsFix('Deliberately keep these rows off the clean class sheets.'),
      ],
    }),
  ];
}

/** Disposed after the take-on date, or disposed when the take-on date is unknown or the disposal date does not read. */
function laterOrUndetermined(r: ScanRow, takeOnDate: string | undefined): boolean {
  if ((r.values.disposalDate ?? '') === '') return false;
  const timing = disposalTiming(r, takeOnDate);
  return timing === 'post_take_on' || timing === 'take_on_date_unknown' || timing === 'disposal_date_unread';
}

export function disposalEvidenceIssue(ctx: IssueContext, rows: readonly ScanRow[]): IssueGroup[] {
  const found = rows.filter((r) => isActiveAsset(r) && outsidePair(r) && r.disposalEvidence?.band === 'high' && !laterOrUndetermined(r, ctx.takeOnDate));
  if (found.length === 0) return [];
  return [
    issue({
      id: 'disposal-evidence',
      issueType: 'disposal_evidence',
      severity: 'high',
      title: 'Rows look like disposals',
      description: withNotes(
        'These rows look like disposals, sales, scrappings or write-offs rather than active assets, so they are kept out of the class sheets.',
        distinct(found.flatMap((r) => r.disposalEvidence!.reasons), 3),
      ),
      affectedRowIds: found.map((r) => r.id),
      suggestedFixes: [
        {
          label: 'Keep out of active assets',
          description: 'Accept that these rows stay on Smart Import Disposals/Anomalies and do not import as active assets.',
          action: 'accept_keep_out',
          resultHint: 'Kept out of active assets. Rows stay on Smart Import Disposals/Anomalies.',
        },
      ],
    }),
  ];
}

export function possibleDisposalsIssue(ctx: IssueContext, rows: readonly ScanRow[]): IssueGroup[] {
  const found = rows.filter((r) => r.status !== 'excluded' && ctx.pairStatusOf(r) === 'unreviewed');
  if (found.length === 0) return [];
  return [
    issue({
      id: 'possible-disposals',
      issueType: 'possible_disposals',
      severity: 'high',
      title: 'Possible disposal pairs',
      description: 'Ledvik found positive and negative rows that may cancel each other out. Negative disposal rows stay out of class sheets by default.',
      affectedRowIds: found.map((r) => r.id),
      suggestedFixes: [
        {
          label: 'Keep as disposal review',
          description: 'Accept the current disposal-review treatment. No pair is merged or deleted.',
          action: 'accept_keep_out',
          resultHint: 'Kept as disposal review. Negative rows stay out of class sheets.',
        },
      ],
    }),
  ];
}
