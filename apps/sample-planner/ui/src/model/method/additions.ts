// Amount-band strata and manual additions: what the two small forms of the
// method screen add to the draft.

import type { JsonObject } from '../../records';
import { amountBound, nowText, readWholeNumber } from './entry';

export interface StratumForm {
  stratumId: string;
  name: string;
  minimumInclusive: string;
  maximumExclusive: string;
  requestedSize: string;
}

export const emptyStratumForm: StratumForm = { stratumId: '', name: '', minimumInclusive: '', maximumExclusive: '', requestedSize: '' };

/** The stratum the form makes; throws the refusal to show. A bound that does not read goes as typed, for the engine to refuse. */
export function stratumFromForm(form: StratumForm): JsonObject {
  if (form.stratumId.trim() === '' || form.name.trim() === '') throw new Error('Stratum ID and name are required.');
  const minimumInclusive = amountBound(form.minimumInclusive);
  const maximumExclusive = amountBound(form.maximumExclusive);
  const requestedSize = readWholeNumber(form.requestedSize, 'Requested representative residual stratum count');
  return {
    stratumId: form.stratumId.trim(),
    name: form.name.trim(),
    membership: { membership: 'amount_band', minimumInclusive, maximumExclusive },
    requestedSize,
  };
}

export interface ManualForm {
  unitId: string;
  reason: string;
}

export const emptyManualForm: ManualForm = { unitId: '', reason: '' };

const object = (value: unknown): JsonObject | null =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : null;

/**
 * The unit ids of the last built debit and credit populations, or null when
 * no population is built for the current scope.
 */
export function builtUnitIds(preview: JsonObject | null): Set<string> | null {
  if (!preview) return null;
  const ids = new Set<string>();
  let built = false;
  for (const side of [object(preview.debit), object(preview.credit)]) {
    const population = object(side?.population);
    if (!population) continue;
    built = true;
    for (const unit of Array.isArray(population.units) ? population.units : []) {
      const id = object(unit)?.unitId;
      if (typeof id === 'string') ids.add(id);
    }
  }
  return built ? ids : null;
}

/** The addition the form makes, or the form's error line. The same unit may be added twice. */
export function manualAddition(
  form: ManualForm,
  builtIds: Set<string> | null,
  actor: string,
  now: Date = new Date(),
): { addition: JsonObject } | { error: string } {
  const unitId = form.unitId.trim();
  const reason = form.reason.trim();
  if (unitId === '' || reason === '') return { error: 'Manual unit ID and reason are required.' };
  if (!builtIds) return { error: 'Build the debit and credit populations first, then add a stable unit ID from that list.' };
  if (!builtIds.has(unitId)) {
    return { error: 'That unit ID is not in this population. Add only a stable unit ID from the built sample list.' };
  }
  return { addition: { unitId, actor, reason, addedAt: nowText(now) } };
}
