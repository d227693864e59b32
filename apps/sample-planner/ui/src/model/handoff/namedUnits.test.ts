// The evidence the page asks for lists only the population units the run and
// its preview name (the units selected, those a risk rule matched, the
// residual units left unassigned), with the population's count beside them:
// the side model built from it is the one the whole evidence gives.
import { describe, expect, it } from 'vitest';
import type { JsonObject } from '../../records';
import { finalisedPpeProject, finalisedPpeSnapshot, withImportIssues } from './fixture';
import { buildSideModel, ImportIssueLists, rowsNotLoaded } from './sideRows';
import { SideModels } from './exportBuild';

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
  // Every unit is assessed; only the matched ones name it.
  const risk = obj(preview.riskEvaluation);
  const unmatched = (id: string) => ({ unitId: id, matches: [], totalScore: 0 });
  const assessments = [...others.slice(0, half).map((u) => unmatched(u.unitId)), unmatched('U5'), ...list(risk.unitAssessments), unmatched('U-ZERO'), ...others.slice(half).map((u) => unmatched(u.unitId))];
  return {
    ...base,
    population: { ...population, units: [...others.slice(0, half), units[0], zero, ...others.slice(half), ...units.slice(1)] },
    selectionPreview: { ...preview, exclusions: { unassignedResidualUnits: ['U-ZERO'] }, riskEvaluation: { ...risk, unitAssessments: assessments } },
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
  const risk = obj(preview.riskEvaluation);
  return {
    ...evidence,
    population: { ...population, units: units.filter((u) => named.has(obj(u).unitId)) },
    // Of the assessments, those with a match.
    selectionPreview: { ...preview, riskEvaluation: { ...risk, unitAssessments: list(risk.unitAssessments).filter((a) => list(obj(a).matches).length > 0) } },
    populationUnitCount: units.length,
  };
}

describe('evidence with only its named units', () => {
  it.each([
    ['debits', 0, 0],
    ['debits', 400, 250],
    ['credits', 2500, 40],
  ] as const)('gives the whole evidence’s side model (%s, %i more units, %i more issues)', (side, extra, issues) => {
    const whole = wholeEvidence(side, extra, issues);
    const part = namedUnitsOnly(whole);
    // Only the two selected units and the unassigned one travel, and the one assessment with a match.
    expect(list(obj(part.population).units).map((u) => obj(u).unitId)).toEqual(['U5', 'U-ZERO', 'U6']);
    expect(list(obj(obj(part.selectionPreview).riskEvaluation).unitAssessments).map((a) => obj(a).unitId)).toEqual(['U6']);
    const at = '2025-03-04T09:00:00Z';
    const fromWhole = buildSideModel(finalisedPpeProject(), whole, at);
    const fromPart = buildSideModel(finalisedPpeProject(), part, at);
    expect(fromPart).toEqual(fromWhole);
    expect(JSON.stringify(fromPart)).toBe(JSON.stringify(fromWhole));
    expect(fromWhole.populationSummary[0].eligibleItems).toBe(extra + 4);
  });
});

const text = (v: unknown): string | null => (typeof v === 'string' ? v : null);

/**
 * What the program sends for `evidence` asked with `sideModelRowsOnly`: the
 * rows with an issue, blocked or excluded, and the first admitted row of each
 * account code, each with only the members a side reads (the others as the
 * row writer writes them absent; of an admitted row there for its issues
 * alone, only its source position of its normalised fields); with `held`,
 * none, saying so.
 */
function sideModelRowsOnly(evidence: Json, held = false): Json {
  const accepted = obj(evidence.acceptedImport);
  const imported = obj(accepted.import);
  const withRows = (rows: Json[]): Json => ({ ...evidence, acceptedImport: { ...accepted, import: { ...imported, rows } } });
  if (held) return { ...withRows([]), importRowsLeftOut: true };
  const codes = new Set<string>();
  const rows: Json[] = [];
  for (const row of list(imported.rows).map(obj)) {
    const classification = text(row.classification);
    const excluded = classification === 'structural_excluded' || classification === 'user_excluded';
    const n = obj(row.normalized);
    const code = text(n.accountCode);
    const first = !excluded && code !== null && !codes.has(code);
    if (first) codes.add(code);
    const notAdmitted = excluded || classification === 'blocked';
    if (list(row.issues).length === 0 && !notAdmitted && !first) continue;
    const orNull = (v: unknown) => (notAdmitted || first ? (v ?? null) : null);
    rows.push({
      identity: row.identity,
      originalMappedValues: [],
      normalized: {
        ...(n.sourceRowIdentity ? { sourceRowIdentity: n.sourceRowIdentity } : {}),
        dates: notAdmitted || first ? n.dates : {},
        journalNumber: orNull(n.journalNumber),
        documentNumber: orNull(n.documentNumber),
        batchNumber: null,
        description: orNull(n.description),
        accountCode: orNull(n.accountCode),
        accountName: orNull(n.accountName),
        accountSectionRow: null,
        accountCodeSynthesised: false,
        counterparty: null,
        currency: orNull(n.currency),
        customRisk: {},
        amount: orNull(n.amount),
      },
      issues: row.issues,
      userExclusionDecision: orNull(row.userExclusionDecision),
      structuralInclusionOverride: orNull(row.structuralInclusionOverride),
      classification: row.classification,
    });
  }
  return withRows(rows);
}

/** A value with every object member that holds null left out, at any depth (a null in a list stays). */
function withoutNullMembers(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(withoutNullMembers);
  if (!value || typeof value !== 'object') return value;
  return Object.fromEntries(
    Object.entries(value as Json)
      .filter(([, member]) => member !== null)
      .map(([name, member]) => [name, withoutNullMembers(member)]),
  );
}

/** What the program sends for `evidence` asked with `rowNullsLeftOut` too: its import rows without their null members. */
function rowNullsLeftOut(evidence: Json): Json {
  const accepted = obj(evidence.acceptedImport);
  const imported = obj(accepted.import);
  return { ...evidence, acceptedImport: { ...accepted, import: { ...imported, rows: list(imported.rows).map(withoutNullMembers) } } };
}

/**
 * `evidence` whose import also holds admitted rows of codes met before and a
 * new one, two of them with an issue, each row with members no side reads; `scoped` false takes the
 * scope's codes away, so that the tie-out takes the admitted codes of the rows.
 */
function withMoreRows(evidence: Json, scoped: boolean): Json {
  const accepted = obj(evidence.acceptedImport);
  const imported = obj(accepted.import);
  const rows = list(imported.rows).map(obj);
  const like = (n: number, code: string): Json => ({
    ...rows[0],
    identity: { ...obj(rows[0].identity), originalRowNumber: 500 + n, normalizedRowId: `row-${500 + n}` },
    normalized: { ...obj(rows[0].normalized), accountCode: code, description: `Extra ${n}` },
  });
  // Admitted rows with an issue, of codes met before: one placed by its ledger position.
  const reviewed = (n: number, code: string): Json => ({
    ...like(n, code),
    classification: 'review',
    issues: [{ severity: 'review', code: 'duplicate_document_reference', field: 'document_number', message: `Document reference 'inv${n}' occurs on multiple source rows.` }],
  });
  const placed = reviewed(6, '1210');
  placed.normalized = {
    ...obj(placed.normalized),
    sourceRowIdentity: { workbookFingerprint: 'f'.repeat(64), sheetName: 'General Ledger', originalRowNumber: 506, continuationRows: [], normalizedRowId: 'ledger-506' },
  };
  const extra = [like(0, '1200'), like(1, '1210'), like(2, ' 1200 '), like(3, '1210'), like(4, '1300'), reviewed(5, '1200'), placed];
  const noisy = [...rows, ...extra].map((row) => ({
    ...row,
    originalMappedValues: [{ field: 'description', value: { kind: 'text', raw: 'As typed', formula: null } }],
    normalized: { ...obj(row.normalized), counterparty: 'Kopano Traders', customRisk: { weekend: 'yes' }, sourceAmountEvidence: { cells: [] } },
  }));
  const out: Json = { ...evidence, acceptedImport: { ...accepted, import: { ...imported, rows: noisy } } };
  if (!scoped) {
    out.sectionScope = null;
    out.populationDefinition = { ...obj(evidence.populationDefinition), accountCodes: [] };
  }
  return out;
}

describe('evidence with only the rows its side model reads', () => {
  it.each([
    ['debits', true, 0],
    ['credits', false, 0],
    ['debits', false, 300],
  ] as const)('gives the whole evidence’s side model (%s, scoped %s, %i more issues)', (side, scoped, issues) => {
    const whole = withMoreRows(wholeEvidence(side, 40, issues), scoped);
    const part = sideModelRowsOnly(namedUnitsOnly(whole));
    expect(list(obj(obj(part.acceptedImport).import).rows).length).toBeLessThan(list(obj(obj(whole.acceptedImport).import).rows).length);
    // Rows there for their issues alone come without their texts and amount.
    const forIssuesAlone = list(obj(obj(part.acceptedImport).import).rows).filter((row) => obj(obj(row).normalized).amount === null);
    expect(forIssuesAlone.length).toBe(2);
    const at = '2025-03-04T09:00:00Z';
    const fromWhole = buildSideModel(finalisedPpeProject(), whole, at);
    const fromPart = buildSideModel(finalisedPpeProject(), part, at);
    expect(fromPart).toEqual(fromWhole);
    expect(JSON.stringify(fromPart)).toBe(JSON.stringify(fromWhole));
    // What the side makes of the import's rows, the admitted account codes too.
    const lists = (evidence: Json) => new ImportIssueLists().lists(evidence);
    expect(lists(part)).toEqual(lists(whole));
    expect(lists(whole).admittedCodes).toEqual(['1200', '1210', '1300']);
  });

  it.each([
    ['debits', true, 0],
    ['credits', false, 0],
    ['debits', false, 300],
  ] as const)('gives the whole evidence’s side model with its rows’ null members left out (%s, scoped %s, %i more issues)', (side, scoped, issues) => {
    const whole = withMoreRows(wholeEvidence(side, 40, issues), scoped);
    const part = sideModelRowsOnly(namedUnitsOnly(whole));
    const slim = rowNullsLeftOut(part);
    // The rows hold nulls to leave out: their decisions, the fields no side reads, an issue's missing field.
    expect(JSON.stringify(slim).length).toBeLessThan(JSON.stringify(part).length);
    expect(JSON.stringify(obj(obj(slim.acceptedImport).import).rows)).not.toContain(':null');
    const at = '2025-03-04T09:00:00Z';
    const fromWhole = buildSideModel(finalisedPpeProject(), whole, at);
    const fromSlim = buildSideModel(finalisedPpeProject(), slim, at);
    expect(fromSlim).toEqual(fromWhole);
    expect(JSON.stringify(fromSlim)).toBe(JSON.stringify(fromWhole));
    const lists = (evidence: Json) => new ImportIssueLists().lists(evidence);
    expect(lists(slim)).toEqual(lists(whole));
    // The whole evidence's rows without their nulls, too.
    expect(JSON.stringify(buildSideModel(finalisedPpeProject(), rowNullsLeftOut(whole), at))).toBe(JSON.stringify(fromWhole));
  });

  it('asks for the second side of an import without its rows, and builds it as from the whole evidence', async () => {
    const debits = withMoreRows(wholeEvidence('debits', 40, 120), false);
    // The sides of a pair carry the same accepted import.
    const credits = { ...wholeEvidence('credits', 25, 0), acceptedImport: debits.acceptedImport, sectionScope: null, populationDefinition: debits.populationDefinition };
    const fingerprint = text(obj(debits.acceptedImport).fullImportFingerprint);
    expect(fingerprint).not.toBeNull();
    const byId: Record<string, Json> = { d: debits, c: credits };
    const asked: (string | null)[] = [];
    const models = new SideModels();
    const fetch = models.evidenceSource(async (_project, id, held) => {
      asked.push(held);
      return sideModelRowsOnly(namedUnitsOnly(byId[id]), held !== null && held === fingerprint);
    });
    const project = finalisedPpeProject();
    const at = '2025-03-04T09:00:00Z';
    const first = obj(await fetch(project, 'd'));
    const firstModel = models.model(project, first, at);
    // Built, the first answer is lightened as the cache keeps it.
    const light = models.lightened(first);
    expect(light).not.toBeNull();
    const second = obj(await fetch(project, 'c'));
    expect(asked).toEqual([null, fingerprint]);
    expect(second.importRowsLeftOut).toBe(true);
    expect(list(obj(obj(second.acceptedImport).import).rows)).toEqual([]);
    const secondModel = models.model(project, second, at);
    expect(JSON.stringify(firstModel)).toBe(JSON.stringify(buildSideModel(project, debits, at)));
    expect(secondModel).toEqual(buildSideModel(project, credits, at));
    expect(JSON.stringify(secondModel)).toBe(JSON.stringify(buildSideModel(project, credits, at)));
    // The second side takes the lists the first side's model holds.
    expect(secondModel.mappingAndImportIssues).toBe(firstModel.mappingAndImportIssues);
    expect(light && models.model(project, light, at).mappingAndImportIssues).toBe(firstModel.mappingAndImportIssues);
  });

  it('refuses evidence sent without its rows where no lists of them are held', () => {
    const part = sideModelRowsOnly(namedUnitsOnly(wholeEvidence('debits', 0, 0)), true);
    expect(() => buildSideModel(finalisedPpeProject(), part, '2025-03-04T09:00:00Z')).toThrow(rowsNotLoaded);
    expect(() => new SideModels().model(finalisedPpeProject(), part, '2025-03-04T09:00:00Z')).toThrow(rowsNotLoaded);
  });
});
