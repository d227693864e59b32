import { describe, expect, it } from 'vitest';
import { emptyStatementStore } from '../statements/store';
import { createClient, createEmptyWorkbook, type VatWorkbook } from '../document/document';
import {
  localStamp,
  savedLocallyText,
  withAnnualChanged,
  withEvidence,
  withPeriodChanged,
  withReviewItemAccepted,
  withWorkingMode,
  messageAfterChange,
  messageFor,
  monthlyReviewItemsText,
  periodsNeedingYouText,
  removalMessages,
  removeClientAfterExport,
  resolveRoute,
  routeAfter,
  saveMessages,
  type Route,
} from './shellRules';

const acme = createClient({ id: 'acme', clientName: 'Acme', financialYear: 2026, financialYearEndMonth: 2 });
const beta = createClient({ id: 'beta', clientName: 'Beta', financialYear: 2026, financialYearEndMonth: 2 });
const book: VatWorkbook = { ...createEmptyWorkbook(), clients: [acme, beta], activeClientId: 'acme' };
const period = acme.periods[3]!;

describe('routes', () => {
  it.each([
    ['open-overview', null, { type: 'open-overview', clientId: 'acme' }, { kind: 'overview', clientId: 'acme' }],
    ['open-monthly', null, { type: 'open-monthly', clientId: 'acme', periodId: 'p' }, { kind: 'monthly', clientId: 'acme', periodId: 'p' }],
    ['open-annual', { kind: 'overview', clientId: 'acme' }, { type: 'open-annual', clientId: 'beta' }, { kind: 'annual', clientId: 'beta' }],
    ['open-sars-account', null, { type: 'open-sars-account', clientId: 'acme' }, { kind: 'sars-account', clientId: 'acme' }],
    ['back from a monthly paper', { kind: 'monthly', clientId: 'beta', periodId: 'p' }, { type: 'back' }, { kind: 'overview', clientId: 'beta' }],
    ['back from the annual paper', { kind: 'annual', clientId: 'acme' }, { type: 'back' }, { kind: 'overview', clientId: 'acme' }],
    ['back without a route', null, { type: 'back' }, null],
  ] as const)('%s', (_, before, action, after) => {
    expect(routeAfter(before as Route | null, action)).toEqual(after);
  });

  it.each([
    ['no route', null, 'overview'],
    ['the overview of the active client', { kind: 'overview', clientId: 'acme' }, 'overview'],
    ['a period the client has', { kind: 'monthly', clientId: 'acme', periodId: period.id }, 'monthly'],
    ['a period no longer there', { kind: 'monthly', clientId: 'acme', periodId: 'gone' }, 'unavailable'],
    ["another client's period", { kind: 'monthly', clientId: 'beta', periodId: beta.periods[0]!.id }, 'unavailable'],
    ['a client no longer there', { kind: 'annual', clientId: 'gone' }, 'unavailable'],
    ["another client's overview", { kind: 'overview', clientId: 'beta' }, 'unavailable'],
    ['the annual paper', { kind: 'annual', clientId: 'acme' }, 'annual'],
    ['the SARS Account', { kind: 'sars-account', clientId: 'acme' }, 'sars-account'],
  ] as const)('resolves %s', (_, route, kind) => {
    expect(resolveRoute(book, 'acme', route as Route | null).kind).toBe(kind);
  });

  it('resolves a monthly route to the client and the period', () => {
    expect(resolveRoute(book, 'acme', { kind: 'monthly', clientId: 'acme', periodId: period.id })).toEqual({ kind: 'monthly', client: acme, periodId: period.id });
  });
});

describe('feedback lines', () => {
  it('keeps a message only for the client it was made for', () => {
    const made = { clientId: 'acme', text: 'Export failed: no.' };
    expect(messageFor(made, 'acme')).toBe('Export failed: no.');
    expect(messageFor(made, 'beta')).toBe('');
    expect(messageFor(made, null)).toBe('');
    expect(messageFor({ clientId: null, text: 'x' }, null)).toBe('x');
  });

  it('turns only "Saved locally." into the pending line on an edit', () => {
    expect(messageAfterChange(saveMessages.saved)).toBe(saveMessages.pending);
    expect(messageAfterChange('The active VAT Desk file was missing. Ledvik restored the last valid backup.')).toBe(
      'The active VAT Desk file was missing. Ledvik restored the last valid backup.',
    );
    expect(messageAfterChange('')).toBe('');
  });

  it.each([
    [['Jun 2025'], '1 period still needs you: Jun 2025. Every other period is reconciled or waiting on an import.'],
    [['Jun 2025', 'Jul 2025'], '2 periods still need you: Jun 2025, Jul 2025. Every other period is reconciled or waiting on an import.'],
  ])('counts the periods that need the user: %j', (labels, text) => {
    expect(periodsNeedingYouText(labels)).toBe(text);
  });

  it.each([
    [1, '1 monthly review item'],
    [2, '2 monthly review items'],
    [0, '0 monthly review items'],
  ])('counts %i review items', (n, text) => {
    expect(monthlyReviewItemsText(n)).toBe(text);
  });
});

describe('removing a client behind its export', () => {
  it('keeps the client when the export is cancelled, and saves nothing', async () => {
    const saved: VatWorkbook[] = [];
    const outcome = await removeClientAfterExport(book, acme, async () => null, async (w) => void saved.push(w));
    expect(outcome).toEqual({ kind: 'kept', message: removalMessages.cancelled });
    expect(saved).toEqual([]);
  });

  it.each([
    ['the export fails', async () => Promise.reject(new Error('This step is not available in this version yet. Nothing was changed.')), async () => {}],
    ['the save fails', async () => '/tmp/a.xlsx', async () => Promise.reject(new Error('Cannot write file: full'))],
  ])('keeps the client when %s', async (_, exportClient, save) => {
    const outcome = await removeClientAfterExport(book, acme, exportClient, save);
    expect(outcome.kind).toBe('kept');
    expect(outcome.message).toMatch(/^Remove failed: .+\. The client was not removed\.$/);
  });

  it('saves the workbook without the last client before answering it', async () => {
    const only: VatWorkbook = { ...book, clients: [acme] };
    const saved: VatWorkbook[] = [];
    const outcome = await removeClientAfterExport(only, acme, async () => '/tmp/Acme.xlsx', async (w) => void saved.push(w));
    expect(saved.map((w) => [w.clients.length, w.activeClientId])).toEqual([[0, null]]);
    expect(outcome).toEqual({ kind: 'removed', workbook: saved[0], message: 'Client removed. Evidence workbook exported to /tmp/Acme.xlsx.' });
  });
});

describe("the working papers' changes", () => {
  const prepared = { ...acme, annualReconciliation: { ...acme.annualReconciliation, preparationComplete: true, preparedAt: '2026-03-01T00:00:00.000Z', periodScopeConfirmed: true } };
  const at = '2026-04-01T08:00:00.000Z';

  it('changes one period and withdraws the annual preparation, keeping its scope', () => {
    const changed = withPeriodChanged(prepared, period.id, (p) => ({ ...p, notes: 'Checked' }), at);
    expect(changed.periods.map((p) => p.notes)).toEqual(acme.periods.map((p) => (p.id === period.id ? 'Checked' : '')));
    expect(changed.annualReconciliation).toMatchObject({ preparationComplete: false, preparedAt: null, periodScopeConfirmed: true, updatedAt: at });
  });

  it('stamps an annual change, on an empty record when the client has none', () => {
    const none = { ...acme, annualReconciliation: undefined as never };
    const changed = withAnnualChanged(none, (r) => ({ ...r, notes: 'FS agreed' }), at);
    expect(changed.annualReconciliation).toMatchObject({ notes: 'FS agreed', updatedAt: at, preparationComplete: false });
  });

  it('records an acceptance by the local user, and sets the mode and the evidence', () => {
    const accepted = withReviewItemAccepted(acme, period.id, { id: 'item-1', sourceId: null }, at);
    expect(accepted.periods.find((p) => p.id === period.id)!.reviewAcceptances).toEqual([
      { id: 'acceptance-item-1', itemId: 'item-1', sourceId: null, note: '', acceptedAt: at, acceptedBy: 'Local user' },
    ]);
    expect(withWorkingMode(acme, 'annual_only').workingMode).toBe('annual_only');
    const store = { ...emptyStatementStore(), activeStatementId: 'x' };
    expect(withEvidence(acme, store).sarsAccountEvidence).toBe(store);
  });
});

describe('a time stamp on screen', () => {
  it('reads as the suite shows times, in UTC to the minute, whatever form it was stored in', () => {
    const cases: [string | Date | null, string][] = [
      [new Date(Date.UTC(2027, 0, 3, 9, 31, 51)), '03/01/2027 09:31 UTC'],
      ['2027-01-03T09:22:59.806818011+00:00', '03/01/2027 09:22 UTC'],
      ['2027-01-03T23:30:00+02:00', '03/01/2027 21:30 UTC'],
      ['2027-01-03 09:22:59', '03/01/2027 09:22 UTC'],
      ['2027-01-03', '03/01/2027'],
      ['not a time', 'not a time'],
      ['', '—'],
      [null, '—'],
    ];
    for (const [stamp, shown] of cases) expect(localStamp(stamp)).toBe(shown);
  });

  it('says when the workbook was saved as the suite shows times, in UTC to the minute', () => {
    expect(savedLocallyText(new Date(Date.UTC(2027, 0, 3, 9, 31, 51)))).toBe('Saved locally 03/01/2027 09:31 UTC');
    // Just before midnight UTC the day is the UTC day, wherever the machine is.
    expect(savedLocallyText(new Date(Date.UTC(2026, 11, 31, 23, 59, 59)))).toBe('Saved locally 31/12/2026 23:59 UTC');
  });
});
