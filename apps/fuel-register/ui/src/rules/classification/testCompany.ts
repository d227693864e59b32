// A small company for eligibility tests: one posted, signed sheet of
// 2026-W28 whose rows back the issues given.

import type { CaptureRow } from '../capture/captureRows';
import { captureRow, NOW, sheetOf, testDocument, withSheets } from '../capture/testDocument';
import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { buildEligibilityReport } from './rules';

export const issue = (id: string, fields: Partial<LitreMovement> = {}): LitreMovement => ({
  id,
  type: 'tank_issue',
  status: 'posted',
  date: '2026-07-07',
  litresMl: 50_000,
  sourceAccountId: 'acc-tank1',
  destinationAccountId: 'acc-tr01',
  sheetId: 'sh-1',
  sheetRowId: `row-sh-1-${id}`,
  activityId: 'act-1',
  activityCode: 'ORCH',
  memo: '',
  createdAt: NOW.toISOString(),
  postedAt: NOW.toISOString(),
  ...fields,
});

/** A posted, signed sheet sh-1 of week 28 whose rows r<n> each back the issue of the same name. */
export function company(issues: LitreMovement[], rows: Partial<CaptureRow>[] = [], extra: Partial<DieselDocument> = {}): DieselDocument {
  const base = testDocument();
  const sheet = sheetOf('sh-1', '2026-W28', 'Posted', true);
  const captured = issues
    .filter((m) => m.sheetId === 'sh-1')
    .map((m, i) => captureRow('sh-1', i + 1, { id: m.sheetRowId as string, date: m.date, ...(rows[i] ?? {}) }));
  const doc = withSheets(base, [sheet], captured);
  return { ...doc, movements: [...doc.movements, ...(issues as unknown as DieselDocument['movements'])], ...extra };
}

export const july = (doc: DieselDocument) => doc.periods[1] as ClaimPeriod;
export const reportOf = (doc: DieselDocument) => buildEligibilityReport(doc, '2026-07-01', '2026-07-31');

