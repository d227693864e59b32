// The key that makes every spelling of one value the same vault entry.

import { ENTITY_TYPE_RULES, type EntityType } from './entityTypes';
import { collapse, wordPattern } from './textForms';

const trailingStops = /[.,;:]+$/u;

/** Legal-form spellings, each rewritten everywhere, in this order. */
const legalForms: ReadonlyArray<[RegExp, string]> = [
  [wordPattern('\\(\\s*pty\\s*\\)\\s*\\.?\\s*ltd\\b\\.?', 'g'), 'pty ltd'],
  [wordPattern('\\(\\s*proprietary\\s*\\)\\s*limited\\b', 'g'), 'pty ltd'],
  [wordPattern('\\bproprietary\\s+limited\\b', 'g'), 'pty ltd'],
  [wordPattern('\\bpty(?:\\.\\s*|\\s+)ltd\\b\\.?', 'g'), 'pty ltd'],
  [wordPattern('\\bclose\\s+corporation\\b', 'g'), 'cc'],
  [wordPattern('\\bincorporated\\b', 'g'), 'inc'],
  [wordPattern('\\binc\\b\\.?', 'g'), 'inc'],
  [wordPattern('\\blimited\\b', 'g'), 'ltd'],
  [wordPattern('\\bltd\\b\\.?', 'g'), 'ltd'],
];

function organisation(value: string): string {
  let text = collapse(value).toLowerCase().replace(/['’‘]/gu, '').replace(trailingStops, '');
  for (const [pattern, replacement] of legalForms) text = text.replace(pattern, replacement);
  return collapse(text.replace(/[()"“”]/gu, ' ').replace(/&/gu, ' & '));
}

function phone(value: string): string {
  let digits = value.replace(/\D/gu, '');
  if (digits.startsWith('27') && digits.length === 11) digits = `0${digits.slice(2)}`;
  if (digits.startsWith('0027')) digits = `0${digits.slice(4)}`;
  return digits;
}

const ibanShape = /^[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}$/u;

/**
 * An IBAN's letters and digits in capitals, or null when the value is no
 * IBAN: its letters are part of the account, so it is not keyed by its
 * digits alone.
 */
export function iban_form(value: string): string | null {
  const compact = value.replace(/[\s\u00AD\-.()]/gu, '').toUpperCase();
  return ibanShape.test(compact) ? compact : null;
}

/** The value as its type compares it. */
export function normalize_value(type: EntityType, value: string): string {
  switch (ENTITY_TYPE_RULES[type].normalisation) {
    case 'organisation':
      return organisation(value);
    case 'email':
      return value.trim().toLowerCase();
    case 'phone':
      return phone(value);
    case 'digits':
      return (type === 'BankAccount' ? iban_form(value) : null) ?? value.replace(/\D/gu, '');
    case 'registration':
      return value.replace(/\s+/gu, '').toLowerCase();
    case 'plain':
      return collapse(value).toLowerCase().replace(trailingStops, '');
  }
}

/** The vault identity of a value: its key group, ":" and its normalised form. */
export function value_key(type: EntityType, value: string): string {
  return `${ENTITY_TYPE_RULES[type].keyGroup}:${normalize_value(type, value)}`;
}

const genericTail = new Set(['pty', 'ltd', 'cc', 'inc', 'npc', 'trust', 'holdings', 'group', 'management', 'services', 'investments', 'properties']);

/** A normalised organisation name without its trailing generic words (one word always stays). */
export function org_base_name(normalised: string): string {
  const words = normalised.split(' ');
  while (words.length > 1 && genericTail.has(words[words.length - 1]!)) words.pop();
  return words.join(' ');
}
