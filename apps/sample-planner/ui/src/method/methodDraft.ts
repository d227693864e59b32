// The method draft of the open section: its defaults, how a saved plan
// fills it, how it follows the section's working paper, the cash-and-bank
// approach, the methods a section is offered and the form's own checks
// before a save.

import type { JsonObject } from '../records';
import {
  cashAndBank,
  materialOnlyBasis,
  musBasis,
  type MethodChoice,
  type MethodDraft,
} from '../workflow/methodInputs';
import { wholeValue } from './entry';

export function defaultMethodDraft(): MethodDraft {
  return {
    assessedRiskLevel: 'Per the assertion grid',
    riskAssessmentReason: 'Risk is graded per assertion on the Scope & risk stage; the grid is the assessment.',
    controlsRelianceBasis: '',
    expectedMisstatement: '',
    sampleSizeBasis: musBasis,
    approvedMethodologySource: '',
    method: 'mus',
    sampleSize: '',
    seed: '',
    riskScoreTargetThreshold: '',
    unassignedPolicy: 'exclude_with_issue',
    unassignedSampleSize: '',
    riskRules: [],
    strata: [],
    manualAdditions: [],
  };
}

const object = (value: unknown): JsonObject | null =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : null;
const list = (value: unknown): JsonObject[] =>
  Array.isArray(value) ? value.map(object).filter((item): item is JsonObject => item !== null) : [];
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const count = (value: unknown): string => (typeof value === 'number' || typeof value === 'string' ? String(value) : '');

/**
 * The method draft of a section as it opens: its saved method draft, or
 * failing that its saved risk configuration and sampling plan, over the
 * defaults.
 */
export function savedMethodDraft(project: JsonObject | null): MethodDraft {
  const draft = defaultMethodDraft();
  if (!project) return draft;
  const saved = object(project.methodDraft);
  const riskConfig = object(saved?.riskConfig) ?? object(project.riskConfig);
  const samplingPlan = object(saved?.samplingPlan) ?? object(project.samplingPlan);
  const methodology = object(riskConfig?.methodology);
  if (methodology) {
    draft.assessedRiskLevel = text(methodology.assessedRiskLevel);
    draft.riskAssessmentReason = text(methodology.riskAssessmentReason);
    draft.controlsRelianceBasis = text(methodology.controlsRelianceBasis);
    draft.expectedMisstatement = text(methodology.expectedMisstatement);
    draft.sampleSizeBasis = text(methodology.sampleSizeBasis);
    draft.approvedMethodologySource = text(methodology.approvedMethodologySource);
  }
  if (riskConfig) draft.riskRules = list(riskConfig.rules);
  if (samplingPlan) {
    draft.seed = text(samplingPlan.seed);
    draft.riskScoreTargetThreshold = count(samplingPlan.riskScoreTargetThreshold);
    draft.manualAdditions = list(samplingPlan.manualAdditions);
    const method = object(samplingPlan.method);
    switch (method?.method) {
      case 'entire_population':
      case 'material_entries_only':
        draft.method = method.method;
        break;
      case 'stratified': {
        draft.method = 'stratified';
        draft.strata = list(method.strata);
        const unassigned = object(method.unassigned);
        if (unassigned?.policy === 'sample_as_stratum') {
          draft.unassignedPolicy = 'sample_as_stratum';
          draft.unassignedSampleSize = count(unassigned.requestedSize);
        }
        break;
      }
      case 'random':
        draft.method = 'random';
        draft.sampleSize = count(method.requestedSize);
        break;
      case 'monetary_unit_sampling':
        draft.method = 'mus';
        break;
    }
  }
  return draft;
}

/** The draft adjusted to the section's working paper, when that paper changes. */
export function draftForWorkingPaper(draft: MethodDraft, purpose: string): MethodDraft {
  if (purpose === cashAndBank) {
    if (draft.method === 'mus' || draft.method === 'material_entries_only') return draft;
    return { ...draft, method: 'mus', sampleSize: '' };
  }
  if (draft.method !== 'material_entries_only' && draft.sampleSizeBasis !== materialOnlyBasis) return draft;
  return {
    ...draft,
    method: draft.method === 'material_entries_only' ? 'mus' : draft.method,
    sampleSizeBasis: draft.sampleSizeBasis === materialOnlyBasis ? musBasis : draft.sampleSizeBasis,
  };
}

export type CashApproach = 'material_entries_only' | 'mus';

export const cashApproachLabels: Record<CashApproach, string> = {
  material_entries_only: 'Only transactions above performance materiality',
  mus: 'Normal process: material entries plus monetary-unit sampling on the rest',
};

/** The draft once a cash-and-bank approach is chosen: the method, no sample size, the basis that goes with it. */
export function draftWithCashApproach(draft: MethodDraft, choice: CashApproach): MethodDraft {
  let basis = draft.sampleSizeBasis;
  if (choice === 'material_entries_only' && (basis.trim() === '' || basis === musBasis)) basis = materialOnlyBasis;
  if (choice === 'mus' && basis === materialOnlyBasis) basis = musBasis;
  return { ...draft, method: choice, sampleSize: '', sampleSizeBasis: basis };
}

/** The notice once a cash-and-bank approach is chosen. */
export function cashApproachNotice(choice: CashApproach): string {
  return `${cashApproachLabels[choice]}. Save the method to keep this choice with the section.`;
}

/** The draft once a method is chosen from the list. */
export function draftWithMethod(draft: MethodDraft, method: MethodChoice): MethodDraft {
  const basis = method === 'mus' && draft.sampleSizeBasis === materialOnlyBasis ? musBasis : draft.sampleSizeBasis;
  return { ...draft, method, sampleSizeBasis: basis };
}

export interface MethodOption {
  value: MethodChoice;
  label: string;
  disabled: boolean;
}

/** The "Selection method" list of a working paper (cash and bank shows its approach instead). */
export function methodOptions(purpose: string, engagementOpen: boolean): MethodOption[] {
  const options: MethodOption[] = [
    { value: 'random', label: 'Reproducible random', disabled: false },
    { value: 'stratified', label: 'User-defined stratified random', disabled: false },
    engagementOpen
      ? { value: 'mus', label: 'Monetary-unit sampling', disabled: false }
      : { value: 'mus', label: 'Monetary-unit sampling — needs an engagement', disabled: true },
  ];
  if (purpose === 'operating-expenses') {
    options.unshift({ value: 'entire_population', label: 'Select entire population', disabled: false });
  }
  return options;
}

/** How a cash-and-bank section names its current approach. */
export function cashApproachText(method: MethodChoice): string {
  if (method === 'material_entries_only' || method === 'mus') return cashApproachLabels[method];
  return cashApproachLabels.mus;
}

export const seedRefusal = 'Enter exactly 64 lowercase hexadecimal characters, or leave blank.';

/** A field the form stopped, with what it says there. */
export interface FieldCheck {
  field: keyof MethodDraft;
  message: string;
}

/**
 * The form's own checks before a save, in screen order: the required boxes,
 * the seed's pattern and the least values. Nothing is sent while any fails.
 */
export function methodFormChecks(draft: MethodDraft): FieldCheck[] {
  const checks: FieldCheck[] = [];
  const required = (field: keyof MethodDraft, label: string) => {
    if (String(draft[field]).trim() === '') checks.push({ field, message: `${label} is required.` });
  };
  required('assessedRiskLevel', 'Assessed risk level');
  if (draft.method === 'random') {
    if (draft.sampleSize.trim() === '') required('sampleSize', 'Requested representative residual sample size');
    else if (wholeValue(draft.sampleSize) === null) {
      checks.push({ field: 'sampleSize', message: 'Requested representative residual sample size must be a whole number of at least 1.' });
    }
  }
  if (draft.seed.trim() !== '' && !/^[0-9a-f]{64}$/.test(draft.seed.trim())) checks.push({ field: 'seed', message: seedRefusal });
  if (draft.riskScoreTargetThreshold.trim() !== '' && wholeValue(draft.riskScoreTargetThreshold) === null) {
    checks.push({ field: 'riskScoreTargetThreshold', message: 'Risk-score target threshold must be a whole number of at least 1.' });
  }
  required('riskAssessmentReason', 'Risk assessment reason');
  if (draft.method !== 'entire_population') required('sampleSizeBasis', 'Sample-size basis');
  return checks;
}
