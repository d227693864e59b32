// The add-asset step wizard: identity, dates, financials, tax and leasing,
// warned where a value departs from class norms, checked on save and handed
// to the register store's addAsset.

import { useState } from 'react';
import { DateInput, LeaseholdAttestationDialog, MoneyInput, tidyYearText } from '../inputs';
import {
  acquisitionJournal,
  assetClassDepreciates,
  assetClassFacts,
  capturableClasses,
  captureWindow,
  defaultBookOptions,
  defaultTaxPeriod,
  landClass,
  leaseholdClass,
  otherPpeClass,
  registerFyEndMonth,
  section12cLabel,
  taxOptionsForClass,
  taxTreatmentLabels,
  type JournalLine,
} from '../model';
import { failureText } from '../ledgerCall';
import { todayIso } from '../reports/schedule';
import { useAssetActions, useAssetState } from '../store/providers';
import {
  addedRecord,
  chooseClass,
  chooseTreatment,
  declareNoAllowance,
  firstFailingStep,
  formSteps,
  formWarnings,
  initialAddForm,
  purchaseDateHint,
  setPurchaseDate,
  stepFields,
  stepLabels,
  typeText,
  validateAddForm,
  type AddField,
  type AddForm,
  type LimitedField,
  type StepId,
} from './addForm';
import { Field, Message } from './formFields';
import { JournalsDialog } from './JournalsDialog';
import { StepWizard, wizardSteps } from './StepWizard';
import { DateRefusalScope, useDateRefusals } from '@ledvik/ui-shared/dates/refusals';

export function AddAssetForm({ onClose }: { onClose: () => void }) {
  const { register } = useAssetState();
  const { addAsset } = useAssetActions();
  const today = todayIso();
  const settings = register!.registerSettings;
  const farming = settings.isFarmingEntity === true;
  const month = registerFyEndMonth(register!);
  const window = captureWindow(month, today, register!.workingFyYear);
  const [form, setForm] = useState<AddForm>(() => initialAddForm(defaultBookOptions(settings), window.today));
  const [step, setStep] = useState<StepId>('identity');
  const [problems, setProblems] = useState<Partial<Record<AddField, string>>>({});
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [attesting, setAttesting] = useState(false);
  const [journals, setJournals] = useState<JournalLine[] | null>(null);

  // A date field showing a date it refused holds every step on and the save.
  const refusals = useDateRefusals();
  const held = refusals.hold !== null;
  const steps = formSteps(form, farming);
  const at = Math.max(0, steps.indexOf(step));
  const current = steps[at]!;
  const warnings = formWarnings(form);
  // A field's message clears once its value changes.
  const update = (next: (f: AddForm) => AddForm) => {
    const changed = next(form);
    setForm(changed);
    setProblems((p) => {
      const kept = { ...p };
      for (const k of Object.keys(p) as AddField[]) if (changed[k] !== form[k]) delete kept[k];
      return kept;
    });
  };
  const set = (patch: Partial<AddForm>) => update((f) => ({ ...f, ...patch }));
  const text = (field: LimitedField) => (
    <Field label={labels[field]} problem={problems[field]} warning={warnings[field]}>
      {(id) => <input id={id} type="text" value={form[field]} onChange={(e) => update((f) => typeText(f, field, e.target.value))} />}
    </Field>
  );

  const save = async (attest: boolean) => {
    setSaving(true);
    setFailure(null);
    try {
      await addAsset(addedRecord(form, settings.bookDepreciationVersion === 1), attest ? { recordLeaseholdTaxAttestation: true } : undefined);
      onClose();
    } catch (e) {
      setFailure(failureText(e));
      setAttesting(false);
    } finally {
      setSaving(false);
    }
  };
  const trySave = () => {
    if (held) return;
    const found = validateAddForm(form, { window, isFarmingEntity: farming });
    setProblems(found);
    const failing = firstFailingStep(steps, found);
    if (failing !== null) {
      setStep(failing);
      return;
    }
    if (form.assetClass === leaseholdClass) setAttesting(true);
    else void save(false);
  };

  const facts = form.assetClass === '' ? undefined : assetClassFacts(form.assetClass);
  const depreciates = form.assetClass !== '' && assetClassDepreciates(form.assetClass);
  const offered = form.assetClass === '' ? [] : taxOptionsForClass(form.assetClass, farming);
  const last = at === steps.length - 1;

  const footer = (
    <>
      {at > 0 && (
        <button type="button" disabled={held} onClick={() => setStep(steps[at - 1]!)}>
          Back
        </button>
      )}
      <button type="button" onClick={onClose}>
        Cancel
      </button>
      {last ? (
        <button type="button" className="primary" disabled={saving || held} onClick={trySave}>
          {saving ? 'Saving…' : 'Save Asset'}
        </button>
      ) : (
        <button type="button" className="primary" disabled={held} onClick={() => setStep(steps[at + 1]!)}>
          Next: {stepLabels[steps[at + 1]!]}
        </button>
      )}
    </>
  );

  return (
    <DateRefusalScope refusals={refusals}>
      <StepWizard
        title="Add New Asset"
        meta={farming ? <span className="badge">Farming entity</span> : undefined}
        steps={wizardSteps(steps, current, (s) => stepLabels[s], (s) => stepFields[s].some((f) => problems[f] !== undefined))}
        current={current}
        onStep={(s) => {
          if (!held) setStep(s as StepId);
        }}
        onClose={onClose}
        footer={footer}
      >
        {failure && (
          <p className="form-failure" role="alert">
            {failure}
          </p>
        )}
        {refusals.hold !== null && (
          <p className="form-failure date-hold" role="status">
            {refusals.hold}
          </p>
        )}
        {current === 'identity' && (
          <>
            {text('name')}
            <Field label="Asset category" problem={problems.assetClass}>
              {(id) => (
                <select id={id} value={form.assetClass} onChange={(e) => update((f) => chooseClass(f, e.target.value, farming))}>
                  <option value="">Select a category</option>
                  {capturableClasses(farming).map((c) => (
                    <option key={c} value={c}>
                      {c}
                    </option>
                  ))}
                </select>
              )}
            </Field>
            {text('location')}
            {text('supplier')}
            {text('serial')}
            {text('numberPlate')}
            {text('vin')}
            {text('engineNumber')}
          </>
        )}
        {current === 'dates' && (
          <>
            <div className="form-field">
              <DateInput label="Purchase date" value={form.purchaseDate} earliest={window.fyStart} latest={window.today} onChange={(iso) => update((f) => setPurchaseDate(f, iso))} validationProblem={problems.purchaseDate ?? null} />
              <Message problem={problems.purchaseDate} />
              <p className="hint">{purchaseDateHint(window, `FY${window.fyEnd.slice(0, 4)} (working year)`)}</p>
            </div>
            <label className="check">
              <input type="checkbox" checked={form.wipNotInUse} onChange={(e) => set({ wipNotInUse: e.target.checked })} /> Work in progress — not yet in use
            </label>
            <p className="hint">Depreciation will not accrue until the asset is transferred to the register.</p>
            <p className="hint">Tax treatment may be recorded now, but no tax allowance is calculated while the asset remains work in progress.</p>
            {!form.wipNotInUse && (
              <div className="form-field">
                <DateInput label="Available for use date" value={form.availableForUseDate} earliest={form.purchaseDate || window.fyStart} latest={window.today} onChange={(iso) => set({ availableForUseDate: iso })} validationProblem={problems.availableForUseDate ?? null} />
                <Message problem={problems.availableForUseDate} />
                <p className="hint">Leave blank if same as purchase date. Use the WIP option until the asset is actually ready for use.</p>
              </div>
            )}
          </>
        )}
        {current === 'financials' && (
          <>
            <Field label="Purchase cost" problem={problems.cost}>
              {(id) => <MoneyInput id={id} value={form.cost} onCommit={(t) => set({ cost: t })} />}
            </Field>
            {form.assetClass === landClass && <p className="hint">Land has an indefinite useful life under IAS 16.58 and is never depreciated.</p>}
            {depreciates && (
              <>
                <Field
                  label={`Residual value ${facts?.residualExpected ? '*' : '(enter 0 if none)'}`}
                  problem={problems.residualValue}
                  warning={warnings.residualValue}
                  {...(facts?.residualExpected ? { hint: `${form.assetClass} requires a residual value greater than R0.00.` } : {})}
                >
                  {(id) => <MoneyInput id={id} value={form.residualValue} onCommit={(t) => set({ residualValue: t })} />}
                </Field>
                <Field label={`Useful life (years)${facts?.life ? ` ${facts.life.min}–${facts.life.max} yrs for ${form.assetClass}` : ''}`} problem={problems.usefulLife} warning={warnings.usefulLife}>
                  {(id) => <input id={id} type="text" inputMode="numeric" value={form.usefulLife} onChange={(e) => set({ usefulLife: e.target.value })} onBlur={(e) => set({ usefulLife: tidyYearText(e.target.value) })} />}
                </Field>
                <fieldset>
                  <legend>Depreciation method</legend>
                  <label className="check">
                    <input type="radio" name="method" checked={form.depreciationMethod === 'StraightLine'} onChange={() => set({ depreciationMethod: 'StraightLine' })} /> Straight-line
                  </label>
                  <label className="check">
                    <input type="radio" name="method" checked={form.depreciationMethod === 'DiminishingBalance'} onChange={() => set({ depreciationMethod: 'DiminishingBalance' })} /> Diminishing balance
                  </label>
                </fieldset>
                <p className="hint">
                  New assets use this register’s original method. To change method or rate later, use Edit asset — that is a change in estimate and needs an effective date and reason.
                </p>
                {form.depreciationMethod === 'DiminishingBalance' && (
                  <>
                    <Field label="Annual diminishing-balance rate (%)" problem={problems.diminishingBalanceRate}>
                      {(id) => <input id={id} type="text" inputMode="decimal" value={form.diminishingBalanceRate} onChange={(e) => set({ diminishingBalanceRate: e.target.value, consumptionPatternConfirmed: false })} />}
                    </Field>
                    <p className="hint">Short-life exception: a life of one year or less uses straight-line over its actual duration.</p>
                    <p className="hint">The annual rate applies to opening carrying amount, with a planned straight-line tail to reach residual value within the useful life. No rate is assumed.</p>
                    <label className="check">
                      <input type="checkbox" checked={form.consumptionPatternConfirmed} onChange={(e) => set({ consumptionPatternConfirmed: e.target.checked })} /> I confirm this policy reflects the
                      consumption pattern of the asset&apos;s benefits.
                    </label>
                    <Message problem={problems.consumptionPatternConfirmed} />
                  </>
                )}
              </>
            )}
            {form.assetClass !== '' && form.cost !== '' && (
              <button type="button" className="link" onClick={() => setJournals(acquisitionJournal(form.assetClass, Number(form.cost)))}>
                See Recommended Journals?
              </button>
            )}
          </>
        )}
        {current === 'tax' && (
          <>
            <Field label="Tax treatment">
              {(id) => (
                <select id={id} value={form.taxTreatment} onChange={(e) => update((f) => chooseTreatment(f, e.target.value))}>
                  <option value="">— None / not applicable —</option>
                  {offered.map((o) => (
                    <option key={o.key} value={o.label}>
                      {o.label}
                    </option>
                  ))}
                </select>
              )}
            </Field>
            {form.assetClass === otherPpeClass && form.taxTreatment === '' && (
              <p className="hint">
                <strong>Tax review required.</strong> Ledvik does not infer a tax allowance for Other PPE. The asset will be saved with no tax treatment and marked tax-unconfirmed
                until an accountant documents the appropriate treatment.
              </p>
            )}
            {form.taxTreatment === section12cLabel && (
              <fieldset>
                <legend>Section 12C — plant condition at acquisition</legend>
                <label className="check">
                  <input type="radio" name="s12c" checked={form.s12cNewOrUnused === 'new'} onChange={() => set({ s12cNewOrUnused: 'new' })} /> New or unused (40/20/20/20)
                </label>
                <label className="check">
                  <input type="radio" name="s12c" checked={form.s12cNewOrUnused === 'used'} onChange={() => set({ s12cNewOrUnused: 'used' })} /> Used (20% over 5 years)
                </label>
                <Message problem={problems.s12cNewOrUnused} />
              </fieldset>
            )}
            {form.taxTreatment === taxTreatmentLabels[0] && (
              <Field label="S11(e) Write-off Period (years)" problem={problems.taxPeriod} hint={`Default for ${form.assetClass}: ${defaultTaxPeriod(form.assetClass)} years. Override if SARS approved a different period.`}>
                {(id) => <input id={id} type="text" inputMode="numeric" value={form.taxPeriod} onChange={(e) => set({ taxPeriod: e.target.value })} onBlur={(e) => set({ taxPeriod: tidyYearText(e.target.value) })} />}
              </Field>
            )}
            {form.assetClass === leaseholdClass && (
              <Field label="Lease Term (years)" problem={problems.leaseTermYears} hint="Book depreciation uses the shorter of useful life or lease term. S11(g) tax allowance uses min(lease term, 25 years).">
                {(id) => <input id={id} type="text" inputMode="numeric" value={form.leaseTermYears} onChange={(e) => set({ leaseTermYears: e.target.value })} onBlur={(e) => set({ leaseTermYears: tidyYearText(e.target.value) })} />}
              </Field>
            )}
            <label className="check">
              <input type="checkbox" checked={form.taxUnconfirmed} onChange={(e) => set({ taxUnconfirmed: e.target.checked })} /> Treatment entered but not yet confirmed
            </label>
            <p className="hint">
              {form.assetClass === otherPpeClass
                ? 'Required for Other PPE because no tax allowance is assigned automatically.'
                : 'Use this when the treatment above is a best estimate you still need to confirm. Recoupment and deferred tax stay on hold until it is.'}
            </p>
            <label className="check">
              <input type="checkbox" checked={form.declaresNoAllowance} onChange={(e) => update((f) => declareNoAllowance(f, e.target.checked))} /> No tax allowance applies
            </label>
            <Field
              label="Tax Cost"
              hint="Leave blank when the tax cost equals the accounting cost. Used for tax reporting only — allowance and deferred tax calculations still use the accounting cost, so entering a different tax cost here does not yet change any calculated figure."
            >
              {(id) => <MoneyInput id={id} value={form.taxCost} onCommit={(t) => set({ taxCost: t })} />}
            </Field>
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
      </StepWizard>
      <LeaseholdAttestationDialog open={attesting} saving={saving} onCancel={() => setAttesting(false)} onConfirm={() => void save(true)} />
      {journals && <JournalsDialog lines={journals} onClose={() => setJournals(null)} />}
    </DateRefusalScope>
  );
}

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
