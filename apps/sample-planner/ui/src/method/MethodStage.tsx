// Stage 02: the method, its transparent rules, strata, manual additions and
// seed, saved with the section as its method draft. The screen decides no
// sampling figure: the interval, the size and the selection come back from
// the engine.

import { useRef, useState, type ReactNode } from 'react';
import type { AuditProject, Engagement, JsonObject } from '../records';
import { usePlanner } from '../planner/plannerContext';
import { canonicalJson, lateResultGuard } from '../model/workflow/currency';
import { cashAndBank, methodInputs, savedJudgements, type MethodDraft, type MethodKind } from '../model/method/methodInputs';
import { emptyManualForm, emptyStratumForm, manualAddition, stratumFromForm, type ManualForm, type StratumForm } from '../model/method/additions';
import { workflowKeys } from '../model/method/keys';
import { CashApproachDialog } from '../components/CashApproachDialog';
import { cashApproachNotice, cashApproachText, draftWithCashApproach, draftWithMethod, methodFormChecks, methodOptions, type FieldCheck } from '../model/method/methodDraft';
import {
  behaviorText,
  behaviors,
  caseSensitiveKinds,
  counterpartyFields,
  customPredicates,
  dateComparisons,
  dateFields,
  defaultRuleForm,
  exactFields,
  expectedSigns,
  ruleFormAfterAdd,
  ruleFromForm,
  ruleKinds,
  type RuleFacts,
  type RuleForm,
} from '../model/method/riskRules';
import './method.css';

export const methodIntro =
  'Prefilled to the firm’s ordinary case: monetary-unit sampling off the assertion grid, with a fresh seed. Monetary-unit sampling picks entries by value, using the firm’s working-paper method.';
export const methodDisclaimer =
  'Ledvik does not determine an ISA-compliant sample size. Every threshold, priority, score and sample-size input is supplied by the user or their firm methodology. The GL-to-TB reconciliation establishes the population for sampling; testing the underlying financial assertions is recorded separately. A risk flag is a selection/review indicator, not proof of error, fraud or misstatement.';
const prefilledTag = 'required · prefilled';
const noJudgement =
  'No assertions are graded for this section yet. The sampling interval comes from the assertion grid, so grade at least one on Scope & risk and save it before saving the method.';
const notSaved = 'The Method draft was not saved. Your inputs remain here; retry before continuing.';

const object = (value: unknown): JsonObject | null =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : null;
const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** A project command's result: the project and its validation issues. */
function projectResult(value: unknown): { project: AuditProject; validationIssues: JsonObject[] } {
  const result = object(value);
  const project = object(result?.project);
  if (!result || !project) throw new Error('The Sample Planner operation could not be completed.');
  const issues = Array.isArray(result.validationIssues) ? result.validationIssues.map(object).filter((i): i is JsonObject => i !== null) : [];
  return { project, validationIssues: issues };
}

/** The draft's members that are typed text. */
type TextField =
  | 'assessedRiskLevel'
  | 'riskAssessmentReason'
  | 'controlsRelianceBasis'
  | 'expectedMisstatement'
  | 'sampleSizeBasis'
  | 'approvedMethodologySource'
  | 'sampleSize'
  | 'seed'
  | 'riskScoreThreshold';

function Tag() {
  return <span className="method-tag">{prefilledTag}</span>;
}

/** A labelled box with its check line under it. */
function Field({
  id,
  label,
  tag,
  check,
  children,
}: {
  id: string;
  label: string;
  tag?: boolean;
  check?: FieldCheck;
  children: ReactNode;
}) {
  return (
    <div className="method-field">
      <label htmlFor={id}>
        {label}
        {tag && <Tag />}
      </label>
      {children}
      {check && (
        <p className="method-field__check" id={`${id}-check`} role="alert">
          {check.message}
        </p>
      )}
    </div>
  );
}

export function MethodStage() {
  const planner = usePlanner();
  const {
    api,
    desktop,
    busy,
    run,
    setErrors,
    setNotice,
    goToStage,
    engagement,
    accountId,
    project,
    purpose,
    methodForm,
    setPreview,
    setHeldReview,
  } = planner;

  const [ruleForm, setRuleForm] = useState<RuleForm>(() => defaultRuleForm());
  const [stratumForm, setStratumForm] = useState<StratumForm>(emptyStratumForm);
  const [manualForm, setManualForm] = useState<ManualForm>(emptyManualForm);
  const [manualError, setManualError] = useState<string | null>(null);
  const [checks, setChecks] = useState<FieldCheck[]>([]);
  const [approachOpen, setApproachOpen] = useState(false);

  // The window's state as it is now, for the checks after each command.
  const latest = useRef(planner);
  latest.current = planner;
  const draftsNow = useRef(methodForm);
  draftsNow.current = methodForm;
  const keysNow = () => {
    const now = latest.current;
    return workflowKeys(
      {
        engagementPath: now.engagementPath,
        engagement: now.currentEngagement(),
        project: now.currentProject(),
        accountId: now.accountId,
        purpose: now.purpose,
        reconciliationCodes: now.reconciliationCodes,
        samplingCodes: now.samplingCodes,
        ppePlan: now.ppePlan,
      },
      draftsNow.current,
    );
  };

  // Changing the section's opening resets the manual-addition form.
  const [formsFor, setFormsFor] = useState<string | null>(accountId);
  if (formsFor !== accountId) {
    setFormsFor(accountId);
    setManualForm(emptyManualForm);
    setManualError(null);
  }

  const details = object(engagement?.details);
  const preparer = text(details?.preparer).trim();
  const facts = object(project?.engagement);
  const ruleFacts: RuleFacts = { specificMateriality: text(facts?.specificMateriality), preparer };
  const judged = savedJudgements(project).length > 0;
  const cash = purpose === cashAndBank;
  const finalised = project?.status === 'finalised';
  const d = methodForm;

  /** Puts a changed draft in place: the notice goes and the preview is dropped. */
  const changeDrafts = (next: MethodDraft) => {
    draftsNow.current = next;
    planner.setMethodForm(next);
    setNotice(null);
    setPreview(null);
    setHeldReview(null);
  };
  const edit = (patch: Partial<MethodDraft>) => {
    changeDrafts({ ...draftsNow.current, ...patch });
    if (checks.length > 0) setChecks(checks.filter((c) => !(c.field in patch)));
  };
  const checkOf = (field: keyof MethodDraft) => checks.find((c) => c.field === field);
  /** A text box or area of the method draft, with the form's check under it. */
  const draftBox = (
    field: TextField,
    label: string,
    options: { tag?: boolean; area?: boolean; numeric?: boolean; className?: string } = {},
  ) => {
    const id = `method-${field}`;
    const check = checkOf(field);
    const common = {
      id,
      value: d[field],
      className: options.className,
      'aria-invalid': check ? true : undefined,
      'aria-describedby': check ? `${id}-check` : undefined,
    };
    return (
      <Field id={id} label={label} tag={options.tag} check={check}>
        {options.area ? (
          <textarea {...common} onChange={(e) => edit({ [field]: e.target.value })} />
        ) : (
          <input
            {...common}
            type="text"
            inputMode={options.numeric ? 'numeric' : undefined}
            spellCheck={field === 'seed' ? false : undefined}
            autoComplete="off"
            onChange={(e) => edit({ [field]: e.target.value })}
          />
        )}
      </Field>
    );
  };

  const generateSeed = () =>
    run(null, async () => {
      const guard = lateResultGuard(keysNow, ['context', 'inputs']);
      const seed = await api.generateSeed();
      if (!guard.current()) return;
      changeDrafts({ ...draftsNow.current, seed });
      setNotice('A secure seed was generated. Save the method to keep it with this section.');
    });

  const saveMethod = () => {
    const found = methodFormChecks(draftsNow.current);
    setChecks(found);
    if (found.length > 0) {
      document.getElementById(`method-${found[0]!.field}`)?.focus();
      return;
    }
    void run('Saving Method draft.', async () => {
      const now = latest.current;
      const openProject = now.currentProject();
      const openEngagement = now.currentEngagement();
      const account = now.accountId;
      const path = now.engagementPath;
      if (!openProject || !openEngagement || !path || !account) {
        throw new Error('Open a saved engagement section before saving its Method draft.');
      }
      const section = lateResultGuard(keysNow, ['context', 'scope']);
      let pressed = section.recorded.inputs;
      const submitted = draftsNow.current;
      let { riskConfig, samplingPlan } = methodInputs(openProject, submitted, now.purpose);
      if (text(samplingPlan.seed) === '') {
        const seed = await api.generateSeed();
        if (!section.current()) return;
        samplingPlan = { ...samplingPlan, seed };
        if (canonicalJson(draftsNow.current) === pressed) {
          const withSeed = { ...draftsNow.current, seed };
          draftsNow.current = withSeed;
          planner.setMethodForm(withSeed);
          pressed = canonicalJson(withSeed);
        }
      }
      const actor = text(object(openEngagement.details)?.preparer);
      const configured = projectResult(await api.saveMethodDraft(openProject, riskConfig, samplingPlan, actor));
      if (!section.current()) return;
      const placed = (await api.setAccountProject(latest.current.currentEngagement() ?? openEngagement, account, configured.project)) as Engagement;
      if (!section.current()) return;
      const receipt = await api.saveEngagement(placed, path, 'audit-engagement.json');
      if (receipt === null || receipt === undefined) throw new Error(notSaved);
      const keys = keysNow();
      if (keys.context !== section.recorded.context) return;
      const savedPath = typeof object(receipt)?.path === 'string' ? (object(receipt)!.path as string) : path;
      const after = latest.current;
      after.setEngagement(placed);
      after.setEngagementPath(savedPath);
      after.setProject(configured.project);
      after.setValidationIssues(configured.validationIssues);
      after.setPreview(null);
      after.setHeldReview(null);
      if (keys.scope === section.recorded.scope && canonicalJson(draftsNow.current) === pressed) {
        after.setNotice('Draft method saved. Build the populations to validate both sides.');
        after.goToStage('population');
      } else {
        after.setNotice('Submitted Method draft saved. Newer changes remain unsaved.');
      }
    });
  };

  const addRule = () => {
    try {
      const rule = ruleFromForm(ruleForm, ruleFacts);
      changeDrafts({ ...draftsNow.current, riskRules: [...draftsNow.current.riskRules, rule] });
      setRuleForm(ruleFormAfterAdd(ruleForm, ruleFacts));
      setErrors([]);
    } catch (refusal) {
      setErrors([(refusal as Error).message]);
    }
  };

  const addStratum = () => {
    try {
      const stratum = stratumFromForm(stratumForm);
      changeDrafts({ ...draftsNow.current, strata: [...draftsNow.current.strata, stratum] });
      setStratumForm(emptyStratumForm);
      setErrors([]);
    } catch (refusal) {
      setErrors([(refusal as Error).message]);
    }
  };

  const addManual = () => {
    const made = manualAddition(manualForm, planner.builtUnitIds(), text(details?.preparer));
    if ('error' in made) {
      setManualError(made.error);
      return;
    }
    changeDrafts({ ...draftsNow.current, manualAdditions: [...draftsNow.current.manualAdditions, made.addition] });
    setManualForm(emptyManualForm);
    setManualError(null);
  };

  const rule = (patch: Partial<RuleForm>) => setRuleForm({ ...ruleForm, ...patch });
  const kind = ruleForm.kind;
  const ruleChoice = (id: string, label: string, key: keyof RuleForm, choices: readonly { value: string; label: string }[]) => (
    <Field id={id} label={label}>
      <select id={id} value={String(ruleForm[key])} onChange={(e) => rule({ [key]: e.target.value } as Partial<RuleForm>)}>
        {choices.map((c) => (
          <option key={c.value} value={c.value}>
            {c.label}
          </option>
        ))}
      </select>
    </Field>
  );
  const dateFieldBox = ruleChoice('rule-date-field', 'Date field', 'dateField', dateFields);
  const ruleBox = (id: string, label: string, key: keyof RuleForm, type = 'text', placeholder?: string) => (
    <Field id={id} label={label}>
      <input
        id={id}
        type={type}
        value={String(ruleForm[key])}
        placeholder={placeholder}
        onChange={(e) => rule({ [key]: e.target.value } as Partial<RuleForm>)}
      />
    </Field>
  );
  const ruleTick = (id: string, label: string, key: keyof RuleForm) => (
    <label className="method-tick" htmlFor={id}>
      <input id={id} type="checkbox" checked={Boolean(ruleForm[key])} onChange={(e) => rule({ [key]: e.target.checked } as Partial<RuleForm>)} />
      {label}
    </label>
  );

  const options = methodOptions(purpose, engagement !== null);
  const saveDisabled = busy || !desktop || !judged;

  return (
    <div className="method-stage">
      <header className="method-heading">
        <p className="planner-eyebrow">Stage 02 · the method, prefilled</p>
        <h3>Method &amp; rules</h3>
        <p>{methodIntro}</p>
        <p>{methodDisclaimer}</p>
        <p>
          For the ordinary sample nothing here needs typing — the boxes tagged <Tag /> already hold the ordinary answers, and every
          other box is optional narrative for the working paper. Change only what this section does differently, then save.
        </p>
      </header>

      {!judged && (
        <div className="method-alert" role="alert">
          <p>{noJudgement}</p>
          <button type="button" className="planner-button" onClick={() => goToStage('project')}>
            Go to Scope &amp; risk
          </button>
        </div>
      )}

      <form
        className="method-form"
        aria-label="Method"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          saveMethod();
        }}
      >
        {draftBox('assessedRiskLevel', 'Assessed risk level', { tag: true })}
        {draftBox('expectedMisstatement', 'Expected misstatement')}
        {draftBox('approvedMethodologySource', 'Approved methodology source')}
        {cash ? (
          <div className="method-field">
            <span className="method-field__label" id="method-approach-label">
              Selection method
            </span>
            <p className="method-approach" aria-labelledby="method-approach-label">
              <span>{cashApproachText(d.method)}</span>
              <button
                type="button"
                className="planner-button"
                disabled={busy || finalised}
                onClick={() => setApproachOpen(true)}
              >
                Change
              </button>
            </p>
          </div>
        ) : (
          <Field id="method-method" label="Selection method">
            <select id="method-method" value={d.method} onChange={(e) => changeDrafts(draftWithMethod(draftsNow.current, e.target.value as MethodKind))}>
              {options.map((o) => (
                <option key={o.value} value={o.value} disabled={o.disabled}>
                  {o.label}
                </option>
              ))}
            </select>
          </Field>
        )}
        {d.method === 'random' &&
          draftBox('sampleSize', 'Requested representative residual sample size (required)', { numeric: true })}
        {draftBox('seed', 'Seed', { className: 'method-seed' })}
        {draftBox('riskScoreThreshold', 'Risk-score target threshold', { numeric: true })}
        {draftBox('riskAssessmentReason', 'Risk assessment reason', { tag: true, area: true })}
        {draftBox('controlsRelianceBasis', 'Controls reliance or no-reliance basis', { area: true })}
        {d.method !== 'entire_population' && draftBox('sampleSizeBasis', 'Sample-size basis', { tag: true, area: true })}

        {d.method === 'entire_population' && (
          <div className="method-note">
            <p>
              Entire population selected. Every eligible monetary entry is selected; no random draw or monetary-unit interval is used.
              Zero-value source rows remain separately disclosed.
            </p>
            <p>
              Select entire population picks every eligible debit and credit entry in the group for testing. It is a selection method,
              not completed testing: the group is still reconciled, previewed, finalised and saved like any other, and every entry still
              has to be tested in the working paper.
            </p>
          </div>
        )}
        <div className="planner-actions">
          <button type="button" className="planner-button" disabled={busy || !desktop} onClick={() => void generateSeed()}>
            Generate secure seed
          </button>
        </div>
        {d.method === 'monetary_unit_sampling' && (
          <p className="method-note">
            Monetary-unit sampling derives its interval and sample size from the assertion grid on stage 01. Change a grade there — one
            grid, so the plan and the paper cannot disagree.
          </p>
        )}
        {d.method === 'material_entries_only' && (
          <p className="method-note">
            Only material entries are selected. Every entry at or above performance materiality is selected. Monetary-unit sampling is
            not applied to the remaining population.
          </p>
        )}
        {busy && <p className="planner-status">The planner is still working. Save the method when it finishes.</p>}
        {!desktop && <p className="planner-status">Saving the method needs the desktop program.</p>}
        <div className="planner-actions">
          <button type="submit" className="planner-button planner-button--primary" disabled={saveDisabled}>
            Save method and continue
          </button>
        </div>
      </form>

      {approachOpen && (
        <CashApproachDialog
          current={d.method === 'material_entries_only' ? 'material_entries_only' : 'mus'}
          performanceMateriality={text(details?.performanceMateriality) || null}
          onContinue={(approach) => {
            setApproachOpen(false);
            changeDrafts(draftWithCashApproach(draftsNow.current, approach));
            setNotice(cashApproachNotice(approach));
          }}
          onCancel={() => setApproachOpen(false)}
        />
      )}

      <section className="method-panel" aria-labelledby="method-rule-title">
        <h4 id="method-rule-title">Add transparent rule</h4>
        <p>
          Optional — the ordinary sample needs none. A rule carves risky rows into the sample ahead of the random draw (period-end
          postings, round amounts, duplicates…), and every rule is disclosed on the working paper.
        </p>
        <div className="method-grid" role="group" aria-label="Add transparent rule">
          {ruleChoice('rule-kind', 'Rule type', 'kind', ruleKinds)}
          {ruleBox('rule-id', 'Rule ID', 'ruleId')}
          {ruleBox('rule-name', 'Name', 'name')}
          {ruleBox('rule-purpose', 'Purpose', 'purpose')}
          {ruleBox('rule-points', 'Points', 'points')}
          {ruleBox('rule-priority', 'Priority', 'priority')}
          {ruleChoice('rule-behavior', 'Behavior', 'selectionBehavior', behaviors)}

          {kind === 'individually_significant' && ruleBox('rule-threshold', 'Absolute threshold', 'parameter', 'text', ruleFacts.specificMateriality)}
          {kind === 'period_end_window' && (
            <>
              {dateFieldBox}
              {ruleBox('rule-from', 'Window start', 'fromDate', 'date')}
              {ruleBox('rule-to', 'Window end', 'toDate', 'date')}
            </>
          )}
          {kind === 'weekend' && dateFieldBox}
          {kind === 'exact_set' && (
            <>
              {ruleChoice('rule-exact-field', 'Match field', 'exactField', exactFields)}
              {ruleBox('rule-values', 'Exact values', 'parameter')}
            </>
          )}
          {kind === 'keywords' && (
            <>
              {ruleBox('rule-keyword-fields', 'Keyword fields', 'keywordFields')}
              {ruleBox('rule-keywords', 'Keywords', 'keywords')}
            </>
          )}
          {kind === 'unusual_sign' && (
            <>
              {ruleChoice('rule-sign', 'Expected sign', 'expectedSign', expectedSigns)}
              {ruleTick('rule-include-zero', 'Include zero amounts', 'includeZero')}
            </>
          )}
          {kind === 'blank_description' && ruleBox('rule-min-length', 'Minimum description length', 'parameter')}
          {kind === 'round_amount' && (
            <>
              {ruleBox('rule-multiple', 'Round-amount multiple', 'parameter')}
              {ruleBox('rule-min-absolute', 'Minimum absolute amount', 'secondaryParameter')}
            </>
          )}
          {kind === 'custom_column' && (
            <>
              {ruleBox('rule-column', 'Custom risk column name', 'customColumn')}
              {ruleChoice('rule-predicate', 'Predicate', 'customPredicate', customPredicates)}
              {ruleForm.customPredicate === 'in_set' && ruleBox('rule-predicate-values', 'Predicate values', 'parameter')}
              {(ruleForm.customPredicate === 'equals' || ruleForm.customPredicate === 'contains') &&
                ruleBox('rule-predicate-value', 'Predicate value', 'parameter')}
            </>
          )}
          {kind === 'date_comparison' && (
            <>
              {dateFieldBox}
              {ruleChoice('rule-comparison', 'Comparison', 'dateComparison', dateComparisons)}
              {ruleBox('rule-boundary', 'Boundary date', 'boundary', 'date')}
            </>
          )}
          {kind === 'reversal_pair' && (
            <>
              {dateFieldBox}
              {ruleBox('rule-reversal-from', 'Reversal window start', 'fromDate', 'date')}
              {ruleBox('rule-reversal-to', 'Reversal window end', 'toDate', 'date')}
              {ruleTick('rule-same-account', 'Require same account', 'requireSameAccount')}
              {ruleTick('rule-same-reference', 'Require same document reference', 'requireSameDocumentReference')}
            </>
          )}
          {kind === 'rare_counterparty' && (
            <>
              {ruleChoice('rule-counterparty-field', 'Counterparty field', 'counterpartyField', counterpartyFields)}
              {ruleBox('rule-max-occurrences', 'Maximum population occurrences', 'maximumPopulationOccurrences')}
            </>
          )}
          {caseSensitiveKinds.has(kind) && ruleTick('rule-case-sensitive', 'Case-sensitive comparison', 'caseSensitive')}
          {ruleBox('rule-changed-by', 'Changed by', 'changedBy')}
          {ruleTick('rule-active', 'Active', 'active')}
        </div>
        <div className="planner-actions">
          <button type="button" className="planner-button" disabled={busy} onClick={addRule}>
            Add rule
          </button>
        </div>
        {d.riskRules.length > 0 && (
          <table className="method-table" aria-label="Rules">
            <thead>
              <tr>
                <th scope="col">Rule</th>
                <th scope="col">Purpose</th>
                <th scope="col">Behavior</th>
                <th scope="col">Points</th>
                <th scope="col">Status</th>
              </tr>
            </thead>
            <tbody>
              {d.riskRules.map((r, i) => {
                const control = object(r.control) ?? {};
                return (
                  <tr key={i}>
                    <td>
                      {text(control.name)} <small>{text(control.ruleId)}</small>
                    </td>
                    <td>{text(control.purpose)}</td>
                    <td>{behaviorText(text(control.selectionBehavior))}</td>
                    <td>{String(control.points ?? '')}</td>
                    <td>{control.active === false ? 'Inactive' : 'Active'}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </section>

      {d.method === 'stratified' && (
        <section className="method-panel" aria-labelledby="method-stratum-title">
          <h4 id="method-stratum-title">Add amount-band stratum</h4>
          <p>Only the stratified method uses these: each band draws its own requested count from rows whose amounts fall inside it.</p>
          <div className="method-grid" role="group" aria-label="Add amount-band stratum">
            {(
              [
                ['stratum-id', 'Stratum ID', 'stratumId'],
                ['stratum-name', 'Name', 'name'],
                ['stratum-min', 'Minimum inclusive', 'minimumInclusive'],
                ['stratum-max', 'Maximum exclusive', 'maximumExclusive'],
                ['stratum-count', 'Requested representative residual count', 'requestedSize'],
              ] as const
            ).map(([id, label, key]) => (
              <Field key={id} id={id} label={label}>
                <input id={id} type="text" value={stratumForm[key]} onChange={(e) => setStratumForm({ ...stratumForm, [key]: e.target.value })} />
              </Field>
            ))}
          </div>
          <div className="planner-actions">
            <button type="button" className="planner-button" disabled={busy} onClick={addStratum}>
              Add stratum
            </button>
          </div>
          {d.strata.length > 0 && (
            <ul className="method-list" aria-label="Strata">
              {d.strata.map((s, i) => (
                <li key={i}>{`${text(s.name)}: request ${String(s.requestedSize ?? '')}`}</li>
              ))}
            </ul>
          )}
        </section>
      )}

      <section className="method-panel" aria-labelledby="method-manual-title">
        <h4 id="method-manual-title">Manual addition</h4>
        <p>Optional — force one specific item into the sample. The reason is disclosed on the paper next to the item.</p>
        <div className="method-grid" role="group" aria-label="Manual addition">
          <Field id="manual-unit" label="Stable unit ID">
            <input id="manual-unit" type="text" value={manualForm.unitId} onChange={(e) => setManualForm({ ...manualForm, unitId: e.target.value })} />
          </Field>
          <Field id="manual-reason" label="Required reason">
            <input id="manual-reason" type="text" value={manualForm.reason} onChange={(e) => setManualForm({ ...manualForm, reason: e.target.value })} />
          </Field>
        </div>
        <div className="planner-actions">
          <button type="button" className="planner-button" disabled={busy} onClick={addManual}>
            Add manual item
          </button>
        </div>
        {manualError && (
          <p className="method-field__check" role="alert">
            {manualError}
          </p>
        )}
        {d.manualAdditions.length > 0 && (
          <ul className="method-list" aria-label="Manual additions">
            {d.manualAdditions.map((m, i) => (
              <li key={i}>{`${text(m.unitId)}: ${text(m.reason)}`}</li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
