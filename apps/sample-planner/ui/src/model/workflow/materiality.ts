// The warning on a finalised run whose materiality has since moved: the
// figures recorded in the run's latest snapshot against the engagement's
// current ones, compared in whole cents (exact, on BigInt; digits past the
// cents are dropped, never rounded), or as text where a figure is not a
// plain decimal.

import type { JsonObject } from '../../records';

/** A decimal text in cents, or null when it is not one ("" reads as 0). */
export function materialityCents(text: string): bigint | null {
  const trimmed = text.trim();
  if (trimmed === '') return 0n;
  const negative = trimmed.startsWith('-');
  const digits = negative ? trimmed.slice(1) : trimmed;
  const point = digits.indexOf('.');
  const whole = point < 0 ? digits : digits.slice(0, point);
  const fraction = point < 0 ? '' : digits.slice(point + 1);
  if (!/^\d*$/.test(whole) || !/^\d*$/.test(fraction) || whole + fraction === '') return null;
  const cents = BigInt(whole === '' ? '0' : whole) * 100n + BigInt(fraction.slice(0, 2).padEnd(2, '0'));
  return negative ? -cents : cents;
}

/** Whether two recorded figures differ: in cents when both read as decimals, else as text. */
export function figuresDiffer(recorded: string, current: string): boolean {
  const a = materialityCents(recorded);
  const b = materialityCents(current);
  return a !== null && b !== null ? a !== b : recorded !== current;
}

const object = (value: unknown): JsonObject =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : {};
const figure = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));

/** The account's materiality in force: its override amount, else the engagement's performance materiality. */
export function sectionMaterialityInForce(account: JsonObject, engagement: JsonObject): string {
  const specific = object(account.specificMateriality);
  if (specific.source === 'override') return figure(specific.amount);
  return figure(object(engagement.details).performanceMateriality);
}

/**
 * One line per figure that moved since the snapshot was finalised; none
 * without a snapshot or an engagement, for a snapshot of another engagement,
 * or when its account has left the engagement.
 */
export function materialityChangeLines(snapshot: JsonObject | null, engagement: JsonObject | null): string[] {
  if (!snapshot || !engagement) return [];
  const facts = object(snapshot.engagement);
  if (figure(facts.engagementId) !== figure(engagement.engagementId)) return [];
  const accounts = Array.isArray(engagement.accounts) ? (engagement.accounts as unknown[]).map(object) : [];
  const account = accounts.find((a) => figure(a.accountId) === figure(facts.accountId));
  if (!account) return [];
  const then = object(facts.details);
  const now = object(engagement.details);
  const pairs: [string, string, string][] = [
    ['Overall materiality', figure(then.overallMateriality), figure(now.overallMateriality)],
    ['Performance materiality', figure(then.performanceMateriality), figure(now.performanceMateriality)],
    ['Section materiality', figure(facts.specificMateriality), sectionMaterialityInForce(account, engagement)],
  ];
  return pairs
    .filter(([, recorded, current]) => figuresDiffer(recorded, current))
    .map(([label, recorded, current]) => `${label}: finalised R${recorded}; current R${current}.`);
}

export interface MaterialityWarning {
  heading: string;
  changes: string;
  advice: string;
}

export function materialityWarning(snapshot: JsonObject | null, engagement: JsonObject | null): MaterialityWarning | null {
  const lines = materialityChangeLines(snapshot, engagement);
  if (lines.length === 0) return null;
  return {
    heading: 'Materiality changed after this run was finalised.',
    changes: lines.join(' '),
    advice:
      'The saved sample and export retain their original basis. Review whether a new revision is needed before relying on this run.',
  };
}
