// What the general-ledger panel says of an imported ledger: its heading
// line, the row sentences, the blocked rows and the notices, from the
// program's ledger view. Counts carry comma thousands whatever the locale.

import { countOf, countText, displayTime } from '@ledvik/ui-shared/display';
import type { JsonObject } from '../../records';
import { isObject } from './layoutForm';

const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : 0);
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const rows = (n: number) => (n === 1 ? 'row' : 'rows');

export interface BlockedRow {
  rowNumber: number;
  message: string;
}

export interface LedgerSentences {
  setAside: string | null;
  usable: string;
  blocked: string | null;
}

/** The view's ledger reference, or an empty one. */
function ledgerOf(view: JsonObject): JsonObject {
  return isObject(view.ledger) ? view.ledger : {};
}

export function blockedRowsOf(view: JsonObject): BlockedRow[] {
  const listed = Array.isArray(view.blocked) ? view.blocked.filter(isObject) : [];
  return listed.map((row) => ({ rowNumber: count(row.rowNumber), message: text(row.message) }));
}

/** Up to three sentences: the set-aside rows, the usable rows and the blocked rows. */
export function summariseLedgerView(view: JsonObject): LedgerSentences {
  const ready = count(view.readyRows);
  const review = count(view.reviewRows);
  const setAsideRows = count(view.setAsideRows);
  const blockedRows = count(view.blockedRows);
  const setAside =
    setAsideRows > 0
      ? `${countText(setAsideRows)} heading and balance ${rows(setAsideRows)} ${setAsideRows === 1 ? 'was' : 'were'} set aside — they are labels, not transactions.`
      : null;
  const usableRows = ready + review;
  let usable: string;
  if (review === 0) usable = `${countText(ready)} transaction ${rows(ready)} ready.`;
  else if (ready === 0)
    usable = `${countText(usableRows)} ${rows(usableRows)} can be sampled (${countText(review)} flagged for review — they still go into the sample).`;
  else
    usable = `${countText(usableRows)} ${rows(usableRows)} can be sampled (${countText(ready)} clean; ${countText(review)} flagged for review — they still go into the sample).`;
  let blocked: string | null = null;
  if (blockedRows > 0) {
    const dates = blockedRowsOf(view).some((row) => /date/i.test(row.message));
    blocked = dates
      ? `${countText(blockedRows)} ${rows(blockedRows)} have dates that could not be read and are left out of the sample.`
      : `${countText(blockedRows)} ${rows(blockedRows)} could not be read and will not be sampled.`;
  }
  return { setAside, usable, blocked };
}

/** "…and {} more" past the listed blocked rows, or null when all are listed. */
export function moreBlockedLine(view: JsonObject): string | null {
  const more = count(view.blockedRows) - blockedRowsOf(view).length;
  return more > 0 ? `…and ${countText(more)} more, listed in full on the export’s exclusions sheet.` : null;
}

/** The file the planner adopts from the Ledger Tidy's cleaned ledger beside the engagement. */
export const tidyInterchangeName = 'cleaned-gl.interchange.json';

/** What a client paper without a preparer records as the engagement's preparer. */
const unrecordedImporter = 'Not recorded';

/**
 * "{file} — {rows} rows · {accounts} accounts", then who imported it: the
 * importer when one is recorded, and for the Ledger Tidy's cleaned ledger
 * that it was adopted from the tidy (by whom, when known).
 */
export function ledgerHeadline(view: JsonObject): string {
  const ledger = ledgerOf(view);
  const given = text(ledger.importedBy).trim();
  const importer = given === unrecordedImporter ? '' : given;
  const file = text(ledger.sourceFileName);
  const line = `${file} — ${countText(count(ledger.rowCount))} rows · ${countText(count(ledger.accountCount))} accounts`;
  if (file === tidyInterchangeName) {
    return `${line} · adopted from the Ledger Tidy’s cleaned ledger${importer === '' ? '' : ` by ${importer}`}`;
  }
  return importer === '' ? line : `${line} · imported by ${importer}`;
}

/** An RFC 3339 time as "DD/MM/YYYY HH:MM UTC"; other text as it stands. */
export function importedAtText(value: unknown): string {
  const at = text(value);
  const parts = /^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2})/.exec(at);
  if (!parts) return at;
  const when = new Date(at);
  if (Number.isNaN(when.getTime())) return at;
  return displayTime(when.toISOString());
}

export function importedNotice(view: JsonObject): string {
  const ledger = ledgerOf(view);
  return `Imported ${text(ledger.sourceFileName)}: ${countText(count(ledger.rowCount))} rows across ${countOf(count(ledger.accountCount), 'account')}.`;
}

export const cancelledPick = 'GL selection cancelled; nothing was imported.';
export const removedNotice = 'Ledger reference removed. The evidence file stays on disk beside the engagement.';
export const engagementMissing = 'Open an engagement before continuing.';
export const engagementNotSaved = 'The engagement was not saved. Retry before continuing.';

/** The retained-runs notice: the section names after " Sections: ", closed with a full stop. */
export function retainedNotice(sectionNames: readonly string[]): string {
  return `This GL is required by retained finalised runs. Sections: ${sectionNames.join(', ')}.`;
}

/** The names of the engagement's sections whose projects hold finalised selections. */
export function sectionsWithFinalisedRuns(engagement: JsonObject | null): string[] {
  const accounts = engagement && Array.isArray(engagement.accounts) ? engagement.accounts.filter(isObject) : [];
  const names: string[] = [];
  for (const account of accounts) {
    const project = isObject(account.project) ? account.project : null;
    const snapshots = project && Array.isArray(project.finalisedSnapshots) ? project.finalisedSnapshots : [];
    if (snapshots.length > 0) names.push(text(account.accountName) || text(account.accountId));
  }
  return names;
}
