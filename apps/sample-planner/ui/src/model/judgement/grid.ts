// The assertion grid's rules: the graded assertions in the order ticked, the
// population amount the sample size is planned on, the notes and notices
// under the grid, and the checks and texts of saving the judgement with the
// section's details. The figures themselves come from the engine.

import { countText } from '@ledvik/ui-shared/display';
import type { AuditProject, Engagement, JsonObject } from '../../records';

export type Assertion = 'completeness' | 'existence_and_occurrence' | 'rights_and_obligations' | 'valuation_and_allocation';
export type RiskGrade = 'high' | 'medium' | 'low';
export type Assurance = 'none' | 'low' | 'medium' | 'high';

export type Judgement = {
  assertion: Assertion;
  rmm: RiskGrade;
  assuranceObtained: Assurance;
};

/** The grid's rows, in their fixed order. */
export const assertionRows: readonly { assertion: Assertion; code: string; label: string }[] = [
  { assertion: 'completeness', code: 'C', label: 'Completeness' },
  { assertion: 'existence_and_occurrence', code: 'EO', label: 'Existence and occurrence' },
  { assertion: 'rights_and_obligations', code: 'RO', label: 'Rights and obligations' },
  { assertion: 'valuation_and_allocation', code: 'VA', label: 'Valuation and allocation' },
];

export const riskGrades: readonly { value: RiskGrade; label: string }[] = [
  { value: 'high', label: 'High' },
  { value: 'medium', label: 'Medium' },
  { value: 'low', label: 'Low' },
];

export const assuranceLevels: readonly { value: Assurance; label: string }[] = [
  { value: 'none', label: 'None' },
  { value: 'low', label: 'Low' },
  { value: 'medium', label: 'Medium' },
  { value: 'high', label: 'High' },
];

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);
const assertions = new Set<string>(assertionRows.map((row) => row.assertion));
const grades = new Set<string>(riskGrades.map((g) => g.value));
const levels = new Set<string>(assuranceLevels.map((l) => l.value));

/** The judgements of a stored list, in its order; entries of another shape are left out. */
export function judgementsOf(value: unknown): Judgement[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isObject).flatMap((j) =>
    assertions.has(String(j.assertion)) && grades.has(String(j.rmm)) && levels.has(String(j.assuranceObtained))
      ? [{ assertion: j.assertion as Assertion, rmm: j.rmm as RiskGrade, assuranceObtained: j.assuranceObtained as Assurance }]
      : [],
  );
}

/** Ticking adds the assertion at the end, graded high with no assurance; unticking removes it. */
export function toggleAssertion(judgements: readonly Judgement[], assertion: Assertion): Judgement[] {
  if (judgements.some((j) => j.assertion === assertion)) return judgements.filter((j) => j.assertion !== assertion);
  return [...judgements, { assertion, rmm: 'high', assuranceObtained: 'none' }];
}

export function gradeAssertion(judgements: readonly Judgement[], assertion: Assertion, change: Partial<Omit<Judgement, 'assertion'>>): Judgement[] {
  return judgements.map((j) => (j.assertion === assertion ? { ...j, ...change } : j));
}

export function sameJudgements(a: readonly Judgement[], b: readonly Judgement[]): boolean {
  return (
    a.length === b.length &&
    a.every((j, i) => j.assertion === b[i]!.assertion && j.rmm === b[i]!.rmm && j.assuranceObtained === b[i]!.assuranceObtained)
  );
}

/**
 * The amount the sample size is planned on: the saved preview's monetary-unit
 * residual, else the absolute value of the saved population's eligible rows,
 * else none.
 */
export function gridPopulationAmount(project: AuditProject | null): { amount: string; residual: boolean } | null {
  if (!project) return null;
  const preview = isObject(project.currentPreview) ? project.currentPreview : null;
  const plan = preview && isObject(preview.musPlan) ? preview.musPlan : null;
  if (plan && typeof plan.engineVersion === 'string' && plan.engineVersion !== '' && typeof plan.populationAmount === 'string') {
    return { amount: plan.populationAmount, residual: true };
  }
  const population = isObject(project.population) ? project.population : null;
  const bridge = population && isObject(population.bridge) ? population.bridge : null;
  const eligible = bridge && isObject(bridge.eligibleRows) ? bridge.eligibleRows : null;
  if (eligible && typeof eligible.absoluteMonetaryValue === 'string') return { amount: eligible.absoluteMonetaryValue, residual: false };
  return null;
}

export const classOfTransactionsNote =
  'This grid grades four assertions. For a class of transactions, ISA 315 (Revised 2019) A190(a) describes six: occurrence, completeness, accuracy, cutoff, classification and presentation. Existence and occurrence stands for occurrence here. Accuracy, cutoff and classification are not graded in this grid and do not change the sampling interval: say in the risk assessment reason how each is addressed. Cut-off is tested on the working paper’s Cut-off tab. Rights and obligations is an account-balance assertion (A190(b)) and rarely applies to income or expense.';
export const accountBalanceNote =
  'This grid grades four of the six account-balance assertions in ISA 315 (Revised 2019) A190(b). Classification and presentation are not graded here; say in the risk assessment reason how they are addressed.';

/** The note under the grid: a class of transactions is any working paper but PPE, once one is chosen. */
export function coverageNote(purpose: string): string {
  return purpose.trim() !== '' && purpose !== 'ppe' ? classOfTransactionsNote : accountBalanceNote;
}

export const needsPopulationNotice =
  'The interval above is final. The SAMPLE SIZE needs a population — it is the residual left after individually significant and unusual items are carved out, so it appears once the population is built.';
export const provisionalNotice =
  'The sample size is provisional until the individually significant and unusual items are carved out, which happens when the selection is previewed. The interval does not move.';

export interface GridFigures {
  factorKnown: boolean;
  amount: { amount: string; residual: boolean } | null;
  sampleSize: number | null;
}

/** The notices under the grid, in order. */
export function gridNotices(figures: GridFigures): string[] {
  const out: string[] = [];
  if (figures.factorKnown && !figures.amount) out.push(needsPopulationNotice);
  if (provisional(figures)) out.push(provisionalNotice);
  return out;
}

/** A planned size on an amount that is not the carved-out residual. */
export function provisional(figures: GridFigures): boolean {
  return figures.sampleSize !== null && figures.amount !== null && !figures.amount.residual;
}

/** The readout's "Sample size". */
export function sampleSizeText(figures: GridFigures): string {
  if (figures.sampleSize === null) return 'Needs a population';
  return `${countText(figures.sampleSize)}${provisional(figures) ? ' (provisional)' : ''}`;
}

export const clampedSuffix = ' — assurance exceeded the risk, so this is held at zero';
export const zeroNetNote =
  'A net factor of zero still counts toward the mean. The workbook left that cell blank and Excel’s AVERAGE skipped it, which inflated the factor and bought a larger sample than the stated method asks for.';

/** The workings' net cell: the engine's text, with the held-at-zero note when clamped. */
export function netFactorText(factor: JsonObject): string {
  return `${String(factor.netFactor ?? '')}${factor.clampedAtZero === true ? clampedSuffix : ''}`;
}

/** The expense group an account is, when it is one: its parent account and the group. */
export function expenseGroupOf(engagement: Engagement | null, accountId: string | null): { parentAccountId: string; groupName: string } | null {
  if (!engagement || !accountId || !Array.isArray(engagement.expensePlans)) return null;
  for (const plan of engagement.expensePlans.filter(isObject)) {
    const parent = String(plan.parentAccountId ?? '');
    const groups = Array.isArray(plan.groups) ? plan.groups.filter(isObject) : [];
    const group = groups.find((g) => `${parent}::expenses::${String(g.groupId ?? '')}` === accountId);
    if (group) return { parentAccountId: parent, groupName: String(group.name ?? '') };
  }
  return null;
}

/** The engagement's account by id. */
export function accountOf(engagement: Engagement | null, accountId: string | null): JsonObject | null {
  if (!engagement || !accountId || !Array.isArray(engagement.accounts)) return null;
  return engagement.accounts.filter(isObject).find((a) => a.accountId === accountId) ?? null;
}

export function noAssertionsText(expenseGroup: boolean): string {
  return `No assertions are graded for this ${expenseGroup ? 'group' : 'section'} yet, and the method cannot be saved without at least one.`;
}

export const confirmationText =
  'Changing the judgement or project details keeps the accepted import and population, but clears the current risk plan and preview. Finalised snapshots remain immutable.';
export const finalisedText = 'Reopen the finalised project before changing its judgement or details.';
export const completenessWarning = 'A recorded GL sample does not ordinarily test omitted transactions.';
export const defaultGlSource = 'Recorded general ledger supplied by management';

export interface SaveFacts {
  accountPresent: boolean;
  judgements: readonly Judgement[];
  hasRiskConfig: boolean;
  confirmed: boolean;
}

/** Why the save may not go ahead, in the order checked; null when it may. */
export function saveRefusal(facts: SaveFacts): string | null {
  if (!facts.accountPresent) return 'This account is no longer part of the open engagement.';
  if (facts.judgements.length === 0) {
    return 'Grade at least one assertion. The risk factor that sets the sampling interval is the mean across the assertions being tested, so an ungraded account has no sample size.';
  }
  if (facts.hasRiskConfig && !facts.confirmed) {
    return 'Confirm that changing the judgement or project details invalidates the current risk plan and preview.';
  }
  return null;
}

/** The project details the save sends. */
export function detailsToSave(project: AuditProject, purpose: string, glSourceDescription: string, completeness: string): JsonObject {
  const details = isObject(project.details) ? project.details : {};
  const source = glSourceDescription.trim();
  const population = completeness.trim();
  return {
    glSourceDescription: source === '' ? defaultGlSource : source,
    accountOrCycle: details.accountOrCycle ?? '',
    auditObjective: details.auditObjective ?? '',
    completenessPopulationDescription: population === '' ? null : population,
    purpose,
  };
}

/** The save's notice: the command's own, else what was kept and what must be done again. */
export function savedNotice(commandNotice: string, judgementsChanged: boolean): string {
  if (commandNotice.trim() !== '') return commandNotice;
  return judgementsChanged
    ? 'Judgement and project details saved. The accepted import and population remain; risk, plan and preview must be configured again.'
    : 'Project details updated. The accepted import and population remain; risk, plan and preview must be configured again.';
}
