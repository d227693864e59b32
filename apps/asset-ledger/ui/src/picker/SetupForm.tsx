// The create dialog and its register set-up form: every field checked when
// "Create register" is pressed, each error under its field.

import { useId, useState } from 'react';
import { failureText } from '../ledgerCall';
import { financialYearInProgress, monthName, validateInitialWorkingYear, type BookMethod } from '../model';
import { todayIso } from '../reports/schedule';
import type { SetupInput } from '../store/registerStore';

export interface SetupFields {
  companyName: string;
  fyEndMonth: number;
  workingYear: string;
  workingYearTyped: boolean;
  convention: 'Monthly' | 'Daily';
  method: BookMethod;
  rate: string;
  confirmed: boolean;
  taxRate: string;
  farming: boolean;
}

export const initialSetupFields = (today: string): SetupFields => ({
  companyName: '',
  fyEndMonth: 2,
  workingYear: String(financialYearInProgress(2, today)),
  workingYearTyped: false,
  convention: 'Monthly',
  method: 'StraightLine',
  rate: '',
  confirmed: false,
  taxRate: '27',
  farming: false,
});

export type SetupErrors = Partial<Record<'companyName' | 'workingYear' | 'rate' | 'confirmed' | 'taxRate', string>>;

/** The leading number of a text, as the tax-rate field reads it. */
const leadingNumber = (text: string) => Number.parseFloat(text.trim());

/** The form's refusals, or the set-up input when there are none. */
export function checkSetup(fields: SetupFields, today: string): { errors: SetupErrors; input: SetupInput | null } {
  const errors: SetupErrors = {};
  if (fields.companyName.trim() === '') errors.companyName = 'Company name is required.';
  const year = fields.workingYear.trim() === '' ? Number.NaN : Number(fields.workingYear);
  const initial = validateInitialWorkingYear(year, fields.fyEndMonth, today);
  if (!initial.ok) errors.workingYear = initial.message;
  const diminishing = fields.method === 'DiminishingBalance';
  const rate = fields.rate.trim() === '' ? Number.NaN : Number(fields.rate);
  if (diminishing) {
    if (!(Number.isFinite(rate) && rate > 0 && rate <= 100)) errors.rate = 'Enter an annual percentage greater than 0 and at most 100.';
    if (!fields.confirmed) errors.confirmed = 'Confirm that this pattern reflects expected consumption.';
  }
  const tax = leadingNumber(fields.taxRate);
  if (!(Number.isFinite(tax) && tax > 0 && tax <= 100)) errors.taxRate = 'Enter a valid tax rate between 0 and 100.';
  if (Object.keys(errors).length > 0) return { errors, input: null };
  return {
    errors,
    input: {
      companyName: fields.companyName.trim(),
      fyEndMonth: fields.fyEndMonth,
      workingFyYear: year,
      taxRate: tax,
      isFarmingEntity: fields.farming,
      depreciationConvention: fields.convention,
      depreciationMethod: fields.method,
      ...(diminishing ? { diminishingBalanceRate: rate, depreciationPatternConfirmed: fields.confirmed } : {}),
    },
  };
}

const months = Array.from({ length: 12 }, (_, i) => i + 1);

export function SetupForm({ onCreate }: { onCreate: (input: SetupInput) => Promise<void> }) {
  const id = useId();
  const today = todayIso();
  const [fields, setFields] = useState(() => initialSetupFields(today));
  const [errors, setErrors] = useState<SetupErrors>({});
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const set = (patch: Partial<SetupFields>) => setFields((f) => ({ ...f, ...patch }));

  const create = async () => {
    const checked = checkSetup(fields, today);
    setErrors(checked.errors);
    setFailed(false);
    if (!checked.input) return;
    setBusy(true);
    try {
      await onCreate(checked.input);
    } catch (e) {
      console.warn('[LDG][register-create]', failureText(e));
      setFailed(true);
      setBusy(false);
    }
  };
  const fieldError = (key: keyof SetupErrors) =>
    errors[key] ? (
      <p className="field-error" role="alert">
        {errors[key]}
      </p>
    ) : null;

  return (
    <form
      className="setup-form"
      onSubmit={(event) => {
        event.preventDefault();
        void create();
      }}
      noValidate
    >
      <div className="field">
        <label htmlFor={`${id}-company`}>Company name</label>
        <input id={`${id}-company`} value={fields.companyName} placeholder="e.g. Ledvik Farming (Pty) Ltd" onChange={(e) => set({ companyName: e.target.value })} />
        {fieldError('companyName')}
      </div>
      <div className="field">
        <label htmlFor={`${id}-month`}>Financial year end month</label>
        <select
          id={`${id}-month`}
          value={fields.fyEndMonth}
          onChange={(e) => {
            const month = Number(e.target.value);
            set(fields.workingYearTyped ? { fyEndMonth: month } : { fyEndMonth: month, workingYear: String(financialYearInProgress(month, today)) });
          }}
        >
          {months.map((m) => (
            <option key={m} value={m}>
              {monthName(m)}
            </option>
          ))}
        </select>
        <p className="hint">The month your financial year closes.</p>
      </div>
      <div className="field">
        <label htmlFor={`${id}-year`}>Initial working year</label>
        <input id={`${id}-year`} inputMode="numeric" value={fields.workingYear} onChange={(e) => set({ workingYear: e.target.value, workingYearTyped: true })} />
        <p className="hint">
          Choose the financial year you are preparing. Earlier years allow genuine historical acquisitions; future years are for reports only.
        </p>
        {fieldError('workingYear')}
      </div>
      <fieldset className="field">
        <legend>Depreciation interval</legend>
        {(['Monthly', 'Daily'] as const).map((c) => (
          <label key={c} className="choice">
            <input type="radio" name={`${id}-interval`} checked={fields.convention === c} onChange={() => set({ convention: c })} />
            {c}
          </label>
        ))}
        <p className="hint">Monthly uses a purchase-day fraction for the first month, then full owned months. Daily accrues per calendar day.</p>
      </fieldset>
      <fieldset className="field">
        <legend>Depreciation method</legend>
        {(
          [
            ['StraightLine', 'Straight-line'],
            ['DiminishingBalance', 'Diminishing balance'],
          ] as const
        ).map(([value, label]) => (
          <label key={value} className="choice">
            <input type="radio" name={`${id}-method`} checked={fields.method === value} onChange={() => set({ method: value })} />
            {label}
          </label>
        ))}
        <p className="hint">Choose the original policy. Later asset changes require an effective date and a reason in Change in estimate.</p>
      </fieldset>
      {fields.method === 'DiminishingBalance' && (
        <>
          <p className="hint">
            The schedule uses diminishing balance with a planned straight-line tail to reach residual value over useful life. Lives of one year or less
            use straight-line over that short life.
          </p>
          <div className="field">
            <label htmlFor={`${id}-rate`}>Annual diminishing-balance rate (%)</label>
            <input id={`${id}-rate`} inputMode="decimal" value={fields.rate} onChange={(e) => set({ rate: e.target.value, confirmed: false })} />
            <p className="hint">
              This default applies to assets unless you choose an asset-specific policy. The rate must reflect expected consumption; it is not inferred
              from useful life.
            </p>
            {fieldError('rate')}
          </div>
          <label className="choice">
            <input type="checkbox" checked={fields.confirmed} onChange={(e) => set({ confirmed: e.target.checked })} />
            I confirm this rate and pattern reflect expected consumption of the assets’ benefits.
          </label>
          {fieldError('confirmed')}
        </>
      )}
      <div className="field">
        <label htmlFor={`${id}-tax`}>Corporate income tax rate</label>
        <span className="with-unit">
          <input id={`${id}-tax`} type="text" inputMode="decimal" data-step="0.5" value={fields.taxRate} onChange={(e) => set({ taxRate: e.target.value })} />%
        </span>
        <p className="hint">Used for deferred tax (IAS 12). South African standard is 27%.</p>
        {fieldError('taxRate')}
      </div>
      <label className="switch">
        <input type="checkbox" role="switch" checked={fields.farming} onChange={(e) => set({ farming: e.target.checked })} />
        Farming entity
        <span className="hint">Enables Section 12B farming, solar, and Para 12 allowances — isolated to farming registers only.</span>
      </label>
      {failed && (
        <p className="error" role="alert">
          Could not create register. Please try again.
        </p>
      )}
      <div className="modal-actions">
        <button type="submit" className="primary" disabled={busy}>
          {busy ? 'Creating register…' : 'Create register'}
        </button>
      </div>
    </form>
  );
}
