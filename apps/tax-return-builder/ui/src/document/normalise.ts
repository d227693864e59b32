// Normalising a stored document: every copy the native core hands back
// (create, load, save) passes through normaliseDocument before the store
// holds it. Missing parts take their defaults, lists keep only their
// objects, and what this version does not know is kept as stored.

import { newId } from './amounts';
import {
  createDefaultDocument,
  defaultAssessedLossDeferredTax,
  defaultCapitalDevelopment,
  defaultCgt,
  defaultCurrentTax,
  defaultDeferredTax,
  defaultDoubtfulDebts,
  defaultS6quat,
  defaultTaxBalance,
} from './defaults';
import type { TaxWorkbookDocument } from './document';

type Plain = Record<string, unknown>;

/** An object that is not a list. */
export function isPlainObject(value: unknown): value is Plain {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The list's objects, each with a non-empty text `id` (a new one where it had none). */
function rows<T>(value: unknown): T[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(isPlainObject)
    .map((row) => (typeof row.id === 'string' && row.id !== '' ? row : { ...row, id: newId() }) as T);
}

/** A stored list as rows, its defaults when the key is absent, empty when it is not a list. */
function rowsOr<T>(stored: Plain, key: string, defaults: () => T[]): T[] {
  return key in stored && stored[key] !== undefined ? rows<T>(stored[key]) : defaults();
}

/** The default object with the stored object's keys copied over it, one level deep. */
function over<T extends object>(defaults: T, stored: unknown): T {
  return isPlainObject(stored) ? ({ ...defaults, ...stored } as T) : defaults;
}

// A plain figure for the derived opening option: unreadable and negative as 0.
const plain = (value: unknown): number => {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

/** The opening recognition option of a stored record that has none. */
export function derivedOpeningRecognitionOption(broughtForward: unknown, recognised: unknown, unrecognised: unknown): string {
  const b = plain(broughtForward);
  const r = plain(recognised);
  const u = plain(unrecognised);
  if (b <= 0.01) return 'none';
  if (r >= b - 0.01) return 'full';
  if (r > 0.01) return 'partial';
  if (u > 0.01) return 'none';
  return 'review_required';
}

/** The stored value as a document: a fresh default unless it is an object, its parts completed. */
export function normaliseDocument(stored: unknown): TaxWorkbookDocument {
  if (!isPlainObject(stored)) return createDefaultDocument();
  const document = { ...createDefaultDocument(), ...stored } as TaxWorkbookDocument;

  const storedCurrent = isPlainObject(stored.currentTax) ? stored.currentTax : {};
  const defaults = defaultCurrentTax();
  const current = { ...defaults, ...storedCurrent } as TaxWorkbookDocument['currentTax'];
  current.permanentDifferences = rowsOr(storedCurrent, 'permanentDifferences', () => defaults.permanentDifferences);
  current.temporaryDifferences = rowsOr(storedCurrent, 'temporaryDifferences', () => defaults.temporaryDifferences);
  current.cgt = over(defaultCgt(), storedCurrent.cgt);
  current.s6quat = over(defaultS6quat(), storedCurrent.s6quat);
  current.doubtfulDebts = over(defaultDoubtfulDebts(), storedCurrent.doubtfulDebts);
  current.capitalDevelopment = over(defaultCapitalDevelopment(), storedCurrent.capitalDevelopment);
  current.taxBalance = over(defaultTaxBalance(), storedCurrent.taxBalance);
  const storedLoss = isPlainObject(storedCurrent.assessedLossDeferredTax) ? storedCurrent.assessedLossDeferredTax : {};
  current.assessedLossDeferredTax = over(defaultAssessedLossDeferredTax(), storedCurrent.assessedLossDeferredTax);
  if (storedLoss.openingRecognitionOption === undefined || storedLoss.openingRecognitionOption === '') {
    current.assessedLossDeferredTax.openingRecognitionOption = derivedOpeningRecognitionOption(
      current.assessedLossBroughtForward,
      storedLoss.openingRecognisedAssessedLossAmount,
      storedLoss.openingUnrecognisedAssessedLossAmount,
    );
  }
  document.currentTax = current;

  const storedDeferred = isPlainObject(stored.deferredTax) ? stored.deferredTax : {};
  const deferred = over(defaultDeferredTax(), storedDeferred);
  deferred.items = rowsOr(storedDeferred, 'items', () => defaultDeferredTax().items);
  deferred.schedule = rows(storedDeferred.schedule);
  deferred.priorYearReview = rows(storedDeferred.priorYearReview);
  document.deferredTax = deferred;

  const storedReconciliation = isPlainObject(stored.reconciliation) ? stored.reconciliation : {};
  document.reconciliation = { preparerItems: rows(storedReconciliation.preparerItems) };
  return document;
}
