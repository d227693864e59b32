// Word lists and recognisers the detector leans on: accounting terms that are
// never confidential, row and column labels, context keywords, person-like
// names, identity-number checks and the placeholder shape.

import type { EntityType } from './entityTypes';
import { normalize_value } from './normalize';
import { is_particle, soft_hyphen_forms, wordPattern } from './textForms';

const accountingTerms = new Set([
  'revenue', 'sales', 'debtors', 'creditors', 'trade receivables', 'trade payables', 'trade and other receivables',
  'trade and other payables', 'ppe', 'property, plant and equipment', 'property plant and equipment', 'fixed assets',
  'inventory', 'inventories', 'biological assets', 'cash', 'bank', 'cash and cash equivalents', 'vat', 'depreciation',
  'amortisation', 'amortization', 'tax', 'taxation', 'income tax', 'deferred tax', 'loan', 'loans', 'intercompany',
  'related party', 'related parties', 'director loan', 'directors loan', 'asset class', 'farm equipment',
  'delivery vehicle', 'delivery vehicles', 'computer equipment', 'office equipment', 'buildings', 'land',
  'land and buildings', 'vehicles', 'motor vehicles', 'cost', 'accumulated depreciation', 'carrying amount',
  'useful life', 'residual value', 'total', 'subtotal', 'balance', 'opening balance', 'closing balance',
  'current assets', 'non-current assets', 'current liabilities', 'non-current liabilities', 'equity',
  'retained earnings', 'share capital', 'gross profit', 'net profit', 'profit before tax', 'interest',
  'interest received', 'interest paid', 'salaries', 'wages', 'salaries and wages', 'rent', 'insurance',
  'repairs and maintenance', 'bank charges', 'audit fees', 'accounting fees', 'general expenses', 'sundry expenses',
]);

/** Whether the value, plainly normalised, is an everyday accounting term. */
export function is_accounting_term(value: string): boolean {
  return accountingTerms.has(normalize_value('Sensitive', value));
}

const labelRules: ReadonlyArray<[RegExp, EntityType]> = [
  [wordPattern('^client\\b'), 'Client'],
  [wordPattern('^(?:customer|debtor)\\b'), 'Customer'],
  [wordPattern('^(?:supplier|creditor|vendor)\\b'), 'Supplier'],
  [
    wordPattern('^(?:related\\s+party|holding\\s+company|subsidiary|intercompany|loan\\s+from|loan\\s+to|director\\s+of|group\\s+company)\\b'),
    'Company',
  ],
  [wordPattern('^director\\b'), 'Director'],
  [wordPattern('^(?:employee|payroll|staff\\s+member)\\b'), 'Employee'],
  [
    wordPattern(
      '^(?:contact\\s+person|contact|prepared\\s+by|reviewed\\s+by|compiled\\s+by|manager|partner|shareholder|trustee|member|owner|beneficiary)\\b',
    ),
    'Person',
  ],
  // A column or row headed as a person's name holds names: "Name" alone (not
  // "Name of supplier"), and labels that start with full name, surname or
  // first name.
  [wordPattern('^(?:names?$|full\\s+names?\\b|surnames?\\b|first\\s+names?\\b)'), 'Person'],
  [wordPattern('^(?:physical\\s+address|postal\\s+address|street\\s+address|registered\\s+address|address|posbus)\\b'), 'Address'],
  [wordPattern('^bank(?:\\s+name)?$'), 'BankAccount'],
];

/** The type of value a row or column label announces, or null. */
export function label_type(label: string): EntityType | null {
  const bare = label.replace(/\s*[:\-–]\s*$/u, '').trim();
  if (bare === '' || bare.length > 40) return null;
  for (const [pattern, type] of labelRules) if (pattern.test(bare)) return type;
  return null;
}

/** Context keywords, each a case-insensitive whole-word pattern. */
export const keywords = {
  phone: wordPattern('\\b(?:tel|telephone|phone|cell|cellphone|mobile|fax|faks|contact\\s+number|selfoon)\\b'),
  vat: wordPattern('\\b(?:vat(?:\\s+(?:no|number|nr|reg|registration))?|btw)\\b'),
  tax: wordPattern('\\b(?:income\\s+tax|tax\\s+(?:no|number|nr|ref|reference)|sars(?:\\s+tax)?(?:\\s+(?:no|number|ref))?|belasting)\\b'),
  identity: wordPattern('\\b(?:id|identity|identiteit|identiteits)(?:\\s+(?:no|number|nr))?\\b'),
  bankName: wordPattern(
    '\\b(?:absa|fnb|first\\s+national\\s+bank|standard\\s+bank|nedbank|capitec|investec|african\\s+bank|tymebank|bidvest\\s+bank)\\b',
  ),
  // "Bank account", "Bank acc no", "Bank a/c", "Banking details" and their
  // Afrikaans forms head the commonest column of account numbers.
  accountNumber: wordPattern(
    '\\b(?:(?:acc|account|a/c)\\s+(?:no|number|nr)|bank\\s+(?:account|acc|a/c)|bank(?:ing)?\\s+details|rekening|rekeningnommer|bankrekening|bankrekeningnommer|current\\s+account|cheque\\s+account|savings\\s+account|iban)\\b',
  ),
  ledgerCode: wordPattern(
    '\\b(?:gl|general\\s+ledger|account\\s+code|gl\\s+account|nominal|nominal\\s+code|chart\\s+of\\s+accounts|trial\\s+balance|tb)\\b',
  ),
  assetCode: wordPattern(
    '\\b(?:asset\\s+(?:code|id|no|number|register)|item(?:\\s+(?:code|no|number))?|barcode|sku|stock\\s+code|far\\s+code|fixed\\s+asset\\s+(?:code|no|number|register)|register|kosprys|cost\\s+centre|serial(?:\\s+(?:no|number))?|depreciation|additions|disposals)\\b',
  ),
} as const;

const initial = /^\p{Lu}\.?$/u;
// A capitalised name word: a capital, then letters, apostrophes, full stops or
// hyphens, with at least one small letter so that a run of capitals (an
// abbreviation or initials) is not taken for a name.
const nameWord = /^\p{Lu}[\p{L}'’.-]*$/u;
const smallLetter = /\p{Ll}/u;

function isNameWord(word: string): boolean {
  return is_particle(word) || initial.test(word) || (nameWord.test(word) && smallLetter.test(word));
}

/** Whether the value reads as a person's name: 1 to 5 capitalised name words, particles or initials. */
export function looks_like_person_name(value: string): boolean {
  return soft_hyphen_forms(value).some((form) => {
    const words = form === '' ? [] : form.split(' ');
    return words.length >= 1 && words.length <= 5 && words.every(isNameWord);
  });
}

export type SaIdStatus = 'valid' | 'date-plausible' | 'invalid';

function luhn(digits: string): boolean {
  let sum = 0;
  for (let i = 0; i < digits.length; i++) {
    let d = Number(digits[digits.length - 1 - i]);
    if (i % 2 === 1) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
  }
  return sum % 10 === 0;
}

/** Whether the value's digits form a South African identity number. */
export function sa_id_status(value: string): SaIdStatus {
  const digits = value.replace(/\D/gu, '');
  if (digits.length !== 13) return 'invalid';
  const month = Number(digits.slice(2, 4));
  const day = Number(digits.slice(4, 6));
  if (month < 1 || month > 12 || day < 1 || day > 31) return 'invalid';
  return luhn(digits) ? 'valid' : 'date-plausible';
}

const placeholderShape = /^[A-Za-z][A-Za-z0-9]*-[0-9]{1,6}$/;

/** Whether the text has the shape of a placeholder (`Client-0001`). */
export function is_placeholder_shape(text: string): boolean {
  return placeholderShape.test(text);
}
