import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { CapturePage, settleSheet } from './CapturePage';
import type { DieselDocument } from '../../document/claimDocument';
import type { FieldReview, ImportRun } from '../../rules/review/importRun';
import { applied, cand, closeCands, digest, docWith, returnedSheet, rowCands, runFor, SHEET_RECORD } from '../../rules/review/review.test-support';
import { ensureTankWeek } from '../../rules/tanks/tankWeeks';
import { captureRow, NOW, sheetOf, testDocument, withSheets } from '../../rules/capture/testDocument';

const render = (doc: Parameters<typeof CapturePage>[0]['doc'], sheetId: string | null, isNative = false) =>
  renderToStaticMarkup(<CapturePage doc={doc} updateDoc={() => undefined} sheetId={sheetId} isNative={isNative} now={() => NOW} />);

describe('the sheet capture screen', () => {
  it('without a sheet asks for one to be generated', () => {
    expect(render(testDocument(), null)).toBe('<p>Generate a weekly sheet first, then capture rows here.</p>');
  });

  it('settles on the sheet given, else the earliest open one, else the earliest; records of another shape are passed over', () => {
    const doc = withSheets(testDocument(), [sheetOf('late', '2026-W30', 'Printed'), sheetOf('posted', '2026-W27', 'Posted'), sheetOf('early', '2026-W28', 'Generated')]);
    const odd = { ...doc, sheets: [{ id: 'odd', name: 'Not a sheet', status: 'Draft' }, ...doc.sheets] };
    expect(settleSheet(odd, 'posted')?.id).toBe('posted');
    expect(settleSheet(odd, 'gone')?.id).toBe('early');
    expect(settleSheet(odd, 'odd')?.id).toBe('early');
    const allPosted = withSheets(testDocument(), [sheetOf('b', '2026-W29', 'Posted'), sheetOf('a', '2026-W28', 'Posted')]);
    expect(settleSheet(allPosted, null)?.id).toBe('a');
  });

  it('opens a new sheet with two empty rows, the printed grid and the browser introduction', () => {
    const html = render(withSheets(testDocument(), [sheetOf('sh-1', '2026-W28', 'Generated')]), 'sh-1');
    expect(html.match(/<tr data-row=/g)?.length).toBe(2);
    expect(html).toContain('Printed grid: 20 issue rows on 2 pages (plus close). Extra rows stay on screen only.');
    expect(html).toContain("Type the week&#x27;s issues in below, then validate and post. Draft changes save automatically.");
    expect(html).toContain('Capturing: TA1 · week 2026-W28 · status: ');
    expect(html).toContain('Draft not validated');
    expect(html).toContain('Posting needs one more step');
  });

  it('opens a posted sheet read-only with its note, and the unsigned-sheet reminder', () => {
    const rows = [captureRow('sh-1', 1, { litres: 40.5 }), captureRow('sh-1', 2, { litres: 9.5, date: '2026-07-08' })];
    const html = render(withSheets(testDocument(), [sheetOf('sh-1', '2026-W28', 'Posted', false)], rows), 'sh-1');
    expect(html).toContain('Viewing: TA1 · week 2026-W28');
    expect(html).toContain('Sheet BOER-TA1-2026-W28 (read-only).');
    expect(html).not.toContain('Sheet sh-1');
    expect(html).toContain('Posted 2 rows (50 L). Capture rows are read-only.');
    expect(html).toContain('Posted · read-only');
    expect(html).toContain('Sheet is not signed by the foreman. Tick the signature on week check-in so litres can leave pending review.');
    expect(html).not.toContain('Confirm and post to ledger');
    expect(html).not.toContain('Discard this sheet');
  });
});

describe("the capture grid's date boxes", () => {
  it('show a stored date in the suite form and a date not yet read as it was typed', () => {
    const cases = [
      ['2026-07-08', '08/07/2026'],
      ['31/02/2026', '31/02/2026'],
      ['', ''],
    ];
    const rows = cases.map(([date], i) => captureRow('sh-1', i + 1, { date, litres: 10 }));
    const html = render(withSheets(testDocument(), [sheetOf('sh-1', '2026-W28', 'Printed')], rows), 'sh-1');
    const shown = cases.map((_, i) => /value="([^"]*)"/.exec(html.slice(html.indexOf(`aria-label="Row ${i + 1} date"`)))?.[1]);
    expect(shown).toEqual(cases.map(([, seen]) => seen));
  });
});

describe("the capture grid's operator choices", () => {
  const operators = [
    { id: 'op-1', code: 'YH', name: 'Yard hand', active: true },
    { id: 'op-2', code: 'PK', name: 'Piet Koen', active: false },
  ];
  const choices = (operatorCode: string) => {
    const doc = { ...withSheets(testDocument(), [sheetOf('sh-1', '2026-W28', 'Printed')], [captureRow('sh-1', 1, { operatorCode, litres: 10 })]), operators };
    const html = render(doc, 'sh-1');
    const select = html.slice(html.indexOf('aria-label="Row 1 operator"'), html.indexOf('</select>', html.indexOf('aria-label="Row 1 operator"')));
    return [...select.matchAll(/<option[^>]*>([^<]*)<\/option>/g)].map((m) => m[1]);
  };

  it.each([
    ['an active operator', 'YH', ['Blank', 'YH · Yard hand']],
    ['an active operator written otherwise', ' yh ', ['Blank', 'YH · Yard hand', 'YH · Yard hand (saved value)']],
    ['an inactive operator', 'pk', ['Blank', 'YH · Yard hand', 'PK · Piet Koen (inactive)']],
    ['a code in no register', ' ZZ ', ['Blank', 'YH · Yard hand', 'ZZ · Not in operator register']],
  ])('for %s ("%s") offers %j', (_name, code, expected) => {
    expect(choices(code)).toEqual(expected);
  });
});

describe('the capture screen of an imported draft', () => {
  it('blocks posting until the returned-PDF review is acknowledged', () => {
    const { doc } = applied(docWith(), runFor('run-a', digest('a')), [rowCands(1, { litres: cand(50, 1, 1), date: cand('2026-07-07', 1, 1) })]);
    const html = render(doc, SHEET_RECORD);
    expect(html).toContain('Review returned PDF');
    expect(html).toContain('Review and acknowledge the returned-PDF draft before posting.');
    expect(html).toContain('Imported draft: ');
    expect(html).toContain('2 suggestions still need review — open the import wizard to check and accept.');
    expect(html).toContain('Imported · needs field review · p1 r01 · high-confidence suggestion');
    expect(html).toContain('Imported · manual entry required · p1 r02 · unreadable');
    expect(html).toContain('Importing the returned PDF needs the desktop app. Manual capture in the grid below works everywhere.');
  });

  // The markup of one grid cell, from its labelled control to the end of the cell.
  const cellOf = (html: string, label: string) => {
    const at = html.indexOf(`aria-label="${label}"`);
    return html.slice(at, html.indexOf('</td>', at));
  };

  it.each([
    ['Row 1 date', 'Imported · needs field review · p1 r01 · high-confidence suggestion'],
    ['Row 1 time', 'Imported · needs field review · p1 r01 · high-confidence suggestion'],
    ['Row 1 asset', 'Imported · needs field review · p1 r01 · high-confidence suggestion'],
    ['Row 1 litres', 'Imported · needs field review · p1 r01 · review required · warning'],
    ['Row 1 meter', 'Imported · needs field review · p1 r01 · review required'],
    ['Row 1 operator', 'Imported · needs field review · p1 r01 · high-confidence suggestion'],
    ['Row 1 activity', 'Imported · needs field review · p1 r01 · unreadable'],
    ['Row 1 correction', 'Imported · manual entry required · p1 r01 · unreadable'],
  ])('badges the cell %s with its own fields', (label, badge) => {
    const { doc } = applied(docWith(), runFor('run-a', digest('a')), [
      rowCands(1, {
        date: cand('2026-07-07', 1, 1),
        time: cand('07:30', 1, 1),
        assetCode: cand('TR01', 1, 1),
        litres: cand(50, 1, 1, { confidence: 'medium', validationWarnings: ['The suggested 50 L exceeds TR01 capacity.'] }),
        meterReading: cand(1200, 1, 1, { confidence: 'medium' }),
        operatorCode: cand('YH', 1, 1),
        activityCode: cand('ORCH', 1, 1),
        voided: cand(null, 1, 1, { confidence: 'unreadable', suggestionStatus: 'unreadable' }),
      }),
    ]);
    const cell = cellOf(render(doc, SHEET_RECORD), label);
    expect(cell.match(/class="capture-import-badge[^"]*">[^<]*/g)?.map((m) => m.slice(m.indexOf('>') + 1))).toEqual([badge]);
  });
});

describe('the signed paper on file of the capture screen', () => {
  const scanned = (status: Parameters<typeof sheetOf>[2]) => ({
    ...withSheets(testDocument(), [sheetOf('sh-1', '2026-W28', status)]),
    evidence: [
      { id: 'ev-scan', kind: 'scan_page', localPath: '/scans/wrong.pdf', sheetId: 'BOER-TA1-2026-W28', pageNumber: 1, qualityWarnings: [], identitySource: 'unverified', status: 'active' },
    ] as unknown as ReturnType<typeof testDocument>['evidence'],
  });
  const environment = { call: async () => null, chooseFiles: async () => null, choosePdf: async () => null };
  const shown = (doc: ReturnType<typeof scanned>, native: boolean) =>
    renderToStaticMarkup(
      <CapturePage doc={doc} updateDoc={() => undefined} sheetId="sh-1" isNative={native} now={() => NOW} importEnvironment={native ? environment : null} entityId="c1" commitDocIfCurrent={() => true} />,
    );

  it.each<[string, Parameters<typeof sheetOf>[2], boolean, boolean]>([
    ['an open sheet in the desktop program', 'Printed', true, true],
    ['an open sheet in a browser', 'Printed', false, false],
    ['a posted sheet in the desktop program', 'Posted', true, false],
    ['a replaced sheet in the desktop program', 'Replaced', true, false],
  ])('shows the filed scan of %s, with its correction offered: %s', (_, status, native, offered) => {
    const html = shown(scanned(status), native);
    expect(html).toContain('Signed paper on file');
    expect(html).toContain('The import files the signed PDF as append-only evidence itself. This is the record it kept.');
    expect(html).toContain('Attached file: wrong.pdf');
    expect(html).toContain('Identity unverified — the sheet identity was not read from the file. Check it matches this sheet.');
    expect(html.includes('Correct this evidence…')).toBe(offered);
  });
});


describe("the week check-in's closing dip from the returned close page", () => {
  const dipRead = (value: number | null, confidence: 'high' | 'low' | 'unreadable' = 'high') =>
    closeCands({ physicalClosingLitres: cand(value, 3, undefined, { confidence, ...(value === null ? { suggestionStatus: 'unreadable' } : {}) }) });
  const imported = (close = dipRead(940)) => applied(docWith(), runFor('run-a', digest('a')), [], close).doc;
  const runs = (doc: DieselDocument, change: (run: ImportRun) => ImportRun): DieselDocument => ({
    ...doc,
    weeklyPdfImports: (doc.weeklyPdfImports as unknown as ImportRun[]).map(change) as unknown as DieselDocument['weeklyPdfImports'],
  });
  const closeDip = (doc: DieselDocument, review: Partial<FieldReview>) =>
    runs(doc, (r) => ({ ...r, close: { ...r.close!, fields: { ...r.close!.fields, physicalClosingLitres: { ...r.close!.fields.physicalClosingLitres!, ...review } } } }));
  const acceptedAt = (doc: DieselDocument, ml: number): DieselDocument => {
    const { doc: withWeek, week } = ensureTankWeek(doc, returnedSheet());
    return { ...withWeek, tankWeeks: withWeek.tankWeeks.map((w) => (w.id === week.id ? { ...w, physicalClosingMl: ml, acceptedClosingMl: ml, acceptedAt: '2026-07-13T08:00:00.000Z' } : w)) };
  };
  const offered = (doc: DieselDocument): string | null => {
    const html = render(doc, SHEET_RECORD);
    const panel = html.slice(html.indexOf('<section class="week-check-in">'));
    const found = panel.match(/Imported suggestion — not accepted: ([^<]*?) <button type="button">Use in preview<\/button>/);
    return found ? found[1]! : null;
  };

  it.each<[string, () => DieselDocument, string | null]>([
    ['offered: the close page read the dip', () => imported(), '940 L'],
    ['offered: a reviewer corrected the reading', () => closeDip(imported(), { acceptedValue: 945.5, reviewState: 'corrected', reviewedBy: 'AB' }), '945.5 L'],
    ['offered: another dip is accepted for the week', () => acceptedAt(imported(), 900_000), '940 L'],
    ['not offered: no import on the sheet', () => docWith(), null],
    ['not offered: the close page dip was unreadable', () => imported(dipRead(null, 'unreadable')), null],
    ['not offered: the close page dip was read with low confidence', () => imported(dipRead(940, 'low')), null],
    ['not offered: the import was withdrawn', () => runs(imported(), (r) => ({ ...r, withdrawnAt: '2026-07-13T09:00:00.000Z', withdrawnBy: 'AB' })), null],
    ['not offered: a later import without the dip replaced it', () => applied(imported(), runFor('run-b', digest('b'), { importedAt: '2026-07-13T10:00:00.000Z' })).doc, null],
    ['not offered: the reading is beyond any tank', () => closeDip(imported(), { acceptedValue: 10_000_001 }), null],
    ['accepted: the suggested dip is the accepted one', () => acceptedAt(imported(), 940_000), null],
  ])('%s', (_case, make, expected) => {
    expect(offered(make())).toBe(expected);
  });

  it('is not offered on a locked week', () => {
    const doc = imported();
    const locked = { ...doc, periods: doc.periods.map((p) => ({ ...p, status: 'Locked' })) } as DieselDocument;
    const html = render(locked, SHEET_RECORD);
    expect(html).toContain('This claim period is locked. Signature and closing dip cannot be changed.');
    expect(html).not.toContain('Imported suggestion');
  });
});
