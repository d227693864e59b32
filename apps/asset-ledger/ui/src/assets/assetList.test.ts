import { describe, expect, it } from 'vitest';
import { defaultRegisterDocument, type Asset, type RegisterDocument } from '../model';
import { headingPieces } from '../components/HeadingInPieces';
import {
  activeLine,
  carryingAmounts,
  carryingHeader,
  introLines,
  listReportYear,
  listSummary,
  listedAssets,
  needTaxInfoLine,
  matchesSearch,
  searchLine,
  searchQuery,
  sourceBadge,
  statusBadge,
  taxBadge,
  taxTermsLabel,
} from './assetList';
import { pagerLine, rowPage } from '../components/rowPager';

const supplied: Partial<Asset> = { taxTreatment: 'Section 11(e) wear-and-tear', taxPeriod: 3 };
const asset = (code: string, extra: Partial<Asset> = {}): Asset => ({
  code,
  name: `Asset ${code}`,
  assetClass: 'Computer',
  cost: 1200,
  usefulLife: 3,
  purchaseDate: '2024-03-01',
  ...supplied,
  ...extra,
});
const registerOf = (assets: Asset[], fyEndMonth: number | null = 2): RegisterDocument => ({
  ...defaultRegisterDocument('Acme'),
  fyEndMonth,
  assets,
});

describe('the listed assets and their pages', () => {
  it('lists neither disposed nor WIP-status assets, but counts them', () => {
    const assets = [asset('A'), asset('B', { disposed: true }), asset('C', { status: 'WIP' }), asset('D', { wipNotInUse: true })];
    const listed = listedAssets(assets);
    expect(listed.map((a) => a.code)).toEqual(['A']);
    const summary = listSummary(assets, listed);
    expect([summary.active, summary.wip, summary.disposed]).toEqual([1, 2, 1]);
  });
  it('250 listed assets show 100 rows with the pager line', () => {
    const listed = listedAssets(Array.from({ length: 250 }, (_, i) => asset(`C${i}`)));
    const page = rowPage(listed, 0);
    expect(page.visible).toHaveLength(100);
    expect(pagerLine(page, 'assets')).toBe('Showing 1–100 of 250 assets');
  });
  it('the "need tax info" search lists exactly the unconfirmed assets', () => {
    const assets = [
      asset('A'),
      asset('B', { taxTreatment: undefined }),
      asset('C', { taxUnconfirmed: true }),
      asset('D', { noAllowanceDeclared: true }),
      asset('E', { assetClass: 'Land', taxTreatment: undefined }),
      asset('F', { taxDeferralExcluded: true, taxTreatment: undefined }),
    ];
    const q = searchQuery('  Needs tax info ');
    expect(assets.filter((a) => matchesSearch(a, q)).map((a) => a.code)).toEqual(['B', 'C']);
    expect(listSummary(assets, assets).states.unconfirmed).toBe(2);
  });
  const searches: Array<[string, string[]]> = [
    ['', ['COMP0001', 'OFFI0001']],
    ['comp0001', ['COMP0001']],
    ['PRINT', ['OFFI0001']],
    ['office', ['OFFI0001']],
    ['tax supplied', ['COMP0001']],
    ['nothing', []],
  ];
  it.each(searches)('search %j matches %j', (typed, codes) => {
    const assets = [asset('COMP0001', { name: 'Laptop' }), asset('OFFI0001', { name: 'Printer', assetClass: 'Office equipment', taxTreatment: undefined })];
    expect(assets.filter((a) => matchesSearch(a, searchQuery(typed))).map((a) => a.code)).toEqual(codes);
  });
  it('says how many of the register match a search', () => {
    expect(searchLine('lap', 1, 3)).toBe('Showing 1 of 3 assets');
    expect(searchLine('lap', 0, 3)).toBeNull();
    expect(searchLine('', 3, 3)).toBeNull();
  });
});

describe('the carrying-amount column', () => {
  const today = '2025-06-15';
  it('is for the year in progress by month, headed by its end', () => {
    expect(listReportYear(2, '2025-02-28')).toBe(2025);
    expect(listReportYear(2, '2025-03-01')).toBe(2026);
    expect(carryingHeader(2026, 2)).toBe('Carrying amount at 28 February 2026');
  });
  it('breaks the heading only before its date', () => {
    expect(headingPieces(carryingHeader(2027, 2))).toEqual(['Carrying amount', 'at 28 February 2027']);
    expect(headingPieces(carryingHeader(null, null))).toEqual(['FY-end carrying amount']);
    expect(headingPieces('Purchase Date')).toEqual(['Purchase Date']);
  });
  it('without an end month reads "FY-end carrying amount" and "—" throughout', () => {
    const register = registerOf([asset('A'), asset('B', { assetClass: 'Land' })], null);
    expect(listReportYear(null, today)).toBeNull();
    expect(carryingHeader(null, null)).toBe('FY-end carrying amount');
    expect([...carryingAmounts(register, register.assets, today).values()]).toEqual([null, null]);
  });
  it('a take-on dated after the report year shows "Future take-on" and no amount', () => {
    const later = asset('T', { purchaseDate: '2020-01-01', takeOnDate: '2026-06-01', takeOnAccDepreciation: 300, takeOnAccTaxAllowances: 300 });
    const register = registerOf([later]);
    expect(statusBadge(later, today)).toBe('Future take-on');
    expect(carryingAmounts(register, register.assets, today).get('T')).toBeNull();
  });
  const amounts: Array<[string, Partial<Asset>, number | null]> = [
    ['straight line over three years, two years in', { purchaseDate: '2024-03-01' }, 400],
    ['one year in', { purchaseDate: '2025-03-01' }, 800],
    ['a class that does not depreciate, in cents', { assetClass: 'Land', cost: 1000.005 }, 1000.01],
    ['no cost', { cost: undefined }, null],
    ['bought after the year end', { purchaseDate: '2026-03-01' }, null],
  ];
  it.each(amounts)('%s', (_, extra, expected) => {
    const register = registerOf([asset('A', extra)]);
    expect(carryingAmounts(register, register.assets, today).get('A')).toBe(expected);
  });
});

describe('the badges and labels', () => {
  const today = '2025-06-15';
  const statuses: Array<[Partial<Asset>, string]> = [
    [{}, 'Active'],
    [{ disposed: true }, 'Disposed'],
    [{ status: 'WIP' }, 'WIP'],
    [{ availableForUseDate: '2025-07-01' }, 'WIP'],
    [{ takeOnDate: '2025-07-01', takeOnCarryingAmount: 10, disposed: true }, 'Future take-on'],
    [{ takeOnDate: '2025-07-01' }, 'Active'],
  ];
  it.each(statuses)('status of %j is %s', (extra, badge) => expect(statusBadge(asset('A', extra), today)).toBe(badge));
  const terms: Array<[unknown, string]> = [
    ['Section 11(e) wear-and-tear', 'S11(e)'],
    ['Section 12B farming (50/30/20)', 'S12B'],
    ['Section 12B solar PV under 1MW (100%)', 'S12B solar'],
    ['Section 13quin commercial buildings (5% p.a.)', 'S13quin'],
    ['Para 12 First Schedule farming (100%)', 'Para 12'],
    ['Section 11(g) leasehold improvements', 'S11(g)'],
    ['Section 12C manufacturing plant', 'S12C'],
    ['Section 11(f) leasehold improvements', 'Section 11(f) leasehold improvements'],
    [undefined, '—'],
    ['', '—'],
  ];
  it.each(terms)('tax terms %j read %j', (stored, label) => expect(taxTermsLabel(stored)).toBe(label));
  it('shows the origin badge and the tax badge', () => {
    expect(sourceBadge(asset('A', { origin: 'manual' }))).toBeNull();
    expect(sourceBadge(asset('A', { isImported: true }))).toEqual({ text: 'Imported' });
    expect(sourceBadge(asset('A', { origin: 'resolved' }))).toEqual({ text: 'Resolved' });
    expect(sourceBadge(asset('A', { origin: 'pasted' }))).toEqual({ text: 'Unknown origin', title: 'Stored asset origin is not recognised' });
    expect(taxBadge(asset('A', { taxUnconfirmed: true }))).toEqual({ text: 'Needs tax info', tone: 'warning' });
    expect(taxBadge(asset('A', { taxDeferralExcluded: true }))).toEqual({ text: 'Excluded by election', tone: 'neutral' });
    expect(taxBadge(asset('A'))).toBeNull();
  });
  it('summarises and introduces the tax states in order', () => {
    expect([activeLine(0), activeLine(1), activeLine(2)]).toEqual(['No active assets on the register.', '1 active asset', '2 active assets']);
    const assets = [asset('A'), asset('B', { taxUnconfirmed: true }), asset('C', { assetClass: 'Land' }), asset('D', { taxUnconfirmed: true })];
    expect(introLines(listSummary(assets, assets).states)).toEqual(['2 need tax info', '1 tax supplied', '1 no allowance']);
  });
  it('says one or many assets need tax info, the count grouped as the suite groups counts', () => {
    expect([1, 4, 1204].map(needTaxInfoLine)).toEqual(['1 needs tax info', '4 need tax info', '1,204 need tax info']);
    expect(introLines({ unconfirmed: 1, supplied: 1204, no_allowance: 0, deferral_excluded: 0, not_applicable: 0 })).toEqual(['1 needs tax info', '1,204 tax supplied']);
    expect(activeLine(1204)).toBe('1,204 active assets');
  });
});
