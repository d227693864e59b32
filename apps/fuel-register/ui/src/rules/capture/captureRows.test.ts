import { describe, expect, it } from 'vitest';
import {
  captureDate,
  captureTotals,
  isBlankRow,
  mergePastedRows,
  newCaptureRow,
  parsePastedRows,
  pasteMessages,
  pastedDate,
  pastedTime,
  repairReplacementLinks,
  setRowVoided,
  validateCaptureRows,
  type CaptureContext,
  type CaptureRow,
} from './captureRows';

const row = (n: number, fields: Partial<CaptureRow> = {}): CaptureRow => ({ ...newCaptureRow('sh-1', n, () => 0), id: `r${n}`, ...fields });

const context: CaptureContext = {
  weekStart: '2026-07-06',
  weekEnd: '2026-07-12',
  assetCodes: new Set(['TR01', 'BK01']),
  assetCapacityLitres: new Map([['TR01', 400]]),
  priorMeterByAsset: new Map([['TR01', 1500]]),
  activityCodes: new Set(['ORCH']),
  operatorCodes: new Set(['YH']),
};

const good = { date: '2026-07-07', assetCode: 'TR01', litres: 50, activityCode: 'ORCH' };

describe('pasting from a spreadsheet', () => {
  it('fills the two trailing blank rows, adds one and renumbers', () => {
    const grid = [row(1, good), row(2), row(3)];
    const pasted = parsePastedRows('Date,Asset,Litres\n2026-07-08,TR01,10\n2026-07-09,BK01,20\n2026-07-10,TR01,30\n');
    expect(pasted.hadHeader).toBe(true);
    expect(pasted.errors).toEqual([]);
    let made = 0;
    const merged = mergePastedRows(grid, pasted.drafts, 'sh-1', (sheet, n) => ({ ...newCaptureRow(sheet, n), id: `new-${++made}` }));
    expect(merged.map((r) => [r.id, r.rowNumber, r.assetCode, r.litres])).toEqual([
      ['r1', 1, 'TR01', 50],
      ['r2', 2, 'TR01', 10],
      ['r3', 3, 'BK01', 20],
      ['new-1', 4, 'TR01', 30],
    ]);
    expect(pasteMessages(pasted)).toEqual({
      grid: 'Pasted 3 draft rows (header row detected). Review the rows, then validate the sheet.',
      status: 'Pasted 3 draft rows. Validate the current draft before posting.',
    });
  });

  it.each([
    ['5/7/2026', '2026-07-05'],
    ['31/02/2026', '2026-02-31'],
    ['45474', '2024-07-01'],
    ['2026-07-09', '2026-07-09'],
    ['13/13/2026', '13/13/2026'],
    ['', ''],
  ])('reads the date %s as %s', (cell, date) => expect(pastedDate(cell)).toBe(date));

  it.each([
    ['7.30 pm', '19:30'],
    ['12:15 a.m.', '00:15'],
    ['12:15 PM', '12:15'],
    ['730', '07:30'],
    ['0.5', '12:00'],
    ['0.50', '00:50'],
    ['25:00', '25:00'],
    ['13:00 pm', '13:00 pm'],
  ])('reads the time %s as %s', (cell, time) => expect(pastedTime(cell)).toBe(time));

  it('reads litres with a space and a decimal comma, and notes the cell it cannot read', () => {
    const pasted = parsePastedRows('2026-07-07\tTR01\t1 234,5\n2026-07-08\tBK01\t-5\n');
    expect(pasted.hadHeader).toBe(false);
    expect(pasted.drafts.map((d) => [d.litres, d.notes])).toEqual([
      [1234.5, []],
      [0, ['Could not parse litres "-5".']],
    ]);
    expect(pasteMessages(pasted)).toMatchObject({ status: 'Could not parse litres "-5". Rows remain a draft until validation and posting.' });
  });

  it.each([
    ['', 'Clipboard is empty.'],
    ['\uFEFF  \n\n', 'Clipboard is empty.'],
    ['Date,Asset,Litres\n,,\n', 'No capture rows found in the pasted text.'],
  ])('refuses %j with %s', (text, message) => expect(parsePastedRows(text).errors).toEqual([message]));

  it('keeps quoted commas and doubled quotes of a comma line', () => {
    const pasted = parsePastedRows('asset,litres,activity\n"TR,01",5,"say ""hi"""\n');
    expect(pasted.drafts[0]).toMatchObject({ assetCode: 'TR,01', litres: 5, activityCode: 'say "hi"' });
  });
});

describe('row rules', () => {
  it('counts a row holding only a date as blank, neither validated nor counted', () => {
    const dateOnly = row(1, { date: '2026-07-07' });
    expect(isBlankRow(dateOnly)).toBe(true);
    expect(validateCaptureRows([dateOnly], context)).toEqual([]);
    expect(captureTotals([dateOnly, row(2, { ...good, litres: 12.3456 }), row(3, { voided: true, voidInitials: 'AB' })])).toEqual({
      activeCount: 1,
      voidedCount: 1,
      litresMl: 12346,
    });
  });

  it('turns round a link written from the voided row to its replacement', () => {
    const rows = repairReplacementLinks([row(1, { ...good, voided: true, voidInitials: 'AB', replacesRowId: 'r2' }), row(2, good)]);
    expect(rows.map((r) => [r.id, r.replacesRowId])).toEqual([
      ['r1', undefined],
      ['r2', 'r1'],
    ]);
    expect(validateCaptureRows([row(1, { ...good, voided: true, voidInitials: 'AB', replacesRowId: 'r2' }), row(2, good)], context)).toEqual([]);
  });

  it('un-voiding clears the initials and every link to the row', () => {
    const rows = setRowVoided([row(1, { voided: true, voidInitials: 'AB' }), row(2, { ...good, replacesRowId: 'r1' })], 'r1', false);
    expect(rows.map((r) => [r.voided, r.voidInitials, r.replacesRowId])).toEqual([
      [false, '', undefined],
      [false, '', undefined],
    ]);
  });
});

describe('validation', () => {
  const cases: [string, CaptureRow[], string, string, 'error' | 'warning', CaptureContext?][] = [
    ['VOID_WITHOUT_INITIALS', [row(4, { ...good, voided: true })], 'Row 4: void requires initials.', 'r4', 'error'],
    ['MISSING_ASSET', [row(1, { ...good, assetCode: ' ' })], 'Row 1: asset code required.', 'r1', 'error'],
    ['UNKNOWN_ASSET', [row(1, { ...good, assetCode: 'zz9' })], 'Row 1: unknown asset zz9.', 'r1', 'error'],
    ['MISSING_LITRES', [row(1, { ...good, litres: 0, notes: 'x' })], 'Row 1: litres required.', 'r1', 'error'],
    ['MISSING_ACTIVITY', [row(1, { ...good, activityCode: '' })], 'Row 1: activity required (register has activities).', 'r1', 'error'],
    ['UNKNOWN_ACTIVITY', [row(1, { ...good, activityCode: 'golf' })], 'Row 1: unknown activity golf.', 'r1', 'error'],
    ['UNKNOWN_ACTIVITY', [row(1, good)], 'Row 1: unknown activity ORCH.', 'r1', 'error', { ...context, activityCodes: new Set() }],
    ['UNKNOWN_ACTIVITY', [row(1, good)], 'Row 1: activity ORCH not checked against register.', 'r1', 'warning', { ...context, activityCodes: undefined }],
    ['UNKNOWN_OPERATOR', [row(1, { ...good, operatorCode: 'qq' })], 'Row 1: unknown operator qq.', 'r1', 'warning'],
    ['LITRES_EXCEED_ASSET_CAPACITY', [row(1, { ...good, litres: 401 })], 'Row 1: 401 L exceeds asset capacity 400 L.', 'r1', 'error'],
    ['DATE_OUTSIDE_SHEET_WEEK', [row(1, { ...good, date: '2026-07-13' })], 'Row 1: date outside sheet week.', 'r1', 'error'],
    ['INVALID_TIME', [row(1, { ...good, time: '7:30' })], 'Row 1: time must use 24-hour HH:MM format.', 'r1', 'error'],
    ['DECREASING_METER', [row(1, { ...good, meterReading: 1499 })], 'Row 1: meter decreased vs prior fill.', 'r1', 'error'],
    ['REPLACEMENT_MISSING_ROW', [row(1, { ...good, replacesRowId: 'gone' })], 'Row 1: replacement references missing row.', 'r1', 'error'],
    ['REPLACEMENT_SELF', [row(1, { ...good, replacesRowId: 'r1' })], 'Row 1: a row cannot replace itself.', 'r1', 'error'],
    ['REPLACEMENT_CROSS_SHEET', [row(1, { ...good, replacesRowId: 'r2' }), row(2, { sheetId: 'sh-2', voided: true, voidInitials: 'A' })], 'Row 1: replacement must reference this sheet.', 'r1', 'error'],
    ['REPLACEMENT_NOT_VOIDED', [row(1, { ...good, replacesRowId: 'r2' }), row(2, { ...good, date: '2026-07-08' })], 'Row 1: replacement must reference a voided original.', 'r1', 'error'],
    [
      'REPLACEMENT_DUPLICATE_TARGET',
      [row(1, { ...good, voided: true, voidInitials: 'A' }), row(2, { ...good, replacesRowId: 'r1' }), row(3, { ...good, litres: 9, replacesRowId: 'r1' })],
      'Row 3: another active row already replaces row 1.',
      'r3',
      'error',
    ],
    ['DUPLICATE_ROW', [row(1, good), row(2, good)], 'Row 2: duplicate of another row on this sheet.', 'r2', 'warning'],
  ];
  it.each(cases)('%s: %s', (code, rows, message, rowId, severity, ctx = context) => {
    expect(validateCaptureRows(rows, ctx)).toEqual([{ code, rowId, message, severity }]);
  });

  it('reports a voided row that replaces another and passes an active row without a date', () => {
    const issues = validateCaptureRows([row(1, { voided: true, voidInitials: 'A', replacesRowId: 'r1' }), row(2, { ...good, date: '' })], context);
    expect(issues.map((i) => i.code)).toEqual(['REPLACEMENT_ON_VOIDED_ROW']);
  });

  it.each([
    ['a date written day first', '8/7/2026', []],
    ['a date written day first with two digits', '08/07/2026', []],
    ['a date outside the week written day first', '13/07/2026', ['Row 1: date outside sheet week.']],
    ['no date at all', 'next Tuesday', ['Row 1: the date "next Tuesday" could not be read. Enter it as DD/MM/YYYY or YYYY-MM-DD.']],
    ['a day the month does not have', '31/06/2026', ['Row 1: the date "31/06/2026" could not be read. Enter it as DD/MM/YYYY or YYYY-MM-DD.']],
    ['a month first', '07/08/2026 ', ['Row 1: date outside sheet week.']],
  ])('reads %s the way the date fields do', (_, date, messages) => {
    expect(validateCaptureRows([row(1, { ...good, date })], context).map((i) => i.message)).toEqual(messages);
  });

  it.each([
    ['06/10/2025', '2025-10-06'],
    ['6/10/2025', '2025-10-06'],
    ['2025-10-06', '2025-10-06'],
    ['  ', ''],
    ['2025/10/06', null],
    ['6-10-2025', null],
  ])('stores %j as %j', (typed, stored) => {
    expect(captureDate(typed)).toBe(stored);
  });

  it('an equal meter passes', () => {
    expect(validateCaptureRows([row(1, { ...good, meterReading: 1500 })], context)).toEqual([]);
  });
});

describe('the asset field', () => {
  it('offers at most eight active assets whose code or name holds the text, by code', async () => {
    const { assetMatches } = await import('../../pages/capture/AssetCombo');
    const assets = [
      ...Array.from({ length: 10 }, (_, i) => ({ code: `TR${String(10 - i).padStart(2, '0')}`, name: 'Tractor', active: true })),
      { code: 'BK01', name: 'Farm bakkie', active: true },
      { code: 'BK02', name: 'Old bakkie', active: false },
    ];
    expect(assetMatches(assets, 'trac').map((a) => a.code)).toEqual(['TR01', 'TR02', 'TR03', 'TR04', 'TR05', 'TR06', 'TR07', 'TR08']);
    expect(assetMatches(assets, 'BAKKIE')).toEqual([{ code: 'BK01', name: 'Farm bakkie' }]);
    expect(assetMatches(assets, 'bk0')).toEqual([{ code: 'BK01', name: 'Farm bakkie' }]);
  });
});

describe('the capture context', () => {
  it('holds every asset code in upper case, recorded capacities only, and the prior meters of other posted sheets', async () => {
    const { captureContextOf } = await import('./captureRows');
    const { captureRow, sheetOf, testDocument, withSheets } = await import('./testDocument');
    const base = testDocument();
    const doc = withSheets(
      { ...base, assets: [...base.assets, { id: 'a-old', code: 'old1', name: 'Old', accountId: 'x', defaultUsage: 'eligible', tankCapacityLitres: 0, active: false }] },
      [sheetOf('posted', '2026-W27', 'Posted'), sheetOf('open', '2026-W28', 'Printed'), sheetOf('other', '2026-W26', 'Posted')],
      [
        captureRow('posted', 1, { meterReading: 120, date: '2026-07-01' }),
        captureRow('posted', 2, { meterReading: 130, date: '2026-07-01' }),
        captureRow('posted', 3, { meterReading: 999, voided: true, voidInitials: 'A' }),
        captureRow('other', 1, { meterReading: 200, date: '2026-06-22' }),
        captureRow('open', 1, { meterReading: 5000 }),
      ],
    );
    const context = captureContextOf(doc, sheetOf('open', '2026-W28'));
    expect([...context.assetCodes]).toEqual(['TR01', 'BK01', 'OLD1']);
    expect([...context.assetCapacityLitres]).toEqual([['TR01', 400]]);
    expect([...context.priorMeterByAsset]).toEqual([['TR01', 130]]);
    expect([...(context.activityCodes ?? [])]).toEqual(['ORCH', 'ROAD']);
  });
});
