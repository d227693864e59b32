// The section and its accounts: the working paper, the ticked accounts and, for PPE, the treatment and roles.

import { useEffect, useMemo, useRef, useState } from 'react';
import { SaveQueue, type SaveOutcome } from '@ledvik/ui-shared/saves';
import { ExpenseApproachDialog } from '../components/ExpenseApproachDialog';
import type { AuditProject, Engagement, EngagementAccount, JsonObject } from '../records';
import { usePlanner } from '../planner/plannerContext';
import { TbOnlyReview } from '../trialbalance/TbOnlyReview';
import { errorLines } from '../model/workflow/errorLines';
import { AccountsTable } from './AccountsTable';
import { CashApproachDialog } from '../components/CashApproachDialog';
import { draftWithCashApproach, type CashApproach } from '../model/method/methodDraft';
import { PpeRoles } from './PpeRoles';
import { PpeTreatmentDialog } from './PpeTreatmentDialog';
import type { PpePlan, PpeTreatment } from '../model/sections/sectionScope';
import { accountOf, preparerOf, savedPurposeOf } from '../model/sections/sectionState';
import { dialogFor, workingPaperState, workingPapers } from '../model/sections/workingPapers';
import '../components/engagement.css';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

/** One working-paper choice as it is saved. */
interface Choice {
  accountId: string;
  purpose: string;
  plan: PpePlan | null;
}

export function SectionScope() {
  const planner = usePlanner();
  const { busy, desktop, project, purpose, setPurpose, sectionSaved, ppePlan, setPpePlan, engagement, accountId } = planner;
  const finalised = project?.status === 'finalised';
  const savedPurpose = savedPurposeOf(project);
  const [dialog, setDialog] = useState<'ppe' | 'expenses' | 'cash' | null>(null);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);
  const previous = useRef<{ purpose: string; plan: PpePlan | null; failed: boolean } | null>(null);

  // The latest context for the saves, which outlive the render that queued them.
  const live = useRef(planner);
  live.current = planner;

  const queue = useMemo(
    () =>
      new SaveQueue<Choice>(
        async (choice) => {
          const p = live.current;
          let next = p.currentProject();
          if (!next) throw new Error('Open an account first.');
          let issues: JsonObject[] | null = null;
          if (savedPurposeOf(next) !== choice.purpose) {
            const changed = (await p.api.setProjectPurpose(next, choice.purpose, preparerOf(p.currentEngagement()))) as JsonObject;
            next = isObject(changed.project) ? (changed.project as AuditProject) : (changed as AuditProject);
            issues = Array.isArray(changed.validationIssues) ? changed.validationIssues.filter(isObject) : [];
          }
          const current = p.currentEngagement();
          const account = accountOf(current, choice.accountId);
          if (current && account) {
            const storedPlan = account.ppePlan ?? null;
            const wanted = choice.purpose === 'ppe' ? choice.plan : null;
            if (JSON.stringify(storedPlan) !== JSON.stringify(wanted)) {
              const sent: EngagementAccount = { ...account };
              delete sent.project;
              if (wanted) {
                sent.ppePlan = wanted;
                sent.glAccountCodes = [...p.tickedCodes];
              } else delete sent.ppePlan;
              p.setEngagement((await p.api.upsertEngagementAccount(current, sent)) as Engagement);
            }
          }
          await p.storeProject(choice.accountId, next);
          // Another section opened meanwhile keeps its own project on screen.
          if (live.current.accountId !== choice.accountId) return;
          live.current.setProject(next);
          if (issues) {
            live.current.setValidationIssues(issues);
            // A new working paper asks for the section's judgement and details to be saved for it again.
            live.current.setSectionSaved(false);
          }
        },
        (outcome: SaveOutcome) => {
          setFailed(!outcome.ok);
          if (!outcome.ok) live.current.setErrors(errorLines(outcome.error));
        },
      ),
    [],
  );

  const offer = (choice: Omit<Choice, 'accountId'>) => {
    if (!accountId) return;
    setFailed(false);
    setSaving(true);
    queue.offer({ ...choice, accountId });
    void queue.settled().then(() => setSaving(queue.busy));
  };

  // A new section starts without a pending dialog.
  useEffect(() => {
    setDialog(null);
    setFailed(false);
  }, [accountId]);

  const choose = (next: string) => {
    if (next === '' || next === purpose) return;
    previous.current = { purpose, plan: ppePlan, failed };
    setPurpose(next);
    const opens = dialogFor(next);
    if (opens) {
      setDialog(opens);
      return;
    }
    setPpePlan(null);
    offer({ purpose: next, plan: null });
  };

  const cancelDialog = () => {
    const before = previous.current;
    setDialog(null);
    if (!before) return;
    setPurpose(before.purpose);
    setPpePlan(before.plan);
    setFailed(before.failed);
  };

  const continuePpe = (treatment: PpeTreatment) => {
    const kept = previous.current?.plan?.accounts ?? [];
    const plan: PpePlan = { treatment, accounts: kept.map((row) => ({ ...row, confirmed: false })) };
    setDialog(null);
    setPpePlan(plan);
    offer({ purpose: 'ppe', plan });
  };

  const chooseExpenses = () => {
    setDialog(null);
    setPpePlan(null);
    offer({ purpose: 'operating-expenses', plan: null });
  };

  const continueCash = (approach: CashApproach) => {
    setDialog(null);
    planner.setMethodForm(draftWithCashApproach(planner.methodForm, approach));
    setPpePlan(null);
    offer({ purpose: 'cash-and-bank', plan: null });
  };

  const locked = busy || !desktop || finalised;
  const shownSaved = failed ? '' : savedPurpose;
  const hasExpensePlan =
    Array.isArray(engagement?.expensePlans) &&
    engagement!.expensePlans.some((plan) => isObject(plan) && plan.parentAccountId === accountId);
  const performance = engagement && isObject(engagement.details) ? String(engagement.details.performanceMateriality ?? '') : null;
  const unsavedChoice = !saving && dialog === null && purpose !== '' && purpose !== 'ppe' && (failed || purpose !== savedPurpose);

  return (
    <section className="planner-block" aria-label="Section and accounts">
      <header>
        <p className="planner-eyebrow">Stage 01 · the section's scope and judgement</p>
        <h3>Which accounts, and how risky</h3>
      </header>
      <div className="planner-form">
        <label className="planner-field">
          <span>
            Which working paper is this sample for? <span className="planner-tag">Required</span>
          </span>
          <select id="section-purpose" value={purpose} disabled={locked} onChange={(e) => choose(e.target.value)}>
            <option value="" disabled>
              Choose a working paper…
            </option>
            {workingPapers.map((paper) => (
              <option key={paper.id} value={paper.id}>
                {paper.label}
              </option>
            ))}
          </select>
          <span className="planner-hint">
            Choose the section before anything else. The accounts and the judgement stay closed until this choice is saved.
          </span>
        </label>
        <p className="planner-status" data-testid="working-paper-state">
          {saving ? 'Saving working-paper choice…' : workingPaperState(shownSaved, !sectionSaved)}
        </p>
        {unsavedChoice && (
          <div className="planner-actions">
            <button type="button" className="planner-button" disabled={locked} onClick={() => offer({ purpose, plan: null })}>
              Save this section
            </button>
          </div>
        )}
      </div>

      {dialog === 'ppe' && <PpeTreatmentDialog onContinue={continuePpe} onCancel={cancelDialog} />}
      {dialog === 'expenses' && (
        <ExpenseApproachDialog hasStoredPlan={hasExpensePlan} busy={busy} onChoose={chooseExpenses} onCancel={cancelDialog} />
      )}
      {dialog === 'cash' && (
        <CashApproachDialog
          current={null}
          performanceMateriality={performance}
          onContinue={continueCash}
          onCancel={cancelDialog}
        />
      )}

      {shownSaved !== '' && (
        <>
          <AccountsTable locked={locked} />
          {savedPurpose === 'ppe' && <PpeRoles locked={locked} />}
          <TbOnlyReview />
        </>
      )}
    </section>
  );
}
