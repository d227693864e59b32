// The groupings the explanation section proposes before the auditor explains
// the remaining differences line by line: lines of one account family whose
// remainders cancel (the movement review's family words and bounded
// candidate search), then balance-sheet lines with equal and opposite
// remainders. Leads only, never stored: recomputed from the lines and the
// section, with a rejected grouping hidden while its lines stay the same.

import { parseExactAmount } from '@ledvik/ui-shared/opening-balance';
import type { ComparisonRow } from '../comparison/comparison';
import { compareIds, findMovementCandidates, movementFamily, type MovementGroup } from '../movements/candidates';
import type { ExplanationPaper } from '../sections/records';
import { decisionCurrent, lineExplanationState, type IncomeKeys } from './paper';

export interface ExplanationSuggestion {
  id: string;
  keys: string[];
  kind: 'reclassification' | 'priorYearAdjustment';
  family: string;
  basis?: 'exactOffset';
  status: 'suggested' | 'ambiguous';
  reason: string;
}

/** Each source row's class by the closing-basis review, by row id; only "balanceSheet" matters here. */
export interface RowClasses {
  prior: ReadonlyMap<string, string>;
  client: ReadonlyMap<string, string>;
}

export const EXACT_OFFSET = 'exact offset';
const PAIR_REASON =
  'These two balance-sheet differences offset exactly. Matching amounts alone do not prove a reclassification; check the presentation and record your reason.';
const SEVERAL_REASON =
  'Several balance-sheet differences have matching opposite amounts. More than one pairing fits; choose the accounts and check the presentation.';

const labelOf = (line: ComparisonRow | undefined, key: string) =>
  line === undefined ? key : line.code !== '' ? line.code : line.description !== '' ? line.description : key;

function familyReason(kind: ExplanationSuggestion['kind'], status: ExplanationSuggestion['status'], family: string, labels: string): string {
  const what = kind === 'priorYearAdjustment' ? 'prior-year adjustment' : 'reclassification';
  if (status === 'ambiguous') return `Possible ${family} ${what} (${labels}), but more than one grouping fits. Choose the accounts yourself.`;
  if (kind === 'priorYearAdjustment')
    return `Possible prior-year adjustment (${labels}): an income or expense difference offsets a balance-sheet difference in related ${family} accounts.`;
  return `Possible ${family} reclassification (${labels}). These differences offset.`;
}

/** The suggested groupings of the lines: family suggestions first, then equal-and-opposite ones; raises a code. */
export function explanationSuggestions(
  lines: readonly ComparisonRow[],
  section: ExplanationPaper | null | undefined,
  incomeKeys: IncomeKeys,
  classes: RowClasses,
): ExplanationSuggestion[] {
  const byKey = new Map(lines.map((line) => [line.key, line]));
  const hidden = new Set(
    (section?.decisions ?? []).filter((d) => d.status === 'rejected' && decisionCurrent(d, byKey, incomeKeys)).map((d) => d.id),
  );
  const open: { line: ComparisonRow; remainder: string; units: bigint }[] = [];
  for (const line of lines) {
    const remainder = lineExplanationState(line, section, byKey, incomeKeys).remaining;
    if (remainder === null) continue;
    const units = parseExactAmount(remainder);
    if (units !== 0n) open.push({ line, remainder, units });
  }

  // Family groups: a line whose rows name exactly one family.
  const groups: MovementGroup[] = [];
  for (const { line, remainder } of open) {
    const descriptions = [...line.auditedRows, ...line.clientRows].map((row) => row.description);
    const families = new Set(descriptions.map(movementFamily).filter((f): f is string => f !== null));
    if (families.size !== 1) continue;
    groups.push({
      id: line.key,
      priorRowIds: [],
      clientRowIds: [],
      priorDerived: '0',
      clientDerived: '0',
      difference: remainder,
      rawDifference: remainder,
      category: 'other',
      family: [...families][0],
      descriptions,
    });
  }
  const candidates = findMovementCandidates(groups).candidates.filter((c) => !hidden.has(c.id));
  const uses = new Map<string, number>();
  for (const c of candidates) for (const key of c.groupIds) uses.set(key, (uses.get(key) ?? 0) + 1);
  const suggestions: ExplanationSuggestion[] = candidates.map((c) => {
    const income = c.groupIds.filter((key) => incomeKeys.has(key)).length;
    const kind = income > 0 && income < c.groupIds.length ? 'priorYearAdjustment' : 'reclassification';
    const status = c.groupIds.some((key) => (uses.get(key) ?? 0) > 1) ? 'ambiguous' : 'suggested';
    const labels = c.groupIds.map((key) => labelOf(byKey.get(key), key)).join(', ');
    return { id: c.id, keys: [...c.groupIds], kind, family: c.family, status, reason: familyReason(kind, status, c.family, labels) };
  });

  // Equal and opposite: balance-sheet lines outside the family suggestions, by the size of their remainder.
  const inFamily = new Set(suggestions.flatMap((s) => s.keys));
  const sizes = new Map<bigint, { positive: string[]; negative: string[] }>();
  for (const { line, units } of open) {
    if (inFamily.has(line.key) || incomeKeys.has(line.key)) continue;
    const rows = line.auditedRows.length + line.clientRows.length;
    const balanceSheet =
      line.auditedRows.every((row) => classes.prior.get(row.id) === 'balanceSheet') &&
      line.clientRows.every((row) => classes.client.get(row.id) === 'balanceSheet');
    if (rows === 0 || !balanceSheet) continue;
    const size = units < 0n ? -units : units;
    let entry = sizes.get(size);
    if (!entry) sizes.set(size, (entry = { positive: [], negative: [] }));
    (units > 0n ? entry.positive : entry.negative).push(line.key);
  }
  for (const { positive, negative } of sizes.values()) {
    if (positive.length === 0 || negative.length === 0) continue;
    const keys = [...positive, ...negative].sort(compareIds);
    const id = keys.join('|');
    if (hidden.has(id)) continue;
    const pair = keys.length === 2;
    suggestions.push({
      id,
      keys,
      kind: 'reclassification',
      family: EXACT_OFFSET,
      basis: 'exactOffset',
      status: pair ? 'suggested' : 'ambiguous',
      reason: pair ? PAIR_REASON : SEVERAL_REASON,
    });
  }
  return suggestions;
}
