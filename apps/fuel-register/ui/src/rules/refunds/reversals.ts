// Whether a purchase invoice was reversed: its ledger routes and the
// mirror-image reversals that void them, checked strictly. Anything that
// does not add up keeps the full invoice and asks for review.

import type { LitreMovement } from '../ledger/ledger';

export type ReversalStatus = 'none' | 'partial' | 'full' | 'invalid';

export const REVERSAL_STATUS_TEXT: Record<ReversalStatus, string> = {
  full: 'Reversed: excluded from totals',
  partial: 'Partially reversed: full invoice retained; review required',
  invalid: 'Invalid reversal evidence: full invoice retained; review required',
  none: 'Included',
};

const same = (a: unknown, b: unknown): boolean => (a ?? null) === (b ?? null);

export function purchaseReversalStatus(purchase: { id: string; litresMl?: unknown }, movements: readonly LitreMovement[]): ReversalStatus {
  const routes = movements.filter((m) => m.purchaseId === purchase.id && (m.type === 'purchase' || m.type === 'garage_fill') && m.status !== 'draft');
  const routeIds = new Set(routes.map((r) => r.id));
  const voidIds = new Set(routes.map((r) => r.voidedByMovementId).filter((v): v is string => typeof v === 'string'));
  const reversals = movements.filter(
    (m) => m.type === 'reversal' && (m.purchaseId === purchase.id || (typeof m.reversesMovementId === 'string' && routeIds.has(m.reversesMovementId)) || voidIds.has(m.id)),
  );
  const occurrences = new Map<string, number>();
  for (const m of movements) occurrences.set(m.id, (occurrences.get(m.id) ?? 0) + 1);
  const once = (id: string) => occurrences.get(id) === 1;
  const reversalIds = new Set(reversals.map((r) => r.id));
  const matched = new Set<LitreMovement>();
  for (const route of routes) {
    if (route.status !== 'voided') {
      const named = reversals.some((r) => r.reversesMovementId === route.id) || (typeof route.voidedByMovementId === 'string' && route.voidedByMovementId !== '');
      if (named || reversalIds.has(route.voidedByMovementId as string)) return 'invalid';
      continue;
    }
    const candidates = reversals.filter((r) => r.id === route.voidedByMovementId);
    const reversal = candidates.length === 1 ? candidates[0]! : undefined;
    if (
      !reversal ||
      !once(route.id) ||
      !once(reversal.id) ||
      reversal.status !== 'posted' ||
      reversal.reversesMovementId !== route.id ||
      !same(reversal.purchaseId, route.purchaseId) ||
      reversal.date !== route.date ||
      reversal.litresMl !== route.litresMl ||
      !(typeof reversal.litresMl === 'number' && reversal.litresMl > 0) ||
      !same(reversal.sheetId, route.sheetId) ||
      !same(reversal.sheetRowId, route.sheetRowId) ||
      !same(reversal.tankWeekId, route.tankWeekId) ||
      !same(reversal.evidenceId, route.evidenceId) ||
      reversal.sourceAccountId !== route.destinationAccountId ||
      reversal.destinationAccountId !== route.sourceAccountId
    )
      return 'invalid';
    matched.add(reversal);
  }
  if (reversals.some((r) => !matched.has(r))) return 'invalid';
  if (matched.size === 0) return 'none';
  const q = purchase.litresMl;
  const routed = routes.reduce((s, r) => s + (typeof r.litresMl === 'number' ? r.litresMl : 0), 0);
  if (typeof q !== 'number' || !Number.isFinite(q) || q <= 0 || routed > q) return 'invalid';
  if (routed < q) return 'partial';
  return routes.every((r) => r.status === 'voided') ? 'full' : 'partial';
}
