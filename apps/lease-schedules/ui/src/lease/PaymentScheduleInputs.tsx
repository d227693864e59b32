// Section C's payment-schedule inputs: the schedule selector, the
// reconciliation line of the last schedule preview, the editor of the chosen
// kind, the terminal cash flows and the calculated implicit-rate inputs.

import { DateField } from '@ledvik/ui-shared/dates/field';
import { Field, MoneyField, PercentField } from '../controls/fields';
import type { CustomPaymentEntry, FinancialTerms, LeaseInput, PaymentScheduleKind, SchedulePreview } from '../records';
import {
  deferredPeriodOf,
  exceptionPaymentText,
  factorHint,
  freshSchedule,
  indexFactorsOf,
  indexFactorsText,
  periodOfText,
  reconciliationLines,
  requiredFactorCount,
  scheduleKindLabels,
  scheduleOf,
} from '../model/schedule';

interface Props {
  input: LeaseInput;
  disabled: boolean;
  preview: SchedulePreview | null;
  fieldErrors: Record<string, string>;
  /** The raw text of the known-index field, which the form owns. */
  indexText: string;
  onIndexTextChange: (text: string) => void;
  onFinancialChange: (change: Partial<FinancialTerms>) => void;
}

const kinds = Object.keys(scheduleKindLabels) as PaymentScheduleKind[];

export function ScheduleSelector({ input, disabled, preview, fieldErrors, onIndexTextChange, onFinancialChange }: Omit<Props, 'indexText'>) {
  const schedule = scheduleOf(input);
  const lines = reconciliationLines(preview);
  return (
    <>
      <Field
        id="payment-schedule"
        label="Payment schedule"
        tooltip="Level uses the payment amount for every period. Level with exceptions keeps that stream and overrides named contractual dates. Fixed escalation and known index expand at commencement. Custom supplies explicit period amounts (pro-rata / seasonal)."
        error={fieldErrors['payment-schedule']}
      >
        <select
          id="payment-schedule"
          value={schedule.kind}
          disabled={disabled}
          onChange={(event) => {
            const next = freshSchedule(event.target.value as PaymentScheduleKind, input);
            if (next.kind === 'knownIndexSchedule') onIndexTextChange(indexFactorsText(next.annualIncreasePercents));
            onFinancialChange({ paymentSchedule: next });
          }}
        >
          {kinds.map((kind) => (
            <option key={kind} value={kind}>
              {scheduleKindLabels[kind]}
            </option>
          ))}
        </select>
      </Field>
      {lines.length > 0 ? (
        <div className="lease-reconciliation" data-testid="schedule-reconciliation">
          {lines.map((line, i) => (
            <p key={i}>{line}</p>
          ))}
        </div>
      ) : null}
    </>
  );
}

function EntryRows({
  entries,
  disabled,
  onChange,
  periodEditor,
  extra,
  addLabel,
  added,
}: {
  entries: CustomPaymentEntry[];
  disabled: boolean;
  onChange: (entries: CustomPaymentEntry[]) => void;
  periodEditor: (entry: CustomPaymentEntry, i: number, set: (e: CustomPaymentEntry) => void) => React.ReactNode;
  extra?: (entry: CustomPaymentEntry, i: number) => React.ReactNode;
  addLabel: string;
  added: () => CustomPaymentEntry;
}) {
  const set = (i: number) => (entry: CustomPaymentEntry) => onChange(entries.map((e, j) => (j === i ? entry : e)));
  return (
    <div className="lease-entries">
      {entries.map((entry, i) => (
        <div className="lease-entries__row" key={i}>
          {periodEditor(entry, i, set(i))}
          <MoneyField label="Amount" value={entry.amount} disabled={disabled} onChange={(amount) => set(i)({ ...entry, amount })} />
          {extra?.(entry, i)}
          <button type="button" disabled={disabled || entries.length <= 1} onClick={() => onChange(entries.filter((_, j) => j !== i))}>
            Remove
          </button>
        </div>
      ))}
      <button type="button" disabled={disabled} onClick={() => onChange([...entries, added()])}>
        {addLabel}
      </button>
    </div>
  );
}

export function ScheduleEditors({ input, disabled, preview, fieldErrors, indexText, onIndexTextChange, onFinancialChange }: Props) {
  const schedule = scheduleOf(input);
  const financial = input.financial;
  const count = requiredFactorCount(input) ?? 1;
  return (
    <>
      {schedule.kind === 'fixedAnnualEscalation' ? (
        <PercentField
          label="Annual escalation (%)"
          value={schedule.annualPercent}
          disabled={disabled}
          onChange={(annualPercent) => onFinancialChange({ paymentSchedule: { kind: 'fixedAnnualEscalation', annualPercent } })}
        />
      ) : null}
      {schedule.kind === 'knownIndexSchedule' ? (
        <Field id="known-index" label="Annual increase % (Y0, Y1, …)" tooltip="Comma-separated year factors. Y0 is usually 0. Y1 applies from the first anniversary." hint={factorHint(count)}>
          <input
            id="known-index"
            type="text"
            disabled={disabled}
            value={indexText}
            onChange={(event) => {
              onIndexTextChange(event.target.value);
              onFinancialChange({ paymentSchedule: { kind: 'knownIndexSchedule', annualIncreasePercents: indexFactorsOf(event.target.value) } });
            }}
          />
        </Field>
      ) : null}
      {schedule.kind === 'levelWithExceptions' ? (
        <>
          <p className="lease-note">
            Every period pays the payment amount above, except the dates you enter here. Enter the date exactly as the contract's payment table shows it; the resolved payment number is shown beside it. A R0.00 exception is a contractual rent-free month.
          </p>
          <EntryRows
            entries={schedule.exceptions}
            disabled={disabled}
            onChange={(exceptions) => onFinancialChange({ paymentSchedule: { kind: 'levelWithExceptions', exceptions } })}
            periodEditor={(entry, _i, set) => (
              <DateField label="Payment date" value={entry.paymentDate ?? ''} disabled={disabled} onChange={(paymentDate) => set({ ...entry, paymentDate, period: 0 })} />
            )}
            extra={(entry, i) => {
              const problem = preview?.exceptions?.find((e) => e.index === i)?.error;
              return (
                <>
                  <span className="lease-entries__resolved">{exceptionPaymentText(preview, i, entry.period)}</span>
                  {problem ? <p className="lease-field__error">{problem}</p> : null}
                </>
              );
            }}
            addLabel="Add exception"
            added={() => ({ period: 0, amount: financial.paymentAmount })}
          />
        </>
      ) : null}
      {schedule.kind === 'custom' ? (
        <>
          <p className="lease-note">
            Enter 1-based payment periods and amounts. Omitted periods pay R0 (seasonal patterns). Timing is the payment interval and in-advance / in-arrears setting — this workbench does not accept a custom payment calendar date.
          </p>
          <EntryRows
            entries={schedule.entries}
            disabled={disabled}
            onChange={(entries) => onFinancialChange({ paymentSchedule: { kind: 'custom', entries } })}
            periodEditor={(entry, i, set) => (
              <label>
                Period
                <input
                  type="number"
                  min={0}
                  step={1}
                  aria-label={`Period ${i + 1}`}
                  disabled={disabled}
                  value={entry.period}
                  onChange={(event) => set({ ...entry, period: periodOfText(event.target.value) })}
                />
              </label>
            )}
            addLabel="Add period"
            added={() => ({ period: (schedule.entries[schedule.entries.length - 1]?.period ?? 0) + 1, amount: financial.paymentAmount })}
          />
        </>
      ) : null}
      <fieldset className="lease-group" id="terminal-cash-flows">
        <legend>Terminal contractual cash flows</legend>
        {fieldErrors['terminal-cash-flows'] ? (
          <p className="lease-field__error" id="terminal-cash-flows-error" role="alert">
            {fieldErrors['terminal-cash-flows']}
          </p>
        ) : null}
        <p className="lease-note">Optional. Balloon payments and guaranteed residual values are included once in the final contractual payment and in the lease liability.</p>
        <MoneyField
          label="Guaranteed residual value"
          tooltip="The amount the lessee guarantees the asset will be worth at lease end. Included in the lease liability calculation."
          value={financial.guaranteedResidual ?? '0'}
          disabled={disabled}
          onChange={(guaranteedResidual) => onFinancialChange({ guaranteedResidual })}
        />
        <Field
          id="deferred-period"
          label="Deferred period (months)"
          tooltip="Number of months from lease commencement to the first payment. Applies to IBR, contract-stated and calculated implicit rates. Leave blank or zero for standard timing."
          error={fieldErrors['deferred-period']}
        >
          <input
            id="deferred-period"
            type="number"
            min={0}
            step={1}
            disabled={disabled}
            value={financial.deferredPeriodMonths ? String(financial.deferredPeriodMonths) : ''}
            onChange={(event) => onFinancialChange({ deferredPeriodMonths: deferredPeriodOf(event.target.value) ?? null })}
          />
        </Field>
      </fieldset>
      {financial.rateSource === 'implicitCalculated' ? (
        <fieldset className="lease-group">
          <legend>Calculated implicit-rate inputs</legend>
          <p className="lease-note">These values support the implicit-rate derivation. Unguaranteed residual value is excluded from the lessee liability.</p>
          <MoneyField
            label="Unguaranteed residual value"
            tooltip="Used only to derive the implicit rate — it does not form part of the lease liability."
            value={financial.unguaranteedResidual ?? '0'}
            disabled={disabled}
            onChange={(unguaranteedResidual) => onFinancialChange({ unguaranteedResidual })}
          />
        </fieldset>
      ) : null}
    </>
  );
}
