import { describe, expect, it } from 'vitest';
import {
  checkPageSet,
  describePageCollection,
  mergeCollectedPages,
  resolvePageIdentity,
  skippedPagesSentence,
  WeeklyPdfIdentityError,
  type PageIdentity,
} from './pages';

const compact = (page: number, total = 3, extra: string[] = []) =>
  [`BOER-TA1-2026-W28-p${String(page).padStart(2, '0')}`, 'LVFR|v3', `page=${page}/${total}`, ...extra].join('\n');
const full = (dates: string, extra: Partial<Record<string, string>> = {}) =>
  [
    'BOER-TA1-2026-W28-p01',
    'LVFR|v2',
    `company=${extra.company ?? 'Boer Farms'}`,
    `tank=${extra.tank ?? 'Main tank (TA1)'}`,
    'week=2026-W28',
    `dates=${dates}`,
    'page=1/3',
  ].join('\r\n');

function refusal(run: () => unknown): { code: string; message: string } {
  try {
    run();
  } catch (error) {
    if (error instanceof WeeklyPdfIdentityError) return { code: error.code, message: error.message };
    throw error;
  }
  throw new Error('no refusal');
}

describe('page identity', () => {
  it('reads the compact and the full QR and the printed text', () => {
    expect(resolvePageIdentity([compact(2)], '')).toEqual({
      sheetId: 'BOER-TA1-2026-W28',
      businessCode: 'BOER',
      tankCode: 'TA1',
      isoWeek: '2026-W28',
      pageNumber: 2,
      totalPages: 3,
      formVersion: 'v3',
      source: 'qr',
    });
    expect(resolvePageIdentity([full('2026-07-06/2026-07-12')], '').formVersion).toBe('v2');
    const text = resolvePageIdentity([], 'LEDVIK | FUEL REGISTER PAGE 3 OF 3 ... boer-ta1-2026-w28-p03 | LVFR|v3 | Page 3 of 3');
    expect(text).toMatchObject({ sheetId: 'BOER-TA1-2026-W28', pageNumber: 3, totalPages: 3, formVersion: 'v3', source: 'text' });
    // A payload that is no weekly-sheet code is ignored.
    expect(resolvePageIdentity(['https://example.invalid', compact(1)], '').pageNumber).toBe(1);
  });

  it.each([
    ['a compact code with a company line', [compact(1, 3, ['company=Boer'])], 'The page QR contains an unknown, blank, or duplicate field.'],
    ['a full code whose dates are not its week', [full('2026-07-07/2026-07-13')], 'The page QR date range does not match its ISO week.'],
    ['a full code with an impossible date', [full('2026-02-30/2026-07-12')], 'The page QR date range is invalid.'],
    ['a full code for another tank', [full('2026-07-06/2026-07-12', { tank: 'Main tank (TA2)' })], 'The page QR tank label does not match its page token.'],
    ['a code without a form version', ['BOER-TA1-2026-W28-p01\nLVFR|1x\npage=1/3'], 'The page QR has a Ledvik page token but no valid form version.'],
    ['a count that is not its token', ['BOER-TA1-2026-W28-p01\nLVFR|v3\npage=2/3'], 'The page QR count does not match its page token.'],
    ['a page line without a count', ['BOER-TA1-2026-W28-p01\nLVFR|v3\npage=one'], 'The page QR page count is invalid.'],
    ['a missing field', ['BOER-TA1-2026-W28-p01\nLVFR|v3'], 'The page QR is missing its page field.'],
    ['a field without a name', ['BOER-TA1-2026-W28-p01\nLVFR|v3\n=1/3'], 'The page QR contains an invalid field.'],
  ])('refuses %s', (_name, payloads, message) => {
    expect(refusal(() => resolvePageIdentity(payloads, ''))).toEqual({ code: 'invalid_qr', message });
  });

  it('refuses a QR that disagrees with the printed page', () => {
    expect(refusal(() => resolvePageIdentity([compact(2)], 'BOER-TA1-2026-W28-p03 PAGE 3 OF 3'))).toEqual({
      code: 'page_identity_mismatch',
      message: 'The page QR and visible page identity do not agree.',
    });
    expect(refusal(() => resolvePageIdentity([], 'BOER-TA1-2026-W28-p02 PAGE 3 OF 3')).code).toBe('page_identity_mismatch');
    expect(refusal(() => resolvePageIdentity([compact(1), compact(2)], ''))).toEqual({
      code: 'ambiguous_page_identity',
      message: 'More than one weekly-sheet identity was decoded on the page.',
    });
    expect(refusal(() => resolvePageIdentity([], 'BOER-TA1-2026-W28-p01 PAGE 1 OF 3 BOER-TA1-2026-W28-p02')).message).toBe(
      'The page contains more than one weekly-sheet page token.',
    );
    expect(refusal(() => resolvePageIdentity([], 'BOER-TA1-2026-W28-p01 no count')).message).toBe('The visible page count could not be read.');
    expect(refusal(() => resolvePageIdentity([], 'BOER-TA1-2026-W28-p01 PAGE 1 OF 3 FORM v2 LVFR|v3')).code).toBe('mixed_form_version');
    expect(refusal(() => resolvePageIdentity([], 'nothing here'))).toEqual({
      code: 'page_identity_missing',
      message: 'No explicit weekly-sheet page identity could be decoded.',
    });
  });
});

const page = (n: number, total = 3, version: string | undefined = 'v3', sheet = 'BOER-TA1-2026-W28'): PageIdentity => ({
  sheetId: sheet,
  businessCode: sheet.split('-')[0],
  tankCode: sheet.split('-')[1],
  isoWeek: '2026-W28',
  pageNumber: n,
  totalPages: total,
  formVersion: version,
  source: 'qr',
});

describe('page sets', () => {
  it('checks one sheet with every page once', () => {
    expect(checkPageSet([page(3), page(1), page(2)]).pageNumbers).toEqual([1, 2, 3]);
    expect(refusal(() => checkPageSet([page(1), page(3)]))).toEqual({ code: 'missing_page', message: 'The PDF is missing page 2.' });
    expect(refusal(() => checkPageSet([page(1, 4), page(4, 4)])).message).toBe('The PDF is missing pages 2 and 3.');
    expect(refusal(() => checkPageSet([]))).toEqual({ code: 'empty_page_set', message: 'The PDF contains no decoded pages.' });
    expect(refusal(() => checkPageSet([page(1), page(1), page(2)])).code).toBe('duplicate_page');
    expect(refusal(() => checkPageSet([page(1), page(2, 2)])).code).toBe('mixed_page_count');
    expect(refusal(() => checkPageSet([page(1), page(2, 3, 'v3', 'BOER-TA2-2026-W28')])).code).toBe('mixed_sheet_identity');
    expect(refusal(() => checkPageSet([{ ...page(1, 2), formVersion: undefined }, { ...page(2, 2), formVersion: undefined }])).code).toBe('form_version_missing');
    expect(refusal(() => checkPageSet([page(1, 2, 'v3'), page(2, 2, 'V2')])).code).toBe('mixed_form_version');
    expect(refusal(() => checkPageSet([page(1, 1, 'v9')]))).toEqual({ code: 'unsupported_form_version', message: 'Weekly-sheet form v9 is not supported.' });
  });

  it('collects one-page files into one sheet and refuses a page twice', () => {
    const file = (n: number) => [{ filePageNumber: 1, decodedIdentity: page(n) }];
    const first = mergeCollectedPages([], file(3));
    expect(first.ok).toBe(true);
    if (!first.ok) return;
    expect(describePageCollection(first.pages.map((p) => p.decodedIdentity)).sentence).toBe('Have page 3 of 3. Add pages 1 and 2.');
    const second = mergeCollectedPages(first.pages, file(1));
    if (!second.ok) throw new Error(second.message);
    expect(describePageCollection(second.pages.map((p) => p.decodedIdentity)).sentence).toBe('Have pages 1 and 3 of 3. Add page 2.');
    const third = mergeCollectedPages(second.pages, file(2));
    if (!third.ok) throw new Error(third.message);
    expect(third.pages.map((p) => p.decodedIdentity.pageNumber)).toEqual([1, 2, 3]);
    const collection = describePageCollection(third.pages.map((p) => p.decodedIdentity));
    expect(collection).toMatchObject({ complete: true, have: [1, 2, 3], missing: [], sentence: 'Have all 3 pages of BOER-TA1-2026-W28.' });
    expect(mergeCollectedPages(third.pages, file(2))).toEqual({ ok: false, code: 'duplicate_page', message: 'That page is already in this import.' });
    expect(mergeCollectedPages(third.pages, [{ filePageNumber: 1, decodedIdentity: page(1, 3, 'v3', 'BOER-TA2-2026-W28') }])).toMatchObject({
      ok: false,
      message: 'These pages come from more than one weekly sheet. Import one sheet at a time.',
    });
    expect(describePageCollection([page(1, 5), page(2, 5)]).sentence).toBe('Have pages 1 and 2 of 5. Add pages 3, 4, and 5.');
    expect(describePageCollection([]).sentence).toBe('Have no pages yet.');
  });

  it.each([
    [[2], 'Page 2 of scan.pdf had no readable identity code and was skipped. Add that page from another scan if it is part of this week.'],
    [[1, 3], 'Pages 1 and 3 of scan.pdf had no readable identity code and were skipped. Add those pages from another scan if they are part of this week.'],
    [[1, 2, 4], 'Pages 1, 2, and 4 of scan.pdf had no readable identity code and were skipped. Add those pages from another scan if they are part of this week.'],
  ])('says which pages were skipped: %j', (pages, sentence) => {
    expect(skippedPagesSentence(pages, 'scan.pdf')).toBe(sentence);
  });
});
