import { describe, expect, it } from 'vitest';
import { nextAssetCode, type Asset } from './asset';
import {
  defaultBookOptions,
  defaultRegisterDocument,
  frameworkSentence,
  normaliseRegister,
  originalPolicyReason,
  reversalDeclaration,
  retiredCodes,
  reverseAssetAcquisition,
  setupRegisterDocument,
  type RegisterDocument,
} from './register';

const now = new Date(Date.UTC(2025, 6, 4, 9, 8, 7, 123));

describe('normalisation', () => {
  it.each([
    ['fy_end_month alone', { fy_end_month: 6 }, 6],
    ['settings month over the top-level month', { fyEndMonth: 6, registerSettings: { financialYearEnd: 3 } }, 3],
    ['the snake spelling of the settings', { register_settings: { financial_year_end: 11 } }, 11],
    ['no month anywhere', {}, null],
  ])('%s', (_, raw, month) => {
    const doc = normaliseRegister(raw);
    expect(doc.fyEndMonth).toBe(month);
    expect(doc.registerSettings.financialYearEnd).toBe(month);
  });

  it.each([
    ['without a version', { defaultDepreciationMethod: 'DiminishingBalance', diminishingBalanceRate: 25 }, 'StraightLine', undefined],
    ['with version 1', { bookDepreciationVersion: 1, defaultDepreciationMethod: 'DiminishingBalance', diminishingBalanceRate: 25 }, 'DiminishingBalance', 25],
    ['with another version', { bookDepreciationVersion: 2, defaultDepreciationMethod: 'DiminishingBalance', diminishingBalanceRate: 25 }, 'StraightLine', undefined],
  ])('a diminishing-balance method %s', (_, settings, method, rate) => {
    const s = normaliseRegister({ registerSettings: settings }).registerSettings;
    expect(s.defaultDepreciationMethod).toBe(method);
    expect(s.diminishingBalanceRate).toBe(rate);
    expect(defaultBookOptions(s)).toEqual(rate === undefined ? null : { method, rate });
  });

  it('does not write empty trails and drops what it does not name', () => {
    const doc = normaliseRegister({
      schemaVersion: 1,
      yearHistory: [],
      registerAuditLog: [],
      reversedAssets: [],
      legacyFlag: true,
      registerSettings: { companyName: 'Acme', reportingFramework: 'Other', colour: 'blue' },
    });
    const written = JSON.parse(JSON.stringify(doc));
    expect(Object.keys(written).sort()).toEqual(['assets', 'fyEndMonth', 'registerSettings', 'schemaVersion', 'taxRate']);
    expect(Object.keys(written.registerSettings).sort()).toEqual([
      'companyName',
      'defaultDepreciationMethod',
      'depreciationConvention',
      'financialYearEnd',
      'isFarmingEntity',
      'responsiblePerson',
      'takeOnTaxDeferralElectedOn',
    ]);
    expect(frameworkSentence(doc.registerSettings)).toBe('Reporting framework: IFRS for SMEs, Section 17 Property, Plant and Equipment.');
    expect(frameworkSentence({ reportingFramework: 'FullIfrs' })).toBe('Reporting framework: Full IFRS, IAS 16 Property, Plant and Equipment.');
  });

  it('keeps only whole year-history entries, reduced to their own keys', () => {
    const doc = normaliseRegister({
      year_history: [
        { fyYear: 2023, closedOn: '2023-03-05', reopenedOn: 7, note: 'x' },
        { fyYear: 2024 },
        { fyYear: '2025', closedOn: '2025-03-01' },
        'FY2026',
        { fyYear: 2026, closedOn: '2026-03-01', reopenedOn: '2026-04-01', restatedOn: '2026-05-01' },
      ],
    });
    expect(doc.yearHistory).toEqual([
      { fyYear: 2023, closedOn: '2023-03-05' },
      { fyYear: 2026, closedOn: '2026-03-01', reopenedOn: '2026-04-01', restatedOn: '2026-05-01' },
    ]);
  });

  it('reads the older spellings of every key', () => {
    const doc = normaliseRegister({
      schema_version: '1',
      tax_rate: 28,
      working_fy_year: 2025,
      register_audit_log: [{ field: 'x' }],
      reversed_assets: [{ asset: { code: 'COMP0001' } }],
      register_settings: {
        company_name: 'Acme',
        responsible_person: 'T. Mokoena',
        is_farming_entity: true,
        depreciation_convention: 'Daily',
        take_on_tax_deferral_elected_on: '2024-02-29',
      },
    });
    expect(doc).toEqual({
      schemaVersion: 1,
      fyEndMonth: null,
      taxRate: 28,
      registerSettings: {
        companyName: 'Acme',
        responsiblePerson: 'T. Mokoena',
        isFarmingEntity: true,
        depreciationConvention: 'Daily',
        defaultDepreciationMethod: 'StraightLine',
        financialYearEnd: null,
        takeOnTaxDeferralElectedOn: '2024-02-29',
      },
      assets: [],
      workingFyYear: 2025,
      registerAuditLog: [{ field: 'x' }],
      reversedAssets: [{ asset: { code: 'COMP0001' } }],
    });
  });
});

describe('starting documents', () => {
  it('the default document', () => {
    expect(defaultRegisterDocument('  Acme (Pty) Ltd ')).toEqual({
      schemaVersion: 1,
      fyEndMonth: null,
      registerSettings: {
        companyName: 'Acme (Pty) Ltd',
        responsiblePerson: '',
        isFarmingEntity: false,
        depreciationConvention: 'Monthly',
        defaultDepreciationMethod: 'StraightLine',
        financialYearEnd: null,
      },
      assets: [],
      taxRate: null,
      registerAuditLog: [],
    });
  });

  const setup = { companyName: ' Acme ', fyEndMonth: 2, workingFyYear: 2026, taxRate: 27, isFarmingEntity: true, depreciationConvention: 'Daily' };

  it('the set-up document with straight line', () => {
    expect(setupRegisterDocument(setup, now)).toEqual({
      schemaVersion: 1,
      fyEndMonth: 2,
      workingFyYear: 2026,
      taxRate: 27,
      registerSettings: {
        companyName: 'Acme',
        responsiblePerson: '',
        isFarmingEntity: true,
        depreciationConvention: 'Daily',
        defaultDepreciationMethod: 'StraightLine',
        bookDepreciationVersion: 1,
        financialYearEnd: 2,
        takeOnTaxDeferralElectedOn: null,
      },
      assets: [],
      registerAuditLog: [],
    });
  });

  it('the set-up document with diminishing balance and its audit entry', () => {
    const doc = setupRegisterDocument({ ...setup, defaultDepreciationMethod: 'DiminishingBalance', diminishingBalanceRate: 30 }, now);
    expect(doc.registerSettings).toEqual({
      companyName: 'Acme',
      responsiblePerson: '',
      isFarmingEntity: true,
      depreciationConvention: 'Daily',
      defaultDepreciationMethod: 'DiminishingBalance',
      bookDepreciationVersion: 1,
      diminishingBalanceRate: 30,
      financialYearEnd: 2,
      takeOnTaxDeferralElectedOn: null,
    });
    expect(doc.registerAuditLog).toEqual([
      {
        timestamp: '2025-07-04T09:08:07.123Z',
        field: 'original_book_depreciation_policy',
        oldValue: null,
        newValue: { method: 'DiminishingBalance', rate: 30, plannedStraightLineTail: true },
        category: 'administrative',
        reason: originalPolicyReason,
      },
    ]);
    expect(normaliseRegister(JSON.parse(JSON.stringify(doc)))).toEqual(doc);
  });
});

describe('reversing an acquisition captured in error', () => {
  const active: Asset = { code: 'COMP0009', name: 'Laptop', assetClass: 'Computer', purchaseDate: '2025-04-01', cost: 15000 };
  const register: RegisterDocument = {
    ...normaliseRegister({ fyEndMonth: 2 }),
    assets: [
      { code: 'COMP0003', name: 'Desktop', assetClass: 'Computer', cost: 9000 },
      active,
      { code: 'COMP0004', name: 'Sold', assetClass: 'Computer', disposed: true, disposalDate: '2025-05-01' },
      { code: 'COMP0005', name: 'Not yet in use', assetClass: 'Computer', status: 'WIP', wipNotInUse: true },
      { code: 'CWIP0001', name: 'Building works', assetClass: 'WIP / Capital Work in Progress' },
    ],
  };

  it.each([
    ['a blank name', ' ', 'Duplicate', 'COMP0009', 'Enter the name of the person declaring this reversal.'],
    ['a blank reason', 'T. Mokoena', '  ', 'COMP0004', 'Enter the reason this asset should never have been captured.'],
    ['an unknown code', 'T. Mokoena', 'Duplicate', 'comp0009', 'Asset not found.'],
    ['a disposed asset', 'T. Mokoena', 'Duplicate', 'COMP0004', 'This asset is disposed. Reverse the disposal first, then reverse the acquisition.'],
    ['a WIP-status asset', 'T. Mokoena', 'Duplicate', 'COMP0005', 'This is a work in progress balance. Cancel the WIP asset instead of reversing an acquisition.'],
    ['a WIP-class asset', 'T. Mokoena', 'Duplicate', 'CWIP0001', 'This is a work in progress balance. Cancel the WIP asset instead of reversing an acquisition.'],
  ])('refuses %s', (_, name, reason, code, message) => {
    expect(reverseAssetAcquisition(register, code, name, reason, now)).toEqual({ ok: false, message });
  });

  it('keeps the asset with the declaration, logs it and retires the code for good', () => {
    const result = reverseAssetAcquisition(register, 'COMP0009', ' T. Mokoena ', ' Captured twice. ', now);
    if (!result.ok) throw new Error(result.message);
    const after = result.value;
    expect(after.assets.map((a) => a.code)).toEqual(['COMP0003', 'COMP0004', 'COMP0005', 'CWIP0001']);
    expect(after.reversedAssets).toEqual([
      { asset: active, reversedOn: '2025-07-04 09:08:07', declaredBy: 'T. Mokoena', reason: 'Captured twice.', declaration: [...reversalDeclaration] },
    ]);
    expect(reversalDeclaration).toHaveLength(5);
    expect(reversalDeclaration[3]).toBe('The asset code is retired permanently and will never be issued to another asset.');
    expect(after.registerAuditLog).toEqual([
      {
        timestamp: '2025-07-04 09:08:07',
        field: 'assetAcquisitionReversed',
        oldValue: active,
        newValue: null,
        reason: 'Acquisition reversed as captured in error by T. Mokoena. Captured twice.',
        category: 'administrative',
      },
    ]);
    expect(retiredCodes(after)).toEqual(['COMP0009']);
    expect(nextAssetCode(after.assets, 'Computer', retiredCodes(after))).toBe('COMP0010');
    const saved = normaliseRegister(JSON.parse(JSON.stringify(after)));
    expect(nextAssetCode(saved.assets, 'Computer', retiredCodes(saved))).toBe('COMP0010');
    expect(register.assets).toHaveLength(5);
  });
});
