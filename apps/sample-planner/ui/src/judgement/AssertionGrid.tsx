// The assertion grid and the project details of stage 01: the judgement and
// what the engine derives from it. The grid asks the engine for the factor
// and interval whenever the judgement changes, and for the sample size once
// a population amount is known; a reply for inputs since changed is dropped.

import { useEffect, useMemo, useRef, useState } from 'react';
import { groupedDecimalText } from '@ledvik/ui-shared/decimal';
import { preparerOf, projectResult } from '../model/judgement/commandResults';
import { usePlanner } from '../planner/plannerContext';
import type { Engagement, JsonObject } from '../records';
import {
  accountOf,
  assertionRows,
  assuranceLevels,
  completenessWarning,
  confirmationText,
  coverageNote,
  detailsToSave,
  expenseGroupOf,
  finalisedText,
  gradeAssertion,
  gridNotices,
  gridPopulationAmount,
  judgementsOf,
  netFactorText,
  noAssertionsText,
  riskGrades,
  sameJudgements,
  sampleSizeText,
  saveRefusal,
  savedNotice,
  toggleAssertion,
  zeroNetNote,
  type Assurance,
  type Judgement,
  type RiskGrade,
} from '../model/judgement/grid';
import './judgement.css';
import { failureText } from '@ledvik/ui-shared/failure';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

export function AssertionGrid() {
  const planner = usePlanner();
  const { api, desktop, busy, engagement, accountId, project, purpose } = planner;
  const account = accountOf(engagement, accountId);
  const finalised = project?.status === 'finalised';
  const disabled = !desktop || busy || finalised;

  // The judgement being graded starts from the section's saved one, whenever another section opens.
  const [judgements, setJudgements] = useState<Judgement[]>(() => judgementsOf(account?.judgements));
  const [completeness, setCompleteness] = useState<string>(() => String((project?.details as JsonObject | undefined)?.completenessPopulationDescription ?? ''));
  const [confirmed, setConfirmed] = useState(false);
  const openedFor = useRef(accountId);
  useEffect(() => {
    if (openedFor.current === accountId) return;
    openedFor.current = accountId;
    setJudgements(judgementsOf(account?.judgements));
    setCompleteness(String((project?.details as JsonObject | undefined)?.completenessPopulationDescription ?? ''));
    setConfirmed(false);
  }, [accountId, account, project]);

  // The factor and the planned size from the engine, for the judgement on screen.
  const [factor, setFactor] = useState<JsonObject | null>(null);
  const [factorError, setFactorError] = useState<string | null>(null);
  const [sampleSize, setSampleSize] = useState<number | null>(null);
  const amount = useMemo(() => gridPopulationAmount(project), [project]);
  const inputsKey = JSON.stringify([engagement?.fingerprint ?? null, engagement?.revision ?? null, accountId, judgements, amount?.amount ?? null]);
  const latestKey = useRef(inputsKey);
  latestKey.current = inputsKey;
  useEffect(() => {
    setSampleSize(null);
    if (!desktop || !engagement || !accountId || judgements.length === 0) {
      setFactor(null);
      setFactorError(null);
      return;
    }
    const key = inputsKey;
    const current = () => latestKey.current === key;
    api.deriveAccountFactor(engagement, accountId, judgements).then(
      (derived) => {
        if (!current()) return;
        setFactor(isObject(derived) ? derived : null);
        setFactorError(null);
      },
      (failure: unknown) => {
        if (!current()) return;
        setFactor(null);
        setFactorError(failureText(failure));
      },
    );
    if (amount) {
      api.planAccountSample(engagement, accountId, amount.amount, judgements).then(
        (plan) => current() && setSampleSize(isObject(plan) && typeof plan.sampleSize === 'number' ? plan.sampleSize : null),
        () => current() && setSampleSize(null),
      );
    }
    // The key stands for the engagement, the account, the judgement and the amount.
  }, [inputsKey, desktop]);

  /** A new judgement: the preview and review on show were drawn on the old one. */
  const judge = (change: (list: Judgement[]) => Judgement[]) => {
    setJudgements(change);
    planner.setPreview(null);
    planner.setHeldReview(null);
  };

  const group = expenseGroupOf(engagement, accountId);
  const parent = group ? accountOf(engagement, group.parentAccountId) : null;
  const parentJudgements = judgementsOf(parent?.judgements);
  const figures = { factorKnown: factor !== null, amount, sampleSize };
  const hasRiskConfig = isObject(project?.riskConfig);
  const completenessTicked = judgements.some((j) => j.assertion === 'completeness');
  const factors = factor && Array.isArray(factor.assertionFactors) ? factor.assertionFactors.filter(isObject) : [];

  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    try {
      await saveNow();
    } finally {
      setSaving(false);
    }
  };
  const saveNow = () =>
    planner.run(
      null,
      async () => {
        const opened = planner.currentProject();
        const current = planner.currentEngagement();
        if (!opened || !current || !accountId) return;
        if (purpose.trim() === '') {
          planner.goToStage('project');
          window.requestAnimationFrame(() => document.getElementById('section-purpose')?.focus());
          return;
        }
        const stored = accountOf(current, accountId);
        const refusal = saveRefusal({ accountPresent: stored !== null, judgements, hasRiskConfig: isObject(opened.riskConfig), confirmed });
        if (refusal) throw new Error(refusal);
        const actor = preparerOf(current);
        planner.setSectionSaved(false);
        let next = opened;
        let issues: JsonObject[] = [];
        const facts = isObject(opened.engagement) ? opened.engagement : {};
        const changed = !sameJudgements(judgements, judgementsOf(facts.judgements));
        if (changed) {
          const placed = (await api.upsertEngagementAccount(current, { ...stored!, judgements })) as Engagement;
          planner.setEngagement(placed);
          const synced = projectResult(await api.syncEngagementFacts(next, placed, actor));
          next = synced.project;
          issues = synced.validationIssues;
        }
        const details = isObject(next.details) ? next.details : {};
        if (String(details.purpose ?? '') !== purpose) {
          const purposed = projectResult(await api.setProjectPurpose(next, purpose, actor));
          next = purposed.project;
          issues = purposed.validationIssues;
        }
        const updated = projectResult(
          await api.updateProjectDetails(next, detailsToSave(next, purpose, String(details.glSourceDescription ?? ''), completeness), actor),
        );
        next = updated.project;
        issues = updated.validationIssues;
        planner.setProject(next);
        planner.setValidationIssues(issues);
        await planner.storeProject(accountId, next);
        planner.setPreview(null);
        planner.setHeldReview(null);
        planner.setSectionSaved(true);
        setConfirmed(false);
        planner.setNotice(savedNotice(updated.notice, changed));
      },
      'local',
    );

  if (!project || !accountId) return null;

  return (
    <form
      className="judgement-form"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <section className="judgement-grid" aria-labelledby="judgement-grid-title">
        <h3 id="judgement-grid-title">Assertions and assessed risk</h3>
        <p className="planner-lede">
          Only the assertions being tested are selected. Each one contributes its risk factor net of any assurance already
          obtained; the mean across the selected assertions divides into specific materiality to give the interval.
        </p>
        {judgements.length === 0 && !finalised && (
          <div className="judgement-empty" role="note">
            <p>{noAssertionsText(group !== null)}</p>
            {parent && parentJudgements.length > 0 ? (
              <p>
                <button
                  type="button"
                  className="planner-button"
                  disabled={disabled}
                  onClick={() => judge(() => parentJudgements)}
                >
                  Use the {String(parent.accountName ?? '')} assertions
                </button>{' '}
                copies that section’s grid here for you to review. Nothing is saved until you press Save judgement and details.
              </p>
            ) : (
              <p>Tick and grade at least one assertion below.</p>
            )}
          </div>
        )}
        <div className="judgement-table-wrap">
          <table className="judgement-table">
            <thead>
              <tr>
                <th scope="col">Tested</th>
                <th scope="col">Assertion</th>
                <th scope="col">Risk of material misstatement</th>
                <th scope="col">Assurance already obtained</th>
              </tr>
            </thead>
            <tbody>
              {assertionRows.map((row) => {
                const judged = judgements.find((j) => j.assertion === row.assertion);
                return (
                  <tr key={row.assertion}>
                    <td>
                      <input
                        type="checkbox"
                        aria-label={`Test ${row.label}`}
                        checked={judged !== undefined}
                        disabled={disabled}
                        onChange={() => judge((list) => toggleAssertion(list, row.assertion))}
                      />
                    </td>
                    <td>
                      <span className="judgement-code">{row.code}</span> {row.label}
                    </td>
                    <td>
                      <select
                        aria-label={`${row.label} risk of material misstatement`}
                        value={judged?.rmm ?? 'high'}
                        disabled={disabled || !judged}
                        onChange={(e) => judge((list) => gradeAssertion(list, row.assertion, { rmm: e.target.value as RiskGrade }))}
                      >
                        {riskGrades.map((g) => (
                          <option key={g.value} value={g.value}>
                            {g.label}
                          </option>
                        ))}
                      </select>
                    </td>
                    <td>
                      <select
                        aria-label={`${row.label} assurance already obtained`}
                        value={judged?.assuranceObtained ?? 'none'}
                        disabled={disabled || !judged}
                        onChange={(e) =>
                          judge((list) => gradeAssertion(list, row.assertion, { assuranceObtained: e.target.value as Assurance }))
                        }
                      >
                        {assuranceLevels.map((l) => (
                          <option key={l.value} value={l.value}>
                            {l.label}
                          </option>
                        ))}
                      </select>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
        <p className="judgement-note">{coverageNote(purpose)}</p>
        {!desktop && <p className="judgement-note">Grading the assertions and saving the judgement needs the Ledvik Sample Planner desktop program.</p>}
        {gridNotices(figures).map((text) => (
          <p key={text} className="judgement-notice" role="note">
            {text}
          </p>
        ))}
        {factorError && (
          <div className="judgement-error" role="alert">
            {factorError}
          </div>
        )}
        {factor && (
          <>
            <div className="judgement-readout" role="group" aria-labelledby="judgement-readout-title">
              <h4 id="judgement-readout-title">Derived sampling plan</h4>
              <dl>
              <dt>Overall risk factor</dt>
              <dd>{groupedDecimalText(String(factor.overallRiskFactor ?? ''))}</dd>
              <dt>Specific materiality</dt>
              <dd>{groupedDecimalText(String(factor.specificMateriality ?? ''))}</dd>
              <dt>Sampling interval</dt>
              <dd>{groupedDecimalText(String(factor.samplingInterval ?? ''))}</dd>
              <dt>Sample size</dt>
              <dd data-testid="grid-sample-size">{sampleSizeText(figures)}</dd>
              </dl>
            </div>
            <details className="judgement-workings">
              <summary>How the factor was derived</summary>
              <table>
                <thead>
                  <tr>
                    <th scope="col">Assertion</th>
                    <th scope="col">RMM factor</th>
                    <th scope="col">Less assurance</th>
                    <th scope="col">Net</th>
                  </tr>
                </thead>
                <tbody>
                  {factors.map((f, i) => (
                    <tr key={i}>
                      <td>{assertionRows.find((row) => row.assertion === f.assertion)?.label ?? String(f.assertion ?? '')}</td>
                      <td>{String(f.rmmFactor ?? '')}</td>
                      <td>{String(f.assuranceFactor ?? '')}</td>
                      <td>{netFactorText(f)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
              <p>{zeroNetNote}</p>
            </details>
          </>
        )}
      </section>

      {completenessTicked && (
        <div className="planner-warning judgement-completeness" role="note">
          <p className="planner-warning__title">{completenessWarning}</p>
          <label>
            Actual completeness population or alternative procedure
            <textarea
              required
              value={completeness}
              disabled={disabled}
              onChange={(e) => setCompleteness(e.target.value)}
            />
          </label>
        </div>
      )}
      {hasRiskConfig && !finalised && (
        <label className="judgement-confirm">
          <input type="checkbox" checked={confirmed} disabled={disabled} onChange={(e) => setConfirmed(e.target.checked)} />
          {confirmationText}
        </label>
      )}
      {finalised && <p className="judgement-note">{finalisedText}</p>}
      <button
        type="submit"
        className="planner-button planner-button--primary"
        disabled={disabled || (hasRiskConfig && !confirmed)}
      >
        {saving ? 'Saving judgement…' : 'Save judgement and details'}
      </button>
    </form>
  );
}
