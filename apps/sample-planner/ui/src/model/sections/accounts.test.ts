import { describe, expect, it } from 'vitest';
import {
  codeListReport,
  codeListText,
  filterAccounts,
  missingCodesWarning,
  splitCodes,
  tickAllShown,
  tickCodes,
  tickedSummary,
  visibleRange,
  type LedgerAccount,
} from './accountCodes';
import { cashApproachOf, defaultMethodDraft, draftWithCashApproach } from '../method/methodDraft';
import { materialOnlyBasis, musBasis } from '../method/methodInputs';
import { cashThresholdText } from './cashApproach';
import { ppeSectionAccounts, relistedPlan } from '../../sections/PpeRoles';
import { workingPaperLabel, workingPaperState } from './workingPapers';

const account = (accountCode: string, accountName: string, netMovement = '100.00', debitTotal = '100.00', creditTotal = '0.00'): LedgerAccount => ({
  accountCode,
  accountName,
  rowCount: 1,
  debitTotal,
  creditTotal,
  netMovement,
});

const ledger = [
  account('1000/010', 'Land and buildings'),
  account('1000-020', 'Plant and machinery'),
  account('1 000 030', 'Motor vehicles'),
  account('4000', 'Sales', '-50.00', '0.00', '50.00'),
  account('9999', 'Suspense', '0.00', '0.00', '0.00'),
];

describe('account filter', () => {
  it.each([
    ['', ['1000/010', '1000-020', '1 000 030', '4000', '9999']],
    ['  PLANT ', ['1000-020']],
    ['1000010', ['1000/010']],
    ['1000 020', ['1000-020']],
    ['1000/030', ['1 000 030']],
    ['1000-0', ['1000/010', '1000-020', '1 000 030']],
    ['sus', ['9999']],
    ['x', []],
  ])('%j keeps %j', (query, codes) => {
    expect(filterAccounts(ledger, query).map((a) => a.accountCode)).toEqual(codes);
  });
});

describe('codes typed or read', () => {
  it('splits at blanks, commas and semicolons', () => {
    expect(splitCodes(' 4000, 9999;1000/010\n\t7000 ,,')).toEqual(['4000', '9999', '1000/010', '7000']);
  });

  it('ticks ledger codes once and reports repeats, missing and zero-value codes', () => {
    const outcome = tickCodes(['4000', '9999', '4000', '7000', '1000/010'], ['1000/010'], ledger);
    expect(outcome.ticked).toEqual(['1000/010', '4000', '9999']);
    expect(codeListReport(outcome)).toEqual([
      '5 codes given; 2 newly ticked: 4000, 9999.',
      'Already ticked: 1000/010.',
      'Repeated (repeats ignored): 4000.',
      'Not in the imported ledger (not ticked): 7000. They have no GL postings. They may still be in the trial balance; review that coverage separately.',
      'Ticked but carrying only zero-value postings: 9999.',
    ]);
    expect(missingCodesWarning(outcome)).toBe('The imported ledger carries no account code 7000. Check the code against the table below.');
    expect(missingCodesWarning(tickCodes(['4000'], [], ledger))).toBeNull();
  });

  it('lists at most 25 codes', () => {
    const codes = Array.from({ length: 27 }, (_, i) => `C${i + 1}`);
    expect(codeListText(codes)).toBe(`${codes.slice(0, 25).join(', ')} and 2 more`);
    expect(codeListText(codes.slice(0, 25))).toBe(codes.slice(0, 25).join(', '));
  });

  it('ticks every shown row, keeping those already ticked first', () => {
    expect(tickAllShown(['4000'], filterAccounts(ledger, '1000'))).toEqual(['4000', '1000/010', '1000-020', '1 000 030']);
  });
});

describe('the scrolled table', () => {
  it.each([
    [0, 5000, { start: 0, end: 34 }],
    [3600, 5000, { start: 80, end: 134 }],
    [179_990, 5000, { start: 4979, end: 5000 }],
    [3600, 4, { start: 4, end: 4 }],
    [-50, 3, { start: 0, end: 3 }],
  ])('at %d of %d rows draws %j', (scrollTop, count, range) => {
    expect(visibleRange(scrollTop, 480, 36, count)).toEqual(range);
  });
});

describe('working papers', () => {
  it.each([
    ['ppe', 'Property, plant and equipment'],
    ['cash-and-bank', 'Cash and bank'],
    ['trade_receivables-net', 'Trade receivables net'],
    ['', 'Selected'],
  ])('%j reads %s', (id, label) => {
    expect(workingPaperLabel(id)).toBe(label);
  });

  it('says which paper is saved', () => {
    expect(workingPaperState('', false)).toBe('Please select the section before continuing.');
    expect(workingPaperState('revenue', false)).toBe('Saved for Revenue.');
    expect(workingPaperState('ppe', true)).toBe('Saved for Property, plant and equipment. Save the judgement and details before continuing.');
  });
});

describe('cash and bank approach', () => {
  it('sets the method and the basis in the method form, keeping a basis the user wrote', () => {
    const start = { ...defaultMethodDraft(), method: 'random' as const, sampleSizeBasis: '' };
    expect(cashApproachOf(start)).toBeNull();
    const material = draftWithCashApproach(start, 'material_entries_only');
    expect(material.method).toBe('material_entries_only');
    expect(material.sampleSizeBasis).toBe(materialOnlyBasis);
    expect(cashApproachOf(material)).toBe('material_entries_only');
    const mus = draftWithCashApproach({ ...material, sampleSize: '12' }, 'mus');
    expect(mus.method).toBe('monetary_unit_sampling');
    expect(mus.sampleSizeBasis).toBe(musBasis);
    expect(mus.sampleSize).toBe('');
    expect(cashApproachOf(mus)).toBe('mus');
    const own = draftWithCashApproach({ ...start, sampleSizeBasis: 'Firm basis' }, 'mus');
    expect(own.sampleSizeBasis).toBe('Firm basis');
  });

  it('names the threshold', () => {
    expect(cashThresholdText('750000')).toBe('R 750,000.00');
    expect(cashThresholdText('')).toBe("the engagement's performance materiality");
  });
});

describe('PPE roles', () => {
  it('lists the ticked accounts with suggested roles, keeping roles already chosen', () => {
    const movements = [
      { accountCode: '1000', accountName: 'Cost', netMovement: '1,234.50' },
      { accountCode: '1010', accountName: 'Depreciation', netMovement: '(1,234.50)' },
      { accountCode: '1020', accountName: 'Zero', netMovement: '0.00' },
      { accountCode: '1030', accountName: 'Dash', netMovement: '-' },
    ];
    const plan = {
      treatment: 'exclude-accumulated-depreciation' as const,
      accounts: [
        { accountCode: '1020', accountName: 'Old', netMovement: '5', role: 'cost' as const, suggestedRole: 'cost' as const, confirmed: true },
        { accountCode: '1500', accountName: 'Land (TB only)', netMovement: 'No GL postings', role: 'cost' as const, suggestedRole: 'unresolved' as const, confirmed: true },
      ],
    };
    const rows = relistedPlan(plan, ppeSectionAccounts(['1000', '1010', '1020', '1030', '1500'], movements, plan)).accounts;
    expect(rows.map((r) => [r.accountCode, r.accountName, r.netMovement, r.role, r.suggestedRole, r.confirmed])).toEqual([
      ['1000', 'Cost', '1,234.50', 'cost', 'cost', false],
      ['1010', 'Depreciation', '(1,234.50)', 'accumulated-depreciation', 'accumulated-depreciation', false],
      ['1020', 'Zero', '0.00', 'cost', 'unresolved', true],
      ['1030', 'Dash', '-', '', 'unresolved', false],
      ['1500', 'Land (TB only)', 'No GL postings', 'cost', 'unresolved', true],
    ]);
  });
});

describe('the ticked summary', () => {
  it.each([
    ['revenue', 0, 4, 'No accounts ticked: this section covers the whole ledger.'],
    ['ppe', 0, 4, 'No accounts ticked: this section covers the whole ledger.'],
    ['operating-expenses', 0, 4, 'Select the expense accounts first.'],
    ['operating-expenses', 2, 4, '2 of 4 accounts ticked.'],
    ['revenue', 1200, 5000, '1,200 of 5,000 accounts ticked.'],
  ])('%s with %i of %i ticked', (purpose, ticked, total, text) => {
    expect(tickedSummary(purpose, ticked, total)).toBe(text);
  });
});
