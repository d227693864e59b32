// The trial-balance steps of a section, each run through the window's busy
// runner: reading a workbook (through the measure chooser when its proposal
// cannot be taken as it stands), preparing the section's ledger, comparing,
// recording and saving; documenting an exception; and the TB-only review.

import { errorLines } from '../model/workflow/errorLines';
import { ppeReadiness } from '../model/sections/sectionScope';
import { usePlanner } from '../planner/plannerContext';
import type { AuditProject, Engagement, JsonObject } from '../records';
import { savedReconciliation, type ComparisonReport } from '../model/trialbalance/comparison';
import type { ExceptionInput } from '../model/trialbalance/exception';
import { acceptedProposal, readingReviewFor, readingSummary, type Inspection, type Selection } from '@ledvik/ui-shared/measures';
import {
  codesWithReviewed,
  narrowedReview,
  planWithReviewed,
  savedTbOnlyReview,
  tbOnlyAccountsOf,
  type AddedRoles,
} from '../model/trialbalance/tbOnly';
import { latest, trialBalanceState, updateTrialBalance } from '../model/trialbalance/trialBalanceState';

export const selectionCancelled = 'Trial-balance selection cancelled; nothing was reconciled.';
export const sectionChanged = 'The section changed while the source was being read. Reconcile the current scope again.';
export const scopeChanged = 'The section scope changed. Review the TB-only source again.';
export const exceptionSaved =
  'The exception is documented and saved with this section. Sampling may proceed; the exported working paper shows the exception record.';

const isObject = (v: unknown): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The status after recording; the path is shown as the program gave it. */
export function recordedStatus(path: string, reconciles: boolean): string {
  return reconciles
    ? `The population reconciles to ${path}: every account agrees. The tie-out is saved against this section — the next finalised run freezes it.`
    : `Read ${path}. The population does NOT reconcile. The comparison is saved; resolve the differences and reconcile again before sampling.`;
}

function projectAnswer(value: unknown): { project: AuditProject; validationIssues: JsonObject[]; notice: string } {
  if (isObject(value) && isObject(value.project)) {
    return {
      project: value.project,
      validationIssues: Array.isArray(value.validationIssues) ? value.validationIssues.filter(isObject) : [],
      notice: typeof value.notice === 'string' ? value.notice : '',
    };
  }
  if (isObject(value)) return { project: value, validationIssues: [], notice: '' };
  throw new Error('The Sample Planner operation could not be completed.');
}

/** The comparison report of a reconcile answer, when it has one with accounts. */
function reportOf(answer: unknown): ComparisonReport | null {
  if (!isObject(answer) || !isObject(answer.report) || !Array.isArray(answer.report.accounts)) return null;
  return answer.report as unknown as ComparisonReport;
}

const answerPathOf = (answer: unknown, path: string) => (isObject(answer) && typeof answer.path === 'string' ? answer.path : path);

function accountsOf(engagement: Engagement | null): JsonObject[] {
  return engagement && Array.isArray(engagement.accounts) ? engagement.accounts.filter(isObject) : [];
}

/** The engagement account holding a group's project: "<parent>::expenses::<group>". */
export const expenseGroupAccountId = (parentAccountId: string, groupId: string) => `${parentAccountId}::expenses::${groupId}`;

/** The section is one group of an Operating Expenses plan (the general group included). */
export function isExpenseGroup(engagement: Engagement | null, accountId: string | null): boolean {
  const plans = engagement && Array.isArray(engagement.expensePlans) ? engagement.expensePlans.filter(isObject) : [];
  return plans.some((p) => {
    const parent = String(p.parentAccountId ?? '');
    const groups = Array.isArray(p.groups) ? p.groups.filter(isObject).map((g) => String(g.groupId ?? '')) : [];
    return ['general', ...groups].some((id) => expenseGroupAccountId(parent, id) === accountId);
  });
}

export function preparerOf(engagement: Engagement | null): string {
  const details = engagement && isObject(engagement.details) ? engagement.details : null;
  const preparer = details && typeof details.preparer === 'string' ? details.preparer : '';
  return preparer === 'Not recorded' ? '' : preparer;
}

export function yearEndOf(engagement: Engagement | null): string {
  const details = engagement && isObject(engagement.details) ? engagement.details : null;
  return details && typeof details.financialYearEnd === 'string' ? details.financialYearEnd : '';
}

export function useTrialBalanceFlow() {
  const planner = usePlanner();
  const { api, run, setNotice, setErrors } = planner;
  const setBusyLabel = (label: string) => planner.setBusyLabel?.(label);

  /** Runs a step; its problems are also kept for the measure chooser. */
  const step = (label: string, work: () => Promise<void>) =>
    run(label, async () => {
      updateTrialBalance({ errors: [], refused: null });
      try {
        await work();
      } catch (failure) {
        updateTrialBalance({ errors: errorLines(failure) });
        throw failure;
      }
    });

  const saveEngagement = async (engagement: Engagement) => {
    const path = planner.engagementPath;
    const saved = await api.saveEngagement(engagement, path, 'audit-engagement.json');
    if (saved === null || saved === undefined) throw new Error('The engagement was not saved. Retry before continuing.');
    if (isObject(saved) && typeof saved.path === 'string') planner.setEngagementPath(saved.path);
  };

  const upsertAccount = async (changes: JsonObject): Promise<Engagement> => {
    const engagement = planner.currentEngagement();
    const account = accountsOf(engagement).find((a) => a.accountId === planner.accountId);
    if (!engagement || !account) throw new Error('The section was removed.');
    const updated = (await api.upsertEngagementAccount(engagement, { ...account, ...changes })) as Engagement;
    planner.setEngagement(updated);
    return updated;
  };

  /**
   * Reads, compares, records and saves; with a source, the chooser's
   * confirmed selection. The TB-only mode lasts only while the chooser or the
   * review dialog it led to is open.
   */
  const reconcile = (source: { path: string; selection: Selection } | null) =>
    step(source ? 'Reading and reconciling the trial balance…' : 'Reading the trial balance…', async () => {
      try {
        await readAndRecord(source);
      } finally {
        const { pending, review } = trialBalanceState();
        if (!pending && !review) updateTrialBalance({ tbOnlyMode: false });
      }
    });

  /** One reading, up to the chooser, the TB-only dialog or the saved comparison. */
  const readAndRecord = async (source: { path: string; selection: Selection } | null): Promise<void> => {
    const readiness = ppeReadiness(planner.purpose, planner.ppePlan, planner.tickedCodes);
    if (readiness) throw new Error(readiness);
    const yearEnd = yearEndOf(planner.currentEngagement());
    let path: string;
    let selection: Selection;
    let inspection: Inspection | null;
    if (!source) {
      const picked = await api.pickWorkbook();
      if (!isObject(picked) || typeof picked.path !== 'string') {
        setNotice(selectionCancelled);
        return;
      }
      path = picked.path;
      inspection = (await api.inspectTrialBalance(path, yearEnd)) as Inspection;
      const accepted = acceptedProposal(inspection, yearEnd, readingReviewFor(planner.purpose));
      if (!accepted) {
        updateTrialBalance({ pending: { path, inspection } });
        return;
      }
      selection = accepted;
      updateTrialBalance({ lastReading: { path, inspection, summary: readingSummary(inspection, accepted) } });
    } else {
      path = source.path;
      selection = source.selection;
      inspection = trialBalanceState().pending?.inspection ?? null;
    }
    const key = latest.scopeKey;
    const { tbOnlyMode } = trialBalanceState();
    const codes = planner.reconciliationCodes;
    const preparer = preparerOf(planner.currentEngagement());
    const accountId = planner.accountId;
    const engagementPath = planner.engagementPath;
    if (!tbOnlyMode && planner.currentEngagement() && engagementPath && planner.ledgerView && accountId) {
      if (planner.purpose === 'ppe' && planner.ppePlan) {
        const account = accountsOf(planner.currentEngagement()).find((a) => a.accountId === accountId);
        if (!account) throw new Error('The section was removed.');
        const differs =
          JSON.stringify(account.glAccountCodes ?? []) !== JSON.stringify(planner.tickedCodes) ||
          JSON.stringify(account.ppePlan ?? null) !== JSON.stringify(planner.ppePlan);
        if (differs) await saveEngagement(await upsertAccount({ glAccountCodes: planner.tickedCodes, ppePlan: planner.ppePlan }));
      }
      setBusyLabel('Preparing the selected ledger accounts…');
      if (!isExpenseGroup(planner.currentEngagement(), accountId)) {
        const sliced = projectAnswer(
          await api.sliceEngagementLedgerToSection(
            planner.currentEngagement()!,
            engagementPath,
            planner.currentProject()!,
            codes,
            preparer,
            narrowedReview(savedTbOnlyReview(planner.currentProject()), codes) as JsonObject | undefined,
          ),
        );
        planner.setProject(sliced.project);
        planner.setValidationIssues(sliced.validationIssues);
        await planner.storeProject(accountId, sliced.project);
        setNotice(sliced.notice || 'Ledger prepared for reconciliation.');
      }
    }
    setBusyLabel('Reading and reconciling the trial balance…');
    let answer: unknown;
    try {
      answer = await api.reconcileTrialBalance(
        planner.currentProject()!,
        codes,
        { path, selection: selection as unknown as JsonObject },
        tbOnlyMode && planner.currentEngagement() && engagementPath
          ? { engagement: planner.currentEngagement()!, engagementPath }
          : null,
      );
    } catch (failure) {
      if (inspection) updateTrialBalance({ pending: { path, inspection } });
      throw failure;
    }
    if (answer === null || answer === undefined) {
      setNotice(selectionCancelled);
      return;
    }
    if (latest.scopeKey !== key) {
      setNotice(sectionChanged);
      return;
    }
    if (tbOnlyMode) {
      updateTrialBalance({
        review: { accounts: tbOnlyAccountsOf(answer), source: { path, selection }, scopeKey: key, accountId },
        pending: null,
      });
      return;
    }
    setBusyLabel('Saving the trial balance reconciliation…');
    let recordedAnswer: unknown;
    try {
      recordedAnswer = await api.recordTrialBalanceReconciliation(planner.currentProject()!, answer as JsonObject, preparer);
    } catch (failure) {
      // The comparison was computed before the refusal: keep it beside it.
      const report = reportOf(answer);
      if (report) updateTrialBalance({ refused: { path: answerPathOf(answer, path), report, reasons: errorLines(failure), scopeKey: key } });
      throw failure;
    }
    const recorded = projectAnswer(recordedAnswer).project;
    planner.setProject(recorded);
    planner.setPreview(null);
    updateTrialBalance({ saveFlag: true });
    if (accountId) {
      await upsertAccount({ glAccountCodes: planner.tickedCodes });
      await planner.storeProject(accountId, recorded);
    }
    const answerPath = answerPathOf(answer, path);
    updateTrialBalance({
      saveFlag: false,
      pending: null,
      ...(inspection ? { lastReading: { path: answerPath, inspection, summary: readingSummary(inspection, selection) } } : {}),
    });
    const reconciles = savedReconciliation(recorded)?.report.reconciles === true;
    setNotice(recordedStatus(answerPath, reconciles), reconciles ? undefined : 'warning');
  };

  const cancelSelection = () => {
    updateTrialBalance({ pending: null, tbOnlyMode: false, errors: [] });
    setNotice(selectionCancelled);
  };

  /** Accepts the documented exception; true once the command has answered. */
  const acceptException = async (input: ExceptionInput): Promise<boolean> => {
    let answered = false;
    await step('Recording the documented exception…', async () => {
      const accountId = planner.accountId;
      const updated = projectAnswer(
        await api.acceptTrialBalanceException(planner.currentProject()!, input as unknown as JsonObject, preparerOf(planner.currentEngagement())),
      ).project;
      answered = true;
      planner.setProject(updated);
      planner.setPreview(null);
      updateTrialBalance({ saveFlag: true });
      if (accountId) await planner.storeProject(accountId, updated);
      updateTrialBalance({ saveFlag: false });
      setNotice(exceptionSaved);
    });
    return answered;
  };

  const retryExceptionSave = () =>
    step('Saving the documented exception…', async () => {
      const project = planner.currentProject();
      if (!project || !planner.accountId) return;
      await planner.storeProject(planner.accountId, project);
      updateTrialBalance({ saveFlag: false });
      setNotice('The documented exception is saved.');
    });

  const startTbOnlyReview = () => {
    updateTrialBalance({ tbOnlyMode: true });
    return reconcile(null);
  };

  const cancelTbOnlyReview = () => {
    updateTrialBalance({ review: null, tbOnlyMode: false });
    setNotice('TB-only review cancelled; no accounts were added.');
  };

  /** Saves the reviewed TB-only accounts; false when they did not save. */
  const saveTbOnlyReview = async (added: AddedRoles): Promise<boolean> => {
    const review = trialBalanceState().review;
    const plan = planner.ppePlan;
    if (!review || !planner.currentProject() || !planner.currentEngagement() || !planner.engagementPath || !plan) return false;
    if (latest.scopeKey !== review.scopeKey || planner.accountId !== review.accountId) {
      setErrors([scopeChanged]);
      return false;
    }
    let saved = false;
    await step('Saving reviewed TB-only accounts.', async () => {
      const accountId = planner.accountId!;
      const addedCodes = [...added.keys()];
      const codes = codesWithReviewed(planner.tickedCodes, addedCodes);
      const nextPlan = planWithReviewed(plan, review.accounts, added);
      const upserted = await upsertAccount({ glAccountCodes: codes, ppePlan: nextPlan });
      await saveEngagement(upserted);
      const sliced = projectAnswer(
        await api.sliceEngagementLedgerToSection(
          upserted,
          planner.engagementPath!,
          planner.currentProject()!,
          codes,
          preparerOf(upserted),
          {
            path: review.source.path,
            selection: review.source.selection as unknown as JsonObject,
            accountCodes: addedCodes,
            sourceScope: 'full_general_ledger',
          },
        ),
      );
      planner.setProject(sliced.project);
      planner.setValidationIssues(sliced.validationIssues);
      await planner.storeProject(accountId, sliced.project);
      planner.setTickedCodes(codes);
      planner.setPpePlan(nextPlan);
      updateTrialBalance({ review: null, tbOnlyMode: false, pending: null });
      setNotice('TB-only accounts reviewed and saved. Reconcile the full section before sampling.');
      saved = true;
    });
    return saved;
  };

  return {
    chooseTrialBalance: () => {
      updateTrialBalance({ tbOnlyMode: false });
      return reconcile(null);
    },
    confirmSelection: (selection: Selection) => {
      const pending = trialBalanceState().pending;
      if (pending) void reconcile({ path: pending.path, selection });
    },
    cancelSelection,
    changeReading: () => {
      const last = trialBalanceState().lastReading;
      if (last) updateTrialBalance({ pending: { path: last.path, inspection: last.inspection }, errors: [] });
    },
    acceptException,
    retryExceptionSave,
    startTbOnlyReview,
    cancelTbOnlyReview,
    saveTbOnlyReview,
  };
}
