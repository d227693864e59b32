// The method draft of the open section: its defaults, how a saved plan
// fills it, how it follows the section's working paper, the cash-and-bank
// approach, the methods a section is offered and the form's own checks
// before a save.

import type { JsonObject } from '../../records';
import { canonicalJson } from '../workflow/currency';
import {
  builtMethodInputs,
  cashAndBank,
  materialOnlyBasis,
  musBasis,
  type MethodDraft,
  type MethodKind,
} from './methodInputs';
import { wholeValue } from './entry';

export function defaultMethodDraft(): MethodDraft {
  return {
    assessedRiskLevel: 'Per the assertion grid',
    riskAssessmentReason: 'Risk is graded per assertion on the Scope & risk stage; the grid is the assessment.',
    controlsRelianceBasis: '',
    expectedMisstatement: '',
    sampleSizeBasis: musBasis,
    approvedMethodologySource: '',
    method: 'monetary_unit_sampling',
    sampleSize: '',
    seed: '',
    riskScoreThreshold: '',
    unassigned: { policy: 'exclude_with_issue' },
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

const methodologyTexts = [
  'assessedRiskLevel',
  'riskAssessmentReason',
  'controlsRelianceBasis',
  'expectedMisstatement',
  'sampleSizeBasis',
  'approvedMethodologySource',
] as const;

/** Method inputs in the form the commands take, either part possibly missing. */
export interface MethodInputs {
  riskConfig: JsonObject | null;
  samplingPlan: JsonObject | null;
}

/** The form with a plan's method record: the method, its sizes and, for strata, the strata. */
function withMethodRecord(draft: MethodDraft, method: JsonObject): MethodDraft {
  switch (method.method) {
    case 'entire_population':
    case 'material_entries_only':
    case 'monetary_unit_sampling':
      return { ...draft, method: method.method, sampleSize: '' };
    case 'random':
      return { ...draft, method: 'random', sampleSize: count(method.requestedSize) };
    case 'stratified': {
      const unassigned = object(method.unassigned);
      return {
        ...draft,
        method: 'stratified',
        sampleSize: '',
        strata: list(method.strata),
        unassigned:
          unassigned?.policy === 'sample_as_stratum'
            ? { policy: 'sample_as_stratum', requestedSize: count(unassigned.requestedSize) }
            : { policy: 'exclude_with_issue' },
      };
    }
    default:
      return draft;
  }
}

/**
 * The form with what method inputs hold put in its boxes: a null text reads
 * as empty, members the inputs lack keep what the form holds. With `only`
 * "method", just the method, its basis and a drawn seed are taken (inputs
 * made while the form made no plan).
 */
export function draftWithInputs(draft: MethodDraft, inputs: MethodInputs, only: 'all' | 'method' = 'all'): MethodDraft {
  let next = { ...draft };
  const riskConfig = object(inputs.riskConfig);
  const samplingPlan = object(inputs.samplingPlan);
  const methodology = object(riskConfig?.methodology);
  for (const key of methodologyTexts) {
    if (methodology && key in methodology && (only === 'all' || key === 'sampleSizeBasis')) next[key] = text(methodology[key]);
  }
  if (samplingPlan) {
    if (typeof samplingPlan.seed === 'string' && (only === 'all' || samplingPlan.seed !== '')) next.seed = samplingPlan.seed;
    const method = object(samplingPlan.method);
    if (method) next = withMethodRecord(next, method);
  }
  if (only === 'method') return next;
  if (riskConfig && Array.isArray(riskConfig.rules)) next.riskRules = list(riskConfig.rules);
  if (samplingPlan) {
    if ('riskScoreTargetThreshold' in samplingPlan) next.riskScoreThreshold = count(samplingPlan.riskScoreTargetThreshold);
    if (Array.isArray(samplingPlan.manualAdditions)) next.manualAdditions = list(samplingPlan.manualAdditions);
  }
  return next;
}

/**
 * The method form of a section as it opens: its saved method draft, or
 * failing that its saved risk configuration and sampling plan, over the
 * defaults.
 */
export function savedMethodDraft(project: JsonObject | null): MethodDraft {
  if (!project) return defaultMethodDraft();
  const saved = object(project.methodDraft);
  return draftWithInputs(defaultMethodDraft(), {
    riskConfig: object(saved?.riskConfig) ?? object(project.riskConfig),
    samplingPlan: object(saved?.samplingPlan) ?? object(project.samplingPlan),
  });
}

/**
 * The method inputs the form makes for the open section now, both null with
 * the refusal when it makes none. Inputs last put in from outside (a seed a
 * build drew) are given back as that very object while they still match, so
 * the step that put them in can tell nothing changed since.
 */
export function currentMethodInputs(
  project: JsonObject | null,
  form: MethodDraft,
  purpose: string,
  lastPut: MethodInputs | null,
): { drafts: MethodInputs; refusal: string | null } {
  const made = builtMethodInputs(project, form, purpose);
  const drafts: MethodInputs = made.inputs ?? { riskConfig: null, samplingPlan: null };
  return { drafts: lastPut && canonicalJson(lastPut) === canonicalJson(drafts) ? lastPut : drafts, refusal: made.refusal };
}

/** The draft adjusted to the section's working paper, when that paper changes. */
export function draftForWorkingPaper(draft: MethodDraft, purpose: string): MethodDraft {
  if (purpose === cashAndBank) {
    if (draft.method === 'monetary_unit_sampling' || draft.method === 'material_entries_only') return draft;
    return { ...draft, method: 'monetary_unit_sampling', sampleSize: '' };
  }
  if (draft.method !== 'material_entries_only' && draft.sampleSizeBasis !== materialOnlyBasis) return draft;
  return {
    ...draft,
    method: draft.method === 'material_entries_only' ? 'monetary_unit_sampling' : draft.method,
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
  return { ...draft, method: choice === 'mus' ? 'monetary_unit_sampling' : choice, sampleSize: '', sampleSizeBasis: basis };
}

/** The cash-and-bank approach the draft holds now, if it is one of the two. */
export function cashApproachOf(draft: MethodDraft): CashApproach | null {
  if (draft.method === 'material_entries_only') return 'material_entries_only';
  if (draft.method === 'monetary_unit_sampling') return 'mus';
  return null;
}

/** The notice once a cash-and-bank approach is chosen. */
export function cashApproachNotice(choice: CashApproach): string {
  return `${cashApproachLabels[choice]}. Save the method to keep this choice with the section.`;
}

/** The draft once a method is chosen from the list. */
export function draftWithMethod(draft: MethodDraft, method: MethodKind): MethodDraft {
  const basis = method === 'monetary_unit_sampling' && draft.sampleSizeBasis === materialOnlyBasis ? musBasis : draft.sampleSizeBasis;
  return { ...draft, method, sampleSizeBasis: basis };
}

export interface MethodOption {
  value: MethodKind;
  label: string;
  disabled: boolean;
}

/** The "Selection method" list of a working paper (cash and bank shows its approach instead). */
export function methodOptions(purpose: string, engagementOpen: boolean): MethodOption[] {
  const options: MethodOption[] = [
    { value: 'random', label: 'Reproducible random', disabled: false },
    { value: 'stratified', label: 'User-defined stratified random', disabled: false },
    engagementOpen
      ? { value: 'monetary_unit_sampling', label: 'Monetary-unit sampling', disabled: false }
      : { value: 'monetary_unit_sampling', label: 'Monetary-unit sampling — needs an engagement', disabled: true },
  ];
  if (purpose === 'operating-expenses') {
    options.unshift({ value: 'entire_population', label: 'Select entire population', disabled: false });
  }
  return options;
}

/** How a cash-and-bank section names its current approach. */
export function cashApproachText(method: MethodKind): string {
  return method === 'material_entries_only' ? cashApproachLabels.material_entries_only : cashApproachLabels.mus;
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
  if (draft.riskScoreThreshold.trim() !== '' && wholeValue(draft.riskScoreThreshold) === null) {
    checks.push({ field: 'riskScoreThreshold', message: 'Risk-score target threshold must be a whole number of at least 1.' });
  }
  required('riskAssessmentReason', 'Risk assessment reason');
  if (draft.method !== 'entire_population') required('sampleSizeBasis', 'Sample-size basis');
  return checks;
}
