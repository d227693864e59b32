// What a sheet's tab name says about it before a cell is read: notes and
// read-me tabs, movement and journal tabs, summaries, generic names, year
// tabs and the class the name alone names. Names are read as lower-case
// words, whatever their case and punctuation.

import { matchAssetClass, normaliseRowText } from '../import/vocabulary';
import { detectClass } from './detection';

const words = (list: readonly string[]): RegExp => new RegExp(`(?:^| )(?:${list.map(normaliseRowText).join('|')})(?= |$)`);
const wholeName = (list: readonly string[]): ReadonlySet<string> => new Set(list.map(normaliseRowText));

const notesNames = wholeName(['read me', 'readme', 'expected', 'expected result', 'expected results', 'result', 'results', 'instruction', 'instructions', 'note', 'notes', 'summary', 'manifest', 'test plan', 'expected ppe note', 'policy', 'audit', 'qrm', 'review']);
const notesWords = words(['note', 'notes', 'notas', 'nota', 'aantekeninge', 'instructions', 'ppe note', 'colour key', 'color key', 'kleursleutel']);
const movementWords = words(['movement', 'roll forward', 'roll-forward', 'journal', 'journals', 'jnl', 'joernaal', 'joernale', 'scrapping', 'scrappings', 'reallocation', 'reallocations', 're-allocation', 're-allocations', 'herallokasie', 'herallokasies']);
const summaryWords = words(['summary', 'balance', 'report', 'pivot', 'gl', 'tb', 'opsomming', 'hoofskedule', 'wins met', 'verkoop van', 'profit on sale', 'profit on disposal', 'profit on the sale', 'profit on the disposal', 'useful lives', 'approach']);
const genericNames = wholeName(['depreciation', 'depr', 'tax', 'tax recon', 'summary', 'total', 'totals', 'qrm', 'audit', 'review', 'note', 'notes', 'policy']);
const oldWord = words(['old']);
const depreciationWord = words(['depreciation']);
const taxWords = words(['tax', 'reconciliation', 'recon']);

const n = (name: string): string => normaliseRowText(name);

/** A notes, instructions or expected-results tab by its whole name. */
export const isNotesName = (name: string): boolean => notesNames.has(n(name));
export const hasNotesWord = (name: string): boolean => notesWords.test(n(name));
export const isMovementName = (name: string): boolean => movementWords.test(n(name));
export const hasOldWord = (name: string): boolean => oldWord.test(n(name));
export const isDepreciationName = (name: string): boolean => depreciationWord.test(n(name)) || n(name).split(' ')[0] === 'depr';
export const isTaxName = (name: string): boolean => taxWords.test(n(name));
export const isSummaryName = (name: string): boolean => summaryWords.test(n(name));
/** "Sheet1", "TAX RECON", "Notes": a name that says nothing about what the tab holds. */
export const isGenericName = (name: string): boolean => /^sheet ?[0-9]+$/.test(n(name)) || genericNames.has(n(name));

/** The class the name alone names, by the class detection of a row with nothing but its sheet. */
export function sheetNameClass(name: string): string | undefined {
  const detected = detectClass({ sheetName: name });
  return detected.source === 'sheet_name' ? detected.assetClass : undefined;
}

export const isAmbiguousClassName = (name: string): boolean => matchAssetClass(name.trim()).kind === 'ambiguous';

const yearName = /^((?:19|20)[0-9]{2})(?:\s*\(.*)?$/;
/** The leading year of a tab named as a year ("2024", "2023 (restated)"). */
export function sheetYear(name: string): number | undefined {
  const m = yearName.exec(name.trim());
  return m ? Number(m[1]) : undefined;
}
