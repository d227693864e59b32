import { describe, expect, it } from 'vitest';
import { captureContextOf, rowsOfSheet, type CaptureRow } from '../capture/captureRows';
import { captureRow, NOW, sheetOf, testDocument, withSheets } from '../capture/testDocument';
import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import { voidMovement, type LitreMovement } from '../ledger/ledger';
import type { SheetStatus, WeeklySheet } from '../sheets/weeklySheet';
import { acceptFlaggedReadings, acknowledgeImport } from '../review/fieldReview';
import { STATEMENT_AUTOMATIC } from '../review/importRun';
import { applied, cand, digest, docWith, rowCands, runFor, SHEET_RECORD } from '../review/review.test-support';
import {
  validationAfterEdit,
  discardSheetDraft,
  importGateMessageOf,
  NOT_ENOUGH_DIESEL,
  postFailedBlocker,
  postingBlocker,
  postingOutcome,
  postSheet,
  postSheetRows,
  type NextAction,
} from './posting';
import { buildPeriodWorkflow, type WorkflowOptions, type WorkflowPage } from '../workflow/periodWorkflow';
import { signedClaim } from '../workflow/testWorkflow';

function open(stock: number, rows: Partial<CaptureRow>[], status: SheetStatus = 'Printed') {
  const sheet = sheetOf('sh-1', '2026-W28', status);
  const captured = rows.map((r, i) => captureRow('sh-1', i + 1, r));
  const doc = withSheets(testDocument(stock), [sheet], captured);
  return { doc, sheet, rows: captured };
}

const post = (doc: DieselDocument, sheet: WeeklySheet, rows: CaptureRow[]) =>
  postSheet(doc, { sheetId: sheet.id, rows, validation: 'passed', context: captureContextOf(doc, sheet), now: NOW });

describe('posting a sheet', () => {
  it('refuses 300 L from a tank holding 250 L and changes nothing', () => {
    const { doc, sheet, rows } = open(250, [{ litres: 300, assetCode: 'BK01' }]);
    expect(post(doc, sheet, rows)).toEqual({ ok: false, message: NOT_ENOUGH_DIESEL, issues: undefined, insufficient: true });
    expect(postFailedBlocker(NOT_ENOUGH_DIESEL, true).primaryAction.label).toBe('Review purchases');
  });

  it('posts one tank issue per active row with its id, memo and codes, and moves the sheet to "Posted"', () => {
    const { doc, sheet, rows } = open(1000, [
      { litres: 50.5, operatorCode: 'yh', activityCode: 'orch' },
      { litres: 0, assetCode: '', operatorCode: '', activityCode: '', date: '2026-07-08' },
      { litres: 20, assetCode: 'bk01', activityCode: 'ROAD', operatorCode: '', voided: true, voidInitials: 'AB' },
      { litres: 30, assetCode: 'BK01', activityCode: 'ROAD', operatorCode: '', date: '2026-07-09' },
    ]);
    const done = post(doc, sheet, rows);
    if (!done.ok) throw new Error(done.message);
    const made = (done.doc.movements as unknown as LitreMovement[]).filter((m) => m.type === 'tank_issue');
    expect(made.map((m) => [m.id, m.litresMl, m.sourceAccountId, m.destinationAccountId, m.memo, m.activityId, m.activityCode, m.operatorCode, m.sheetRowId])).toEqual([
      ['mv-sh-1-row-sh-1-1', 50500, 'acc-tank1', 'acc-tr01', 'Sheet sh-1 row 1', 'act-1', 'ORCH', 'YH', 'row-sh-1-1'],
      ['mv-sh-1-row-sh-1-4', 30000, 'acc-tank1', 'acc-bk01', 'Sheet sh-1 row 4', 'act-2', 'ROAD', undefined, 'row-sh-1-4'],
    ]);
    expect(done.doc.sheets[0]!.status).toBe('Posted');
    expect(done.receipt).toEqual({ sheetId: 'sh-1', tankCode: 'TA1', rowCount: 2, litres: 80.5, postedDates: ['2026-07-07', '2026-07-09'] });
    expect(rowsOfSheet(done.doc, 'sh-1').length).toBe(4);
  });

  it('a draft whose rows are all posted sets "Posted" and adds nothing', () => {
    const { doc, sheet, rows } = open(1000, [{}]);
    const first = post(doc, sheet, rows);
    if (!first.ok) throw new Error(first.message);
    const reopened = { ...first.doc, sheets: first.doc.sheets.map((s) => ({ ...s, status: 'Imported' })) };
    const again = post(reopened, sheet, rows);
    if (!again.ok) throw new Error(again.message);
    expect(again.alreadyPosted).toBe(true);
    expect(again.doc.movements.length).toBe(first.doc.movements.length);
    expect(again.doc.sheets[0]!.status).toBe('Posted');
  });

  it('refuses without a passed validation, and with errors reports them', () => {
    const { doc, sheet, rows } = open(1000, [{ assetCode: 'ZZ' }]);
    expect(postSheet(doc, { sheetId: 'sh-1', rows, validation: 'stale', context: captureContextOf(doc, sheet), now: NOW })).toMatchObject({
      ok: false,
      message: 'Validate the current draft before posting it.',
    });
    const refused = post(doc, sheet, rows);
    expect(refused).toMatchObject({ ok: false, message: 'Row 1: unknown asset ZZ.', insufficient: false });
    expect(refused.ok === false && refused.issues?.map((i) => i.code)).toEqual(['UNKNOWN_ASSET']);
    expect(doc.sheets[0]!.status).toBe('Printed');
  });
});

describe('the posting receipt', () => {
  const jun = (testDocument().periods as ClaimPeriod[])[0]!;
  const jul = (testDocument().periods as ClaimPeriod[])[1]!;
  const aug: ClaimPeriod = { ...jul, id: 'p-aug', startDate: '2026-08-01', endDate: '2026-08-31', label: '2026-08' };
  const receipt = (dates: string[]) => ({ sheetId: 'sh-1', tankCode: 'TA1', rowCount: dates.length, litres: 12.3456, postedDates: dates });

  it('one date in the selected period: posted to the litre ledger, back to the weekly sheets', () => {
    const out = postingOutcome(receipt(['2026-07-07']), [jun, jul], 'p-jul', null);
    expect([out.heading, out.success, out.coverageMessage, out.primary.label, out.helpTopic]).toEqual([
      'Posted to the litre ledger',
      '12.346 L posted successfully to TA1. 1 weekly-sheet row is now read-only.',
      'July 2026 covers 7 July 2026.',
      'Return to Weekly sheets',
      'posting',
    ]);
    expect(out.secondary.map((a) => a.label)).toEqual(['View posted rows']);
  });

  it('dates in two adjacent periods, neither selected: confirm claim-period coverage', () => {
    const out = postingOutcome(receipt(['2026-07-31', '2026-08-01']), [jun, jul, aug], 'p-jun', null);
    expect([out.heading, out.coverageMessage, out.primary.label]).toEqual([
      'Posted; confirm claim-period coverage',
      'No single unambiguous selected period covers all posted dates (31 July 2026, 1 August 2026). Review the period boundaries before continuing claim review.',
      'Manage claim periods',
    ]);
  });

  it('another single period, or none', () => {
    expect(postingOutcome(receipt(['2026-06-03']), [jun, jul], 'p-jul', null)).toMatchObject({
      heading: 'Posted; select the covering claim period',
      coverageMessage: 'June 2026 covers 3 June 2026, but the selected period (July 2026) does not. Posting did not silently change the active period.',
      primary: { label: 'Select June 2026', periodId: 'p-jun' },
    });
    expect(postingOutcome(receipt(['2026-09-01', '2026-09-02']), [jun, jul], 'p-jul', null)).toMatchObject({
      heading: 'Posted; create or select a claim period',
      coverageMessage: 'These issues were posted, but the selected period (July 2026) does not cover 1 September 2026, 2 September 2026. They are not currently included in a claim period covering those dates.',
    });
  });
});

describe("the receipt's next action", () => {
  const jul = (testDocument().periods as ClaimPeriod[])[1]!;
  const receipt = { sheetId: 'sh-1', tankCode: 'TA1', rowCount: 1, litres: 50, postedDates: ['2026-07-07'] };
  const next = (kind: string, page: WorkflowPage, options: WorkflowOptions = {}): NextAction => ({ kind, title: 'Do it', reason: 'Because.', buttonLabel: 'Continue: Do it', page, options });

  it.each([
    { name: "this sheet's check-in", next: next('capture_checkin', 'capture', { sheetId: 'sh-1' }), target: { focus: 'checkin' } },
    { name: "this sheet's grid", next: next('capture_open', 'capture', { sheetId: 'sh-1' }), target: { focus: 'grid' } },
    { name: "another sheet's capture", next: next('capture_open', 'capture', { sheetId: 'sh-2' }), target: { page: 'capture', options: { sheetId: 'sh-2' } } },
    { name: 'a locked period on this sheet', next: next('period', 'capture', { sheetId: 'sh-1' }), target: { page: 'capture', options: { sheetId: 'sh-1' } } },
    { name: 'the eligibility review', next: next('eligibility', 'eligibility'), target: { page: 'eligibility', options: {} } },
  ])('$name', ({ next: action, target }) => {
    const out = postingOutcome(receipt, [jul], 'p-jul', action);
    expect(out.coverageMessage).toBe('July 2026 covers 7 July 2026. Next: Do it. Because.');
    expect(out.primary).toEqual({ label: 'Continue: Do it', kind: 'next', target });
    expect(out.secondary.map((a) => a.label)).toEqual(['View posted rows', 'Return to Weekly sheets']);
  });

  it("takes the workflow's action: a posted sheet without its signature goes to its check-in", () => {
    const doc = signedClaim();
    const unsignedDoc = { ...doc, sheets: doc.sheets.map((s) => (s.id === 'sh-1' ? { ...s, closeBlock: { ...(s.closeBlock as object), foremanSignaturePresent: false } } : s)) };
    const out = postingOutcome(receipt, unsignedDoc.periods, 'p-jul', buildPeriodWorkflow(unsignedDoc, NOW).action);
    expect(out.coverageMessage).toBe('July 2026 covers 7 July 2026. Next: Finish sheet check-in. Add the foreman signature and physical closing dip for 6-12 Jul.');
    expect(out.primary).toEqual({ label: 'Continue: Finish check-in for week 6-12 Jul', kind: 'next', target: { focus: 'checkin' } });
  });
});

describe('blockers above the post button', () => {
  const base = { readOnly: false, posting: false, processing: false, issues: [] };
  it.each([
    ['stale', 'Posting needs one more step', 'The draft changed after its last validation.', 'Validate sheet'],
    ['unvalidated', 'Posting needs one more step', 'Validate the current draft before posting it.', 'Validate sheet'],
    ['errors', 'Posting is blocked', 'Correct the highlighted capture errors before posting.', 'Validate sheet'],
  ] as const)('%s', (validation, title, summary, action) => {
    expect(postingBlocker({ ...base, validation })).toMatchObject({ title, summary, primaryAction: { label: action } });
  });
  it('none once passed or while read-only', () => {
    expect(postingBlocker({ ...base, validation: 'passed' })).toBeNull();
    expect(postingBlocker({ ...base, readOnly: true, validation: 'errors' })).toBeNull();
  });
});

describe('discarding a draft', () => {
  it('"start over" on a printed sheet clears the rows and keeps "Printed"', () => {
    const { doc } = open(1000, [{}, {}]);
    const out = discardSheetDraft(doc, 'sh-1', 'start_over', 'AB', NOW);
    if (!out.ok) throw new Error(out.message);
    expect([out.status, out.removedRows, out.document.captureRows.length, out.document.sheets[0]!.status]).toEqual(['Printed', 2, 0, 'Printed']);
  });

  it('closing out a printed sheet makes it "Replaced"; an InField sheet cannot be closed out', () => {
    const printed = discardSheetDraft(open(1000, []).doc, 'sh-1', 'close_out', 'AB', NOW);
    expect(printed.ok && [printed.status, printed.message]).toEqual(['Replaced', 'Sheet BOER-TA1-2026-W28 closed out. Its evidence and import history are kept; it no longer opens for capture.']);
    expect(discardSheetDraft(open(1000, [], 'InField').doc, 'sh-1', 'close_out', 'AB', NOW)).toEqual({ ok: false, message: 'A InField sheet cannot be closed out from here.' });
  });

  it('refuses once any movement names the sheet, voided too', () => {
    const { doc, sheet, rows } = open(1000, [{}]);
    const done = post(doc, sheet, rows);
    if (!done.ok) throw new Error(done.message);
    const voided = voidMovement(done.doc.accounts, done.doc.movements as unknown as LitreMovement[], 'mv-sh-1-row-sh-1-1', 'rv-1', NOW.toISOString());
    if (!voided.ok) throw new Error(voided.message);
    const reopened = { ...done.doc, movements: voided.movements as unknown as DieselDocument['movements'], sheets: done.doc.sheets.map((s) => ({ ...s, status: 'Imported' })) };
    expect(discardSheetDraft(reopened, 'sh-1', 'start_over', 'AB', NOW)).toEqual({
      ok: false,
      message: 'Ledger movements already reference this sheet. Correct them with voids and reversals first.',
    });
    expect(discardSheetDraft(done.doc, 'sh-1', 'start_over', 'AB', NOW)).toEqual({
      ok: false,
      message: 'This sheet is posted. Posted litres are corrected with ledger voids and reversals, not by discarding.',
    });
    expect(discardSheetDraft(done.doc, 'sh-1', 'start_over', ' ', NOW)).toEqual({ ok: false, message: 'Enter the reviewer name or initials.' });
  });
});

describe('the validation state', () => {
  it.each([
    ['unvalidated', 'unvalidated'],
    ['passed', 'stale'],
    ['warnings', 'stale'],
    ['errors', 'stale'],
    ['stale', 'stale'],
  ] as const)('an edit after %s leaves %s', (before, after) => expect(validationAfterEdit(before)).toBe(after));
});

describe('posting an imported draft', () => {
  const imported = () =>
    applied(docWith(), runFor('run-a', digest('a')), [
      rowCands(1, { date: cand('2026-07-07', 1, 1), assetCode: cand('TR01', 1, 1), litres: cand(50, 1, 1), activityCode: cand('ORCH', 1, 1) }),
    ]);
  const request = (doc: DieselDocument, rows: CaptureRow[]) => {
    const sheet = (doc.sheets as unknown as WeeklySheet[]).find((s) => s.id === SHEET_RECORD)!;
    return { sheetId: SHEET_RECORD, rows, validation: 'passed' as const, context: captureContextOf(doc, sheet), now: NOW };
  };

  it('refuses until the draft is acknowledged, then posts', () => {
    const { doc, run, rows } = imported();
    expect(postSheet(doc, request(doc, rows))).toMatchObject({ ok: false, message: `${STATEMENT_AUTOMATIC} Record the returned-PDF review before posting.` });
    const accepted = acceptFlaggedReadings(run, 'AB', NOW.toISOString());
    if (!accepted.ok) throw new Error(accepted.message);
    const sheet = (doc.sheets as unknown as WeeklySheet[]).find((s) => s.id === SHEET_RECORD)!;
    const ack = acknowledgeImport(accepted.run, rows, 'AB', NOW.toISOString(), sheet.closeBlock);
    if (!ack.ok) throw new Error(ack.message);
    const reviewed = { ...doc, weeklyPdfImports: doc.weeklyPdfImports.map((r) => (r.id === 'run-a' ? (ack.run as unknown as typeof r) : r)) };
    const done = postSheet(reviewed, request(reviewed, rows));
    expect(done.ok && done.receipt.litres).toBe(50);
    // A grid edit after the acknowledgement closes the gate again.
    const edited = rows.map((r) => (r.rowNumber === 1 ? { ...r, litres: 49 } : r));
    expect(postSheet(reviewed, request(reviewed, edited)).ok).toBe(false);
  });

  it('names the closed gate as an IMPORTED_REVIEW_REQUIRED issue on the first imported row', () => {
    const { doc, rows } = imported();
    const sheet = (doc.sheets as unknown as WeeklySheet[]).find((s) => s.id === SHEET_RECORD)!;
    const message = importGateMessageOf(doc, sheet, rows);
    expect(message).toBe(STATEMENT_AUTOMATIC);
    const result = postSheetRows({
      rows,
      context: captureContextOf(doc, sheet),
      accounts: doc.accounts,
      movements: doc.movements as unknown as LitreMovement[],
      tankAccountId: 'acc-tank1',
      assetAccountByCode: new Map([['TR01', 'acc-tr01']]),
      sheetId: SHEET_RECORD,
      activities: doc.activities,
      importGateMessage: message,
      importedRowIds: new Set(rows.map((r) => r.id)),
      now: NOW,
    });
    expect(result.ok).toBe(false);
    expect(result.issues.filter((i) => i.code === 'IMPORTED_REVIEW_REQUIRED')).toEqual([{ code: 'IMPORTED_REVIEW_REQUIRED', rowId: rows[0]!.id, message: STATEMENT_AUTOMATIC, severity: 'error' }]);
  });
});
