import { describe, expect, it } from 'vitest';
import { createClient, type VatClient, type VatPeriod } from '../document/document';
import { emptyVat201Values, type Vat201Values } from '../vat201/boxes';
import {
  acceptReviewItem,
  acceptReviewNotes,
  activeVat201SourceId,
  hasAcceptedUnresolvedItem,
  hasCoreValues,
  importOutcomeLabel,
  importVat201,
  openGatingItems,
  planVat201Import,
  recordVat201Override,
  recordVat201Source,
  unresolvedWarnings,
  vat201ReviewItems,
  warningBoxCode,
  type ImportRequest,
} from './periodImport';

const clientVat = '4123456789';
const values = (over: Partial<Vat201Values> = {}): Vat201Values => ({
  ...emptyVat201Values(),
  taxPeriod: '202505',
  vatNumber: clientVat,
  totalOutputTaxBox13: 1500,
  totalInputTaxBox19: 500,
  vatPayableRefundableBox20: 1000,
  ...over,
});

/** A monthly client for the year ending February 2026 whose May 2025 return is imported. */
function client(over: Partial<VatClient> = {}): VatClient {
  const fresh = createClient({ clientName: 'Acme', vatNumber: clientVat, financialYear: 2026, financialYearEndMonth: 2, ...over });
  return importVat201(fresh, values(), { sourceFileName: 'May.pdf', parseWarnings: [] }).client;
}

const request = (over: Partial<ImportRequest>): ImportRequest => ({ taxPeriod: null, vat201VatNumber: clientVat, selectedPeriodCode: null, hasCoreValues: true, ...over });

describe('where a read return goes', () => {
  it.each([
    ['selected June, return for May', { selectedPeriodCode: '202506', taxPeriod: '202505' }, 'confirm', '202505', 'row_period_mismatch', { periodMissing: false, alreadyImported: true }],
    ['selected May, return for June', { selectedPeriodCode: '202505', taxPeriod: '202506' }, 'confirm', '202506', 'row_period_mismatch', { alreadyImported: false }],
    ['no tax period from the overview', {}, 'confirm', '', 'missing_tax_period', { periodMissing: true, detectedPeriodCode: null }],
    ['no tax period from an imported row, core values read', { selectedPeriodCode: '202505' }, 'confirm', '202505', 'replace', { alreadyImported: true }],
    ['no tax period from an imported row, no core values', { selectedPeriodCode: '202505', hasCoreValues: false }, 'confirm', '202505', 'missing_tax_period', {}],
    ['no tax period from an open row', { selectedPeriodCode: '202506' }, 'confirm', '202506', 'missing_tax_period', { alreadyImported: false }],
    ['a period outside the year', { taxPeriod: '202605' }, 'confirm', '202605', 'missing_period', { periodMissing: true, detectedPeriodCode: '202605' }],
    ['an imported period', { taxPeriod: '202505' }, 'confirm', '202505', 'replace', { alreadyImported: true }],
    ['another VAT number', { taxPeriod: '202506', vat201VatNumber: '4999999999' }, 'confirm', '202506', 'vat_mismatch', { vatMismatch: true }],
    ['the VAT number with spaces', { taxPeriod: '202506', vat201VatNumber: ' 4123 456 789 ' }, 'import_now', '202506', undefined, { vatMismatch: false }],
    ['a return without a VAT number', { taxPeriod: '202506', vat201VatNumber: null }, 'import_now', '202506', undefined, { vatMismatch: false }],
    ['the same row and return', { taxPeriod: '202506', selectedPeriodCode: ' 202506 ' }, 'import_now', '202506', undefined, { periodMissing: false, alreadyImported: false, detectedPeriodCode: '202506' }],
  ] as const)('%s: %s %s (%s)', (_, over, action, periodCode, reason, flags) => {
    const decision = planVat201Import(client(), request(over));
    expect(decision).toMatchObject({ action, periodCode, ...flags });
    expect(decision.reason).toBe(reason);
  });

  it('lets a client without a VAT number take every return', () => {
    expect(planVat201Import(client({ vatNumber: '' }), request({ taxPeriod: '202506', vat201VatNumber: '4999999999' }))).toMatchObject({ action: 'import_now', vatMismatch: false });
  });

  it.each([
    [{ taxPeriod: '202513' }, 'VAT201 source period is invalid. VAT period month must be between 01 and 12.'],
    [{ taxPeriod: '20255' }, 'VAT201 source period is invalid. VAT period must be six numeric digits in CCYYMM format, for example 202506.'],
    [{ selectedPeriodCode: '189901' }, 'selected VAT period is invalid. VAT period year is not valid.'],
  ])('refuses %j: %s', (over, message) => {
    expect(() => planVat201Import(client(), request(over))).toThrow(message);
  });

  it('reads core values from Box 20, 19, 1 or 4', () => {
    expect(hasCoreValues(emptyVat201Values())).toBe(false);
    expect(hasCoreValues({ ...emptyVat201Values(), totalOutputTaxBox13: 1 })).toBe(false);
    expect([{ standardRateSuppliesBox1: 0 }, { standardRateOutputTaxBox4: 1 }, { totalInputTaxBox19: 1 }, { vatPayableRefundableBox20: 1 }].map((v) => hasCoreValues({ ...emptyVat201Values(), ...v }))).toEqual([
      true,
      true,
      true,
      true,
    ]);
  });
});

const periodOf = (c: VatClient, code: string): VatPeriod => c.periods.find((p) => p.periodCode === code)!;

describe('importing a return into a period', () => {
  it('imports into its stated period with its provenance', () => {
    const c = client();
    const may = periodOf(c, '202505');
    expect(may).toMatchObject({ vat201Imported: true, vat201SourceFileName: 'May.pdf', vat201ImportWarnings: [], vat201ManuallyEdited: false, status: 'Incomplete', vat201: values() });
    expect(may.vat201Sources).toHaveLength(1);
    expect(may.vat201Sources[0]).toMatchObject({
      id: may.vat201ActiveSourceId,
      sourceFileName: 'May.pdf',
      sourceVatNumber: clientVat,
      sourcePeriod: '202505',
      parsedValues: values(),
      parserWarnings: [],
      parserConfidence: 'high',
      acceptedPeriodMismatch: false,
      acceptedVatNumberMismatch: false,
      acceptedAt: null,
      active: true,
    });
  });

  it('creates a period outside the year in code order, and records a target other than the stated period', () => {
    const base = client();
    const outside = importVat201(base, values({ taxPeriod: '202605' }), { sourceFileName: 'May 2026.pdf', parseWarnings: [] });
    expect([outside.addedPeriod, outside.annualCoverageChanged, outside.periodCode]).toEqual([true, true, '202605']);
    expect(outside.client.periods.map((p) => p.periodCode)).toEqual([...base.periods.map((p) => p.periodCode), '202605']);
    const before = importVat201(base, values({ taxPeriod: '202401' }), { sourceFileName: 'Jan.pdf', parseWarnings: [] }).client;
    expect(before.periods[0]!.periodCode).toBe('202401');
    const moved = importVat201(base, values({ taxPeriod: '202505' }), { sourceFileName: 'May.pdf', parseWarnings: ['w'], targetPeriodCode: '202506' });
    expect(moved.addedPeriod).toBe(false);
    const june = periodOf(moved.client, '202506');
    expect(june.vat201Sources[0]).toMatchObject({ acceptedPeriodMismatch: true, sourcePeriod: '202505', parserConfidence: 'low', acceptedWarnings: ['w'] });
    expect(june.vat201Sources[0]!.acceptedAt).toBe(june.vat201Sources[0]!.importedAt);
    expect(june.status).toBe('Review required');
    const untold = importVat201(base, values({ taxPeriod: null }), { sourceFileName: 'x.pdf', parseWarnings: [], targetPeriodCode: '202507' });
    expect(periodOf(untold.client, '202507').vat201).toMatchObject({ taxPeriod: '202507' });
    expect(periodOf(untold.client, '202507').vat201Sources[0]!.acceptedPeriodMismatch).toBe(false);
  });

  it('adds the VAT number warning on a confirmed mismatch', () => {
    const r = importVat201(client(), values({ taxPeriod: '202506', vatNumber: '4999999999' }), { sourceFileName: 'x.pdf', parseWarnings: ['Tax period warning'], vatMismatch: true });
    const june = periodOf(r.client, '202506');
    expect(june.vat201ImportWarnings).toEqual(['Tax period warning', 'The VAT number on this VAT201 (4999999999) does not match the active client (4123456789).']);
    expect(june.vat201Sources[0]!.acceptedVatNumberMismatch).toBe(true);
    const blank = importVat201(client({ vatNumber: '' }), values({ taxPeriod: '202506', vatNumber: null }), { sourceFileName: 'x.pdf', parseWarnings: [], vatMismatch: true });
    expect(periodOf(blank.client, '202506').vat201ImportWarnings).toEqual(['The VAT number on this VAT201 (—) does not match the active client (—).']);
  });

  it.each([
    [values({ taxPeriod: null }), {}, 'VAT201 tax period could not be determined.'],
    [values({ taxPeriod: '202513' }), {}, 'VAT period month must be between 01 and 12.'],
    [values({ taxPeriod: '202513' }), { targetPeriodCode: '202505' }, 'The VAT201 source period is invalid. VAT period month must be between 01 and 12.'],
  ])('refuses %#: %s', (read, over, message) => {
    expect(() => importVat201(client(), read, { sourceFileName: 'x.pdf', parseWarnings: [], ...over })).toThrow(message);
  });

  it('leaves an imported period as it is when the import is not a replacement, and says nothing was imported', () => {
    const c = client();
    for (const reason of [undefined, 'A clearer copy']) {
      const r = importVat201(c, values({ totalOutputTaxBox13: 9 }), { sourceFileName: 'Again.pdf', parseWarnings: [], replace: false, replacementReason: reason });
      expect(r.client).toBe(c);
      expect(r).toMatchObject({ periodCode: '202505', periodId: periodOf(c, '202505').id, imported: false, addedPeriod: false, annualCoverageChanged: false });
      expect(periodOf(r.client, '202505').vat201Sources).toHaveLength(1);
    }
    expect(importVat201(c, values(), { sourceFileName: 'June.pdf', parseWarnings: [], targetPeriodCode: '202506' }).imported).toBe(true);
  });

  it('replaces only with a reason, keeping the old source inactive with its reason and pointer', () => {
    const c = client();
    const replace = { sourceFileName: 'May corrected.pdf', parseWarnings: ['Could not parse box 19 from VAT201.'], replace: true };
    expect(() => importVat201(c, values({ totalInputTaxBox19: null }), { ...replace, replacementReason: '  ' })).toThrow(
      'A replacement reason is required before replacing an imported VAT201.',
    );
    const r = importVat201(c, values({ totalInputTaxBox19: null }), { ...replace, replacementReason: '  SARS corrected the return ' });
    expect([r.addedPeriod, r.annualCoverageChanged]).toEqual([false, false]);
    const may = periodOf(r.client, '202505');
    const [old, fresh] = may.vat201Sources;
    expect(old).toMatchObject({ active: false, supersededAt: fresh!.importedAt, supersededBySourceId: fresh!.id, replacementReason: 'SARS corrected the return', sourceFileName: 'May.pdf' });
    expect(fresh).toMatchObject({ active: true, sourceFileName: 'May corrected.pdf' });
    expect(activeVat201SourceId(may)).toBe(fresh!.id);
    expect(may.vat201.totalInputTaxBox19).toBeNull();
  });

  it('answers a period already imported unchanged when recording without replace', () => {
    const may = periodOf(client(), '202505');
    expect(recordVat201Source(may, values(), { sourceFileName: 'x.pdf', warnings: [] })).toBe(may);
  });
});

const box19 = 'Could not parse box 19 from VAT201.';
const box14 = 'Could not parse box 14 from VAT201.';
const periodWarning = 'Tax period could not be read from the VAT201 text.';

function warned(): VatPeriod {
  const c = importVat201(
    createClient({ vatNumber: clientVat, financialYear: 2026 }),
    values({ totalInputTaxBox19: null, capitalGoodsInputBox14: null }),
    { sourceFileName: 'May.pdf', parseWarnings: [box14, box19, periodWarning] },
  ).client;
  return periodOf(c, '202505');
}

describe('review items', () => {
  it('gives each warning of the active source an item: box 14 a note, box 19 gating, the tax period no box', () => {
    const period = warned();
    const source = period.vat201ActiveSourceId!;
    expect(vat201ReviewItems(period)).toEqual([
      { id: `${source}:0:${box14}`, warning: box14, sourceId: source, boxCode: '14', field: 'capitalGoodsInputBox14', resolved: false, resolution: null, severity: 'note', accepted: false },
      { id: `${source}:1:${box19}`, warning: box19, sourceId: source, boxCode: '19', field: 'totalInputTaxBox19', resolved: false, resolution: null, severity: 'gating', accepted: false },
      { id: `${source}:2:${periodWarning}`, warning: periodWarning, sourceId: source, boxCode: null, field: null, resolved: false, resolution: null, severity: 'note', accepted: false },
    ]);
    expect(importOutcomeLabel(period)).toBe('Imported with review items');
    expect(openGatingItems(vat201ReviewItems(period)).map((i) => i.boxCode)).toEqual(['19']);
  });

  it.each([
    ['Could not parse box 1a from VAT201.', '1A'],
    ['could not parse BOX 20 from vat201.', '20'],
    ['Could not parse box 99 from VAT201.', null],
    ['Could not parse box 19 from VAT201', null],
    ['Could not parse tax period from VAT201.', null],
  ])('reads the box of %j as %j', (warning, code) => {
    expect(warningBoxCode(warning)).toBe(code);
  });

  it('resolves Box 19 by its correction, by the newest one, and not once the box no longer holds it', () => {
    const period = warned();
    expect(() => recordVat201Override(period, 'totalInputTaxBox19', 480, ' ', 'Local user')).toThrow('A reason is required for every VAT201 manual override.');
    const corrected = recordVat201Override(period, 'totalInputTaxBox19', 480, ' Read from the return ', 'Local user');
    expect(corrected).toMatchObject({ vat201ManuallyEdited: true, status: 'Review required' });
    expect(corrected.vat201.totalInputTaxBox19).toBe(480);
    expect(corrected.vat201Sources[0]!.parsedValues.totalInputTaxBox19).toBeNull();
    const first = corrected.vat201ManualOverrides[0]!;
    expect(first).toMatchObject({ sourceId: period.vat201ActiveSourceId, field: 'totalInputTaxBox19', originalValue: null, currentValue: 480, reason: 'Read from the return', actionBy: 'Local user' });
    expect(vat201ReviewItems(corrected)[1]).toMatchObject({ resolved: true, resolution: first });

    const again = recordVat201Override(corrected, 'totalInputTaxBox19', 490, 'Second look', null);
    const newest = again.vat201ManualOverrides[1]!;
    expect(newest.originalValue).toBe(480);
    expect(vat201ReviewItems(again)[1]).toMatchObject({ resolved: true, resolution: newest });

    const undone = { ...again, vat201: { ...again.vat201, totalInputTaxBox19: 480 } };
    expect(vat201ReviewItems(undone)[1]).toMatchObject({ resolved: false, resolution: null });
    expect(unresolvedWarnings(vat201ReviewItems(again))).toEqual([box14, periodWarning]);
  });

  it('refuses a correction before any import', () => {
    const open = createClient({ financialYear: 2026 }).periods[0]!;
    expect(() => recordVat201Override(open, 'totalInputTaxBox19', 1, 'why', null)).toThrow('Import a VAT201 before recording a manual override.');
  });

  it('keeps an old source’s correction from resolving the new source’s warnings', () => {
    const period = warned();
    const corrected = recordVat201Override(period, 'totalInputTaxBox19', 480, 'Read from the return', 'Local user');
    const replaced = recordVat201Source(corrected, values({ totalInputTaxBox19: 480 }), { sourceFileName: 'May v2.pdf', warnings: [box19], replace: true, replacementReason: 'Clearer copy' });
    expect(replaced.vat201ManualOverrides).toHaveLength(1);
    expect(vat201ReviewItems(replaced)).toMatchObject([{ boxCode: '19', resolved: false, sourceId: replaced.vat201ActiveSourceId }]);
    expect(replaced.vat201ManuallyEdited).toBe(false);
  });

  it('accepts an item without resolving it, the newer acceptance replacing the older', () => {
    const period = warned();
    const item = vat201ReviewItems(period)[1]!;
    const once = acceptReviewItem(period, item, { acceptedAt: '2025-06-01T00:00:00.000Z', acceptedBy: 'Local user' });
    const twice = acceptReviewItem(once, item, { note: 'Box blank on the return', acceptedAt: '2025-06-02T00:00:00.000Z', acceptedBy: 'Thandi' });
    expect(twice.reviewAcceptances).toEqual([
      { id: `acceptance-${item.id}`, itemId: item.id, sourceId: item.sourceId, note: 'Box blank on the return', acceptedAt: '2025-06-02T00:00:00.000Z', acceptedBy: 'Thandi' },
    ]);
    const items = vat201ReviewItems(twice);
    expect(items[1]).toMatchObject({ accepted: true, resolved: false });
    expect(openGatingItems(items)).toEqual([]);
    expect(hasAcceptedUnresolvedItem(items)).toBe(true);
    expect(importOutcomeLabel(twice)).toBe('Imported with review items');
  });

  it('accepts several notes at once under their own ids', () => {
    const period = warned();
    const notes = vat201ReviewItems(period).filter((i) => i.severity === 'note');
    const accepted = acceptReviewNotes(period, notes, '2025-06-01T00:00:00.000Z');
    expect(accepted.reviewAcceptances.map((a) => [a.itemId, a.note, a.acceptedBy])).toEqual(notes.map((n) => [n.id, '', 'Local user']));
    accepted.reviewAcceptances.forEach((a, i) => expect(a.id).toMatch(new RegExp(`^acceptance-${Date.parse('2025-06-01T00:00:00.000Z')}-${i}-[0-9a-z]{6}$`)));
  });

  it('labels the outcome of a period without a VAT201 and of a clean one, and names "no-source" items', () => {
    expect(importOutcomeLabel(createClient({ financialYear: 2026 }).periods[0]!)).toBe('Not imported');
    expect(importOutcomeLabel(periodOf(client(), '202505'))).toBe('Imported successfully');
    const sourceless = { ...warned(), vat201ActiveSourceId: null, vat201Sources: [] };
    expect(vat201ReviewItems(sourceless)[0]!.id).toBe(`no-source:0:${box14}`);
  });
});
