// Whether a running action's result still belongs on screen. An action
// records, when it starts, the keys of what it works on: the context (which
// engagement file, project, engagement and account), the scope (the section's
// codes, PPE plan, year end, purpose and ledger) and the method inputs. After
// each command it compares them with the keys of the state now; when any
// watched key moved, the result is late and the action stops without a word.

export interface ContextFacts {
  engagementPath: string | null;
  projectId: string | null;
  engagementId: string | null;
  accountId: string | null;
}

export interface ScopeFacts extends Omit<ContextFacts, 'engagementPath'> {
  reconciliationCodes: readonly string[];
  samplingCodes: readonly string[];
  ppePlan: unknown;
  yearEnd: string | null;
  purpose: string;
  ledgerFingerprint: string | null;
}

/** JSON with every object's keys in ascending order, so equal values give equal keys. */
export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map((item) => canonicalJson(item ?? null)).join(',')}]`;
  if (typeof value === 'object' && value !== null) {
    const entries = Object.entries(value as Record<string, unknown>)
      .filter(([, item]) => item !== undefined)
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([key, item]) => `${JSON.stringify(key)}:${canonicalJson(item)}`).join(',')}}`;
  }
  return JSON.stringify(value ?? null);
}

export function contextKey(facts: ContextFacts): string {
  return canonicalJson([facts.engagementPath, facts.projectId, facts.engagementId, facts.accountId]);
}

export function scopeKey(facts: ScopeFacts): string {
  return canonicalJson([
    facts.reconciliationCodes,
    facts.samplingCodes,
    facts.ppePlan ?? null,
    facts.projectId,
    facts.engagementId,
    facts.accountId,
    facts.yearEnd,
    facts.purpose,
    facts.ledgerFingerprint,
  ]);
}

export interface WorkflowKeys {
  context: string;
  scope: string;
  inputs: string;
}

export type WatchedKey = keyof WorkflowKeys;

export function keysUnchanged(recorded: WorkflowKeys, now: WorkflowKeys, watched: readonly WatchedKey[]): boolean {
  return watched.every((key) => recorded[key] === now[key]);
}

/**
 * Records the keys as an action starts; `current()` says, after each
 * command, whether the watched keys are still those.
 */
export function lateResultGuard(read: () => WorkflowKeys, watched: readonly WatchedKey[]) {
  const recorded = read();
  return {
    recorded,
    current: () => keysUnchanged(recorded, read(), watched),
  };
}
