import { describe, expect, it } from 'vitest';
import type { LedgerCall } from '../ledgerCall';
import type { Asset, RegisterDocument } from '../model';
import { createRegisterStore, systemClock } from '../store/registerStore';
import { buildImportedAsset, commitImport, commitPlan, needsLeaseholdAttestation, taxUpdateFields } from './commit';
import { book, sheet, stageBook, type FixtureValue } from './gridFixtures';
import type { StagedImportRow } from './rows';

const now = new Date('2025-06-10T09:08:07Z');
const heads = ['Reference/Code', 'Description', 'Purchase Date (YYYY-MM-DD)', 'Cost', 'Useful Life (years)'];
const takeOnHeads = [...heads, 'Take-on Date (YYYY-MM-DD)', 'Acc Depreciation at Take-on', 'Take-on Carrying Amount'];
const stageRows = (tab: string, h: string[], rows: FixtureValue[][], mode: 'strict' | 'legacy' = 'strict', assets: Asset[] = []) =>
  stageBook(book(sheet(tab, [h, ...rows])), mode, assets).rows;

function registerOver(assets: Asset[]) {
  const files: Record<string, unknown> = {
    '/c/acme.json': { schemaVersion: 1, fyEndMonth: 2, taxRate: 27, registerSettings: { companyName: 'Acme', financialYearEnd: 2 }, assets },
  };
  let saves = 0;
  const call = (async (name: string, args: Record<string, unknown> = {}) => {
    if (name === 'load_register') return { status: 'ok', data: files[args.path as string], backupAvailable: false };
    if (name === 'save_register') {
      saves++;
      files[args.path as string] = args.data;
      return null;
    }
    throw `no answer for ${name}`;
  }) as LedgerCall;
  const store = createRegisterStore({ call, clock: { ...systemClock, now: () => now }, log: () => undefined });
  return { store, saves: () => saves, saved: () => files['/c/acme.json'] as RegisterDocument };
}

describe('imported asset records', () => {
  it('gives a legacy row without a purchase date an empty date and one legacy flag entry', () => {
    const [row] = stageRows('Computer', heads, [['C-1', 'Laptop', '', 900, 3]], 'legacy');
    expect(row!.status).toBe('review');
    const record = buildImportedAsset(row!, now);
    expect(record).toMatchObject({ code: 'C-1', name: 'Laptop', assetClass: 'Computer', purchaseDate: '', cost: 900, origin: 'imported', isImported: true, usefulLife: 3 });
    expect(record.changeHistory).toEqual([
      {
        timestamp: '2025-06-10 09:08:07',
        field: 'legacy_import_flag',
        oldValue: null,
        newValue: 'missing-purchase-date',
        reason:
          '[Event: LegacyImportFlag][Issue: missing purchase date][Mode: Legacy Take-on Import] Imported with an unresolved issue — visible in Register Health until resolved.',
      },
    ]);
  });

  it('records the clamp of 100.004 to 100 and a carrying amount of 0', () => {
    const [row] = stageRows('Computer', takeOnHeads, [['C-2', 'Old laptop', '2018-01-01', 100, 3, '2024-02-29', 100.004, '']]);
    const record = buildImportedAsset(row!, now);
    expect(record).toMatchObject({ takeOnAccDepreciation: 100, takeOnCarryingAmount: 0, takeOnSource: 'imported_opening_balance', takeOnDate: '2024-02-29' });
    expect(record.changeHistory).toContainEqual({
      timestamp: '2025-06-10 09:08:07',
      field: 'takeOnAccDepreciation',
      oldValue: 100.004,
      newValue: 100,
      reason:
        '[Event: ImportAdjustment][Decision: Accumulated depreciation clamp] Accumulated depreciation source value R100.004 was adopted as R100 within shared tolerance (R0.005).',
    });
  });

  it('marks an edited row resolved and writes work in progress with its flag', () => {
    const [row] = stageRows('Machinery', [...heads, 'WIP'], [['M-1', 'Press', '2024-01-01', 800, 10, 'yes']]);
    const record = buildImportedAsset({ ...row!, userEdited: true }, now);
    expect(record).toMatchObject({ origin: 'resolved', status: 'WIP', wipNotInUse: true });
    expect(record.changeHistory).toBeUndefined();
  });
});

describe('tax updates', () => {
  const existing: Asset = {
    code: 'FA-9',
    name: 'Server',
    assetClass: 'Computer',
    cost: 5000,
    purchaseDate: '2022-01-01',
    usefulLife: 4,
    taxUnconfirmed: true,
  };
  const taxHeads = [
    'Reference/Code (reference only)',
    'Description (reference only)',
    'Cost (reference only)',
    'Purchase Date (reference only)',
    'Tax Treatment (a section / "No allowance" / blank)',
    'Acc Tax Allowance at Take-on (from your schedule)',
  ];

  it.each([
    ['a treatment only', ['FA-9', 'Renamed', 9999, '2022-01-01', 's11(e)', ''], { taxTreatment: 'Section 11(e) wear-and-tear', taxUnconfirmed: undefined, noAllowanceDeclared: undefined, s12cNewOrUnused: undefined }],
    ['no allowance', ['FA-9', 'Server', 5000, '2022-01-01', 'No allowance', ''], { noAllowanceDeclared: true, taxTreatment: undefined, taxPeriod: undefined, s12cNewOrUnused: undefined, taxUnconfirmed: undefined }],
    ['an allowance only', ['FA-9', 'Server', 5000, '2022-01-01', '', 300], { takeOnAccTaxAllowances: 300 }],
    ['nothing', ['FA-9', 'Server', 5000, '2022-01-01', '', ''], {}],
  ])('an update row filling %s writes only those tax fields', (_what, cells, fields) => {
    const [row] = stageRows('Computer', taxHeads, [cells as FixtureValue[]], 'strict', [existing]);
    expect(row!.status).toBe('tax_update');
    expect(taxUpdateFields(row!)).toEqual(fields);
  });

  it('a treatment-only update changes only the treatment fields of the register asset', async () => {
    const { store, saved } = registerOver([existing, { code: 'FA-10', name: 'Desk', assetClass: 'Furniture & fittings', cost: 10 }]);
    await store.actions.loadRegister('/c/acme.json');
    const rows = stageRows('Computer', taxHeads, [['FA-9', 'Renamed', 9999, '2022-01-01', 's11(e)', '']], 'strict', [existing]);
    await commitImport(commitPlan(rows), [existing], store.actions, now);
    const after = saved().assets.find((a) => a.code === 'FA-9')!;
    const { changeHistory, ...rest } = after;
    expect(rest).toEqual({ ...existing, taxUnconfirmed: undefined, taxTreatment: 'Section 11(e) wear-and-tear' } as unknown as Asset);
    expect('taxUnconfirmed' in rest).toBe(false);
    expect(changeHistory!.map((e) => [e.field, e.reason])).toEqual([
      ['taxTreatment', 'Tax data merged from historical CSV import'],
      ['taxUnconfirmed', 'Tax data merged from historical CSV import'],
      ['noAllowanceDeclared', 'Tax data merged from historical CSV import'],
      ['s12cNewOrUnused', 'Tax data merged from historical CSV import'],
    ]);
  });
});

describe('the commit', () => {
  it('adds the new rows in one save and leaves exactly the three error rows staged', async () => {
    const { store, saves, saved } = registerOver([]);
    await store.actions.loadRegister('/c/acme.json');
    const rows = stageRows(
      'Computer',
      heads,
      [
        ['C-1', 'Laptop', '2024-01-01', 900, 3],
        ['C-2', '', '2024-01-01', 900, 3],
        ['C-3', 'Tablet', '2024-01-01', -5, 3],
        ['C-4', 'Phone', '2024-01-01', 300, 3],
        ['C-5', 'Screen', '31/31/2024', 200, 3],
      ],
      'strict',
    );
    const errors = rows.filter((r) => r.status === 'error').map((r) => r.id);
    expect(errors).toHaveLength(3);
    const { remaining, result } = await commitImport(commitPlan(rows), [], store.actions, now);
    expect(remaining.map((r) => r.id)).toEqual(errors);
    expect(result).toEqual({ newCount: 2, taxUpdateCount: 0, flaggedCount: 0, remainingErrorCount: 3 });
    expect(saves()).toBe(1);
    expect(saved().assets.map((a) => [a.code, a.changeHistory![0]!.reason])).toEqual([
      ['C-1', 'Asset imported from historical CSV'],
      ['C-4', 'Asset imported from historical CSV'],
    ]);
  });

  it('asks for the leasehold attestation for a Section 11(g) leasehold row, new or updating', () => {
    const lease: StagedImportRow[] = stageRows(
      'Leasehold Improvements',
      [...heads, 'Lease Term (years)', 'Tax Treatment'],
      [['L-1', 'Shopfit', '2024-01-01', 9000, 5, 5, 's11(g)']],
    );
    expect(lease[0]!.parsed.taxTreatment).toBe('Section 11(g) leasehold improvements');
    expect(needsLeaseholdAttestation(lease, [], [])).toBe(true);
    const register: Asset[] = [{ code: 'L-9', name: 'Fitout', assetClass: 'Leasehold Improvements', cost: 10 }];
    const update = stageRows('Sheet1', ['Code', 'Name', 'Cost', 'Purchase date', 'Tax Treatment'], [['L-9', 'Fitout', 10, '2024-01-01', 's11(g)']], 'strict', register);
    expect(needsLeaseholdAttestation([], update, register)).toBe(true);
    const plain = stageRows('Computer', heads, [['C-1', 'Laptop', '2024-01-01', 900, 3]]);
    expect(needsLeaseholdAttestation(plain, [], [])).toBe(false);
  });
});
