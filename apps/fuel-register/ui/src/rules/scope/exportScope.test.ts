import { describe, expect, it } from 'vitest';
import type { ClaimPeriod } from '../../document/claimDocument';
import { classifyExportScope, isRealIsoWeek, rangeScope } from './exportScope';

type Rec = Record<string, unknown>;
const JUN: ClaimPeriod = { id: 'p-jun', periodType: 'Monthly', startDate: '2026-06-01', endDate: '2026-06-30', label: '2026-06', status: 'Draft', reviewerNotes: '' };
const JUL: ClaimPeriod = { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' };
const sheet = (id: string, weekStart: string, weekEnd: string, printed = `BOER-TA1-${id}`): Rec => ({ id, identity: { sheetId: printed }, weekStart, weekEnd });
const SHEETS = [
  sheet('sh-jun', '2026-06-15', '2026-06-21'),
  sheet('sh-straddle', '2026-06-29', '2026-07-05'),
  sheet('sh-jul', '2026-07-06', '2026-07-12'),
  sheet('sh-bad', '2026-07-20', 'soon'),
];
const mv = (id: string, date: unknown, evidenceId?: string): Rec => ({ id, date, evidenceId, status: 'posted' });
const MOVEMENTS = [mv('m-jul', '2026-07-07', 'ev-moves-jul'), mv('m-jun', '2026-06-10', 'ev-moves-jun'), mv('m-jun2', '2026-06-11', 'ev-sheet-conflict'), mv('m-x', '2026-07-08', 'ev-split'), mv('m-y', '2026-06-08', 'ev-split'), mv('m-nodate', 'x', 'ev-nodate'), mv('m-far', '2025-01-05', 'ev-far')];

const run = (evidence: Rec[], opts: { periods?: ClaimPeriod[]; start?: string; end?: string; exceptions?: Rec[] } = {}) =>
  classifyExportScope(opts.start ?? '2026-07-01', opts.end ?? '2026-07-31', opts.periods ?? [JUN, JUL], SHEETS, opts.exceptions ?? [], evidence, MOVEMENTS, [{ id: 'tw-28', weekEnd: '2026-07-12' }]);

describe('export scope', () => {
  it.each([
    ['2026-07-01', '2026-07-31', '2026-06-29', '2026-07-05', 'selected_period'],
    ['2026-07-01', '2026-07-31', '2026-06-15', '2026-06-21', 'outside_selected_period'],
    ['2026-07-01', '2026-07-31', '2026-07-20', 'soon', 'document_wide_unscoped'],
    ['2026-07-31', '2026-07-01', '2026-07-06', '2026-07-12', 'document_wide_unscoped'],
  ])('period %s..%s and range %s..%s: %s', (ps, pe, s, e, scope) => expect(rangeScope(ps, pe, s, e)).toBe(scope));

  it.each([
    ['2026-W28', true],
    ['2026-W53', true],
    ['2025-W53', false],
    ['2026-W00', false],
    ['2026-w28', false],
  ])('ISO week %s real: %s', (w, real) => expect(isRealIsoWeek(w)).toBe(real));

  it('leaves out a sheet wholly in another period and keeps one straddling the boundary', () => {
    const r = run([]);
    expect(r.sheets.map((s) => [s.record.id, s.label, s.reason])).toEqual([
      ['sh-straddle', 'Selected period', 'Weekly sheet 2026-06-29 to 2026-07-05 overlaps the selected period.'],
      ['sh-jul', 'Selected period', 'Weekly sheet 2026-07-06 to 2026-07-12 overlaps the selected period.'],
      ['sh-bad', 'Document-wide / unscoped', 'The weekly sheet has invalid or unavailable period bounds, so it is retained document-wide for review.'],
    ]);
    expect(run([], { start: '', end: '' }).sheets.map((s) => s.reason)).toEqual(
      Array(4).fill('The selected period bounds are invalid or unavailable, so this weekly sheet is retained document-wide for review.'),
    );
  });

  it.each([
    [{ id: 'ev-sheet', sheetId: 'BOER-TA1-sh-jul' }, 'selected_period', 'The linked weekly sheet BOER-TA1-sh-jul overlaps the selected period.'],
    [{ id: 'ev-sheet-june', sheetId: 'sh-jun' }, null, ''],
    [{ id: 'ev-orphan', sheetId: 'sh-gone' }, 'document_wide_unscoped', 'The linked weekly sheet sh-gone is missing, so this orphan evidence is retained document-wide.'],
    [{ id: 'ev-badsheet', sheetId: 'sh-bad' }, 'document_wide_unscoped', 'The linked weekly sheet sh-bad has invalid period bounds, so this evidence is retained document-wide.'],
    [
      { id: 'ev-sheet-conflict', sheetId: 'sh-jul' },
      'document_wide_unscoped',
      'The linked weekly sheet sh-jul conflicts with the ledger-movement attribution to 2026-06 (2026-06-01 to 2026-06-30), so the evidence is retained document-wide.',
    ],
    [
      { id: 'ev-split', isoWeek: '2026-W28' },
      'document_wide_unscoped',
      'Evidence ISO week 2026-W28 cannot be used as the sole period attribution because the same evidence has unresolved ledger-movement links. Evidence ev-split is linked to movements in multiple claim periods, so it is retained document-wide rather than assigned ambiguously.',
    ],
    [{ id: 'ev-week', isoWeek: ' 2026-W28 ' }, 'selected_period', 'Evidence ISO week 2026-W28 overlaps the selected period.'],
    [{ id: 'ev-week-june', isoWeek: '2026-W24' }, null, ''],
    [{ id: 'ev-badweek', isoWeek: '2025-W53' }, 'document_wide_unscoped', 'The evidence ISO week 2025-W53 is invalid, so the record is retained document-wide.'],
    [{ id: 'ev-moves-jul' }, 'selected_period', 'All 1 ledger movement link resolve to claim period 2026-07 (2026-07-01 to 2026-07-31).'],
    [{ id: 'ev-moves-jun' }, null, ''],
    [{ id: 'ev-nodate' }, 'document_wide_unscoped', 'Ledger movement m-nodate has an invalid or missing date, so evidence ev-nodate cannot be assigned to one claim period.'],
    [{ id: 'ev-far' }, 'document_wide_unscoped', 'Ledger movement m-far is not covered by one configured claim period, so evidence ev-far is retained document-wide.'],
    [
      { id: 'ev-plain', attachedAt: '2026-07-09' },
      'document_wide_unscoped',
      'The evidence has no resolvable weekly-sheet link, source ISO week, or ledger-movement link. Its attachment date is audit metadata, not proof of claim-period scope.',
    ],
  ])('evidence %j: %s', (record, scope, reason) => {
    const r = run([record]);
    expect(r.evidence.map((e) => [e.scope, e.reason])).toEqual(scope ? [[scope, reason]] : []);
  });

  it.each([
    [
      'two evidence records share an id',
      [{ id: 'ev-moves-jul' }, { id: ' ev-moves-jul' }],
      {},
      'Evidence ID ev-moves-jul is not unique, so its ledger-movement links are ambiguous and the evidence is retained document-wide.',
    ],
    [
      'two stored periods have the selected dates',
      [{ id: 'ev-moves-jul' }],
      { periods: [JUN, JUL, { ...JUL, id: 'p-jul-copy' }] },
      'The selected claim period does not resolve uniquely in the period register, so movement-linked evidence is retained document-wide.',
    ],
    ['the period is invalid', [{ id: 'ev-moves-jul' }], { start: '2026-07-31', end: '2026-07-01' }, 'The selected period bounds are invalid or unavailable, so movement-linked evidence is retained document-wide.'],
    [
      'the movement lies in overlapping periods',
      [{ id: 'ev-moves-jul' }],
      { periods: [JUN, JUL, { ...JUL, id: 'p-q3', startDate: '2026-07-01', endDate: '2026-09-30', label: 'Q3' }] },
      'Ledger movement m-jul falls in overlapping claim periods, so evidence ev-moves-jul is retained document-wide.',
    ],
  ])('movement-linked evidence is unscoped when %s', (_name, evidence, opts, reason) => {
    const r = run(evidence as Rec[], opts);
    expect(r.evidence.length).toBeGreaterThan(0);
    expect(r.evidence.map((e) => [e.label, e.reason])).toEqual(r.evidence.map(() => ['Document-wide / unscoped', reason]));
  });

  it('keeps exceptions of the scope with their reasons, an unknown sheet link unscoped rather than left out', () => {
    const ex = (id: string, links: Rec) => ({ id, status: 'Explained', ...links });
    const r = run([], {
      exceptions: [
        ex('ex-unknown-sheet', { relatedSheetId: 'sh-gone' }),
        ex('ex-none', {}),
        ex('ex-june', { relatedMovementId: 'm-jun' }),
        ex('ex-jul', { relatedMovementId: 'm-jul', relatedTankWeekId: 'tw-28' }),
        ex('ex-printed', { relatedSheetId: 'BOER-TA1-sh-straddle' }),
      ],
    });
    expect(r.exceptions.map((e) => [e.record.id, e.scope, e.reason])).toEqual([
      ['ex-unknown-sheet', 'document_wide_unscoped', 'A linked source record could not be resolved to one valid dated fact, so the exception is retained document-wide.'],
      ['ex-none', 'document_wide_unscoped', 'The exception has no dated source link and is retained document-wide.'],
      ['ex-jul', 'selected_period', 'Every linked source fact resolves deterministically and at least one affects the selected period.'],
      ['ex-printed', 'selected_period', 'Every linked source fact resolves deterministically and at least one affects the selected period.'],
    ]);
    expect(run([], { start: '', exceptions: [ex('ex-jul', { relatedMovementId: 'm-jul' })] }).exceptions.map((e) => e.reason)).toEqual([
      'The selected period bounds are invalid or unavailable, so this exception is retained document-wide.',
    ]);
  });
});
