import { describe, expect, it } from 'vitest';
import { newClaimDocument } from '../../document/claimDocument';
import { isoWeekOf, isoWeekRange, nextIsoWeek, weeksBetween } from './isoWeek';
import {
  businessCodeOf,
  createWeeklySheet,
  findActiveSheet,
  isSheetOverdue,
  moveSheetStatus,
  pageIdentityText,
  pageQrText,
  planSheetPages,
  printedPages,
  removeDuplicateSheets,
  sheetIdOf,
  weeksWithoutSheet,
  PARTIAL_PAGE_MESSAGE,
  TOO_MANY_PAGES_MESSAGE,
  type SheetStatus,
  type WeeklySheet,
} from './weeklySheet';

const NOW = '2026-07-01T08:00:00.000Z';

describe('ISO weeks', () => {
  it.each([
    ['2024-12-31', '2025-W01'],
    ['2026-07-06', '2026-W28'],
    ['2026-07-12', '2026-W28'],
    ['2027-01-03', '2026-W53'],
    ['2027-01-04', '2027-W01'],
    ['2021-01-03', '2020-W53'],
    ['2026-01-01', '2026-W01'],
  ])('%s lies in %s', (date, week) => {
    expect(isoWeekOf(date)).toBe(week);
  });

  it.each([
    ['2026-W28', '2026-07-06', '2026-07-12'],
    ['2026-W53', '2026-12-28', '2027-01-03'],
    ['2026-W52', '2026-12-21', '2026-12-27'],
    ['2025-W01', '2024-12-30', '2025-01-05'],
  ])('%s runs %s to %s', (week, weekStart, weekEnd) => {
    expect(isoWeekRange(week)).toEqual({ weekStart, weekEnd });
  });

  it.each(['2026-W5', '2026W28', ' 2026-W28', '2026-w28', ''])('"%s" is refused', (text) => {
    expect(() => isoWeekRange(text)).toThrow(`Invalid ISO week: ${text}`);
  });

  it('steps to the next week and lists the weeks of a span', () => {
    expect(nextIsoWeek('2026-W53')).toBe('2027-W01');
    expect(nextIsoWeek('2026-W28')).toBe('2026-W29');
    expect(weeksBetween('2026-07-01', '2026-07-31')).toEqual(['2026-W27', '2026-W28', '2026-W29', '2026-W30', '2026-W31']);
    expect(weeksBetween('2026-07-06', '2026-07-06')).toEqual(['2026-W28']);
    expect(weeksBetween('2026-07-31', '2026-07-01')).toEqual([]);
    expect(weeksBetween('', '2026-07-01')).toEqual([]);
  });
});

describe('sheet record', () => {
  it('plans whole issue pages and a close page', () => {
    const pages = planSheetPages(20);
    expect(pages.map((p) => [p.kind, p.pageNumber, p.rowStart, p.rowEnd, p.totalPages])).toEqual([
      ['issue', 1, 1, 10, 3],
      ['issue', 2, 11, 20, 3],
      ['close', 3, 0, 0, 3],
    ]);
    expect(pages.every((p) => p.footerReservedMm === 18 && p.hasQr && p.hasPageBarcode && p.hasRegistrationMarks)).toBe(true);
    expect(planSheetPages(0).map((p) => [p.kind, p.rowStart, p.rowEnd, p.totalPages])).toEqual([
      ['issue', 1, 0, 2],
      ['close', 0, 0, 2],
    ]);
  });

  it('creates a generated v3 sheet for the week', () => {
    const sheet = createWeeklySheet('sheet-1', 'BOER', 'TA1', 'tank-1', 'acc-1', '2026-W28', undefined, NOW);
    expect(sheet.identity).toEqual({ sheetId: 'BOER-TA1-2026-W28', businessCode: 'BOER', tankCode: 'TA1', isoWeek: '2026-W28', formVersion: 'v3' });
    expect([sheet.weekStart, sheet.weekEnd, sheet.status, sheet.pages.length, sheet.updatedAt]).toEqual(['2026-07-06', '2026-07-12', 'Generated', 3, NOW]);
    expect(sheet.closeBlock).toEqual({ mode: 'dip_only', physicalClosingLitres: null, dipAt: null, foremanSignaturePresent: false });
    expect(createWeeklySheet('s', 'B', 'T', 't', 'a', '2026-W28', 50, NOW).pages).toHaveLength(6);
  });

  it.each([
    [15, PARTIAL_PAGE_MESSAGE],
    [60, TOO_MANY_PAGES_MESSAGE],
  ])('refuses %i planned rows', (rows, message) => {
    expect(() => createWeeklySheet('s', 'B', 'T', 't', 'a', '2026-W28', rows, NOW)).toThrow(message);
  });

  it.each([
    ['   ', 'BIZ'],
    ['', 'BIZ'],
    [undefined, 'BIZ'],
    ['Ab & Co (Pty) Ltd', 'ABCO'],
    ['boer', 'BOER'],
    ['Ø-1 farm', '1FAR'],
  ])('business %j has code %s', (name, code) => {
    expect(businessCodeOf(name)).toBe(code);
  });

  it('names sheets and pages', () => {
    expect(sheetIdOf('BOER', 'TA 1', '2026-W28')).toBe('BOER-TA1-2026-W28');
    expect(pageIdentityText('BOER-TA1-2026-W28', 3)).toBe('BOER-TA1-2026-W28-p03');
  });

  it('writes the page QR text for compact and older forms', () => {
    expect(pageQrText('BOER-TA1-2026-W28', 2, 3, 'v3', 'Boer', 'TA1', '2026-W28', '2026-07-06', '2026-07-12')).toBe(
      'BOER-TA1-2026-W28-p02\nLVFR|v3\npage=2/3',
    );
    expect(pageQrText('BOER-TA1-2026-W28', 2, 3, 'V3', 'Boer', 'TA1', '2026-W28', '2026-07-06', '2026-07-12').split('\n')).toHaveLength(3);
    const long = `Boer |\r\n| Farm ${'x'.repeat(200)}`;
    const lines = pageQrText('S', 1, 3, 'v2', long, ' Tank\n1 ', '2026-W28', '2026-07-06', '2026-07-12').split('\n');
    expect(lines).toHaveLength(7);
    expect(lines[0]).toBe('S-p01');
    expect(lines[1]).toBe('LVFR|v2');
    expect(lines[2]).toBe(`company=${`Boer   Farm ${'x'.repeat(200)}`.slice(0, 120)}`);
    expect(lines[2]).toHaveLength('company='.length + 120);
    expect(lines.slice(3)).toEqual(['tank=Tank 1', 'week=2026-W28', 'dates=2026-07-06/2026-07-12', 'page=1/3']);
  });

  it('completes an older plan without a close page when printing', () => {
    const sheet = createWeeklySheet('s', 'B', 'T', 't', 'a', '2026-W28', 20, NOW);
    const older = { ...sheet, pages: sheet.pages.slice(0, 2).map((p) => ({ ...p, totalPages: 2 })) };
    expect(printedPages(older).map((p) => [p.kind, p.pageNumber, p.totalPages])).toEqual([
      ['issue', 1, 3],
      ['issue', 2, 3],
      ['close', 3, 3],
    ]);
    expect(older.pages).toHaveLength(2);
  });
});

describe('sheet status', () => {
  it.each<[SheetStatus, SheetStatus, SheetStatus | string]>([
    ['Generated', 'Printed', 'Printed'],
    ['Generated', 'InField', 'Cannot move sheet from Generated to InField.'],
    ['Locked', 'Reviewed', 'Cannot move sheet from Locked to Reviewed.'],
    ['Missing', 'Generated', 'Generated'],
    ['Replaced', 'Generated', 'Cannot move sheet from Replaced to Generated.'],
    ['Posted', 'Reviewed', 'Reviewed'],
    ['Imported', 'OcrReview', 'Imported'],
    ['Generated', 'OcrReview', 'OcrReview'],
    ['OcrReview', 'OcrReview', 'OcrReview'],
    ['Posted', 'OcrReview', 'Cannot move sheet from Posted to OcrReview.'],
    ['Missing', 'OcrReview', 'Cannot move sheet from Missing to OcrReview.'],
    ['Generated', 'Posted', 'Posted'],
    ['Posted', 'Posted', 'Posted'],
    ['Missing', 'Posted', 'Cannot move sheet from Missing to Posted.'],
    ['Reviewed', 'Posted', 'Cannot move sheet from Reviewed to Posted.'],
  ])('%s to %s gives %s', (from, to, expected) => {
    const move = moveSheetStatus(from, to);
    if (expected.startsWith('Cannot')) expect(move).toEqual({ ok: false, message: expected });
    else expect(move).toEqual({ ok: true, status: expected });
  });

  it.each<[SheetStatus, boolean]>([
    ['Generated', true],
    ['Printed', true],
    ['InField', true],
    ['OcrReview', true],
    ['Missing', true],
    ['Posted', false],
    ['Reviewed', false],
    ['Locked', false],
    ['Replaced', false],
    ['Returned', false],
    ['Scanned', false],
    ['Imported', false],
  ])('a %s sheet is overdue after its week: %s', (status, overdue) => {
    const sheet = { status, weekEnd: '2026-07-12' };
    expect(isSheetOverdue(sheet, '2026-07-13')).toBe(overdue);
    expect(isSheetOverdue(sheet, '2026-07-12')).toBe(false);
  });
});

function sheet(id: string, tank: string, week: string, createdAt: string, status: SheetStatus = 'Generated'): WeeklySheet {
  return { ...createWeeklySheet(id, 'B', tank, tank, `acc-${tank}`, week, 20, createdAt), status };
}

describe('sheets of a tank and week', () => {
  it('drops the later duplicate and keeps replaced sheets', () => {
    const sheets = [
      sheet('late', 'T1', '2026-W28', '2026-07-03T00:00:00.000Z'),
      sheet('old-replaced', 'T1', '2026-W28', '2026-07-01T00:00:00.000Z', 'Replaced'),
      sheet('early', 'T1', '2026-W28', '2026-07-02T00:00:00.000Z'),
      sheet('other-week', 'T1', '2026-W29', '2026-07-04T00:00:00.000Z'),
      sheet('replaced-later', 'T1', '2026-W28', '2026-07-05T00:00:00.000Z', 'Replaced'),
    ];
    const result = removeDuplicateSheets(sheets);
    expect(result.removed).toBe(1);
    expect(result.sheets.map((s) => s.id)).toEqual(['old-replaced', 'early', 'other-week', 'replaced-later']);
    expect(findActiveSheet(sheets, 'T1', '2026-W28')?.id).toBe('late');
    expect(findActiveSheet([sheets[1]], 'T1', '2026-W28')).toBeUndefined();
  });

  it('lists the weeks in which an active tank has no sheet', () => {
    const doc = newClaimDocument(new Date(NOW));
    doc.tanks = [
      { id: 'T1', code: 'TA1', active: true },
      { id: 'T2', code: 'TA2', active: true },
      { id: 'T3', code: 'TA3', active: false },
    ];
    doc.sheets = [
      sheet('a', 'T1', '2026-W28', NOW),
      sheet('b', 'T2', '2026-W28', NOW),
      sheet('c', 'T1', '2026-W29', NOW),
      sheet('d', 'T2', '2026-W29', NOW, 'Replaced'),
      sheet('e', 'T1', '2026-W30', NOW),
      sheet('f', 'T2', '2026-W30', NOW),
    ] as unknown as typeof doc.sheets;
    expect(weeksWithoutSheet(doc, '2026-07-06', '2026-08-02')).toEqual(['2026-W29', '2026-W31']);
    expect(weeksWithoutSheet({ ...doc, tanks: [doc.tanks[2]] }, '2026-07-06', '2026-08-02')).toEqual([]);
  });
});
