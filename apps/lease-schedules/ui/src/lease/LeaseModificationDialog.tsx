// "Add lease modification": the dialog that records one event on a saved
// lease. Its rules (state on opening, bulk-payment amounts, tranches,
// validity and the payload) live in the modification module; this only
// wires them to the controls and the two previews the screen supplies.

import { useEffect, useRef, useState } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { Field, LimitedTextField, MoneyField, PercentField } from '../controls/fields';
import type { LeaseModificationPayload, ModificationType } from '../records';
import { failureText } from '../failure';
import { LATEST_LEASE_DATE } from '../generated/leaseDates';
import {
  adHocAmounts,
  buildModificationPayload,
  entryValid,
  initialDialogState,
  isRateType,
  modificationTypeLabels,
  modificationTypeOrder,
  positiveAmount,
  withAddedTranche,
  withStepped,
  withType,
  type AdHocPeriodPreview,
  type DialogState,
} from '../model/modification';

export interface DerivedRate {
  day1AnnualRatePercent: number;
  impliedAnnualRatePercent: number;
  divergenceBasisPoints: number;
  openingLiability: number | string;
  remainingPeriods: number;
  exceedsTypicalMovement: boolean;
}

export interface LeaseModificationDialogProps {
  open: boolean;
  originalPayment: number | string;
  originalRate: number;
  leaseStartDate: string;
  contractEndDate: string;
  rateBasisLabel: string;
  confirming?: boolean;
  error?: string | null;
  onCancel: () => void;
  onConfirm: (payload: LeaseModificationPayload) => void;
  onDeriveRate?: (args: { effectiveDate: string; newPaymentAmount: string }) => Promise<DerivedRate>;
  onPreviewAdHocPeriod?: (args: { effectiveDate: string }) => Promise<AdHocPeriodPreview>;
}

/** "R 1 234,50" as the browser's en-ZA number format writes it, exactly two decimals. */
export function dialogAmount(amount: number | string): string {
  const format = new Intl.NumberFormat('en-ZA', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return `R ${format.format(amount as number)}`;
}


export function LeaseModificationDialog(props: LeaseModificationDialogProps) {
  const { open, originalPayment, originalRate, leaseStartDate, contractEndDate, confirming = false } = props;
  const lease = { originalPayment, leaseStartDate, contractEndDate };
  const [state, setState] = useState<DialogState>(() => initialDialogState(lease));
  const [rateMessage, setRateMessage] = useState<string | null>(null);
  const [derived, setDerived] = useState<DerivedRate | null>(null);
  const [deriveError, setDeriveError] = useState<string | null>(null);
  const [deriving, setDeriving] = useState(false);
  const [adHocError, setAdHocError] = useState<string | null>(null);
  const previewAsk = useRef(0);

  useEffect(() => {
    if (!open) return;
    setState(initialDialogState({ originalPayment, leaseStartDate, contractEndDate }));
    setRateMessage(null);
    setDerived(null);
    setDeriveError(null);
    setDeriving(false);
    setAdHocError(null);
  }, [open, originalPayment, originalRate, leaseStartDate, contractEndDate]);

  const { onPreviewAdHocPeriod } = props;
  useEffect(() => {
    const ask = ++previewAsk.current;
    setState((s) => ({ ...s, adHocPreview: null }));
    setAdHocError(null);
    if (!open || state.type !== 'adHocPayment' || !onPreviewAdHocPeriod || state.effectiveDate.trim() === '') return;
    onPreviewAdHocPeriod({ effectiveDate: state.effectiveDate }).then(
      (preview) => ask === previewAsk.current && setState((s) => ({ ...s, adHocPreview: preview })),
      (reason: unknown) => ask === previewAsk.current && setAdHocError(failureText(reason)),
    );
  }, [open, state.type, state.effectiveDate, onPreviewAdHocPeriod]);

  useEffect(() => {
    if (!open) return;
    const escape = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !confirming) props.onCancel();
    };
    document.addEventListener('keydown', escape);
    return () => document.removeEventListener('keydown', escape);
  });

  if (!open) return null;

  const clearDerived = () => {
    setDerived(null);
    setDeriveError(null);
  };
  const update = (change: Partial<DialogState>) => setState((s) => ({ ...s, ...change }));
  const type = state.type;
  const adHoc = adHocAmounts(state);
  const preview = state.adHocPreview;
  const valid = entryValid(state);
  const day1Rate = `${originalRate.toFixed(2)}% p.a.`;

  const derive = () => {
    if (!props.onDeriveRate) return;
    setDeriving(true);
    setDeriveError(null);
    props
      .onDeriveRate({ effectiveDate: state.effectiveDate, newPaymentAmount: state.newPaymentAmount })
      .then(
        (result) => {
          setDerived(result);
          update({ newRate: result.impliedAnnualRatePercent });
          setRateMessage(null);
        },
        (reason: unknown) => {
          setDerived(null);
          setDeriveError(failureText(reason));
        },
      )
      .finally(() => setDeriving(false));
  };

  const apply = () => {
    const outcome = buildModificationPayload(state, props.rateBasisLabel);
    if ('message' in outcome) return setRateMessage(outcome.message);
    props.onConfirm(outcome.payload);
  };

  const divergence = derived ? Math.floor(derived.divergenceBasisPoints + 0.5) : 0;

  return (
    <div className="lease-dialog-backdrop" onClick={(event) => event.target === event.currentTarget && !confirming && props.onCancel()}>
      <div className="lease-dialog" role="dialog" aria-modal="true" aria-labelledby="lease-modification-title">
        <h2 id="lease-modification-title">Add lease modification</h2>
        <p>Day 1 contract terms remain unchanged. Select the reason for the change and enter the post-event amounts.</p>
        <dl className="lease-dialog__figures">
          <dt>Day 1 payment</dt>
          <dd>{Number(originalPayment).toLocaleString(undefined, { minimumFractionDigits: 2 })}</dd>
          <dt>Day 1 rate</dt>
          <dd>{day1Rate}</dd>
        </dl>
        <Field id="modification-type" guideTarget="modification-type" label="Reason for change" tooltip="IFRS 16.44 separate-lease additions are not listed here — create a new standalone lease instead.">
          <select
            id="modification-type"
            value={type}
            onChange={(event) => {
              setState((s) => withType(s, event.target.value as ModificationType));
              clearDerived();
            }}
          >
            {modificationTypeOrder.map((value) => (
              <option key={value} value={value}>
                {modificationTypeLabels[value]}
              </option>
            ))}
          </select>
        </Field>
        <p className="lease-note">
          <strong>Separate-lease addition (IFRS 16.44).</strong> If the change grants an additional underlying asset at a stand-alone price, do not use this modification — create a new standalone lease instead. The original lease continues unchanged; consolidated disclosures combine leases at entity level.
        </p>
        <DateField
          label="Effective date"
          value={state.effectiveDate}
          earliest={leaseStartDate || undefined}
          onChange={(effectiveDate) => {
            update({ effectiveDate });
            clearDerived();
          }}
        />
        <p className="lease-field__hint">Ledvik maps this date to the whole schedule period that contains it. There is no day-level proration.</p>
        {type === 'floatingRateChange' ? (
          <p className="lease-note">
            A floating rate change remeasures the liability at a revised discount rate that reflects the movement in the reference rate (IFRS 16.42(b) and .43). Capture the new instalment and derive the rate from it: on a genuine rate reset the two offset, leaving the carrying amount unchanged. Term and scope changes belong under the other types.
          </p>
        ) : null}
        {type === 'adHocPayment' ? (
          <>
            <p className="lease-note">
              Extra amount paid to the lessor outside the normal instalment — for example a VAT refund paid into the account. Reduces the lease liability. Does not change the underlying asset.
            </p>
            <div role="radiogroup" aria-label="How the amount is entered">
              <label>
                <input type="radio" checked={state.adHocMode === 'extra'} onChange={() => update({ adHocMode: 'extra' })} />I know the extra
              </label>
              <label>
                <input type="radio" checked={state.adHocMode === 'bankTotal'} onChange={() => update({ adHocMode: 'bankTotal' })} />I have the bank’s total debit
              </label>
            </div>
            {state.adHocMode === 'extra' ? (
              <MoneyField
                label="Extra cash this period, on top of the instalment (VAT exclusive)"
                tooltip="Only the additional amount. The instalment for this period is added automatically — do not include it here."
                value={state.extraCash}
                onChange={(extraCash) => update({ extraCash })}
              />
            ) : (
              <MoneyField
                label="Bank’s total debit for this period (VAT exclusive)"
                tooltip="The single figure debited on the bank statement. Ledvik subtracts this period's instalment to store the extra."
                value={state.bankTotal}
                onChange={(bankTotal) => update({ bankTotal })}
              />
            )}
            {adHocError ? (
              <p role="alert" className="lease-field__error">
                {adHocError}
              </p>
            ) : preview ? (
              <div className="lease-dialog__adhoc">
                <p>
                  {preview.periodLabel} (period {preview.period}) — instalment {dialogAmount(preview.scheduledPayment)} + extra {dialogAmount(adHoc.extra)} = Total debit{' '}
                  {dialogAmount(adHoc.totalDebit ?? '0')}
                </p>
                {adHoc.noExtra ? (
                  <p>
                    The total debit is not more than this period’s instalment of {dialogAmount(preview.scheduledPayment)}, so there is no extra cash to record. Check the figure, or record no event for this period.
                  </p>
                ) : null}
                {adHoc.tooMuch ? (
                  <p>
                    That total exceeds the {dialogAmount(preview.settlementAmount)} needed to settle the remaining liability this period. Reduce it, or record an early termination instead.
                  </p>
                ) : null}
                {preview.steppedSchedule ? (
                  <p>This lease steps the rent, so the instalment above is the one contracted for this period. Leave the ongoing instalment as it is — a bulk payment cannot restate a stepped schedule.</p>
                ) : null}
              </div>
            ) : null}
          </>
        ) : null}
        {type === 'earlyTermination' ? (
          <p className="lease-note">Early termination ends all remaining lease payments. Enter any termination settlement below (positive = payable by the lessee).</p>
        ) : state.stepped ? (
          <div className="lease-dialog__tranches">
            <p>
              Enter the remaining payment stream as consecutive tranches. The first tranche amount is stored as the modification payment; periods are assigned from the effective date.
            </p>
            {state.tranches.map((tranche, i) => {
              const set = (change: Partial<typeof tranche>) => update({ tranches: state.tranches.map((t, j) => (j === i ? { ...t, ...change } : t)) });
              return (
                <div className="lease-entries__row" key={i}>
                  <label>
                    {i === 0 ? 'Periods' : `Tranche ${i + 1} periods`}
                    <input
                      type="number"
                      min={1}
                      step={1}
                      value={tranche.periods}
                      onChange={(event) => {
                        const n = Number(event.target.value);
                        set({ periods: Number.isFinite(n) && event.target.value.trim() !== '' ? n : 0 });
                      }}
                    />
                  </label>
                  <MoneyField label={i === 0 ? 'Payment amount (VAT exclusive)' : `Tranche ${i + 1} amount (VAT exclusive)`} value={tranche.amount} onChange={(amount) => set({ amount })} />
                  <button type="button" disabled={state.tranches.length <= 1} onClick={() => update({ tranches: state.tranches.filter((_, j) => j !== i) })}>
                    Remove
                  </button>
                </div>
              );
            })}
            <button type="button" onClick={() => setState((s) => withAddedTranche(s, originalPayment))}>
              Add tranche
            </button>
          </div>
        ) : (
          <MoneyField
            label={type === 'adHocPayment' ? 'Ongoing instalment from the next period (VAT exclusive)' : 'New payment amount (VAT exclusive)'}
            hint={type === 'adHocPayment' ? 'Leave this as it is unless the contractual rent itself was renegotiated. A bulk payment does not change the instalment.' : undefined}
            tooltip="Do not type the invoice gross. Enter the VAT-exclusive rental. This workbench does not strip 15%."
            value={state.newPaymentAmount}
            onChange={(newPaymentAmount) => {
              update({ newPaymentAmount });
              clearDerived();
            }}
          />
        )}
        {type === 'structuralModification' ? (
          <label className="lease-toggle">
            <input type="checkbox" checked={state.stepped} onChange={(event) => setState((s) => withStepped(s, event.target.checked, originalPayment))} />
            Use stepped remaining payments (multi-tranche term reassessment). Leave unchecked for a level remainder.
          </label>
        ) : type === 'cpiIndexEscalation' || type === 'floatingRateChange' ? (
          <p className="lease-note">Level payment only — stepped remaining payments are available on structural modifications / term extensions.</p>
        ) : null}
        {isRateType(type) ? (
          <>
            <PercentField
              label="New borrowing rate (% p.a.)"
              value={state.newRate ?? 0}
              hint={`Day 1 rate: ${day1Rate}`}
              onChange={(newRate) => {
                update({ newRate });
                setRateMessage(null);
              }}
            />
            {type === 'floatingRateChange' && props.onDeriveRate ? (
              <>
                <button type="button" disabled={deriving || !positiveAmount(state.newPaymentAmount)} onClick={derive}>
                  {deriving ? 'Deriving…' : 'Derive from payment'}
                </button>
                <p className="lease-field__hint">Solves the rate at which the new instalment amortises the outstanding balance — the rate the lessor used.</p>
                {derived ? (
                  <p>
                    {derived.day1AnnualRatePercent.toFixed(2)}% → {derived.impliedAnnualRatePercent.toFixed(2)}% p.a. ({divergence > 0 ? '+' : ''}
                    {divergence} bp) on a balance of {dialogAmount(derived.openingLiability)} over {derived.remainingPeriods} remaining periods.
                  </p>
                ) : null}
                {derived?.exceedsTypicalMovement ? (
                  <p className="lease-notice">
                    That is a larger move than a reference rate normally makes. Confirm prime / JIBAR actually moved this far — if it did not, this is a rent escalation rather than a floating rate change, and belongs under CPI / index escalation or a structural modification.
                  </p>
                ) : null}
              </>
            ) : null}
            {deriveError ? <p className="lease-field__error">{deriveError}</p> : null}
            {rateMessage ? (
              <p className="lease-field__error" role="alert">
                {rateMessage}
              </p>
            ) : null}
          </>
        ) : type === 'cpiIndexEscalation' ? (
          <p className="lease-note">Remeasurement uses the locked Day 1 borrowing rate ({originalRate.toFixed(2)}% p.a.).</p>
        ) : null}
        {type === 'structuralModification' ? (
          <DateField label="New contract end date" value={state.newContractEndDate} earliest={state.effectiveDate || undefined} latest={LATEST_LEASE_DATE} onChange={(newContractEndDate) => update({ newContractEndDate })} />
        ) : null}
        {type === 'scopeIncrease' ? (
          <PercentField
            label="Scope increase (%) — descriptive only"
            max={99.99}
            tooltip="Descriptive only — this percentage is stored on the modification note and does not change the numbers. Remeasurement uses the new payment and revised rate. Do not treat this as IFRS 16.45 proportionate scope until the engine uses it."
            value={state.scopeIncrease}
            onChange={(scopeIncrease) => update({ scopeIncrease })}
          />
        ) : null}
        {type === 'partialTermination' ? (
          <PercentField
            label="Scope decrease (%)"
            max={99.99}
            tooltip="IFRS 16.46 — proportion of the leased scope derecognised (e.g. 40% of floor space returned). Must be between 0 and 100. Use Early termination for a full exit."
            value={state.scopeDecrease}
            onChange={(scopeDecrease) => update({ scopeDecrease })}
          />
        ) : null}
        {type === 'earlyTermination' ? (
          <MoneyField
            label="Settlement amount (payable by lessee)"
            tooltip="Cash or payable on full early termination. Leave at zero if there is no settlement payment."
            value={state.settlement}
            onChange={(settlement) => update({ settlement })}
          />
        ) : null}
        <LimitedTextField label="Description (optional)" limit={300} placeholder="e.g. Annual rent review — CPI linked" value={state.note} onChange={(note) => update({ note })} />
        {props.error ? (
          <p className="lease-field__error" role="alert">
            {props.error}
          </p>
        ) : null}
        <div className="lease-dialog__footer">
          <button type="button" disabled={confirming} onClick={props.onCancel}>
            Cancel
          </button>
          <button type="button" data-guide-target="modification-confirm" disabled={confirming || !valid} onClick={apply}>
            {confirming ? 'Applying…' : 'Apply modification'}
          </button>
        </div>
      </div>
    </div>
  );
}
