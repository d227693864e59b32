import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyVat201Values } from '../vat201/boxes';
import { legacySourceFileName, legacySourceWarning, newerVersionMessage, normaliseAnnualReconciliation, readWorkbook } from './read';

const now = '2026-03-04T05:06:07.890Z';
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(now));
});
afterEach(() => {
  vi.useRealTimers();
});

/** A legacy source's fields that no import decided: active, nothing accepted or superseded. */
const activeUnaccepted = {
  actionBy: null,
  acceptedVatNumberMismatch: false,
  acceptedPeriodMismatch: false,
  acceptedWarnings: [],
  acceptedAt: null,
  active: true,
  supersededAt: null,
  supersededBySourceId: null,
  replacementReason: null,
};

const emptyWorkbook = { version: 2, clients: [], activeClientId: null, updatedAt: now };

const v2 = (client: Record<string, unknown>, extra: Record<string, unknown> = {}) => ({
  version: 2,
  clients: [{ id: 'c1', clientName: 'Acme', vatNumber: '4123456789', updatedAt: '2025-05-01T00:00:00.000Z', periods: [], ...client }],
  activeClientId: 'c1',
  updatedAt: '2025-05-02T00:00:00.000Z',
  ...extra,
});

describe('reading the stored workbook', () => {
  it.each([
    ['null', null],
    ['false', false],
    ['zero', 0],
    ['a number', 42],
    ['empty text', ''],
    ['a list', [1, 2]],
    ['an object without version 2 or a name', { version: 1, clients: [] }],
    ['version 2 without clients', { version: 2 }],
    ['a name that is not text', { clientName: 7 }],
  ])('reads %s as an empty workbook', (_, stored) => {
    expect(readWorkbook(stored)).toEqual(emptyWorkbook);
  });

  it.each([3, 2.5, 40])('refuses a document of version %s rather than reading it as empty', (version) => {
    expect(() => readWorkbook({ version, clients: [{ id: 'x' }] })).toThrow(newerVersionMessage);
    expect(newerVersionMessage).toBe('The saved VAT Desk file was made by a newer version of Ledvik. Update Ledvik on this computer, then open it again.');
  });

  it.each([
    ['a null client', { version: 2, clients: [null] }],
    ['clients that are not a list', { version: 2, clients: {} }],
    ['a null period', v2({ periods: [null] })],
    ['periods that are not a list', v2({ periods: 'x' })],
    ['a null reconciling item', v2({ periods: [{ id: 'p', periodCode: '202505', reconItems: [null] }] })],
    ['a null manual override', v2({ periods: [{ id: 'p', periodCode: '202505', vat201ManualOverrides: [null] }] })],
  ])('fails the reading for %s', (_, stored) => {
    expect(() => readWorkbook(stored)).toThrow(/^The saved VAT Desk file is damaged: /);
  });

  it('keeps a client’s stored keys and repairs its working mode, annual record and statement store', () => {
    const read = readWorkbook(v2({ custom: 'kept', workingMode: 'weekly', sarsAccountEvidence: { schemaVersion: 2 } }));
    const client = read.clients[0]!;
    expect(read.activeClientId).toBe('c1');
    expect(read.updatedAt).toBe('2025-05-02T00:00:00.000Z');
    expect(client).toMatchObject({ custom: 'kept', workingMode: 'monthly_and_annual', clientName: 'Acme' });
    expect(client.sarsAccountEvidence).toEqual({ schemaVersion: 1, activeStatementId: null, statements: [], yearEndControls: [] });
    expect(client.annualReconciliation.updatedAt).toBe('2025-05-01T00:00:00.000Z');
    const absent = readWorkbook(v2({}, { activeClientId: undefined, updatedAt: '' }));
    expect(absent.clients[0]!.workingMode).toBe('monthly_and_annual');
    expect([absent.activeClientId, absent.updatedAt]).toEqual([null, now]);
    expect(readWorkbook(v2({ workingMode: 'annual_only' })).clients[0]!.workingMode).toBe('annual_only');
  });

  it('fills a period’s lists, books, values, reconciling items and overrides', () => {
    const stored = v2({
      periods: [
        {
          id: 'p1',
          periodCode: '202505',
          vat201ManuallyEdited: 1,
          vat201: { totalOutputTaxBox13: 150, extra: 'kept' },
          books: { booksOutputVat: 100 },
          reconItems: [
            { id: 'r1', resolved: true, createdAt: '' },
            { id: 'r2', resolved: false, sourceReference: 'JNL 4', actionBy: 'Thandi', createdAt: '2025-04-01T00:00:00.000Z', resolvedAt: null },
            { id: 'r3', resolved: true, createdAt: '2025-04-02T00:00:00.000Z' },
          ],
          vat201ManualOverrides: [{ id: 'o1', sourceId: '' }, { id: 'o2', sourceId: 's9' }],
        },
      ],
    });
    const period = readWorkbook(stored).clients[0]!.periods[0]!;
    expect(period.vat201ManuallyEdited).toBe(true);
    expect(period.vat201ImportWarnings).toEqual([]);
    expect(period.vat201).toEqual({ ...emptyVat201Values(), totalOutputTaxBox13: 150, extra: 'kept' });
    expect(period.books).toMatchObject({ booksOutputVat: 100, booksInputVat: null, adjustments: [] });
    expect(period.reconItems).toEqual([
      { id: 'r1', resolved: true, createdAt: '2025-05-01T00:00:00.000Z', resolvedAt: '2025-05-01T00:00:00.000Z', sourceReference: '', actionBy: 'Local user' },
      { id: 'r2', resolved: false, sourceReference: 'JNL 4', actionBy: 'Thandi', createdAt: '2025-04-01T00:00:00.000Z', resolvedAt: null },
      { id: 'r3', resolved: true, createdAt: '2025-04-02T00:00:00.000Z', resolvedAt: '2025-04-02T00:00:00.000Z', sourceReference: '', actionBy: 'Local user' },
    ]);
    expect(period.vat201ManualOverrides.map((o) => o.sourceId)).toEqual([null, 's9']);
    expect([period.vat201Imported, period.vat201ActiveSourceId, period.vat201Sources]).toEqual([undefined, null, []]);
  });

  it.each([
    [[], 'medium'],
    [['Could not parse box 14 from VAT201.'], 'low'],
  ])('gives an imported period without sources the legacy source (warnings %j: %s confidence)', (warnings, confidence) => {
    const stored = v2({
      periods: [
        {
          id: 'p1',
          periodCode: '202505',
          vat201Imported: true,
          vat201ImportWarnings: warnings,
          vat201: { vatPayableRefundableBox20: 12.5, vatNumber: '4123456789' },
        },
      ],
    });
    const period = readWorkbook(stored).clients[0]!.periods[0]!;
    expect(period.vat201ActiveSourceId).toBe('legacy-source-p1');
    expect(period.vat201Sources).toEqual([
      {
        id: 'legacy-source-p1',
        sourceFileName: 'Legacy VAT201 source',
        sourceVatNumber: '4123456789',
        sourcePeriod: '202505',
        importedAt: '2025-05-01T00:00:00.000Z',
        parsedValues: { ...emptyVat201Values(), vatPayableRefundableBox20: 12.5, vatNumber: '4123456789' },
        parserWarnings: warnings,
        parserConfidence: confidence,
        ...activeUnaccepted,
      },
    ]);
  });

  it('keeps stored sources and a stored file name', () => {
    const source = { id: 's1', active: true };
    const period = readWorkbook(
      v2({ periods: [{ id: 'p1', periodCode: '202505', vat201Imported: true, vat201ActiveSourceId: 's1', vat201Sources: [source], vat201SourceFileName: 'May.pdf' }] }),
    ).clients[0]!.periods[0]!;
    expect([period.vat201ActiveSourceId, period.vat201Sources]).toEqual(['s1', [source]]);
    const named = readWorkbook(v2({ periods: [{ id: 'p2', periodCode: '202505', vat201Imported: true, vat201SourceFileName: 'May.pdf' }] })).clients[0]!.periods[0]!;
    expect(named.vat201Sources[0]).toMatchObject({ sourceFileName: 'May.pdf', sourcePeriod: '202505', sourceVatNumber: null });
  });
});

describe('the annual reconciliation as read', () => {
  it('repairs each field against the client’s time stamp', () => {
    const stamp = '2025-05-01T00:00:00.000Z';
    const annual = normaliseAnnualReconciliation({
      updatedAt: stamp,
      annualReconciliation: {
        financialStatementInputs: { revenueOrSales: 1000, standardRatedSales: '5', zeroRatedSales: Number.NaN, stray: 1 },
        reconcilingItems: [
          'not an item',
          { id: ' ', category: 'nonsense', component: 'output_vat', side: 'elsewhere', amount: 'x', resolved: true, description: 4 },
          { id: 'a2', category: 'sales_timing', amount: -12.5, resolved: 'yes', createdAt: '2025-04-01T00:00:00.000Z', actionBy: 'Thandi' },
        ],
        blankBoxConfirmations: [
          { periodCode: '202505', boxCodes: [' ', 7, '14'] },
          { periodCode: '202506', boxCodes: [' '] },
          { periodCode: '', boxCodes: ['14'] },
          { id: 'b4', periodCode: '202507', boxCodes: ['1A'], confirmedBy: 'Sipho', confirmedAt: '2025-04-03T00:00:00.000Z', evidenceReference: 'Return' },
        ],
        periodScopeConfirmed: 'true',
        preparationComplete: true,
        preparedAt: 5,
        notes: 'Kept',
      },
    });
    expect(annual.financialStatementInputs).toEqual({
      revenueOrSales: 1000,
      standardRatedSales: null,
      zeroRatedSales: null,
      exemptIncome: null,
      otherIncomeOrNonSupplies: null,
      capitalExpenditureInputBasis: null,
      nonCapitalPurchasesInputBasis: null,
      outputVatPerBooks: null,
      inputVatPerBooks: null,
      outputVatControlBalance: null,
      inputVatControlBalance: null,
    });
    expect(annual.reconcilingItems).toEqual([
      {
        id: `annual-normalized-1-${stamp}`,
        category: 'other',
        component: 'output_vat',
        side: 'both',
        description: '',
        amount: 0,
        reason: '',
        note: '',
        evidenceReference: '',
        resolved: true,
        resolvedAt: stamp,
        actionBy: 'Local user',
        createdAt: stamp,
        updatedAt: stamp,
      },
      {
        id: 'a2',
        category: 'sales_timing',
        component: 'other',
        side: 'both',
        description: '',
        amount: -12.5,
        reason: '',
        note: '',
        evidenceReference: '',
        resolved: false,
        resolvedAt: null,
        actionBy: 'Thandi',
        createdAt: '2025-04-01T00:00:00.000Z',
        updatedAt: '2025-04-01T00:00:00.000Z',
      },
    ]);
    expect(annual.blankBoxConfirmations).toEqual([
      { id: `blank-box-normalized-0-${stamp}`, periodCode: '202505', boxCodes: ['14'], evidenceReference: '', confirmedBy: 'Local user', confirmedAt: stamp },
      { id: 'b4', periodCode: '202507', boxCodes: ['1A'], evidenceReference: 'Return', confirmedBy: 'Sipho', confirmedAt: '2025-04-03T00:00:00.000Z' },
    ]);
    expect(annual).toMatchObject({ notes: 'Kept', periodScopeConfirmed: false, preparationComplete: true, preparedAt: null, preparedBy: '', periodScopeNote: '', updatedAt: stamp });
  });

  it('reads a missing record as an empty one stamped now when the client has no time stamp', () => {
    expect(normaliseAnnualReconciliation({})).toMatchObject({ reconcilingItems: [], blankBoxConfirmations: [], notes: '', preparedAt: null, updatedAt: now });
  });
});

describe('migrating a version-1 document', () => {
  const period = (id: string, startDate: string, endDate: string, amounts: Record<string, unknown> = {}) => ({
    id,
    startDate,
    endDate,
    periodType: 'Monthly',
    periodLabel: `Label ${id}`,
    status: 'Draft',
    ...amounts,
  });
  const v1 = {
    clientName: 'Old Client',
    vatNumber: '4123456789',
    updatedAt: '2024-04-10T08:00:00.000Z',
    periods: [
      period('a', '2024-02-01', '2024-02-29', { vat201Output: 150, vat201Input: 50, vat201Net: 100, booksNet: 99, paymentsRefunds: -12.5, explanation: 'Timing', reviewerNote: 'Checked' }),
      period('b', '2024-03-01', '2024-03-31'),
      period('c', '2024-04-01', '2024-02-30', { vat201Net: 5 }),
      period('d', '2024-01-01', '2024-01-31', { vat201Net: '100' }),
    ],
  };

  it('makes one custom client whose year ends in the month of the latest valid period', () => {
    const read = readWorkbook(v1);
    const client = read.clients[0]!;
    expect(read.activeClientId).toBe(client.id);
    expect(read.updatedAt).toBe('2024-04-10T08:00:00.000Z');
    expect(client).toMatchObject({ clientName: 'Old Client', vatNumber: '4123456789', periodType: 'custom', financialYear: 2024, financialYearEndMonth: 3, updatedAt: '2024-04-10T08:00:00.000Z' });
    expect(client.periods.map((p) => [p.id, p.periodCode, p.periodStart, p.periodEnd])).toEqual([
      ['a', '202402', '2024-02-01', '2024-02-29'],
      ['b', '202403', '2024-03-01', '2024-03-31'],
    ]);
  });

  it('quarantines a period ending on 30 February and one whose net is text, and says so in the annual notes', () => {
    const client = readWorkbook(v1).clients[0]!;
    expect(client.legacyMigrationEvidence).toEqual({ sourceVersion: 1, sourceUpdatedAt: '2024-04-10T08:00:00.000Z', scopeReviewRequired: true, quarantinedPeriods: [v1.periods[2], v1.periods[3]] });
    expect(client.annualReconciliation.notes).toBe(
      [
        'Legacy V1 migration review: V1 had no client financial-year configuration, so this custom FY container uses the latest valid period end only to keep the old periods accessible.',
        'V1 VAT figures were manual entries without source-PDF provenance. Verify or replace each migrated source before relying on the annual working paper.',
        '2 legacy period(s) had invalid or ambiguous dates/amounts and remain quarantined in client migration evidence.',
      ].join('\n'),
    );
    for (const bad of [v1.periods[2], v1.periods[3]]) {
      const one = readWorkbook({ ...v1, periods: [v1.periods[1], bad] }).clients[0]!;
      expect(one.annualReconciliation.notes.endsWith('\n1 legacy period(s) had invalid or ambiguous dates/amounts and remain quarantined in client migration evidence.')).toBe(true);
      expect(one.periods.map((p) => p.id)).toEqual(['b']);
    }
    const clean = readWorkbook({ ...v1, periods: [v1.periods[1]] }).clients[0]!;
    expect(clean.annualReconciliation.notes.split('\n')).toHaveLength(2);
  });

  it.each([
    ['a start after its end', period('x', '2024-03-02', '2024-03-01')],
    ['an end before 1900', period('x', '1899-12-01', '1899-12-31')],
    ['a date in another form', period('x', '01/03/2024', '2024-03-31')],
    ['an infinite amount', period('x', '2024-03-01', '2024-03-31', { booksInput: Number.POSITIVE_INFINITY })],
    ['a period that is not an object', 'March'],
  ])('quarantines %s', (_, bad) => {
    const client = readWorkbook({ clientName: 'Old', periods: [bad] }).clients[0]!;
    expect(client.periods).toEqual([]);
    expect(client.legacyMigrationEvidence!.quarantinedPeriods).toEqual([bad]);
  });

  it('migrates a period without amounts as "Incomplete" with no source', () => {
    const b = readWorkbook(v1).clients[0]!.periods[1]!;
    expect(b).toMatchObject({ vat201Imported: false, vat201SourceFileName: null, vat201ImportWarnings: [], vat201ActiveSourceId: null, vat201Sources: [], status: 'Incomplete', notes: '' });
    expect(b.vat201).toEqual({ ...emptyVat201Values(), taxPeriod: '202403' });
    expect(b.legacyMigrationEvidence).toEqual({ sourceVersion: 1, originalPeriodLabel: 'Label b', originalPeriodType: 'Monthly', originalStatus: 'Draft', paymentsRefunds: null, explanation: '', reviewerNote: '' });
  });

  it('migrates a period with amounts under the legacy source, "Review required", with its notes', () => {
    const a = readWorkbook(v1).clients[0]!.periods[0]!;
    const values = { ...emptyVat201Values(), totalOutputTaxBox13: 150, totalInputTaxBox19: 50, vatPayableRefundableBox20: 100, taxPeriod: '202402' };
    const notes = 'Legacy explanation: Timing\nLegacy reviewer note: Checked\nLegacy payments/refunds control (signed): -12.5';
    expect(a).toMatchObject({
      vat201Imported: true,
      vat201ManuallyEdited: true,
      vat201SourceFileName: legacySourceFileName,
      vat201ImportWarnings: [legacySourceWarning],
      vat201ActiveSourceId: 'legacy-v1-source-a',
      status: 'Review required',
      notes,
      vat201: values,
    });
    expect(a.books).toMatchObject({ booksOutputVat: null, booksInputVat: null, booksNetVat: 99, notes });
    expect(a.vat201Sources).toEqual([
      {
        id: 'legacy-v1-source-a',
        sourceFileName: 'Legacy V1 manual entry (no PDF provenance)',
        sourceVatNumber: null,
        sourcePeriod: '202402',
        importedAt: '2024-04-10T08:00:00.000Z',
        parsedValues: values,
        parserWarnings: ['Migrated from a V1 manual VAT period without source-PDF provenance. Verify the values against the VAT201 or replace this source.'],
        parserConfidence: 'low',
        ...activeUnaccepted,
      },
    ]);
    expect(a.legacyMigrationEvidence).toMatchObject({ paymentsRefunds: -12.5, explanation: 'Timing', reviewerNote: 'Checked' });
  });

  it('reads a migrated workbook back unchanged, and gives a document without valid periods the current year ending in February', () => {
    const once = readWorkbook(v1);
    expect(readWorkbook(JSON.parse(JSON.stringify(once)))).toEqual(once);
    const bare = readWorkbook({ vatNumber: '4123456789' }).clients[0]!;
    expect(bare).toMatchObject({ clientName: '', financialYear: 2026, financialYearEndMonth: 2, updatedAt: now, periods: [] });
    expect(bare.legacyMigrationEvidence!.sourceUpdatedAt).toBeNull();
  });
});
