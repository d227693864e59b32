import { describe, expect, it } from 'vitest';
import { NOW, sheetOf, testDocument, withSheets } from '../capture/testDocument';
import type { WeeklySheet } from './weeklySheet';
import {
  activeTanksByCode,
  buildCodesCheatSheetHtml,
  cheatSheetCodes,
  cheatSheetMessage,
  coverageLine,
  createSheetFromIdentity,
  generatePeriodSheets,
  generateWeekSheet,
  markPrinted,
  nextWeekOffer,
  NO_TANK_ALERT,
} from './sheetsScreen';

const twoTanks = () => {
  const doc = testDocument();
  return {
    ...doc,
    tanks: [
      { id: 'tank-2', code: 'TA2', name: 'Second', location: '', capacityLitres: 1000, accountId: 'acc-tank2', active: true },
      ...doc.tanks,
    ],
    accounts: [...doc.accounts, { id: 'acc-tank2', kind: 'tank', label: 'Second', active: true }],
  };
};

describe('generating sheets', () => {
  it('lists TA1 before TA2 and chooses it', () => {
    expect(activeTanksByCode(twoTanks()).map((t) => t.code)).toEqual(['TA1', 'TA2']);
  });

  it('three issue pages give a sheet of four pages, with its tank week', () => {
    const made = generateWeekSheet(testDocument(), 'tank-1', '2026-W28', 3, NOW);
    if (!made.ok) throw new Error(made.message);
    const id = `sheet-2026-W28-TA1-${NOW.getTime().toString(36)}`;
    // The sheet is named as printed on it, not by its record id.
    // The count names the close page beside the issue pages chosen, so it
    // agrees with the "3 pages — 30 issues" choice it came from.
    expect(made.message).toBe('Generated sheet BOER-TA1-2026-W28 (4 pages: 3 issue pages and the close page).');
    const sheet = made.doc.sheets.find((s) => s.id === id) as unknown as WeeklySheet;
    expect([sheet.pages.length, sheet.identity.sheetId, sheet.status, sheet.tankAccountId]).toEqual([4, 'BOER-TA1-2026-W28', 'Generated', 'acc-tank1']);
    expect(made.doc.tankWeeks.map((w) => [w.isoWeek, w.tankAccountId])).toEqual([['2026-W28', 'acc-tank1']]);
  });

  it('refuses a second sheet of the tank and week, a bad week, and no tank', () => {
    const first = generateWeekSheet(testDocument(), 'tank-1', '2026-W28', 2, NOW);
    if (!first.ok) throw new Error(first.message);
    expect(generateWeekSheet(first.doc, 'tank-1', '2026-W28', 2, new Date(NOW.getTime() + 1000))).toEqual({
      ok: false,
      message: 'A sheet already exists for TA1 · 2026-W28 (BOER-TA1-2026-W28). Use Print / PDF on that row.',
    });
    expect(generateWeekSheet(first.doc, 'tank-1', '2026-28', 2, NOW)).toEqual({ ok: false, message: 'Invalid ISO week: 2026-28' });
    expect(generateWeekSheet({ ...first.doc, tanks: [] }, '', '2026-W29', 2, NOW)).toEqual({ ok: false, message: NO_TANK_ALERT });
  });

  it('a printed sheet printed again stays "Printed"; a generated one becomes "Printed"', () => {
    const doc = withSheets(testDocument(), [sheetOf('a', '2026-W28', 'Generated'), sheetOf('b', '2026-W29', 'Printed')]);
    const later = new Date(NOW.getTime() + 5000);
    const once = markPrinted(markPrinted(doc, 'a', later), 'b', later);
    expect(once.sheets.map((s) => [s.id, s.status, s.updatedAt])).toEqual([
      ['a', 'Printed', later.toISOString()],
      ['b', 'Printed', NOW.toISOString()],
    ]);
    expect(markPrinted(once, 'a', new Date(later.getTime() + 1)).sheets[0]!.updatedAt).toBe(later.toISOString());
  });

  it('a month of five ISO weeks with two tanks and one existing sheet gives nine sheets', () => {
    const doc = withSheets(twoTanks(), [sheetOf('kept', '2026-W28')]);
    let n = 0;
    const made = generatePeriodSheets(doc, '2026-07-01', '2026-07-31', { now: NOW, makeId: (p) => `${p}-${++n}` });
    expect(made.weeksCovered).toEqual(['2026-W27', '2026-W28', '2026-W29', '2026-W30', '2026-W31']);
    expect(made.sheetsCreated).toBe(9);
    expect(made.document.sheets.length).toBe(10);
    expect(made.document.sheets[1]!.id).toBe('sheet-2026-W27-TA2-1');
    expect(made.document.tankWeeks.length).toBe(9);
    expect(coverageLine(made.document, made.document.periods[1])).toBe('10 sheets, every week of this period covered.');
    expect(coverageLine(doc, doc.periods[1])).toBe('1 sheet. 5 weeks still without one: 2026-W27, 2026-W28, 2026-W29, 2026-W30, 2026-W31.');
    expect(coverageLine(doc, undefined)).toBe('Select a claim period to see the weeks it needs.');
  });

  it('a returned page of a three-page sheet not on file gives a sheet of two issue pages (20 rows)', () => {
    const made = createSheetFromIdentity(testDocument(), { businessCode: 'BOER', tankCode: 'TA1', isoWeek: '2026-W29', totalPages: 3 }, 'tank-1', 'acc-tank1', NOW, (p) => `${p}-x`);
    const sheet = made.document.sheets.find((s) => s.id === made.sheetId) as unknown as WeeklySheet;
    expect(made.sheetId).toBe('sheet-2026-W29-TA1-x');
    expect(sheet.pages.filter((p) => p.kind === 'issue').map((p) => [p.rowStart, p.rowEnd])).toEqual([
      [1, 10],
      [11, 20],
    ]);
    expect(made.document.tankWeeks.map((w) => w.isoWeek)).toEqual(['2026-W29']);
  });

  it('offers the week after the typed one unless the tank has it', () => {
    const doc = withSheets(testDocument(), [sheetOf('w29', '2026-W29')]);
    expect(nextWeekOffer(doc, 'tank-1', '2026-W27')).toEqual({ week: '2026-W28', enabled: true, hint: 'Offer 2026-W28' });
    expect(nextWeekOffer(doc, 'tank-1', '2026-W28')).toEqual({ week: '2026-W29', enabled: false, hint: '2026-W29 already has a sheet (BOER-TA1-2026-W29).' });
    expect(nextWeekOffer(doc, 'tank-1', 'junk').week).toBe('2026-W30');
  });
});

describe('the codes cheat sheet', () => {
  it('escapes every data text and lists codes by code', () => {
    const codes = cheatSheetCodes([
      { code: ' TR02 ', name: 'Tractor <big>', active: true },
      { code: 'BK01', name: '', active: true },
      { code: 'OLD', name: 'Gone', active: false },
      { code: ' ', name: 'No code', active: true },
    ]);
    expect(codes).toEqual([
      { code: 'BK01', name: '' },
      { code: 'TR02', name: 'Tractor <big>' },
    ]);
    const html = buildCodesCheatSheetHtml('A & B "Farms"', codes, [], []);
    expect(html).toContain('<title>A &amp; B &quot;Farms&quot; tank codes cheat sheet</title>');
    expect(html).toContain('<tr><th scope="row">BK01</th><td>BK01</td></tr><tr><th scope="row">TR02</th><td>Tractor &lt;big&gt;</td></tr>');
    expect(html).not.toContain('<big>');
    expect(html).toContain('<p class="lead">A &amp; B &quot;Farms&quot;. Keep this with the weekly sheet at the tank.');
    expect(html).toContain('No operators on the register yet.');
    expect(html).toContain('No activities on the register yet.');
    expect(html).not.toContain('No assets on the register yet.');
    expect(buildCodesCheatSheetHtml('X', [], [], [])).toContain('No assets on the register yet.');
  });

  it.each([
    ['pdf', undefined, "Cheat sheet PDF created and opened. Print it A4, Portrait, at Actual size. Pin it at the tank or send it out with the week's sheet."],
    ['desktop', 'no browser', "Cheat sheet opened. Print it A4, Portrait. The app could not render the PDF itself: no browser Pin it at the tank or send it out with the week's sheet."],
  ] as const)('says what happened after printing (%s)', (mode, error, text) => expect(cheatSheetMessage(mode, error)).toBe(text));
});
