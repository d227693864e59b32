// Performance materiality as the clerk types it and as the field shows it.
// The amount is held as exact whole cents from the text itself, never through
// a binary fraction.

import { formatCents, MAX_EXACT_CENTS } from '../report/journalValues';
import type { BackupSettings } from './selection';

const AMOUNT = /^(\d+)(?:\.(\d{1,2}))?$/;
// A comma before one or two final digits is a decimal comma: refused rather
// than read as thousands, which would give a hundred times the amount.
const DECIMAL_COMMA = /,\d{1,2}$/;

/**
 * The typed amount in whole cents, or null: digits with an optional point
 * and one or two decimals, above zero; blanks, no-break spaces and
 * apostrophes anywhere, one leading R and thousands commas are ignored.
 */
export function parseMaterialityText(typed: string): number | null {
  const trimmed = typed.trim();
  if (trimmed === '') return null;
  let text = trimmed.replace(/[\s\u00a0']/g, '').replace(/^[Rr]/, '');
  if (DECIMAL_COMMA.test(text)) return null;
  text = text.replace(/,/g, '');
  const match = AMOUNT.exec(text);
  if (!match) return null;
  const cents = BigInt(match[1]!) * 100n + BigInt((match[2] ?? '').padEnd(2, '0'));
  if (cents <= 0n || cents > BigInt(MAX_EXACT_CENTS)) return null;
  return Number(cents);
}

/**
 * Why the typed text gives no materiality, said at the field; null when it
 * gives one.
 */
export function materialityProblem(typed: string): string | null {
  if (parseMaterialityText(typed) !== null) return null;
  const trimmed = typed.trim();
  if (trimmed === '') return 'Enter performance materiality, for example R 1,000,000.00.';
  const text = trimmed.replace(/[\s\u00a0']/g, '').replace(/^[Rr]/, '');
  if (DECIMAL_COMMA.test(text)) return `"${trimmed}" has a comma before its last digits. Write any cents after a point, for example R 1,000,000.00.`;
  const match = AMOUNT.exec(text.replace(/,/g, ''));
  if (match) {
    const cents = BigInt(match[1]!) * 100n + BigInt((match[2] ?? '').padEnd(2, '0'));
    if (cents <= 0n) return 'Performance materiality must be above zero.';
    return `"${trimmed}" is more than the largest amount this program holds exactly, ${formatRands(MAX_EXACT_CENTS)}.`;
  }
  return `"${trimmed}" is not an amount in rand. Type digits, with a point before any cents, for example R 1,000,000.00.`;
}

/** "R 1,000,000.00": R, a space, comma thousands and two decimals. */
export function formatRands(cents: number): string {
  return `R ${formatCents(cents)}`;
}

/** The plain amount in rands: no grouping, no trailing zeros after the point ("1234.5", "1000000"). */
export function plainRands(cents: number): string {
  const negative = cents < 0;
  const digits = BigInt(Math.abs(cents)).toString().padStart(3, '0');
  const fraction = digits.slice(-2).replace(/0+$/, '');
  const whole = digits.slice(0, -2);
  return `${negative ? '-' : ''}${whole}${fraction === '' ? '' : `.${fraction}`}`;
}

/** What the materiality field shows: the plain amount while focused, else the rand text; unreadable text as typed. */
export function materialityFieldText(typed: string, focused: boolean): string {
  const cents = parseMaterialityText(typed);
  if (cents === null) return typed;
  return focused ? plainRands(cents) : formatRands(cents);
}

/** The settings an import flags with: a materiality still at 0 comes from the text as typed (0 if unreadable). */
export function settingsForImport(settings: BackupSettings, materialityText: string): BackupSettings {
  if (settings.performanceMaterialityCents !== 0) return settings;
  return { ...settings, performanceMaterialityCents: parseMaterialityText(materialityText) ?? 0 };
}
