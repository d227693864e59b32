import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import { NOW, sheetOf, testDocument } from '../capture/testDocument';
import { issue } from '../classification/testCompany';
import { acceptClosingDip, ensureTankWeek } from '../tanks/tankWeeks';
import { buildIssueRegister, exceptionsInScope, sortBySeverity, storeOverride, type AuditIssue } from './issueRegister';

const now = new Date('2027-04-02T08:00:00.000Z');
const later = new Date('2027-04-03T09:00:00.000Z');
const march = { periodStart: '2027-03-01', periodEnd: '2027-03-31', now, unresolvedLitres: 0 };

function registered(): DieselDocument {
  const doc = newClaimDocument(now);
  return {
    ...doc,
    business: { ...doc.business, id: 'biz', vatNumber: '4123456789', dieselRefundRegistered: true },
    purchases: [{ id: 'p1', date: '2027-03-04', litresMl: 1000 }],
  };
}

const exception = (id: string, links: { relatedMovementId?: string; relatedSheetId?: string; relatedTankWeekId?: string }, status = 'Open') => ({
  id,
  kind: 'tank_variance',
  status,
  title: `Variance ${id}`,
  detail: '  50 L accepted tank shortage.  ',
  createdAt: '',
  updatedAt: '',
  resolutions: [],
  ...links,
});

describe('issue register', () => {
  it('gives the three Critical rows in order and nothing period-scoped without VAT number, registration or period', () => {
    const doc = newClaimDocument(now);
    const rows = buildIssueRegister({ ...doc, business: { ...doc.business, id: 'biz' } }, { now, unresolvedLitres: 5 });
    expect(rows.map((r) => [r.id, r.severity, r.category])).toEqual([
      ['period-empty:biz', 'Critical', 'MissingData'],
      ['client-vat-missing:biz', 'Critical', 'MissingData'],
      ['client-not-registered:biz', 'Critical', 'ClaimRisk'],
    ]);
    expect(rows.every((r) => r.status === 'Open' && r.createdAt === now.toISOString() && r.updatedAt === now.toISOString())).toBe(true);
  });

  it('lists missing purchases and pending litres of a valid period', () => {
    const rows = buildIssueRegister({ ...registered(), purchases: [] }, { ...march, unresolvedLitres: 1234.56 });
    expect(rows.map((r) => [r.id, r.severity, r.title])).toEqual([
      ['purchases-none-in-period:biz:2027-03-01:2027-03-31', 'High', 'No purchases in the selected period'],
      ['pending-review-litres:biz:2027-03-01:2027-03-31', 'Warning', '1,234.6 L still needs eligibility review'],
    ]);
    expect(rows[0]!.explanationPlainEnglish).toBe('No diesel purchases fall inside 2027-03-01 to 2027-03-31. A claim needs supplier invoices that cover the litres you want to support.');
  });

  it('keeps the resolved row of an open exception and uses its trimmed detail', () => {
    let doc = { ...registered(), exceptions: [exception('ex-1', {})] };
    const [row] = buildIssueRegister(doc, march);
    expect(row).toMatchObject({ id: 'exception-open:ex-1', severity: 'High', category: 'ClaimRisk', title: 'Open exception: Variance ex-1', explanationPlainEnglish: '50 L accepted tank shortage.' });
    const stored = storeOverride(doc, row!, 'Resolved', '', later);
    expect(stored.ok).toBe(true);
    if (stored.ok) doc = stored.doc as typeof doc;
    expect(buildIssueRegister(doc, march)).toEqual([{ ...row, status: 'Resolved', updatedAt: later.toISOString() }]);
  });

  it('refuses accepting a risk without a note, by the button and by the note field, storing nothing', () => {
    const doc = registered();
    const row = { id: 'exception-open:ex-1', title: 'Open exception: Variance ex-1' };
    expect(storeOverride(doc, row, 'AcceptedRisk', '  ', later, true)).toEqual({ ok: false, message: 'Add a reviewer note before accepting the risk for "Open exception: Variance ex-1".' });
    expect(storeOverride(doc, row, 'AcceptedRisk', '', later)).toEqual({ ok: false, message: 'Accepted risks require a reviewer note explaining the reason.' });
    expect(doc.auditOverrides).toEqual([]);
  });

  it('replaces an earlier override of the same id', () => {
    const row = { id: 'r1', title: 'T' };
    const first = storeOverride({ ...registered(), auditOverrides: [{ issueId: 'other', status: 'Resolved', reviewerNote: '', updatedAt: '' }] }, row, 'AcceptedRisk', ' checked ', now);
    const second = first.ok ? storeOverride(first.doc, row, 'Open', 'reopened', later) : first;
    expect(second.ok && second.doc.auditOverrides).toEqual([
      { issueId: 'other', status: 'Resolved', reviewerNote: '', updatedAt: '' },
      { issueId: 'r1', status: 'Open', reviewerNote: 'reopened', updatedAt: later.toISOString() },
    ]);
  });

  it('orders by severity, keeping generation order within one', () => {
    const issue = (id: string, severity: AuditIssue['severity']) => ({ id, severity }) as AuditIssue;
    expect(sortBySeverity([issue('a', 'Info'), issue('b', 'High'), issue('c', 'Critical'), issue('d', 'High'), issue('e', 'Warning')]).map((i) => i.id)).toEqual(['c', 'b', 'd', 'e', 'a']);
  });
});

describe('exception scope', () => {
  const records = {
    movements: [
      { id: 'm-mar', date: '2027-03-10' },
      { id: 'm-apr', date: '2027-04-10' },
      { id: 'm-undated', date: '' },
    ],
    sheets: [{ id: 'sh-1', identity: { sheetId: 'PRINT-1' }, weekStart: '2027-03-29', weekEnd: '2027-04-04' }],
    tankWeeks: [{ id: 'tw-apr', weekEnd: '2027-04-04' }],
  };
  it.each([
    ['no link', {}, true],
    ['a movement in the period', { relatedMovementId: 'm-mar' }, true],
    ['a movement of another period', { relatedMovementId: 'm-apr' }, false],
    ['a movement missing from the ledger', { relatedMovementId: 'm-gone' }, true],
    ['an undated movement', { relatedMovementId: 'm-undated' }, true],
    ['a sheet by printed id whose week overlaps', { relatedSheetId: 'PRINT-1' }, true],
    ['a tank week ending after the period', { relatedTankWeekId: 'tw-apr' }, false],
    ['one link outside, one lost', { relatedTankWeekId: 'tw-apr', relatedMovementId: 'm-gone' }, true],
  ])('%s: in scope %s', (_name, links, inScope) => {
    const e = exception('ex', links);
    expect(exceptionsInScope([e], '2027-03-01', '2027-03-31', records)).toEqual(inScope ? [e] : []);
  });

  it('puts an exception on a missing movement in every period, and every exception in scope without valid dates', () => {
    const e = exception('ex', { relatedMovementId: 'm-gone' });
    const other = exception('ex-2', { relatedMovementId: 'm-apr' });
    for (const [s, t] of [['2027-01-01', '2027-01-31'], ['2030-06-01', '2030-06-30']]) expect(exceptionsInScope([e, other], s, t, records)).toEqual([e]);
    expect(exceptionsInScope([e, other], '', '2027-03-31', records)).toEqual([e, other]);
  });
});

// Tank TA1 opened at 1,000 L with 50 L issued in 2026-W28 (sheet sh-1) and
// 20 L in 2026-W29, which has no tank week.
function tankWeekCompany(): DieselDocument {
  const base = testDocument();
  const sheet = sheetOf('sh-1', '2026-W28', 'Posted');
  const doc = {
    ...base,
    business: { ...base.business, vatNumber: '4123456789', dieselRefundRegistered: true },
    purchases: [{ id: 'p1', date: '2026-07-02', litresMl: 1000 }],
    sheets: [sheet as unknown as DieselDocument['sheets'][number]],
    movements: [...base.movements, issue('mv-w28', { litresMl: 50_000 }), issue('mv-w29', { litresMl: 20_000, date: '2026-07-14', sheetId: undefined, sheetRowId: undefined })] as unknown as DieselDocument['movements'],
  };
  return ensureTankWeek(doc, sheet, NOW).doc;
}

const accepted = (doc: DieselDocument, dipMl: number, at: Date): DieselDocument => {
  const r = acceptClosingDip(doc, { tankWeekId: doc.tankWeeks[0]!.id as string, dipMl, at, initials: 'LV' });
  if (!r.ok) throw new Error(r.message);
  return r.doc;
};

const july = { periodStart: '2026-07-01', periodEnd: '2026-07-31', now: NOW, unresolvedLitres: 0 };

describe('tank-week rows of the register', () => {
  it("lists the uncovered issue, then the week without an accepted dip, and nothing of a week once its dip is accepted", () => {
    const doc = tankWeekCompany();
    const week = doc.tankWeeks[0]!.id as string;
    const rows = (d: DieselDocument) => buildIssueRegister(d, july).filter((r) => r.category === 'WeakControl' || r.relatedRecordType === 'TankWeek' || r.id.startsWith('exception-open:'));
    expect(rows(doc).map((r) => [r.id, r.severity, r.title])).toEqual([
      ['tank-issue-week-missing:mv-w29', 'High', 'Tank issue mv-w29 has no covering tank week'],
      [`tank-week-closing-unaccepted:${week}`, 'High', '2026-W28 has no accepted closing dip'],
    ]);
    const balanced = accepted(doc, 950_000, NOW);
    expect(rows(balanced).map((r) => r.id)).toEqual(['tank-issue-week-missing:mv-w29']);
  });

  it('re-accepting a short week after a correction opens "ex-tv-<week id>-2" and leaves the corrected one out', () => {
    const doc = tankWeekCompany();
    const week = doc.tankWeeks[0]!.id as string;
    const first = accepted(doc, 940_000, NOW);
    const corrected = accepted(first, 930_000, new Date(NOW.getTime() + 60_000));
    expect((corrected.exceptions as { id: string; status: string }[]).map((e) => [e.id, e.status])).toEqual([
      [`ex-tv-${week}`, 'Corrected'],
      [`ex-tv-${week}-2`, 'Open'],
    ]);
    const open = buildIssueRegister(corrected, july).filter((r) => r.id.startsWith('exception-open:'));
    expect(open.map((r) => [r.id, r.title, r.explanationPlainEnglish])).toEqual([
      [`exception-open:ex-tv-${week}-2`, 'Open exception: Accepted tank shortage', '20 L accepted tank shortage. This amount remains excluded from claimable issue litres.'],
    ]);
  });
});
