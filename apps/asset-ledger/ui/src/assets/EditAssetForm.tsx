// The edit-asset form: ordinary corrections saved in place with a reason,
// changes of life, residual, method or rate as a change in accounting
// estimate through the IAS 8 dialog, and the asset's audit trail.

import { useState } from 'react';
import { displayTime } from '@ledvik/ui-shared/display';
import { EstimateChangeWarningDialog, type EstimateWarningAnswer } from '../components';
import { DateInput, LeaseholdAttestationDialog, MoneyInput, tidyYearText } from '../inputs';
import { failureText } from '../ledgerCall';
import {
  assetClassDepreciates,
  assetClassHasTaxAllowance,
  defaultTaxPeriod,
  financialYearBounds,
  isCurrentTreatment,
  leaseholdClass,
  maxIso,
  otherPpeClass,
  minIso,
  registerFyEndMonth,
  section12cLabel,
  taxOptionsForClass,
  taxTreatmentLabels,
  workingYear,
  type Asset,
  type AssetEstimateChange,
} from '../model';
import { todayIso } from '../reports/schedule';
import { useAssetActions, useAssetState } from '../store/providers';
import { captureWindow } from '../model';
import { chooseTreatment, declareNoAllowance, typeText, formWarnings, validateAddForm, type LimitedField } from './addForm';
import { auditLabel, auditValue, changeRecordCount, newestFirst, showsValues } from './auditTrail';
import { editChanges, editFormOf, hasEstimateChange, impliedRemainingLife, noChangesMessage, validateEditExtras, type EditField, type EditForm } from './editForm';
import { Field, Message } from './formFields';
import { InlineAssetLabel } from './AssetLabel';
import { ReclassifyPanel } from './ReclassifyPanel';
import { offersReclassify } from './reclassify';
import { StepWizard, wizardSteps } from './StepWizard';

type EditStep = 'identity' | 'dates' | 'financials' | 'takeOn' | 'tax' | 'leasing' | 'reason';
const stepLabel: Record<EditStep, string> = {
  identity: 'Identity',
  dates: 'Dates',
  financials: 'Financials',
  takeOn: 'Take-on Balances',
  tax: 'Tax & Compliance',
  leasing: 'Leasing',
  reason: 'Change Reason',
};
const stepOf: Partial<Record<EditField, EditStep>> = {
  name: 'identity',
  location: 'identity',
  supplier: 'identity',
  serial: 'identity',
  numberPlate: 'identity',
  vin: 'identity',
  engineNumber: 'identity',
  cost: 'financials',
  residualValue: 'financials',
  usefulLife: 'financials',
  diminishingBalanceRate: 'financials',
  consumptionPatternConfirmed: 'financials',
  estimate: 'financials',
  takeOnAccDepreciation: 'takeOn',
  takeOnCarryingAmount: 'takeOn',
  takeOnAccTaxAllowances: 'takeOn',
  taxPeriod: 'tax',
  leaseTermYears: 'tax',
  s12cNewOrUnused: 'tax',
  leaseContractNumber: 'leasing',
  reason: 'reason',
};
const datesTooltip =
  'Dates cannot be modified after registration. To correct a WIP transfer date, use Reverse Transfer then transfer again. To discard a still-WIP asset, cancel it from the WIP page and re-add it.';
const labels: Record<LimitedField, string> = {
  name: 'Asset name',
  location: 'Location',
  supplier: 'Supplier',
  serial: 'Serial number',
  numberPlate: 'Number plate',
  vin: 'VIN',
  engineNumber: 'Engine number',
  leaseContractNumber: 'Lease contract number',
};

type Pending = { kind: 'estimate'; change: Omit<AssetEstimateChange, 'newUsefulLifeRemaining'> & { newUsefulLifeRemaining?: number }; askLife: boolean } | { kind: 'update' };

export function EditAssetForm({ asset, onClose }: { asset: Asset; onClose: () => void }) {
  const { register } = useAssetState();
  const { updateAsset, applyAssetEstimateChange } = useAssetActions();
  const settings = register!.registerSettings;
  const farming = settings.isFarmingEntity === true;
  const today = todayIso();
  const month = registerFyEndMonth(register!);
  const [initial] = useState(() => editFormOf(asset, settings));
  const [form, setForm] = useState<EditForm>(initial);
  const [tab, setTab] = useState<'details' | 'audit'>('details');
  const [step, setStep] = useState<EditStep>('identity');
  const [problems, setProblems] = useState<Partial<Record<EditField, string>>>({});
  const [failure, setFailure] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [pending, setPending] = useState<Pending | null>(null);
  const [estimateAnswer, setEstimateAnswer] = useState<EstimateWarningAnswer | null>(null);
  const [attesting, setAttesting] = useState(false);
  const [reclassifying, setReclassifying] = useState(false);
  const [reversalPending, setReversalPending] = useState(false);
  const disposed = asset.disposed === true;
  const completeAtTakeOn = asset.depreciationCompleteAtTakeOn === true;
  // While the depreciation-complete status stands the useful life is neither asked for nor checked.
  const lifeHeld = completeAtTakeOn && !reversalPending;
  const offered = taxOptionsForClass(form.assetClass, farming);
  const stored = asset.taxTreatment;
  const legacyTreatment = isCurrentTreatment(stored) && !offered.some((o) => o.label === stored) ? stored : null;
  const otherPpeUnreviewed = form.assetClass === otherPpeClass && form.taxTreatment === '';
  const hasTax = (assetClassHasTaxAllowance(form.assetClass) && offered.length > 0) || legacyTreatment !== null || form.assetClass === otherPpeClass;
  const steps = (['identity', 'dates', 'financials', 'takeOn', 'tax', 'leasing', 'reason'] as EditStep[]).filter((s) => s !== 'tax' || hasTax);
  const at = Math.max(0, steps.indexOf(step));
  const warnings = formWarnings(form);
  const history = newestFirst(asset.changeHistory);

  const update = (next: (f: EditForm) => EditForm) => {
    const changed = next(form);
    setForm(changed);
    setProblems((p) => {
      const kept = { ...p };
      for (const k of Object.keys(p) as EditField[]) if (k === 'estimate' || (k in changed && changed[k as keyof EditForm] !== form[k as keyof EditForm])) delete kept[k];
      return kept;
    });
  };
  const set = (patch: Partial<EditForm>) => update((f) => ({ ...f, ...patch }));
  const text = (field: LimitedField) => (
    <Field label={labels[field]} problem={problems[field]} warning={warnings[field]}>
      {(id) => <input id={id} type="text" value={form[field]} onChange={(e) => update((f) => ({ ...f, ...typeText(f, field, e.target.value) }) as EditForm)} />}
    </Field>
  );

  const run = async (work: () => Promise<void>) => {
    setSaving(true);
    setFailure(null);
    try {
      await work();
      onClose();
    } catch (e) {
      setFailure(`Could not save changes: ${failureText(e)}`);
    } finally {
      setSaving(false);
      setPending(null);
      setAttesting(false);
    }
  };
  const leasehold = form.assetClass === leaseholdClass;
  const changes = editChanges(form, initial, asset);
  const finish = (p: Pending, answer: EstimateWarningAnswer | null) => {
    if (p.kind === 'update') {
      return run(() =>
        updateAsset(asset.code, changes.patch, form.reason, {
          ...(leasehold ? { recordLeaseholdTaxAttestation: true } : {}),
          ...(reversalPending ? { reverseDepreciationCompleteAtTakeOn: true } : {}),
        }),
      );
    }
    const life = answer?.remainingLife ?? p.change.newUsefulLifeRemaining!;
    const change: AssetEstimateChange = { ...p.change, newUsefulLifeRemaining: life, ...(answer?.effectiveDate ? { effectiveDate: answer.effectiveDate } : {}) };
    return run(() =>
      applyAssetEstimateChange(asset.code, change, answer?.reason ?? form.reason, {
        ...(leasehold ? { recordTaxAttestation: true } : {}),
        ...(reversalPending ? { reverseDepreciationComplete: true } : {}),
      }),
    );
  };

  const trySave = () => {
    const base = validateAddForm(form, { window: captureWindow(month, today, register!.workingFyYear), isFarmingEntity: farming });
    const found: Partial<Record<EditField, string>> = { ...base, ...validateEditExtras(form, changes, asset, reversalPending) };
    if (lifeHeld) delete found.usefulLife;
    delete found.purchaseDate;
    delete found.availableForUseDate;
    delete found.assetClass;
    if (form.taxPeriod.trim() === '') delete found.taxPeriod;
    const methodOrRate = changes.method !== undefined || changes.rate !== undefined;
    if (!methodOrRate) delete found.consumptionPatternConfirmed;
    else if (!form.consumptionPatternConfirmed) found.consumptionPatternConfirmed = "Confirm that this policy reflects the asset's consumption pattern.";
    const estimate = hasEstimateChange(changes);
    if (!estimate && Object.keys(changes.patch).length === 0 && !reversalPending) {
      setFailure(noChangesMessage);
      return;
    }
    setProblems(found);
    const failing = steps.find((s) => Object.keys(found).some((k) => (stepOf[k as EditField] ?? 'financials') === s));
    if (failing) {
      setStep(failing);
      return;
    }
    setFailure(null);
    if (estimate) {
      const askLife = methodOrRate || form.depreciationMethod === 'DiminishingBalance';
      const implied = methodOrRate ? undefined : impliedRemainingLife(changes, asset);
      const change = {
        ...(implied !== undefined ? { newUsefulLifeRemaining: implied } : {}),
        ...(changes.method !== undefined ? { newMethod: changes.method } : {}),
        ...(changes.rate !== undefined ? { newDiminishingBalanceRate: changes.rate } : {}),
        ...(changes.residual !== undefined ? { newResidualValue: changes.residual } : {}),
        otherUpdates: changes.patch,
        generalReason: form.reason,
      };
      setPending({ kind: 'estimate', change, askLife: askLife || implied === undefined });
    } else if (leasehold) {
      setPending({ kind: 'update' });
      setAttesting(true);
    } else void finish({ kind: 'update' }, null);
  };

  const year = workingYear(register!, month, today);
  const [yearStart, yearEnd] = financialYearBounds(year, month);
  const footer =
    tab === 'audit' || disposed ? (
      <>
        {tab === 'audit' && <span>{changeRecordCount(history.length)}</span>}
        {tab === 'audit' && !disposed && (
          <button type="button" onClick={() => setTab('details')}>
            Edit Details
          </button>
        )}
        <button type="button" onClick={onClose}>
          Close
        </button>
      </>
    ) : (
      <>
        {at > 0 && (
          <button type="button" onClick={() => setStep(steps[at - 1]!)}>
            Back
          </button>
        )}
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        {at < steps.length - 1 ? (
          <button type="button" className="primary" onClick={() => setStep(steps[at + 1]!)}>
            Next: {stepLabel[steps[at + 1]!]}
          </button>
        ) : (
          <button type="button" className="primary" disabled={saving} onClick={trySave}>
            {saving ? 'Saving…' : 'Save Changes'}
          </button>
        )}
      </>
    );

  const depreciates = assetClassDepreciates(form.assetClass);
  const current = steps[at]!;
  return (
    <>
      <StepWizard
        title="Edit Asset"
        meta={
          <>
            <p className="wizard-meta">
              {asset.code} · {asset.assetClass}{' '}
              {offersReclassify(asset) && (
                <button type="button" aria-pressed={reclassifying} onClick={() => setReclassifying((r) => !r)}>
                  Reclassify
                </button>
              )}{' '}
              {disposed && <span className="badge">Disposed</span>} {farming && <span className="badge">Farming entity</span>}
            </p>
            <div role="tablist" className="tabs">
              <button type="button" role="tab" aria-selected={tab === 'details'} onClick={() => setTab('details')}>
                Edit Details
              </button>
              <button type="button" role="tab" aria-selected={tab === 'audit'} onClick={() => setTab('audit')}>
                Audit Trail ({history.length})
              </button>
            </div>
          </>
        }
        steps={
          tab === 'details' && !disposed && !reclassifying
            ? wizardSteps(steps, current, (s) => stepLabel[s], (s) => Object.keys(problems).some((k) => (stepOf[k as EditField] ?? 'financials') === s))
            : []
        }
        current={current}
        onStep={(s) => setStep(s as EditStep)}
        onClose={onClose}
        footer={footer}
      >
        {failure && (
          <p className="form-failure" role="alert">
            {failure}
          </p>
        )}
        {reclassifying ? (
          <ReclassifyPanel asset={asset} isFarmingEntity={farming} onDone={onClose} onClose={() => setReclassifying(false)} />
        ) : tab === 'audit' ? (
          history.length === 0 ? (
            <div className="empty-state">
              <h3>No change history yet</h3>
              <p>Edits you save will appear here.</p>
            </div>
          ) : (
            <ol className="audit-trail" aria-label="Audit trail">
              {history.map((entry, i) => (
                <li key={i} className={i === 0 ? 'newest' : undefined}>
                  <strong>{auditLabel(entry.field)}</strong> <span className="stamp">{displayTime(entry.timestamp)}</span>
                  {showsValues(entry) && (
                    <p>
                      <s>{auditValue(entry.field, entry.oldValue)}</s> → <span>{auditValue(entry.field, entry.newValue)}</span>
                    </p>
                  )}
                  {entry.reason &&
                    (entry.field === 'tax_attestation' ? <pre className="attestation">{entry.reason}</pre> : <p className="note">Note: {entry.reason}</p>)}
                </li>
              ))}
            </ol>
          )
        ) : disposed ? (
          <div className="empty-state">
            <h3>Disposed assets are locked</h3>
            <p>
              Disposed assets are locked. Use Reverse Disposal to make a correction. Go to Reports → Disposed Assets to reverse this disposal if a correction to cost, dates, or
              proceeds is needed.
            </p>
          </div>
        ) : (
          <>
            {current === 'identity' && (
              <>
                <p>
                  Code: {asset.code} · Category: {asset.assetClass}
                </p>
                <InlineAssetLabel asset={asset} />
                {text('name')}
                {text('location')}
                {text('supplier')}
                {text('serial')}
                {text('numberPlate')}
                {text('vin')}
                {text('engineNumber')}
              </>
            )}
            {current === 'dates' && (
              <div title={datesTooltip}>
                <DateInput label="Purchase date" value={form.purchaseDate} onChange={() => undefined} disabled />
                {form.purchaseDate === '' && (
                  <p className="hint">
                    No purchase date — imported as a legacy exception. This asset stays visible in Register Health until the date issue is resolved (re-import with a date) or
                    documented.
                  </p>
                )}
                <DateInput label="Available for use date" value={form.availableForUseDate} onChange={() => undefined} disabled />
                {form.takeOnDate !== '' && <DateInput label="Take-on date" value={form.takeOnDate} onChange={() => undefined} disabled />}
              </div>
            )}
            {current === 'financials' && (
              <>
                <Field label="Purchase cost" problem={problems.cost} hint="Changing the cost will recalculate all depreciation schedules.">
                  {(id) => <MoneyInput id={id} value={form.cost} onCommit={(t) => set({ cost: t })} />}
                </Field>
                {depreciates && (
                  <>
                    <Field label="Residual value" problem={problems.residualValue} warning={warnings.residualValue}>
                      {(id) => <MoneyInput id={id} value={form.residualValue} onCommit={(t) => set({ residualValue: t })} />}
                    </Field>
                    {completeAtTakeOn && (
                      <div className="notice" aria-label="Depreciation complete at take-on">
                        <h4>Depreciation complete at take-on</h4>
                        <p>The supplied accumulated depreciation stays fixed and no future book depreciation accrues. This status is retained by ordinary edits.</p>
                        {reversalPending ? (
                          <>
                            <p>Reversal is pending. Normal useful-life validation now applies and the status will clear only when this form saves successfully.</p>
                            <button type="button" onClick={() => setReversalPending(false)}>
                              Cancel depreciation-complete reversal
                            </button>
                          </>
                        ) : (
                          <button type="button" onClick={() => setReversalPending(true)}>
                            Reverse depreciation-complete status
                          </button>
                        )}
                      </div>
                    )}
                    <Field
                      label="Useful life (years)"
                      problem={lifeHeld ? undefined : (problems.usefulLife ?? problems.estimate)}
                      warning={lifeHeld ? undefined : warnings.usefulLife}
                      {...(lifeHeld ? { hint: 'Useful life is not required while the depreciation-complete status remains in force.' } : {})}
                    >
                      {(id) => <input id={id} type="text" inputMode="decimal" value={form.usefulLife} disabled={lifeHeld} onChange={(e) => set({ usefulLife: e.target.value })} />}
                    </Field>
                    <fieldset>
                      <legend>Depreciation method</legend>
                      <label className="check">
                        <input type="radio" name="edit-method" checked={form.depreciationMethod === 'StraightLine'} onChange={() => set({ depreciationMethod: 'StraightLine' })} /> Straight-line
                      </label>
                      <label className="check">
                        <input type="radio" name="edit-method" checked={form.depreciationMethod === 'DiminishingBalance'} onChange={() => set({ depreciationMethod: 'DiminishingBalance' })} /> Diminishing
                        balance
                      </label>
                    </fieldset>
                    <p className="hint">Method and rate changes require a reason, effective date and an explicit remaining-life assessment. Historical figures remain unchanged.</p>
                    {form.depreciationMethod === 'DiminishingBalance' && (
                      <>
                        <Field label="Annual diminishing-balance rate (%)" problem={problems.diminishingBalanceRate}>
                          {(id) => <input id={id} type="text" inputMode="decimal" value={form.diminishingBalanceRate} onChange={(e) => set({ diminishingBalanceRate: e.target.value, consumptionPatternConfirmed: false })} />}
                        </Field>
                        <p className="hint">The annual rate applies to opening carrying amount, with a planned straight-line tail to reach residual value within the remaining useful life.</p>
                      </>
                    )}
                    {(form.depreciationMethod !== initial.depreciationMethod || form.diminishingBalanceRate !== initial.diminishingBalanceRate) && (
                      <>
                        <label className="check">
                          <input type="checkbox" checked={form.consumptionPatternConfirmed} onChange={(e) => set({ consumptionPatternConfirmed: e.target.checked })} /> I confirm this policy reflects
                          the consumption pattern of the asset&apos;s benefits.
                        </label>
                        <Message problem={problems.consumptionPatternConfirmed} />
                      </>
                    )}
                  </>
                )}
              </>
            )}
            {current === 'takeOn' && (
              <>
                <p className="hint">Used when migrating an asset from a prior accounting system. Leave all fields blank if not applicable.</p>
                <Field label="Acc. Depreciation" problem={problems.takeOnAccDepreciation}>
                  {(id) => <MoneyInput id={id} value={form.takeOnAccDepreciation} onCommit={(t) => set({ takeOnAccDepreciation: t })} />}
                </Field>
                <Field label="Carrying Amount / NBV" problem={problems.takeOnCarryingAmount}>
                  {(id) => <MoneyInput id={id} value={form.takeOnCarryingAmount} onCommit={(t) => set({ takeOnCarryingAmount: t })} />}
                </Field>
                <Field label="Acc. Tax Allowances" problem={problems.takeOnAccTaxAllowances}>
                  {(id) => <MoneyInput id={id} value={form.takeOnAccTaxAllowances} onCommit={(t) => set({ takeOnAccTaxAllowances: t })} />}
                </Field>
              </>
            )}
            {current === 'tax' && (
              <>
                <Field label="Tax treatment">
                  {(id) => (
                    <select id={id} value={form.taxTreatment} onChange={(e) => update((f) => ({ ...f, ...chooseTreatment(f, e.target.value) }) as EditForm)}>
                      <option value="">— None / not applicable —</option>
                      {offered.map((o) => (
                        <option key={o.key} value={o.label}>
                          {o.label}
                        </option>
                      ))}
                      {legacyTreatment !== null && <option value={legacyTreatment}>{legacyTreatment} (legacy — no longer offered for this class)</option>}
                    </select>
                  )}
                </Field>
                {legacyTreatment !== null && form.taxTreatment === legacyTreatment && (
                  <p className="hint">
                    <strong>Review needed.</strong> This asset&apos;s tax treatment is no longer offered for {form.assetClass}. It has not been changed automatically — confirm whether it
                    should be corrected.
                  </p>
                )}
                {otherPpeUnreviewed && (
                  <p className="hint">
                    <strong>Tax review required.</strong> Ledvik does not infer a tax allowance for Other PPE. This asset remains tax-unconfirmed until an accountant documents the
                    appropriate treatment.
                  </p>
                )}
                {asset.taxDeferralExcluded === true && (
                  <p className="hint">
                    <em>Excluded from deferred tax</em> by the take-on deferral election. Set a tax treatment or declare that no allowance applies and this asset rejoins deferred
                    tax immediately.
                  </p>
                )}
                {form.taxTreatment === section12cLabel && (
                  <fieldset>
                    <legend>Section 12C — plant condition at acquisition</legend>
                    <label className="check">
                      <input type="radio" name="edit-s12c" checked={form.s12cNewOrUnused === 'new'} onChange={() => set({ s12cNewOrUnused: 'new' })} /> New or unused (40/20/20/20)
                    </label>
                    <label className="check">
                      <input type="radio" name="edit-s12c" checked={form.s12cNewOrUnused === 'used'} onChange={() => set({ s12cNewOrUnused: 'used' })} /> Used (20% over 5 years)
                    </label>
                    <Message problem={problems.s12cNewOrUnused} />
                  </fieldset>
                )}
                {form.taxTreatment === taxTreatmentLabels[0] && (
                  <Field
                    label="S11(e) Write-off Period (years)"
                    problem={problems.taxPeriod}
                    hint={`The class default is ${defaultTaxPeriod(form.assetClass)} years. Leave this blank to keep that default: the allowance is calculated on it, and Register Health continues to note that the period has not been confirmed. Enter a number only when you are confirming the period.`}
                  >
                    {(id) => <input id={id} type="text" inputMode="numeric" value={form.taxPeriod} onChange={(e) => set({ taxPeriod: e.target.value })} onBlur={(e) => set({ taxPeriod: tidyYearText(e.target.value) })} />}
                  </Field>
                )}
                {leasehold && (
                  <Field label="Lease Term (years)" problem={problems.leaseTermYears}>
                    {(id) => <input id={id} type="text" inputMode="numeric" value={form.leaseTermYears} onChange={(e) => set({ leaseTermYears: e.target.value })} onBlur={(e) => set({ leaseTermYears: tidyYearText(e.target.value) })} />}
                  </Field>
                )}
                <label className="check">
                  <input
                    type="checkbox"
                    checked={form.taxUnconfirmed || otherPpeUnreviewed}
                    disabled={otherPpeUnreviewed}
                    onChange={(e) => set({ taxUnconfirmed: e.target.checked })}
                  />{' '}
                  Treatment entered but not yet confirmed
                </label>
                <label className="check">
                  <input type="checkbox" checked={form.declaresNoAllowance} onChange={(e) => update((f) => ({ ...f, ...declareNoAllowance(f, e.target.checked) }) as EditForm)} /> No tax allowance applies
                </label>
                <p className="hint">Records a deliberate &quot;no allowance&quot; position. Without this, a blank tax treatment reads as &quot;never captured&quot; rather than a decision.</p>
                <Field label="Tax Cost">{(id) => <MoneyInput id={id} value={form.taxCost} onCommit={(t) => set({ taxCost: t })} />}</Field>
              </>
            )}
            {current === 'leasing' && (
              <>
                <label className="check">
                  <input type="checkbox" checked={form.isLeased} onChange={(e) => set({ isLeased: e.target.checked })} /> Leased asset
                </label>
                {form.isLeased && text('leaseContractNumber')}
              </>
            )}
            {current === 'reason' && (
              <Field label="Reason for this change" problem={problems.reason} hint="This note will appear in the audit trail alongside every changed field.">
                {(id) => <textarea id={id} value={form.reason} onChange={(e) => set({ reason: e.target.value })} />}
              </Field>
            )}
          </>
        )}
      </StepWizard>
      <EstimateChangeWarningDialog
        open={pending?.kind === 'estimate' && !attesting}
        saving={saving}
        askRemainingLife={pending?.kind === 'estimate' && pending.askLife}
        effectiveDate={{ min: yearStart, max: yearEnd, default: minIso(maxIso(today, yearStart), yearEnd) }}
        onCancel={() => setPending(null)}
        onConfirm={(answer) => {
          if (leasehold) {
            setEstimateAnswer(answer);
            setAttesting(true);
          } else void finish(pending!, answer);
        }}
      />
      <LeaseholdAttestationDialog
        open={attesting}
        saving={saving}
        onCancel={() => {
          setAttesting(false);
          setPending(null);
        }}
        onConfirm={() => void finish(pending!, estimateAnswer)}
      />
    </>
  );
}
