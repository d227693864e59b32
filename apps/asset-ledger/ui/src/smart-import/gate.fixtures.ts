// Rows, issues and gate contexts for the gate and reconciliation tests.

import type { GateContext, GateIssueGroup, GateRow } from './gate';
import type { DisposalScore } from './disposals';

export function gateRow(id: string, over: Partial<GateRow> = {}, values: GateRow['values'] = {}): GateRow {
  return {
    id,
    sourceWorkbook: 'client.xlsx',
    sourceSheet: 'Vehicles',
    sourceRow: 2,
    rawRow: {},
    rowType: 'asset',
    values: { description: 'Toyota Hilux', cost: 100_000, purchaseDate: '2020-01-01', ...values },
    assetDescription: 'Toyota Hilux',
    suggestedClass: 'Motor vehicles',
    detectionSource: 'class_column',
    confidence: 'high',
    status: 'ready',
    needsReview: false,
    reviewReason: '',
    mappingWarnings: [],
    ...over,
  };
}

export function issue(id: string, issueType: string, rowIds: string[], over: Partial<GateIssueGroup> = {}): GateIssueGroup {
  return { id, issueType, severity: 'high', issueLevel: 'blocking', title: `${id} title`, affectedRowIds: rowIds, ...over };
}

export const context = (over: Partial<GateContext> = {}): GateContext => ({
  issueGroups: [],
  anomalyRowIds: new Set(),
  disposalOverrides: [],
  acknowledgements: [],
  requireReviewedForExport: false,
  allowedCustomClasses: [],
  confirmedTakeOnDate: '2024-02-29',
  ...over,
});

export const high: DisposalScore = { band: 'high', score: 80, reasons: ['disposal wording'], signals: ['disposal_wording'] };
