// Operating Expenses by group, apart from drawing it: the stored plan and
// the general group that holds the rest, group names, membership and moves,
// exact group figures, each group's progress, the steps and the next step.

import { addDecimals, atScale, decimalText, parseDecimal, type ExactDecimal } from '@ledvik/ui-shared/decimal';
import { countText } from '@ledvik/ui-shared/display';
import type { JsonObject } from '../../records';
import { finalisedSnapshots } from '../handoff/finalisedRun';
import type { TemplateReference } from './templates';

/** The state of the complete expense scope for the grouped expense panel. */
export interface ExpenseScopeState {
  state: 'no_scope' | 'ready' | 'assertions' | 'unsaved' | 'stale' | 'checking' | 'blocked' | 'missing';
  message: string;
}

export const operatingExpenses = 'operating-expenses';
export const generalGroupId = 'general';
export const generalGroupName = 'General expenses';

export interface ExpenseGroup {
  groupId: string;
  name: string;
  accountCodes: string[];
  procedureTemplate?: TemplateReference;
}

export interface ExpensePlan {
  version: 1;
  parentAccountId: string;
  selectedAccountCodes: string[];
  groups: ExpenseGroup[];
}

/** A group as the overview lists it: a stored one, or the general group of the rest. */
export interface ListedGroup extends ExpenseGroup {
  general: boolean;
}

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);
const obj = (value: unknown): JsonObject => (isObject(value) ? value : {});
const text = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.map(text) : []);

/** The engagement account of a group. */
export function groupAccountId(parentAccountId: string, groupId: string): string {
  return `${parentAccountId}::expenses::${groupId}`;
}

/** A section that is itself a group of an expense plan. */
export function isExpenseGroupAccount(accountId: string | null): boolean {
  return accountId !== null && accountId.includes('::expenses::');
}

/** The plan stored for a parent section, or none. */
export function storedPlan(engagement: JsonObject | null, parentAccountId: string | null): ExpensePlan | null {
  if (!engagement || !parentAccountId) return null;
  const plans = Array.isArray(engagement.expensePlans) ? engagement.expensePlans.filter(isObject) : [];
  const plan = plans.find((p) => text(p.parentAccountId) === parentAccountId);
  if (!plan) return null;
  const groups = (Array.isArray(plan.groups) ? plan.groups.filter(isObject) : []).map((g) => {
    const group: ExpenseGroup = { groupId: text(g.groupId), name: text(g.name), accountCodes: texts(g.accountCodes) };
    const template = obj(g.procedureTemplate);
    if (typeof template.templateId === 'string') {
      group.procedureTemplate = { templateId: template.templateId, templateVersion: Number(template.templateVersion) };
    }
    return group;
  });
  return { version: 1, parentAccountId, selectedAccountCodes: texts(plan.selectedAccountCodes), groups };
}

/** The stored groups in their order, each limited to the selected codes, then General expenses with every selected code no stored group holds. */
export function listedGroups(groups: readonly ExpenseGroup[], selected: readonly string[]): ListedGroup[] {
  const chosen = new Set(selected);
  const held = new Set<string>();
  const listed: ListedGroup[] = groups.map((g) => {
    const codes = g.accountCodes.filter((c) => chosen.has(c));
    codes.forEach((c) => held.add(c));
    return { ...g, accountCodes: codes, general: false };
  });
  listed.push({
    groupId: generalGroupId,
    name: generalGroupName,
    accountCodes: selected.filter((c) => !held.has(c)),
    general: true,
  });
  return listed;
}

export const populated = (group: ExpenseGroup): boolean => group.accountCodes.length > 0;

/** Which group (other than `exceptGroupId`) holds each code. */
export function holders(groups: readonly ExpenseGroup[], exceptGroupId: string | null): Map<string, ExpenseGroup> {
  const held = new Map<string, ExpenseGroup>();
  for (const g of groups) {
    if (g.groupId === exceptGroupId) continue;
    for (const code of g.accountCodes) if (!held.has(code)) held.set(code, g);
  }
  return held;
}

/** A count of accounts, with comma thousands: "1 account", "1,200 accounts". */
export const accountsText = (n: number): string => `${countText(n)} ${n === 1 ? 'account' : 'accounts'}`;

export const holderText = (group: ExpenseGroup): string => `In ${group.name}`;

export function moveQuestion(code: string): string {
  return `Move account ${code} into this group? Both affected selections will need review.`;
}

export function removeQuestion(group: ExpenseGroup): string {
  return `Remove ${group.name}? Its ${countText(group.accountCodes.length)} accounts return to General expenses and require selection review. Previously saved evidence is retained.`;
}

// ---- Names ---------------------------------------------------------------------------

export const groupNameMessage = 'Enter a distinct group name. General expenses is reserved for the remainder.';

const fold = (name: string): string => name.trim().toLowerCase();

/** The refusal of a group name, or null: empty, "General expenses" in any case, or another group's name. */
export function groupNameError(name: string, otherNames: readonly string[]): string | null {
  const folded = fold(name);
  if (folded === '' || folded === fold(generalGroupName) || otherNames.some((n) => fold(n) === folded)) return groupNameMessage;
  return null;
}

/** A name made unique against the others and "general expenses" by " 2", " 3" and so on; an empty name stays empty. */
export function uniqueGroupName(base: string, otherNames: readonly string[]): string {
  if (base.trim() === '') return base;
  const taken = new Set([fold(generalGroupName), ...otherNames.map(fold)]);
  if (!taken.has(fold(base))) return base;
  for (let n = 2; ; n += 1) {
    const candidate = `${base} ${n}`;
    if (!taken.has(fold(candidate))) return candidate;
  }
}

// ---- Changing the plan -----------------------------------------------------------------

/**
 * The plan with a group saved: its accounts leave every other group, every
 * group keeps only selected codes, and the selection is the current one.
 */
export function planWithGroup(
  plan: ExpensePlan | null,
  parentAccountId: string,
  selected: readonly string[],
  group: ExpenseGroup,
): ExpensePlan {
  const chosen = new Set(selected);
  const own = new Set(group.accountCodes);
  const saved: ExpenseGroup = { ...group, name: group.name.trim(), accountCodes: group.accountCodes.filter((c) => chosen.has(c)) };
  const others = (plan?.groups ?? []).map((g) =>
    g.groupId === group.groupId ? saved : { ...g, accountCodes: g.accountCodes.filter((c) => chosen.has(c) && !own.has(c)) },
  );
  const groups = others.some((g) => g.groupId === group.groupId) ? others : [...others, saved];
  return { version: 1, parentAccountId, selectedAccountCodes: [...selected], groups };
}

export function planWithoutGroup(plan: ExpensePlan, groupId: string, selected: readonly string[]): ExpensePlan {
  const chosen = new Set(selected);
  return {
    ...plan,
    selectedAccountCodes: [...selected],
    groups: plan.groups.filter((g) => g.groupId !== groupId).map((g) => ({ ...g, accountCodes: g.accountCodes.filter((c) => chosen.has(c)) })),
  };
}

/** The plan sent to the native side: a template reference only where the group has one. */
export function planValue(plan: ExpensePlan): JsonObject {
  return {
    version: plan.version,
    parentAccountId: plan.parentAccountId,
    selectedAccountCodes: [...plan.selectedAccountCodes],
    groups: plan.groups.map((g) => {
      const value: JsonObject = { groupId: g.groupId, name: g.name, accountCodes: [...g.accountCodes] };
      if (g.procedureTemplate) value.procedureTemplate = { ...g.procedureTemplate };
      return value;
    }),
  };
}

export function savedGroupNotice(name: string, accounts: number, remainder: number): string {
  return `${name} saved with ${accountsText(accounts)}. General expenses now holds ${accountsText(remainder)}. Reconcile the complete scope once, then work through each group.`;
}

// ---- Figures ---------------------------------------------------------------------------

export const notExactMessage = 'An expense amount is not an exact decimal.';

export interface Figures {
  rows: number;
  debits: string;
  credits: string;
  net: string;
}

/** An account row of the engagement ledger view. */
export interface LedgerAccount {
  accountCode: string;
  accountName: string;
  rowCount: number;
  debitTotal: string;
  creditTotal: string;
  netMovement: string;
}

export function ledgerAccounts(view: JsonObject | null): LedgerAccount[] {
  const rows = view && Array.isArray(view.accounts) ? view.accounts.filter(isObject) : [];
  return rows.map((r) => ({
    accountCode: text(r.accountCode),
    accountName: text(r.accountName),
    rowCount: Number(r.rowCount ?? 0),
    debitTotal: text(r.debitTotal),
    creditTotal: text(r.creditTotal),
    netMovement: text(r.netMovement),
  }));
}

function exact(value: string): ExactDecimal {
  const d = parseDecimal(value.trim());
  if (!d) throw new Error(notExactMessage);
  return d;
}

/** Exact sums with at least two decimals. */
function exactSum(values: readonly string[]): string {
  let total: ExactDecimal = { units: 0n, scale: 2 };
  for (const v of values) total = addDecimals(total, exact(v));
  return decimalText(atScale(total, Math.max(2, total.scale)));
}

/** The rows, debits, credits and net movement of the ledger accounts with the given codes. */
export function figuresOf(codes: readonly string[], accounts: readonly LedgerAccount[] | ReadonlyMap<string, LedgerAccount>): Figures {
  const byCode = accounts instanceof Map ? accounts : new Map((accounts as readonly LedgerAccount[]).map((a) => [a.accountCode, a]));
  const rows = [...new Set(codes)].map((c) => byCode.get(c)).filter((a): a is LedgerAccount => a !== undefined);
  return {
    rows: rows.reduce((n, a) => n + a.rowCount, 0),
    debits: exactSum(rows.map((a) => a.debitTotal)),
    credits: exactSum(rows.map((a) => a.creditTotal)),
    net: exactSum(rows.map((a) => a.netMovement)),
  };
}

/** Figures added up exactly. */
export function addFigures(list: readonly Figures[]): Figures {
  return {
    rows: list.reduce((n, f) => n + f.rows, 0),
    debits: exactSum(list.map((f) => f.debits)),
    credits: exactSum(list.map((f) => f.credits)),
    net: exactSum(list.map((f) => f.net)),
  };
}

const sameAmount = (a: string, b: string) => {
  const x = exact(a);
  const y = exact(b);
  const scale = Math.max(x.scale, y.scale);
  return atScale(x, scale).units === atScale(y, scale).units;
};

export const zeroGroupMessage =
  'This group’s accounts carry only zero debits and credits, so it cannot be finalised on its own. Move its accounts into a group with monetary entries.';

/** A populated group whose accounts carry nothing but zero debits and credits. */
export function onlyZeroAmounts(figures: Figures | null): boolean {
  if (!figures) return false;
  const zero = (v: string) => exact(v).units === 0n;
  return zero(figures.debits) && zero(figures.credits);
}

/** The footer of the review table: do the populated groups add up to the selected scope? */
export function scopeCheckText(groups: readonly Figures[], scope: Figures | null): string {
  if (scope === null) return 'Ledger figures are still loading';
  const total = addFigures(groups);
  const equal =
    total.rows === scope.rows && sameAmount(total.debits, scope.debits) && sameAmount(total.credits, scope.credits) && sameAmount(total.net, scope.net);
  return equal ? 'Groups add up to the scope' : 'Groups do not add up to the scope: check each account is in exactly one group';
}

// ---- Filter ------------------------------------------------------------------------------

const compact = (s: string) => s.replace(/[/\-\s]/g, '');

/** The account filter of the sections screen: the query in the code or the name, or the compacted query in the compacted code. */
export function accountMatches(account: { accountCode: string; accountName: string }, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (q === '') return true;
  const code = account.accountCode.toLowerCase();
  if (code.includes(q) || account.accountName.toLowerCase().includes(q)) return true;
  const cq = compact(q);
  return cq !== '' && compact(code).includes(cq);
}

// ---- Progress ------------------------------------------------------------------------------

export type GroupProgress = 'not_started' | 'in_progress' | 'needs_review' | 'finalised';

export const progressLabels: Record<GroupProgress, string> = {
  not_started: 'Not started',
  in_progress: 'In progress',
  needs_review: 'Needs review',
  finalised: 'Selection finalised',
};

export function emptyGroupText(group: ListedGroup): string {
  return group.general ? 'No accounts remaining' : 'No accounts assigned';
}

const sameJson = (a: unknown, b: unknown) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
const sortedCodes = (codes: readonly string[]) => [...codes].sort();

/**
 * What a group's population definition must share with its parent section:
 * the parent's unit, source scope and balance check, or without a parent
 * definition the unit its import asked for, from the account extract, no
 * balance check.
 */
export function expectedGroupDefinition(parent: JsonObject): JsonObject {
  const own = obj(parent.populationDefinition);
  if (isObject(parent.populationDefinition)) {
    return { samplingUnit: own.samplingUnit, sourceScope: own.sourceScope, requestFullGlBalanceCheck: own.requestFullGlBalanceCheck };
  }
  const unit = obj(obj(obj(parent.acceptedImport).import).requirements).samplingUnit;
  return { samplingUnit: typeof unit === 'string' ? unit : 'line', sourceScope: 'account_or_filtered_extract', requestFullGlBalanceCheck: false };
}

function definitionCurrent(definition: unknown, parent: JsonObject): boolean {
  const own = obj(definition);
  const expected = expectedGroupDefinition(parent);
  return (
    own.samplingUnit === expected.samplingUnit &&
    own.sourceScope === expected.sourceScope &&
    own.requestFullGlBalanceCheck === expected.requestFullGlBalanceCheck &&
    obj(own.controlTotal).availability === 'unavailable'
  );
}

/**
 * A group's progress from its account's project and the parent section's.
 * A finalised group needs review when the parent's import or measure moved,
 * when its definition no longer matches what the parent's gives a group,
 * or when its population's codes are not exactly the group's accounts.
 */
export function groupProgress(groupCodes: readonly string[], groupProject: JsonObject | null, parentProject: JsonObject | null): GroupProgress {
  if (!groupProject) return 'not_started';
  if (groupProject.status !== 'finalised') return finalisedSnapshots(groupProject).length > 0 ? 'needs_review' : 'in_progress';
  const parent = parentProject ?? {};
  if (text(obj(parent.acceptedImport).fullImportFingerprint) !== text(obj(groupProject.acceptedImport).fullImportFingerprint)) return 'needs_review';
  if (!sameJson(obj(parent.trialBalanceReconciliation).measureEvidence, obj(groupProject.trialBalanceReconciliation).measureEvidence)) {
    return 'needs_review';
  }
  if (!definitionCurrent(groupProject.populationDefinition, parent)) return 'needs_review';
  if (!sameJson(sortedCodes(texts(obj(groupProject.populationDefinition).accountCodes)), sortedCodes(groupCodes))) return 'needs_review';
  return 'finalised';
}

/** The project of an engagement account, or none. */
export function accountProject(engagement: JsonObject | null, accountId: string): JsonObject | null {
  const accounts = engagement && Array.isArray(engagement.accounts) ? engagement.accounts.filter(isObject) : [];
  const account = accounts.find((a) => text(a.accountId) === accountId);
  return account && isObject(account.project) ? account.project : null;
}

export interface GroupState {
  group: ListedGroup;
  /** Counted from 1 among the populated groups; 0 for an empty group. */
  position: number;
  progress: GroupProgress | null;
  figures: Figures | null;
}

export function groupStates(
  groups: readonly ListedGroup[],
  engagement: JsonObject | null,
  parentAccountId: string,
  accounts: readonly LedgerAccount[] | null,
): GroupState[] {
  const parent = accountProject(engagement, parentAccountId);
  const byCode = accounts ? new Map(accounts.map((a) => [a.accountCode, a])) : null;
  let position = 0;
  return groups.map((group) => {
    if (!populated(group)) return { group, position: 0, progress: null, figures: byCode ? figuresOf([], byCode) : null };
    position += 1;
    const project = accountProject(engagement, groupAccountId(parentAccountId, group.groupId));
    return {
      group,
      position,
      progress: groupProgress(group.accountCodes, project, parent),
      figures: byCode ? figuresOf(group.accountCodes, byCode) : null,
    };
  });
}

export const finaliseEveryGroupMessage =
  'Finalise every populated group using its current account membership before saving the complete paper.';

export const allFinalised = (states: readonly GroupState[]): boolean => {
  const live = states.filter((s) => s.progress !== null);
  return live.length > 0 && live.every((s) => s.progress === 'finalised');
};

/** The button that opens a group, by its progress. */
export function openButtonText(progress: GroupProgress): string {
  switch (progress) {
    case 'not_started':
      return 'Start selection';
    case 'in_progress':
      return 'Continue selection';
    case 'needs_review':
      return 'Review changed selection';
    case 'finalised':
      return 'Open finalised selection';
  }
}

export interface NextStep {
  heading: string;
  action: string;
  group: ListedGroup;
}

/** The next populated group that is not finalised, or none. */
export function nextStep(states: readonly GroupState[]): NextStep | null {
  const count = states.filter((s) => s.progress !== null).length;
  const next = states.find((s) => s.progress !== null && s.progress !== 'finalised');
  if (!next) return null;
  const verb = next.progress === 'not_started' ? 'Start' : next.progress === 'in_progress' ? 'Continue' : 'Review';
  return { heading: `Next: ${next.group.name} — group ${next.position} of ${count}`, action: `${verb} ${next.group.name}`, group: next.group };
}

// ---- The complete scope and the steps ---------------------------------------------------

export const scopeMessages = {
  no_scope: 'Select the expense accounts first.',
  assertions:
    "Grade at least one assertion in the grid below, then save the judgement and details. You do this once: every group starts from these assertions and opens straight on its method. Change a group's assertions only if that group is different. The reconciliation opens after this save.",
  unsaved: "Save this section's judgement and details once; the reconciliation opens after that.",
  missing: 'The complete expense scope is not reconciled to the trial balance yet.',
  ready: 'The complete expense scope agrees to the trial balance.',
  checking: 'Checking the complete expense scope against its saved reconciliation…',
} as const;

export const groupsClosedMessage = 'Selection opens after the complete expense scope is reconciled.';

/**
 * The state of the complete scope: what the section itself still lacks
 * first, then the reconciliation's assessment as the trial-balance block
 * reports it (without one: not reconciled, or still being checked).
 */
export function scopeState(
  facts: { selected: number; sectionSaved: boolean; graded: boolean; reconciled: boolean },
  assessed: ExpenseScopeState | null,
): ExpenseScopeState {
  if (facts.selected === 0) return { state: 'no_scope', message: scopeMessages.no_scope };
  if (!facts.sectionSaved) {
    return facts.graded ? { state: 'unsaved', message: scopeMessages.unsaved } : { state: 'assertions', message: scopeMessages.assertions };
  }
  if (assessed && !['no_scope', 'assertions', 'unsaved'].includes(assessed.state)) return assessed;
  if (!facts.reconciled) return { state: 'missing', message: scopeMessages.missing };
  return { state: 'checking', message: scopeMessages.checking };
}

export type StepState = 'done' | 'current' | 'attention' | 'upcoming';

export interface Step {
  title: string;
  state: StepState;
  why: string;
  detail?: string;
}

export function expenseSteps(scope: ExpenseScopeState, planHasGroups: boolean, states: readonly GroupState[]): Step[] {
  const selected = scope.state !== 'no_scope';
  const saved = selected && scope.state !== 'assertions' && scope.state !== 'unsaved';
  const ready = scope.state === 'ready';
  const live = states.filter((s) => s.progress !== null);
  const finalised = live.filter((s) => s.progress === 'finalised').length;
  const everyFinalised = allFinalised(states);
  const reviewNeeded = live.some((s) => s.progress === 'needs_review');
  const reconcileState: StepState = ready
    ? 'done'
    : !saved
      ? 'upcoming'
      : scope.state === 'stale' || scope.state === 'blocked'
        ? 'attention'
        : 'current';
  return [
    {
      title: 'Select the expense scope',
      state: selected ? 'done' : 'current',
      why: 'Every group and the reconciliation start from the complete set of expense accounts.',
    },
    {
      title: 'Make groups, then grade assertions',
      state: !selected ? 'upcoming' : saved && planHasGroups ? 'done' : 'current',
      why: 'Groups split accounts that need different testing; the assertions you grade once carry into every group.',
    },
    {
      title: 'Reconcile the complete scope once',
      state: reconcileState,
      why: 'One tie-out to the trial balance covers every group, because the groups partition the same accounts.',
    },
    {
      title: 'Work through each group',
      state: !ready ? 'upcoming' : everyFinalised ? 'done' : reviewNeeded ? 'attention' : 'current',
      why: 'Each group gets its own method and finalised debit and credit selection.',
      detail: `${finalised} of ${live.length} populated groups finalised`,
    },
    {
      title: 'Review all groups and save',
      state: ready && everyFinalised ? 'current' : 'upcoming',
      why: 'The working paper takes every group’s selection together as one sample.',
    },
  ];
}

// ---- The approach ------------------------------------------------------------------------

export type ExpenseMode = 'groups' | 'single' | 'none';

/**
 * Group mode with a stored plan or when groups were chosen; one population
 * when that was chosen or the section already has finalised snapshots; group
 * mode otherwise. A section that is itself a group shows neither.
 */
export function expenseMode(facts: {
  isGroup: boolean;
  hasStoredPlan: boolean;
  chosen: 'single' | 'groups' | null;
  finalisedSnapshots: number;
}): ExpenseMode {
  if (facts.isGroup) return 'none';
  if (facts.hasStoredPlan || facts.chosen === 'groups') return 'groups';
  if (facts.chosen === 'single' || facts.finalisedSnapshots > 0) return 'single';
  return 'groups';
}
