// The weekly sheets screen's operations: generating a tank's week, the
// sheets of a whole period, the sheet of a returned page that is not on
// file, printing with its status move, the coverage line and the codes
// cheat sheet.

import { plural } from '../review/importRun';
import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import { newRecordId } from '../../document/ids';
import { sortTanks, type Tank } from '../tanks/tanks';
import { ensureTankWeek } from '../tanks/tankWeeks';
import { isoWeekOf, isoWeekRange, nextIsoWeek, weeksBetween } from './isoWeek';
import { escapeHtml, type SheetCode } from './sheetHtml';
import { businessCodeOf, createWeeklySheet, findActiveSheet, SheetLayout, sheetName, weeksWithoutSheet, type SheetIdentity, type WeeklySheet } from './weeklySheet';

export type SheetChange = { ok: true; doc: DieselDocument; sheetId: string; message: string } | { ok: false; message: string };

const sheetsOf = (doc: Pick<DieselDocument, 'sheets'>): WeeklySheet[] => doc.sheets as unknown as WeeklySheet[];
const tanksOf = (doc: Pick<DieselDocument, 'tanks'>): Tank[] => doc.tanks as unknown as Tank[];

/** Active tanks ordered by code: the screen's tank list, the first chosen by default. */
export const activeTanksByCode = (doc: Pick<DieselDocument, 'tanks'>): Tank[] => sortTanks(tanksOf(doc).filter((t) => t.active !== false));

export const tankOptionText = (tank: Pick<Tank, 'code' | 'name'>): string => `${tank.code}: ${tank.name}`;

export const issuePageOptionText = (n: number): string => (n === 1 ? '1 page — 10 issues' : `${n} pages — ${n * 10} issues`);

/**
 * A sheet's pages in all, then how many of them take issues, so the count
 * reads the same as the "Issue pages" choice it was generated from.
 */
export function sheetPagesText(pages: ReadonlyArray<{ kind: string }>): string {
  const issues = pages.filter((p) => p.kind === 'issue').length;
  const close = pages.some((p) => p.kind === 'close') ? ' and the close page' : '';
  return `${plural(pages.length, 'page')}: ${plural(issues, 'issue page')}${close}`;
}

function withSheet(doc: DieselDocument, sheet: WeeklySheet, now: Date): DieselDocument {
  const added = { ...doc, sheets: [...doc.sheets, sheet as unknown as DieselDocument['sheets'][number]], updatedAt: now.toISOString() };
  return ensureTankWeek(added, sheet, now).doc;
}

export const NO_TANK_ALERT = 'Add a tank on the Tanks page before generating sheets.';

/** One new sheet of the tank and week, or the refusal. */
export function generateWeekSheet(doc: DieselDocument, tankId: string, isoWeek: string, issuePages: number, now: Date): SheetChange {
  const tank = tanksOf(doc).find((t) => t.id === tankId && t.active !== false);
  if (!tank) return { ok: false, message: NO_TANK_ALERT };
  const week = isoWeek.trim();
  try {
    isoWeekRange(week);
  } catch {
    return { ok: false, message: `Invalid ISO week: ${isoWeek}` };
  }
  const existing = findActiveSheet(sheetsOf(doc), tank.id, week);
  if (existing) return { ok: false, message: `A sheet already exists for ${tank.code} · ${week} (${sheetName(existing)}). Use Print / PDF on that row.` };
  const id = `sheet-${week}-${tank.code}-${now.getTime().toString(36)}`;
  const sheet = createWeeklySheet(id, businessCodeOf(doc.business.name), tank.code, tank.id, tank.accountId, week, issuePages * SheetLayout.rowsPerPage, now.toISOString());
  return { ok: true, doc: withSheet(doc, sheet, now), sheetId: id, message: `Generated sheet ${sheetName(sheet)} (${sheetPagesText(sheet.pages)}).` };
}

export interface PeriodSheetOptions {
  now: Date;
  makeId?: (prefix: string) => string;
}

/** A 20-row sheet for every active tank and every week of the range that has none, with its tank week. */
export function generatePeriodSheets(doc: DieselDocument, start: string, end: string, options: PeriodSheetOptions): { document: DieselDocument; sheetsCreated: number; weeksCovered: string[] } {
  const makeId = options.makeId ?? ((prefix: string) => newRecordId(prefix));
  const weeks = weeksBetween(start, end);
  let next = doc;
  let created = 0;
  for (const tank of tanksOf(doc).filter((t) => t.active !== false)) {
    for (const week of weeks) {
      if (findActiveSheet(sheetsOf(next), tank.id, week)) continue;
      const sheet = createWeeklySheet(makeId(`sheet-${week}-${tank.code}`), businessCodeOf(doc.business.name), tank.code, tank.id, tank.accountId, week, 20, options.now.toISOString());
      next = withSheet(next, sheet, options.now);
      created += 1;
    }
  }
  return { document: next, sheetsCreated: created, weeksCovered: weeks };
}

/** "<n> weekly sheet<s> created for <name>." */
export const periodSheetsMessage = (count: number, name: string): string => `${count} weekly sheet${count === 1 ? '' : 's'} created for ${name}.`;

export interface PageIdentity extends Pick<SheetIdentity, 'businessCode' | 'tankCode' | 'isoWeek'> {
  totalPages: number;
}

/** The sheet of a returned page that is not on file: one issue page fewer than the page count, at least one. */
export function createSheetFromIdentity(
  doc: DieselDocument,
  identity: PageIdentity,
  tankId: string,
  tankAccountId: string,
  now: Date,
  makeId: (prefix: string) => string = (prefix) => newRecordId(prefix),
): { document: DieselDocument; sheetId: string } {
  const issuePages = Math.max(1, identity.totalPages - 1);
  const id = makeId(`sheet-${identity.isoWeek}-${identity.tankCode}`);
  const sheet = createWeeklySheet(id, identity.businessCode, identity.tankCode, tankId, tankAccountId, identity.isoWeek, issuePages * SheetLayout.rowsPerPage, now.toISOString());
  return { document: withSheet(doc, sheet, now), sheetId: id };
}

/** The coverage line of the header for the selected period. */
export function coverageLine(doc: DieselDocument, period: ClaimPeriod | undefined): string {
  if (!period) return 'Select a claim period to see the weeks it needs.';
  const count = sheetsOf(doc).filter((s) => s.status !== 'Replaced' && s.weekStart <= period.endDate && s.weekEnd >= period.startDate).length;
  const sheets = `${count} sheet${count === 1 ? '' : 's'}`;
  const missing = weeksWithoutSheet(doc, period.startDate, period.endDate);
  if (missing.length === 0) return `${sheets}, every week of this period covered.`;
  return `${sheets}. ${missing.length} week${missing.length === 1 ? '' : 's'} still without one: ${missing.join(', ')}.`;
}

const validWeek = (week: string): boolean => {
  try {
    isoWeekRange(week);
    return true;
  } catch {
    return false;
  }
};

/** The "Next week" offer: the week after the typed one (or after the tank's latest), and whether it can be taken. */
export function nextWeekOffer(doc: DieselDocument, tankId: string, typed: string): { week: string | null; enabled: boolean; hint: string } {
  let base: string | undefined = validWeek(typed.trim()) ? typed.trim() : undefined;
  if (!base) {
    const weeks = sheetsOf(doc)
      .filter((s) => s.tankEntityId === tankId && s.status !== 'Replaced')
      .map((s) => s.identity?.isoWeek)
      .filter((w): w is string => typeof w === 'string' && validWeek(w))
      .sort();
    base = weeks[weeks.length - 1];
  }
  if (!base) return { week: null, enabled: false, hint: '' };
  const week = nextIsoWeek(base);
  const existing = findActiveSheet(sheetsOf(doc), tankId, week);
  if (existing) return { week, enabled: false, hint: `${week} already has a sheet (${sheetName(existing)}).` };
  return { week, enabled: true, hint: `Offer ${week}` };
}

/** The printed sheet's status after a successful print: "Generated" becomes "Printed", others stay. */
export function markPrinted(doc: DieselDocument, sheetId: string, now: Date): DieselDocument {
  return {
    ...doc,
    sheets: doc.sheets.map((s) => (s.id === sheetId && s.status === 'Generated' ? { ...s, status: 'Printed', updatedAt: now.toISOString() } : s)),
  };
}

// ---- Codes cheat sheet ----

/** The active records with a code, trimmed, by code. */
export function cheatSheetCodes(records: readonly { code?: unknown; name?: unknown; active?: unknown }[]): SheetCode[] {
  return records
    .filter((r) => r.active !== false && String(r.code ?? '').trim() !== '')
    .map((r) => ({ code: String(r.code).trim(), name: String(r.name ?? '').trim() }))
    .sort((a, b) => (a.code < b.code ? -1 : a.code > b.code ? 1 : 0));
}

export const cheatSheetName = (businessName: string): string => `${businessCodeOf(businessName)}-codes-cheat-sheet`;

const CHEAT_STYLE = `@page { size: A4 portrait; margin: 12mm; }
* { box-sizing: border-box; }
body { margin: 0; color: #0f1b2d; background: #ffffff; font-family: "Source Sans 3", "Segoe UI", sans-serif; }
article { max-width: 186mm; margin: 0 auto; }
.brand { font-size: 9pt; font-weight: 800; letter-spacing: 0.12em; }
.brand span { font-weight: 500; letter-spacing: 0; }
h1 { font-size: 18pt; line-height: 1.15; margin: 2mm 0 1mm; }
.lead { font-size: 10.5pt; line-height: 1.35; margin: 0 0 5mm; }
.columns { display: grid; grid-template-columns: 1fr 1fr 1fr; gap: 6mm; }
h2 { font-size: 10pt; text-transform: uppercase; letter-spacing: 0.08em; border-bottom: 1.5pt solid #0f1b2d; margin: 0; }
table { width: 100%; border-collapse: collapse; }
th, td { padding: 1.4mm 1mm 1.4mm 0; border-bottom: 0.4pt solid #c5ccd6; text-align: left; vertical-align: top; }
th { width: 28%; font-family: "IBM Plex Mono", ui-monospace, monospace; font-size: 10pt; font-weight: 700; white-space: nowrap; }
td { font-size: 9.5pt; }
.empty { font-size: 9pt; color: #5d6572; }
.tips { margin-top: 7mm; border: 1pt solid #0f1b2d; padding: 4mm 5mm; }
.tips li { font-size: 10pt; line-height: 1.35; }`;

const TIPS = [
  'Write in blue pen. Black writing hides in the printed lines and the reader has to go digging.',
  'Write the code exactly as it is printed. BK01 is BK01, not BK 01, and not bakkie 1.',
  'One issue per row. Do not squeeze two machines onto the same line.',
  'Do not cross out mistakes. Mark VOID, initial the row, then write the correct issue on a new row.',
  'If a machine, person or activity is not on this list, do not invent a code. Ask.',
];

function codeColumn(heading: string, codes: readonly SheetCode[], empty: string): string {
  const body =
    codes.length === 0
      ? `<p class="empty">${empty}</p>`
      : `<table><tbody>${codes.map((c) => `<tr><th scope="row">${escapeHtml(c.code)}</th><td>${escapeHtml(c.name === '' ? c.code : c.name)}</td></tr>`).join('')}</tbody></table>`;
  return `<section><h2>${heading}</h2>${body}</section>`;
}

export function buildCodesCheatSheetHtml(businessName: string, assets: readonly SheetCode[], operators: readonly SheetCode[], activities: readonly SheetCode[]): string {
  const name = escapeHtml(businessName);
  return (
    '<!DOCTYPE html><html><head><meta charset="utf-8">' +
    `<title>${name} tank codes cheat sheet</title><style>${CHEAT_STYLE}</style></head><body><article>` +
    '<div class="brand">LEDVIK <span>|</span> FUEL REGISTER</div>' +
    '<h1>Tank codes cheat sheet</h1>' +
    `<p class="lead">${name}. Keep this with the weekly sheet at the tank. Write codes exactly as they are printed here.</p>` +
    '<div class="columns">' +
    codeColumn('Assets', assets, 'No assets on the register yet.') +
    codeColumn('Operators', operators, 'No operators on the register yet.') +
    codeColumn('Activities', activities, 'No activities on the register yet.') +
    '</div>' +
    `<div class="tips"><h2>How to write it</h2><ol>${TIPS.map((t) => `<li>${t}</li>`).join('')}</ol></div>` +
    '</article></body></html>'
  );
}

/** The message after the cheat sheet was printed. */
export function cheatSheetMessage(mode: 'pdf' | 'desktop' | 'browser', renderError?: string): string {
  const opened = mode === 'pdf' ? 'Cheat sheet PDF created and opened. Print it A4, Portrait, at Actual size.' : 'Cheat sheet opened. Print it A4, Portrait.';
  const render = renderError ? ` The app could not render the PDF itself: ${renderError}` : '';
  return `${opened}${render} Pin it at the tank or send it out with the week's sheet.`;
}

/** The printed grid's size: rows summed over the issue pages, and the issue page count. */
export function printedGrid(sheet: Pick<WeeklySheet, 'pages'>): { rows: number; pages: number } {
  const issue = (sheet.pages ?? []).filter((p) => p.kind !== 'close');
  return { rows: issue.reduce((sum, p) => sum + Math.max(0, p.rowEnd - p.rowStart + 1), 0), pages: issue.length };
}

/** The week offered first: today's, unless the selected period's weeks do not include it, then the period's first. */
export function defaultIsoWeek(today: string, period: Pick<ClaimPeriod, 'startDate' | 'endDate'> | undefined): string {
  const week = isoWeekOf(today);
  if (!period) return week;
  const weeks = weeksBetween(period.startDate, period.endDate);
  return weeks.length === 0 || weeks.includes(week) ? week : weeks[0]!;
}
