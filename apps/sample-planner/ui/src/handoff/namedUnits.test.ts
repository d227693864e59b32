// The evidence the page asks for lists only the population units the run and
// its preview name (the units selected, those a risk rule matched, the
// residual units left unassigned), with the population's count beside them:
// the side model built from it is the one the whole evidence gives.
import { describe, expect, it } from 'vitest';
import type { JsonObject } from '../records';
import { finalisedPpeProject, finalisedPpeSnapshot, withImportIssues } from './fixture';
import { buildSideModel } from './sideRows';

type Json = JsonObject;
const obj = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

/**
 * A finalised side whose population holds `extra` more units that nothing
 * names, a zero-exposure residual unit left unassigned, and `issues` more
 * import rows with an issue each.
 */
function wholeEvidence(side: 'debits' | 'credits', extra: number, issues: number): Json {
  const base = withImportIssues(finalisedPpeSnapshot({ side, runId: side === 'debits' ? 'R1' : 'R2' }), issues);
  const population = obj(base.population);
  const units = list(population.units).map(obj);
  const lineOf = (n: number) => {
    const first = obj(list(units[0].underlyingLines)[0]);
    return { ...first, identity: { ...obj(first.identity), originalRowNumber: 1000 + n, normalizedRowId: `line-${n}` } };
  };
  const zero = { unitId: 'U-ZERO', absoluteExposure: '0.00', underlyingLines: [lineOf(-1)] };
  const others = Array.from({ length: extra }, (_, n) => ({ unitId: `U-X${n}`, absoluteExposure: '12.34', underlyingLines: [lineOf(n)] }));
  // The unnamed units stand before, between and after the named ones.
  const half = Math.floor(others.length / 2);
  const preview = obj(base.selectionPreview);
  return {
    ...base,
    population: { ...population, units: [...others.slice(0, half), units[0], zero, ...others.slice(half), ...units.slice(1)] },
    selectionPreview: { ...preview, exclusions: { unassignedResidualUnits: ['U-ZERO'] } },
  };
}

/** What the program sends for `evidence` asked with `namedUnitsOnly`. */
function namedUnitsOnly(evidence: Json): Json {
  const run = obj(evidence.sampleRun);
  const preview = obj(evidence.selectionPreview);
  const named = new Set<unknown>([
    ...list(run.selectedUnits).map((u) => obj(u).unitId),
    ...list(obj(preview.riskEvaluation).unitAssessments)
      .map(obj)
      .filter((a) => list(a.matches).length > 0)
      .map((a) => a.unitId),
    ...list(obj(preview.exclusions).unassignedResidualUnits),
  ]);
  const population = obj(evidence.population);
  const units = list(population.units);
  return { ...evidence, population: { ...population, units: units.filter((u) => named.has(obj(u).unitId)) }, populationUnitCount: units.length };
}

describe('evidence with only its named units', () => {
  it.each([
    ['debits', 0, 0],
    ['debits', 400, 250],
    ['credits', 2500, 40],
  ] as const)('gives the whole evidence’s side model (%s, %i more units, %i more issues)', (side, extra, issues) => {
    const whole = wholeEvidence(side, extra, issues);
    const part = namedUnitsOnly(whole);
    // Only the two selected units and the unassigned one travel.
    expect(list(obj(part.population).units).map((u) => obj(u).unitId)).toEqual(['U5', 'U-ZERO', 'U6']);
    const at = '2025-03-04T09:00:00Z';
    const fromWhole = buildSideModel(finalisedPpeProject(), whole, at);
    const fromPart = buildSideModel(finalisedPpeProject(), part, at);
    expect(fromPart).toEqual(fromWhole);
    expect(JSON.stringify(fromPart)).toBe(JSON.stringify(fromWhole));
    expect(fromWhole.populationSummary[0].eligibleItems).toBe(extra + 4);
  });
});
