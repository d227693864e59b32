// Stage 04: finalise both sides of the paired run, or reopen a finalised project.

import { useEffect, useState } from 'react';
import { usePlanner } from '../planner/plannerContext';
import { finalisedSnapshots } from '../model/handoff/finalisedRun';
import '../components/expenses.css';
import {
  emptyFinaliseForm,
  expenseGroupDefinition,
  finaliseDisabled,
  finaliseRequest,
  finaliseView,
  finalisedNotice,
  finalisingLabel,
  immutableNote,
  latestRunFigures,
  methodInputs,
  methodMissingMessage,
  projectResult,
  reopenDisabled,
  reopenedMessage,
  revisionNote,
  skippedSidesOf,
  snapshotColumns,
  snapshotRows,
  stageEyebrow,
  stageTitle,
  unresolvedControlTotalNote,
  type FinaliseForm,
} from '../model/finalise/finaliseRules';
import { preparerOf } from '../trialbalance/useTrialBalanceFlow';

export function FinaliseStage() {
  const planner = usePlanner();
  const { api, desktop, busy, project, heldReview, samplingGate, accountId } = planner;
  // "Finalised by" and the reopen actor start from the engagement's preparer
  // when one is recorded; the user may change them.
  const preparer = preparerOf(planner.engagement);
  const [form, setForm] = useState<FinaliseForm>(() => ({ ...emptyFinaliseForm, actor: preparer }));
  // A new account starts with a fresh form.
  useEffect(() => setForm({ ...emptyFinaliseForm, actor: preparer }), [accountId]);
  // A preparer recorded later fills an actor still left empty.
  useEffect(() => setForm((f) => (f.actor === '' && preparer !== '' ? { ...f, actor: preparer } : f)), [preparer]);

  if (!project) return null;
  const snapshots = finalisedSnapshots(project);
  const latest = snapshots.at(-1) ?? null;
  const view = finaliseView(project, heldReview);
  const field = (name: keyof FinaliseForm) => ({
    value: form[name],
    onChange: (e: { target: { value: string } }) => setForm((f) => ({ ...f, [name]: e.target.value })),
  });

  const finalise = () =>
    planner.run(finalisingLabel, async () => {
      const open = planner.currentProject();
      if (!open || !heldReview || !accountId) return;
      if (samplingGate) throw new Error(samplingGate);
      const method = methodInputs(planner.drafts, open);
      if (!method) throw new Error(methodMissingMessage);
      const request = finaliseRequest(
        planner.samplingCodes,
        expenseGroupDefinition(planner.currentEngagement(), accountId, open),
        form,
        heldReview,
      );
      const result = await api.finaliseSelectionPair(
        open,
        request.debitDefinition,
        request.creditDefinition,
        method.riskConfig,
        method.samplingPlan,
        request.runId,
        request.actor,
        request.firmPolicyOverride,
        request.expectedReviewFingerprint,
      );
      const applied = projectResult(result);
      const skipped = skippedSidesOf(result);
      planner.setFinalisedSkippedSides(skipped);
      planner.setProject(applied.project);
      planner.setValidationIssues(applied.validationIssues);
      await planner.storeProject(accountId, applied.project);
      planner.setNotice(finalisedNotice(skipped));
      planner.goToStage('finalise');
    });

  const reopen = () =>
    planner.run(null, async () => {
      const open = planner.currentProject();
      if (!open || !accountId) return;
      const applied = projectResult(await api.reopenProject(open, form.actor.trim(), form.reopenReason.trim()));
      planner.setProject(applied.project);
      planner.setValidationIssues(applied.validationIssues);
      await planner.storeProject(accountId, applied.project);
      planner.setPreview(null);
      planner.setHeldReview(null);
      planner.setNotice(reopenedMessage);
      planner.goToStage('risk');
    });

  const figures = latest ? latestRunFigures(latest) : null;
  return (
    <section className="finalise-stage" aria-labelledby="finalise-stage-title">
      <p className="planner-eyebrow">{stageEyebrow}</p>
      <h3 id="finalise-stage-title">{stageTitle}</h3>

      {figures && (
        <div className="finalise-latest" role="group" aria-label="Latest run">
          <dl className="finalise-figures">
            <div>
              <dt>Run ID</dt>
              <dd>{figures.runId}</dd>
            </div>
            <div>
              <dt>Revision</dt>
              <dd>{figures.revision}</dd>
            </div>
            <div>
              <dt>Finalised by</dt>
              <dd>{figures.finalisedBy}</dd>
            </div>
            <div>
              <dt>Record fingerprint</dt>
              <dd className="finalise-mono">{figures.recordFingerprint}</dd>
            </div>
          </dl>
          <p>{immutableNote}</p>
        </div>
      )}

      {view.finaliseForm && (
        <form
          className="finalise-form"
          aria-label="Finalise both sides"
          onSubmit={(e) => {
            e.preventDefault();
            void finalise();
          }}
        >
          <label>
            New run ID
            <input type="text" required {...field('runId')} />
          </label>
          <label>
            Finalised by
            <input type="text" required {...field('actor')} />
          </label>
          {view.revisionNote && <p className="finalise-note">{revisionNote}</p>}
          {view.overrideCard && (
            <div className="planner-warning" role="group" aria-label="Firm-policy override">
              <p className="planner-warning__title">{unresolvedControlTotalNote}</p>
              <label>
                Override reason
                <textarea required rows={3} {...field('overrideReason')} />
              </label>
              <label>
                Policy reference
                <input type="text" required {...field('policyReference')} />
              </label>
            </div>
          )}
          <button
            type="submit"
            className="planner-button planner-button--primary"
            disabled={finaliseDisabled({ desktop, busy, reviewHeld: heldReview !== null, gate: samplingGate })}
          >
            Finalise both sides
          </button>
        </form>
      )}

      {view.reopenForm && (
        <form
          className="finalise-form"
          aria-label="Reopen for a new revision"
          onSubmit={(e) => {
            e.preventDefault();
            void reopen();
          }}
        >
          <h4>Reopen for a new revision</h4>
          <label>
            Actor
            <input type="text" required {...field('actor')} />
          </label>
          <label>
            Reason
            <input type="text" name="reopenReason" required {...field('reopenReason')} />
          </label>
          <button type="submit" className="planner-button" disabled={reopenDisabled({ desktop, busy })}>
            Reopen project
          </button>
        </form>
      )}

      {view.snapshotTable && (
        <table className="finalise-snapshots" aria-label="Finalised snapshots">
          <thead>
            <tr>
              {snapshotColumns.map((c) => (
                <th key={c} scope="col">
                  {c}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {snapshotRows(project).map((row, i) => (
              <tr key={i}>
                {row.map((cell, j) => (
                  <td key={j} className={j === 0 || j === 4 ? 'finalise-mono' : undefined}>
                    {cell}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
