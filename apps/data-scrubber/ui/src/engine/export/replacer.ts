// The replacer of an export run: the vault's replacement rules, and the
// canaries the outputs are verified against, so that a text the rules left
// holding an approved value can be told apart.

import { replacement_rules, verification_canaries, type MappingVault } from '../project';
import { build_replacer, type Replacer } from '../scan';
import type { Canary } from './records';
import { canaries_present } from './verify';

export interface ExportReplacer extends Replacer {
  canaries: readonly Canary[];
  /** True when an approved value is still present in the text (any case, inside words too). */
  leaks(text: string): boolean;
}

export function export_replacer(vault: MappingVault): ExportReplacer {
  const canaries = verification_canaries(vault);
  const replacer = build_replacer(replacement_rules(vault));
  return {
    ruleCount: replacer.ruleCount,
    apply: (text) => replacer.apply(text),
    containsSensitive: (text) => replacer.containsSensitive(text),
    matchesNumberType: (text) => replacer.matchesNumberType(text),
    canaries,
    leaks: (text) => text !== '' && canaries_present(text, canaries).length > 0,
  };
}
