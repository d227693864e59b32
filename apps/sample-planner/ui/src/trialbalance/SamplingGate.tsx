// The sampling gate, kept current whatever stage is on show: it fetches the
// native assessment of the section's saved comparison, works out the gate
// message and the expense-scope state and hands them to the window, clears a
// reading when the section or year end changes, and shows the measure
// chooser over the window while a reading waits on it.

import { useEffect, useMemo, useRef } from 'react';
import { usePlanner } from '../planner/plannerContext';
import type { JsonObject } from '../records';
import { canonicalJson, scopeKey } from '../model/workflow/currency';
import { fullImportFingerprint, savedReconciliation, type SavedReconciliation, type Verification } from '../model/trialbalance/comparison';
import { assessmentOf, expenseScopeState, samplingGateMessage, staleness, type Assessment } from '../model/trialbalance/gate';
import { MeasureChooser } from './MeasureChooser';
import { latest, updateTrialBalance, useTrialBalanceState } from '../model/trialbalance/trialBalanceState';
import { yearEndOf } from './useTrialBalanceFlow';

const isObject = (v: unknown): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);

export interface SectionTrialBalance {
  recon: SavedReconciliation | null;
  stale: string | null;
  verification: Verification;
  assessment: Assessment | null;
  gate: string | null;
  scopeKey: string;
  scopeText: string;
  ledgerFingerprint: string | null;
  yearEnd: string;
}

/** The section's saved comparison and what the gate makes of it now. */
export function useSectionTrialBalance(): SectionTrialBalance {
  const planner = usePlanner();
  const tb = useTrialBalanceState();
  const { project, engagement, purpose, reconciliationCodes, samplingCodes, ppePlan, accountId } = planner;
  const ledger = engagement && isObject(engagement.ledger) ? engagement.ledger : null;
  const ledgerFingerprint = ledger && typeof ledger.ledgerFingerprint === 'string' ? ledger.ledgerFingerprint : null;
  const yearEnd = yearEndOf(engagement);
  const scopeText = canonicalJson([reconciliationCodes, samplingCodes, ppePlan ?? null]);
  const key = scopeKey({
    reconciliationCodes,
    samplingCodes,
    ppePlan,
    projectId: project && typeof project.projectId === 'string' ? project.projectId : null,
    engagementId: engagement && typeof engagement.engagementId === 'string' ? engagement.engagementId : null,
    accountId,
    yearEnd,
    purpose,
    ledgerFingerprint,
  });
  const recon = savedReconciliation(project);
  const entry = tb.assessment;
  const current =
    entry !== null &&
    entry.project === project &&
    entry.scopeText === scopeText &&
    entry.purpose === purpose &&
    entry.ledgerFingerprint === ledgerFingerprint;
  const verification: Verification = !current ? 'pending' : entry.failed || !entry.assessment ? 'failed' : 'done';
  const assessment = current && !entry.failed ? entry.assessment : null;
  const accepted = project && isObject(project.acceptedImport) ? project.acceptedImport : null;
  const stale = staleness({
    recon,
    assessment,
    ledgerImportedAt: ledger && typeof ledger.importedAt === 'string' ? ledger.importedAt : null,
    importAcceptedAt: accepted && typeof accepted.acceptedAt === 'string' ? accepted.acceptedAt : null,
    fullImportFingerprint: fullImportFingerprint(project),
    codes: reconciliationCodes,
  });
  const gate = project ? samplingGateMessage({ saveFlag: tb.saveFlag, recon, stale, verification, assessment }) : null;
  return { recon, stale, verification, assessment, gate, scopeKey: key, scopeText, ledgerFingerprint, yearEnd };
}

/** Keeps the gate current on every stage; draws the measure chooser while a reading waits on it. */
export function SamplingGate() {
  const planner = usePlanner();
  const tb = useTrialBalanceState();
  const section = useSectionTrialBalance();
  const { api, project, engagement, accountId, purpose, sectionSaved, tickedCodes, setSamplingGate, setExpenseScope } = planner;
  latest.scopeKey = section.scopeKey;

  // A reading belongs to one section and year end.
  const identity = JSON.stringify([
    project?.projectId ?? null,
    engagement?.engagementId ?? null,
    accountId,
    section.yearEnd,
  ]);
  const seenIdentity = useRef(identity);
  useEffect(() => {
    if (seenIdentity.current === identity) return;
    seenIdentity.current = identity;
    // Opening another section saved the whole engagement, this section's project with it.
    updateTrialBalance({ pending: null, review: null, tbOnlyMode: false, saveFlag: false });
  }, [identity]);

  // The assessment of the saved comparison, for the latest request only.
  const requests = useRef(0);
  const hasRecon = section.recon !== null;
  useEffect(() => {
    if (!project || !hasRecon || !api.available) return;
    const asked = ++requests.current;
    const facts = { project, scopeText: section.scopeText, purpose, ledgerFingerprint: section.ledgerFingerprint };
    api.assessTrialBalanceReconciliation(project).then(
      (answer) => {
        if (asked !== requests.current) return;
        const assessment = assessmentOf(answer);
        updateTrialBalance({ assessment: { ...facts, assessment, failed: assessment === null } });
      },
      () => {
        if (asked !== requests.current) return;
        updateTrialBalance({ assessment: { ...facts, assessment: null, failed: true } });
      },
    );
  }, [api, project, hasRecon, section.scopeText, purpose, section.ledgerFingerprint]);

  const graded = useMemo(() => {
    const facts = project && isObject(project.engagement) ? project.engagement : null;
    return Boolean(facts && Array.isArray(facts.judgements) && facts.judgements.length > 0);
  }, [project]);
  const expense =
    project && purpose === 'operating-expenses'
      ? expenseScopeState({
          selectedCodes: tickedCodes,
          recon: section.recon,
          gate: section.gate,
          sectionSaved,
          assertionGraded: graded,
          stale: section.stale,
          verification: section.verification,
        })
      : null;
  const expenseKey = expense ? `${expense.state}\n${expense.message}` : null;
  useEffect(() => {
    setSamplingGate(section.gate);
  }, [section.gate, setSamplingGate]);
  useEffect(() => {
    setExpenseScope(expense);
    // The key stands for the state.
  }, [expenseKey, setExpenseScope]);

  return tb.pending ? <MeasureChooser pending={tb.pending} /> : null;
}
