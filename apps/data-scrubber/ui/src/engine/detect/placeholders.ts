// Numbering of placeholders: each type counts up on its own and a number is
// never handed out twice, even after a type change or a hand-edited placeholder.

import type { EntityType } from './entityTypes';

/** What numbering needs of the mapping vault. */
export interface PlaceholderVault {
  counters: Record<string, number>;
  entries: ReadonlyArray<{ placeholder: string }>;
}

/**
 * A new unused placeholder of the type; the type's counter is raised to its number. `used` is every
 * placeholder of the vault's entries, passed by a caller that adds many and keeps it; the new one joins it.
 */
export function allocate_placeholder(vault: PlaceholderVault, type: EntityType, used: Set<string> = new Set(vault.entries.map((entry) => entry.placeholder))): string {
  let number = (vault.counters[type] ?? 0) + 1;
  const text = (n: number) => `${type}-${String(n).padStart(4, '0')}`;
  while (used.has(text(number))) number += 1;
  vault.counters[type] = number;
  used.add(text(number));
  return text(number);
}
