// Which stage of the wizard can be reached, and why not.

import type { LayoutMapping, LayoutReading, OpenedWorkbook } from '../records';

export type Stage = 'open' | 'layout' | 'review' | 'export';

export const stages: ReadonlyArray<{ stage: Stage; number: number; label: string }> = [
  { stage: 'open', number: 1, label: 'Open' },
  { stage: 'layout', number: 2, label: 'Layout' },
  { stage: 'review', number: 3, label: 'Review' },
  { stage: 'export', number: 4, label: 'Export' },
];

export interface StageInputs {
  opened: OpenedWorkbook | null;
  mapping: LayoutMapping | null;
  applied: LayoutReading | null;
  populationConfirmed: boolean;
  busy: boolean;
}

export interface StageAccess {
  reachable: boolean;
  /** Why the stage cannot be reached; null when reachable or when there is no reason to give. */
  reason: string | null;
}

export const isLegacyInspection = (opened: OpenedWorkbook | null) => !!opened?.legacyInspection;

export function stageAccess(stage: Stage, s: StageInputs): StageAccess {
  const hasLayout = !!s.opened && !!s.mapping;
  const legacy = isLegacyInspection(s.opened);
  const resolved = !!s.applied && s.applied.stillNeeded.length === 0;
  const reviewable = hasLayout && !legacy && !!s.applied;
  const reachable =
    stage === 'open' ||
    (stage === 'layout' && hasLayout) ||
    (stage === 'review' && reviewable) ||
    (stage === 'export' && reviewable && s.populationConfirmed && !s.busy && resolved);
  if (reachable) return { reachable, reason: null };
  return { reachable, reason: blockedReason(stage, s, hasLayout, legacy) };
}

function blockedReason(stage: Stage, s: StageInputs, hasLayout: boolean, legacy: boolean): string | null {
  if (stage === 'open') return null;
  if (!hasLayout) return 'Open a workbook first';
  if (stage === 'layout') return null;
  if (legacy) return 'Legacy source inspection only';
  if (!s.applied) return 'Confirm the layout first';
  if (stage === 'review') return null;
  if (s.applied.stillNeeded.length > 0) return 'Resolve the reading in Layout first';
  if (!s.populationConfirmed) return 'Confirm the population first';
  return null;
}
