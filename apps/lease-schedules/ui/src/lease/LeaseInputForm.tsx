// The lease form: edits one lease input and the lease's prime settings. It
// keeps only view state; every edit goes back as a whole new input, made by
// the form rules, and the form calls no command.

import { useEffect, useState } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { displayDate } from '@ledvik/ui-shared/display';
import { Field, LimitedTextField, MoneyField, PercentField, Tip } from '../controls/fields';
import { amountDecimalText } from '../model/amounts';
import './lease-form.css';
import type { AccountingFramework, ContractDetails, EntityPrimeHistoryRow, FinancialTerms, LeaseInput, RateSource, SchedulePreview } from '../records';
import {
  autoCorrected,
  chooseOwnership,
  editContract,
  editElections,
  editFinancial,
  editInitialMeasurement,
  editSme,
  elections,
  leaseTerm,
  legacyRateBasisLabel,
  ownershipAnswer,
  rateBasisLocked,
  rateBasisNotRecorded,
  rateSourceLabels,
  remediationAllowed,
  setUsefulLife,
  shortTermTooLong,
  smeAnswers,
  usefulLifeShown,
  zeroRateInUse,
  zeroRateNotice,
  type FormLocks,
} from '../model/form';
import {
  appliedPrimeRate,
  appliedRateText,
  committedMargin,
  directionOf,
  entityPrimeSet,
  followToggled,
  marginFieldText,
  marginForDirection,
  rateToKeep,
  type MarginDirection,
} from './prime';
import { endDateForTermText, irregularPeriod, periodEntryHint, switchPeriodMode, termOfText, type PeriodEntryMode } from '../model/term';
import { ScheduleEditors, ScheduleSelector } from './PaymentScheduleInputs';
import { indexFactorsText, scheduleOf } from '../model/schedule';

export interface LeaseInputFormProps {
  input: LeaseInput;
  framework: AccountingFramework;
  periodEntryMode?: PeriodEntryMode;
  termMonthsValue?: string;
  fieldErrors?: Record<string, string>;
  isDay1Locked?: boolean;
  allowLegacyRateRemediation?: boolean;
  solvedImplicitRate?: number | null;
  schedulePreview?: SchedulePreview | null;
  followEntityPrime?: boolean;
  primeSpreadPercent?: number;
  entityPrimePercent?: number | null;
  entityPrimeAsAt?: string | null;
  entityPrimeHistory?: EntityPrimeHistoryRow[];
  onChange: (input: LeaseInput) => void;
  onPeriodEntryModeChange: (mode: PeriodEntryMode) => void;
  onTermMonthsValueChange: (text: string) => void;
  onFollowEntityPrimeChange: (follow: boolean, margin: number) => void;
  onRequestSetEntityPrime: () => void;
}

const errorIdsInHiddenSections = [
  'rate-source',
  'deferred-period',
  'ibr-justification',
  'cash-price',
  'useful-life',
  'initial-measurement',
  'sme-classification',
  'short-term-exemption',
  'payment-schedule',
  'terminal-cash-flows',
];

function Toggle({
  label,
  description,
  tooltip,
  checked,
  disabled,
  onChange,
  id,
}: {
  label: string;
  description: string;
  tooltip?: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (on: boolean) => void;
  id?: string;
}) {
  return (
    <div className="lease-field" id={id}>
      <label className="lease-toggle">
        <input type="checkbox" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
        <span className="lease-toggle__label">{label}</span>
        <span className="lease-toggle__description">{description}</span>
      </label>
      {tooltip ? <Tip label={label} tooltip={tooltip} /> : null}
    </div>
  );
}

export function LeaseInputForm(props: LeaseInputFormProps) {
  const {
    input,
    framework,
    periodEntryMode = 'term',
    termMonthsValue = '',
    fieldErrors = {},
    isDay1Locked = false,
    followEntityPrime = false,
    primeSpreadPercent = 0,
    onChange,
  } = props;
  const locks: FormLocks = { locked: isDay1Locked, allowLegacyRateRemediation: props.allowLegacyRateRemediation };
  const locked = isDay1Locked;
  const prime = { entityPrimePercent: props.entityPrimePercent, entityPrimeAsAt: props.entityPrimeAsAt, entityPrimeHistory: props.entityPrimeHistory ?? [] };
  const contract = input.contract;
  const financial = input.financial;
  const irregular = irregularPeriod(contract, locked);
  const term = leaseTerm(input);
  const basisLocked = rateBasisLocked(input, locks);
  const remediation = remediationAllowed(input, locks);

  const [showMore, setShowMore] = useState(
    () => periodEntryMode === 'endDate' || !!financial.deferredPeriodMonths || locked || rateBasisNotRecorded(input),
  );
  const [direction, setDirection] = useState<MarginDirection>(() => directionOf(primeSpreadPercent));
  const [marginText, setMarginText] = useState<string | null>(null);
  const [indexText, setIndexText] = useState(() => {
    const s = scheduleOf(input);
    return s.kind === 'knownIndexSchedule' ? indexFactorsText(s.annualIncreasePercents) : '';
  });

  useEffect(() => {
    if (primeSpreadPercent !== 0) setDirection(directionOf(primeSpreadPercent));
  }, [primeSpreadPercent]);
  useEffect(() => {
    if (periodEntryMode === 'endDate') setShowMore(true);
  }, [periodEntryMode]);
  const hiddenError = errorIdsInHiddenSections.some((id) => fieldErrors[id]);
  useEffect(() => {
    if (hiddenError) setShowMore(true);
  }, [hiddenError]);

  // The corrections and the prime-following rate the form keeps by itself.
  const applied = appliedPrimeRate(contract.startDate, primeSpreadPercent, prime);
  useEffect(() => {
    let next = autoCorrected(input, locks);
    const rate = rateToKeep(next.financial.borrowingRatePercent, applied, followEntityPrime, locked);
    if (rate !== null) next = { ...next, financial: { ...next.financial, borrowingRatePercent: rate } };
    if (next !== input) onChange(next);
  });

  const contractEdit = (change: Partial<ContractDetails>) => {
    const next = editContract(input, change, locks);
    if (next !== input) onChange(next);
  };
  const financialEdit = (change: Partial<FinancialTerms>) => {
    const next = editFinancial(input, change, locks);
    if (next !== input) onChange(next);
  };

  const setStart = (startDate: string) => {
    const change: Partial<ContractDetails> = { startDate };
    if (periodEntryMode === 'term') change.contractEndDate = endDateForTermText(startDate, termMonthsValue);
    contractEdit(change);
  };
  const setTermText = (text: string) => {
    props.onTermMonthsValueChange(text);
    contractEdit({ contractEndDate: endDateForTermText(contract.startDate, text) });
  };
  const switchMode = (mode: PeriodEntryMode) => {
    const result = switchPeriodMode(periodEntryMode, mode, contract, locked);
    if (!result) return;
    if (result.termText !== undefined) props.onTermMonthsValueChange(result.termText);
    if (result.contractEndDate !== undefined) contractEdit({ contractEndDate: result.contractEndDate });
    props.onPeriodEntryModeChange(result.mode);
  };
  const commitMargin = () => {
    if (marginText === null) return;
    const margin = committedMargin(marginText, direction);
    setMarginText(null);
    if (margin !== null) props.onFollowEntityPrimeChange(followEntityPrime, margin);
  };

  const ownership = ownershipAnswer(input);
  const sme = framework === 'ifrsSme';
  const rateSource: RateSource = financial.rateSource ?? 'implicitContract';
  const exemptions = elections(input.ifrs16Exemptions);
  const smeTest = smeAnswers(input);

  return (
    <form className="lease-form" aria-label="Lease input" onSubmit={(event) => event.preventDefault()}>
      <section className="lease-form__section" aria-labelledby="lease-section-title" data-guide-target="lease-contract-period">
        {locked ? (
          <p className="lease-callout">
            Day 1 terms are locked for audit integrity. Use modifications for post-commencement changes. Separate-lease additions (IFRS 16.44) require a new standalone lease — not a modification to this contract.
          </p>
        ) : null}
        <h2 id="lease-section-title">Lease</h2>
        <div className="lease-field" role="radiogroup" aria-label="Set lease period by">
          <span className="lease-field__label">Set lease period by</span>
          {(['term', 'endDate'] as const).map((mode) => (
            <label key={mode}>
              <input type="radio" name="period-entry" checked={periodEntryMode === mode} disabled={irregular} onChange={() => switchMode(mode)} />
              {mode === 'term' ? 'Term in months' : 'Contract end date'}
            </label>
          ))}
          <p className="lease-field__hint">{periodEntryHint(irregular, locked)}</p>
        </div>
        <LimitedTextField
          id="lease-number"
          label="Lease number"
          limit={100}
          placeholder="LSE-2024-001"
          tooltip="IFRS 16.44 — a separate-lease addition (additional underlying asset at stand-alone price) is recorded as a new lease number, not as a modification to an existing lease."
          value={contract.leaseNumber}
          error={fieldErrors['lease-number']}
          onChange={(leaseNumber) => contractEdit({ leaseNumber })}
        />
        <LimitedTextField id="provider" label="Provider / lessor" limit={300} value={contract.provider} error={fieldErrors.provider} onChange={(provider) => contractEdit({ provider })} />
        <DateField id="start-date" label="Start date" value={contract.startDate} disabled={locked} validationProblem={fieldErrors['start-date']} onChange={setStart} />
        {periodEntryMode === 'term' ? (
          <>
            <Field
              id="lease-term-months"
              label="Lease term (months)"
              error={fieldErrors['lease-term-months']}
              hint={termOfText(termMonthsValue) !== null && contract.startDate.trim() === '' ? 'Choose the start date to calculate the contract end date.' : 'Enter a whole positive number of months.'}
            >
              <input id="lease-term-months" type="text" inputMode="numeric" placeholder="12" disabled={locked} value={termMonthsValue} onChange={(event) => setTermText(event.target.value)} />
            </Field>
            <Field id="contract-end-date" label="Contract end date" hint="Calculated from the start date and lease term." error={fieldErrors['contract-end-date']}>
              <output id="contract-end-date">{contract.contractEndDate ? displayDate(contract.contractEndDate) : '—'}</output>
            </Field>
          </>
        ) : (
          <>
            <DateField
              id="contract-end-date"
              label="Contract end date"
              value={contract.contractEndDate}
              disabled={locked}
              validationProblem={fieldErrors['contract-end-date']}
              onChange={(contractEndDate) => contractEdit({ contractEndDate })}
            />
            <p className="lease-field__hint">Use this method when the contract does not fit a simple whole-month term.</p>
            <Field id="lease-term-shown" label="Lease term" hint="Derived using the current Lease engine date convention.">
              <output id="lease-term-shown">{term === null ? '—' : `${term} months`}</output>
            </Field>
          </>
        )}
        <div className="lease-field" role="radiogroup" aria-label="Ownership transfers to lessee">
          <div className="lease-field__head">
            <span className="lease-field__label">Ownership transfers to lessee</span>
            <Tip label="Ownership transfers to lessee" tooltip={ownershipTooltip} />
          </div>
          <label>
            <input type="radio" name="ownership" checked={ownership === true} disabled={locked} onChange={() => onChange(chooseOwnership(input, true, locks))} />
            Yes, ownership transfers
          </label>
          <label>
            <input type="radio" name="ownership" checked={ownership === false} disabled={locked} onChange={() => onChange(chooseOwnership(input, false, locks))} />
            No, ownership does not transfer
          </label>
          <p className="lease-field__hint">
            {locked ? 'Saved answers are locked to preserve the original lease inputs.' : 'New leases start with Yes. Review this assumption against the contract and choose No if ownership will not transfer.'}
          </p>
          {locked && contract.ownershipTransfer === undefined ? (
            <p className="lease-note">
              {ownership === null ? 'Ownership transfer was not recorded.' : 'Showing the saved ownership answer from classification.'} Existing classification and purchase-option treatment are retained.
            </p>
          ) : null}
          <p className="lease-note">
            For capitalised leases, expected ownership uses the asset’s useful life; otherwise depreciation uses the shorter of useful life and lease term. For SMEs, this answer also affects finance-lease classification; other indicators still apply when No is selected.
          </p>
        </div>
        <div className="lease-field" role="radiogroup" aria-label="Underlying asset">
          <div className="lease-field__head">
            <span className="lease-field__label">Underlying asset</span>
            <Tip
              label="Underlying asset"
              tooltip="Chooses the VAT guidance sentence only — immovable property (a building or land) versus movable property (a vehicle, plant or equipment). Ledvik does not compute a VAT amount."
            />
          </div>
          {(['immovable', 'movable'] as const).map((kind) => (
            <label key={kind}>
              <input
                type="radio"
                name="asset-kind"
                checked={(contract.underlyingAssetKind ?? 'movable') === kind}
                disabled={locked}
                onChange={() => contractEdit({ underlyingAssetKind: kind })}
              />
              {kind === 'immovable' ? 'Immovable' : 'Movable'}
            </label>
          ))}
        </div>
        {usefulLifeShown(input, showMore) ? (
          <Field
            id="useful-life"
            label="Useful life of asset (months)"
            tooltip="Economic useful life of the underlying asset. With an ownership transfer the right-of-use asset depreciates over this life (even past the lease term); without one it depreciates over the shorter of this life and the lease term. Explicit Yes requires a useful life for a capitalised lease. Leave blank only where useful life is not required for the recorded ownership treatment."
            error={fieldErrors['useful-life']}
            hint={contract.ownershipTransfer === true && contract.usefulLifeMonths === undefined ? 'Required when ownership transfers to the lessee.' : undefined}
          >
            <input
              id="useful-life"
              type="number"
              min={1}
              step={1}
              disabled={locked}
              value={contract.usefulLifeMonths ?? ''}
              onChange={(event) => {
                const next = setUsefulLife(input, event.target.value, locks);
                if (next !== input) onChange(next);
              }}
            />
          </Field>
        ) : null}
        <DateField
          id="first-payment-date"
          label="First payment date"
          value={financial.firstPaymentDate ?? ''}
          disabled={locked}
          earliest={contract.startDate || undefined}
          latest={contract.contractEndDate || undefined}
          validationProblem={fieldErrors['first-payment-date']}
          onChange={(date) => {
            if (date === '') {
              if (locked) return;
              const { firstPaymentDate: _dropped, ...rest } = financial;
              onChange({ ...input, financial: rest });
            } else financialEdit({ firstPaymentDate: date });
          }}
        />
        <div className="lease-prime" id="follow-entity-prime">
          <Toggle
            label="Follow entity prime"
            description="Prime-linked. Applied rate is entity prime plus or less the margin. Remesures when prime is updated on Portfolio overview."
            checked={followEntityPrime}
            onChange={(follow) => {
              const change = followToggled(follow, primeSpreadPercent, prime);
              props.onFollowEntityPrimeChange(change.follow, change.margin);
              if (change.requestEntityPrime) props.onRequestSetEntityPrime();
            }}
          />
          {followEntityPrime && !entityPrimeSet(prime) ? (
            <div className="lease-note">
              <p>Set entity prime first. Enter the rate and effective date, then this lease can follow it.</p>
              <button type="button" onClick={props.onRequestSetEntityPrime}>
                Set entity prime
              </button>
            </div>
          ) : null}
          {followEntityPrime ? (
            <>
              <Field id="margin-direction" label="Margin direction">
                <select
                  id="margin-direction"
                  value={direction}
                  onChange={(event) => {
                    const next = event.target.value as MarginDirection;
                    setDirection(next);
                    props.onFollowEntityPrimeChange(true, marginForDirection(primeSpreadPercent, next));
                  }}
                >
                  <option value="plus">Prime plus</option>
                  <option value="less">Prime less</option>
                </select>
              </Field>
              <Field id="prime-margin" label="Margin from prime (%)" tooltip="WesBank example: prime 10.50% and Prime less 0.90 → applied 9.60%.">
                <input
                  id="prime-margin"
                  type="text"
                  inputMode="decimal"
                  value={marginText ?? marginFieldText(primeSpreadPercent)}
                  onChange={(event) => setMarginText(event.target.value)}
                  onBlur={commitMargin}
                  onKeyDown={(event) => {
                    if (event.key === 'Enter') {
                      event.preventDefault();
                      commitMargin();
                    }
                  }}
                />
              </Field>
              <Field id="applied-rate" label="Applied rate (% p.a.)">
                <output id="applied-rate">{appliedRateText(contract.startDate, primeSpreadPercent, direction, prime)}</output>
              </Field>
            </>
          ) : null}
        </div>
        {!followEntityPrime && rateSource !== 'implicitCalculated' ? (
          <PercentField
            id="borrowing-rate"
            label="Discount rate (% p.a.)"
            tooltip={
              rateSource === 'incrementalBorrowing'
                ? 'Incremental borrowing rate — the rate the lessee would pay to borrow funds of a similar amount, term, and security as the lease, in a similar economic environment.'
                : 'The rate implicit in the lease as stated in the contract, accepted without re-derivation.'
            }
            value={financial.borrowingRatePercent}
            disabled={locked}
            error={fieldErrors['borrowing-rate']}
            onChange={(borrowingRatePercent) => financialEdit({ borrowingRatePercent })}
          />
        ) : null}
        {zeroRateInUse(input, props.solvedImplicitRate) ? <p className="lease-notice">{zeroRateNotice}</p> : null}
        <MoneyField
          id="payment-amount"
          label="Payment on start of the lease (VAT exclusive)"
          tooltip="Enter the VAT-exclusive instalment as it stood on commencement. Later prime changes revise the instalment automatically. Do not type today's bank debit or the invoice gross."
          value={financial.paymentAmount}
          disabled={locked}
          error={fieldErrors['payment-amount']}
          onChange={(paymentAmount) => financialEdit({ paymentAmount })}
        />
        <Field id="payment-frequency" label="Payment timing" error={fieldErrors['payment-frequency']}>
          <select id="payment-frequency" value={financial.paymentFrequency} disabled={locked} onChange={(event) => financialEdit({ paymentFrequency: event.target.value as FinancialTerms['paymentFrequency'] })}>
            <option value="arrears">In arrears</option>
            <option value="advance">In advance</option>
          </select>
        </Field>
        <Field id="payment-interval" label="Payment interval" error={fieldErrors['payment-interval']}>
          <select id="payment-interval" value={financial.paymentInterval} disabled={locked} onChange={(event) => financialEdit({ paymentInterval: event.target.value as FinancialTerms['paymentInterval'] })}>
            <option value="monthly">Monthly</option>
            <option value="quarterly">Quarterly</option>
            <option value="annually">Annually</option>
          </select>
        </Field>
        <MoneyField
          label="Balloon payment"
          tooltip="A lump-sum payment due at the end of the lease term, in addition to regular payments. Common in vehicle and equipment finance."
          value={financial.balloonPayment ?? '0'}
          disabled={locked}
          onChange={(balloonPayment) => financialEdit({ balloonPayment })}
        />
        {!locked ? (
          <div className="lease-note">
            <p>
              <strong>Separate-lease additions (IFRS 16.44).</strong> When a modification adds the right to use an additional underlying asset and the consideration is commensurate with its stand-alone price, IFRS 16 requires a separate lease — not a remeasurement of the existing contract.
            </p>
            <p>
              Record each qualifying addition as its own lease in this register (distinct lease number, commencement date, payments, and discount rate). Do not apply it as a modification to an existing lease.
            </p>
          </div>
        ) : null}
        <button type="button" aria-expanded={showMore} onClick={() => setShowMore((open) => !open)}>
          {showMore ? 'Show less' : 'Show more'}
        </button>
      </section>

      {showMore ? (
        <>
          <section className="lease-form__section" aria-labelledby="lease-section-b">
            <h2 id="lease-section-b">B · Accounting parameters</h2>
            <p>
              Entity standard <span className="lease-badge" data-guide-target="lease-framework-badge">{sme ? 'IFRS for SMEs' : 'IFRS 16'}</span>
            </p>
            <p className="lease-note">Set at entity level — change via the register entity selector.</p>
            {!sme ? (
              <>
                <Toggle
                  id="short-term-exemption"
                  label="Elect short-term exemption"
                  description="Lease term ≤ 12 months — expense on a straight-line basis instead of capitalising."
                  tooltip="IFRS 16.5 — A lessee may elect not to apply the recognition requirements to short-term leases (lease term of 12 months or less). Payments are recognised as an expense on a straight-line basis over the lease term. The election is made by class of underlying asset."
                  checked={exemptions.shortTerm}
                  disabled={locked || shortTermTooLong(input)}
                  onChange={(shortTerm) => onChange(editElections(input, { shortTerm }))}
                />
                <Toggle
                  label="Elect low-value exemption"
                  description="Low-value underlying asset — expense on a straight-line basis instead of capitalising."
                  tooltip="IFRS 16.5 — A lessee may elect not to apply the recognition requirements to leases for which the underlying asset is of low value (IFRS 16 Basis for Conclusions paragraph BC100 suggests approximately USD 5,000 when new). Payments are recognised as an expense on a straight-line basis."
                  checked={exemptions.lowValue}
                  disabled={locked}
                  onChange={(lowValue) => onChange(editElections(input, { lowValue }))}
                />
              </>
            ) : (
              <div id="sme-classification" data-guide-target="lease-sme-test">
                <div className="lease-field" role="radiogroup" aria-label="Transfer of ownership — SME classification">
                  <span className="lease-field__label">Transfer of ownership — SME classification</span>
                  <label>
                    <input type="radio" name="sme-ownership" checked={ownershipAnswer(input, true) === true} disabled={locked} onChange={() => onChange(chooseOwnership(input, true, locks))} />
                    Yes, ownership transfers
                  </label>
                  <label>
                    <input type="radio" name="sme-ownership" checked={ownershipAnswer(input, true) === false} disabled={locked} onChange={() => onChange(chooseOwnership(input, false, locks))} />
                    No, ownership does not transfer
                  </label>
                  <p className="lease-field__hint">The ownership choice above also records this Section 20 finance-lease indicator.</p>
                </div>
                <Toggle
                  label="Bargain purchase option"
                  description="Bargain purchase option likely exercised."
                  checked={smeTest.bargainPurchaseOption}
                  disabled={locked}
                  onChange={(bargainPurchaseOption) => onChange(editSme(input, { bargainPurchaseOption }))}
                />
                <PercentField label="Term % of economic life" value={smeTest.leaseTermPercentOfLife} disabled={locked} onChange={(leaseTermPercentOfLife) => onChange(editSme(input, { leaseTermPercentOfLife }))} />
                <PercentField label="PV % of fair value" value={smeTest.pvPercentOfFairValue} disabled={locked} onChange={(pvPercentOfFairValue) => onChange(editSme(input, { pvPercentOfFairValue }))} />
              </div>
            )}
          </section>

          <section className="lease-form__section" aria-labelledby="lease-section-c" data-guide-target="lease-payment-terms">
            <h2 id="lease-section-c">C · Financial elements</h2>
            <Field
              id="rate-source"
              guideTarget="lease-rate-source"
              label="Rate basis"
              tooltip="How the discount rate for this lease is determined. Selected explicitly — Ledvik never infers the basis from the numeric rate. Locked after saving for audit integrity; a legacy lease without a recorded basis must have one selected before it can be saved again."
              hint={rateBasisNotRecorded(input) ? 'Not recorded on this saved lease — select a basis before saving.' : undefined}
              error={fieldErrors['rate-source']}
            >
              <select id="rate-source" value={financial.rateSource ?? ''} disabled={basisLocked} onChange={(event) => financialEdit({ rateSource: event.target.value as RateSource })}>
                {rateBasisNotRecorded(input) ? (
                  <option value="" disabled>
                    {legacyRateBasisLabel}
                  </option>
                ) : null}
                {(Object.keys(rateSourceLabels) as RateSource[]).map((source) => (
                  <option key={source} value={source}>
                    {rateSourceLabels[source]}
                  </option>
                ))}
              </select>
            </Field>
            {sme && rateSource !== 'implicitCalculated' ? (
              <MoneyField
                id="asset-value"
                label="Fair value of leased asset"
                tooltip="IFRS for SMEs Section 20.9 — a finance lease is recognised at the lower of the fair value of the leased property and the present value of the minimum lease payments. Leave at zero if not provided; no cap is applied."
                value={amountDecimalText(contract.assetValue) ?? '0'}
                disabled={locked}
                error={fieldErrors['asset-value']}
                onChange={(value) => contractEdit({ assetValue: Number(value) })}
              />
            ) : null}
            {rateSource === 'implicitCalculated' ? (
              <div data-guide-target="lease-implicit-fields">
                <MoneyField
                  id="cash-price"
                  label="Cash price of underlying asset"
                  tooltip="The price the asset would sell for in a cash sale at lease commencement, including fitted extras that form part of the leased asset (e.g. canopy, tow bar). Excludes finance charges, initiation fees, insurance products, extended warranties, and recoverable VAT. Used solely to derive the implicit rate."
                  value={financial.cashPriceOfAsset ?? '0'}
                  disabled={locked}
                  error={fieldErrors['cash-price']}
                  onChange={(cashPriceOfAsset) => financialEdit({ cashPriceOfAsset })}
                />
                {typeof props.solvedImplicitRate === 'number' ? (
                  <p className="lease-field">Discount rate: Derived implicit rate: {props.solvedImplicitRate.toFixed(2)}% p.a. (effective annual rate)</p>
                ) : null}
              </div>
            ) : null}
            <ScheduleSelector input={input} disabled={locked} preview={props.schedulePreview ?? null} fieldErrors={fieldErrors} onIndexTextChange={setIndexText} onFinancialChange={financialEdit} />
            {sme ? (
              <Toggle
                label="Elect Section 20.15(b) inflation basis"
                description="Recognise each lease payment as incurred when increases in the payments compensate the lessor for expected general-inflation cost increases."
                tooltip="IFRS for SMEs Section 20.15(b) — use only where the contractual payment increases are structured in line with expected general inflation. The election is recorded for this lease at commencement."
                checked={input.smeOperatingLeaseExpenseBasis === 'asIncurredExpectedInflation'}
                disabled={locked}
                onChange={(on) => onChange({ ...input, smeOperatingLeaseExpenseBasis: on ? 'asIncurredExpectedInflation' : 'straightLine' })}
              />
            ) : null}
            <ScheduleEditors
              input={input}
              disabled={locked}
              preview={props.schedulePreview ?? null}
              fieldErrors={fieldErrors}
              indexText={indexText}
              onIndexTextChange={setIndexText}
              onFinancialChange={financialEdit}
            />
            {rateSource === 'incrementalBorrowing' ? (
              <Field id="ibr-justification" guideTarget="lease-ibr-fields" label="IBR justification" hint="Required. Minimum 20 characters." error={fieldErrors['ibr-justification']}>
                <textarea
                  id="ibr-justification"
                  rows={4}
                  placeholder="Describe the build-up: risk-free benchmark rate, credit spread, adjustments for term and security, and any reference to comparable recent borrowings."
                  disabled={locked && !remediation}
                  value={financial.ibrJustification ?? ''}
                  onChange={(event) => financialEdit({ ibrJustification: event.target.value })}
                />
              </Field>
            ) : null}
          </section>

          <section className="lease-form__section" id="initial-measurement" aria-labelledby="lease-section-d">
            <h2 id="lease-section-d">D · Initial measurement (IFRS 16.24)</h2>
            {fieldErrors['initial-measurement'] ? (
              <p className="lease-field__error" id="initial-measurement-error" role="alert">
                {fieldErrors['initial-measurement']}
              </p>
            ) : null}
            <p className="lease-note">Adjustments to the right-of-use asset at commencement. The lease liability is measured separately at the present value of unpaid lease payments.</p>
            {initialMeasurementFields.map(([key, label, tooltip]) => (
              <MoneyField
                key={key}
                label={label}
                tooltip={tooltip}
                value={input[key] ?? '0'}
                disabled={locked}
                onChange={(value) => {
                  const next = editInitialMeasurement(input, { [key]: value }, locks);
                  if (next !== input) onChange(next);
                }}
              />
            ))}
          </section>
        </>
      ) : null}
    </form>
  );
}

const ownershipTooltip =
  'IFRS 16.32 / IFRS for SMEs 20.12 — review whether ownership passes to the lessee by the end of the lease. Expected ownership means useful-life depreciation; otherwise use the shorter of useful life and lease term. For SMEs this choice also sets the ownership-transfer finance-lease indicator. No alone does not make a lease operating: other indicators and purchase-option answers still apply. This choice does not add a purchase-option exercise cash flow.';

const initialMeasurementFields = [
  ['prepaymentsAtCommencement', 'Prepayments at commencement', 'IFRS 16.24(a) — lease payments made at or before commencement, added to the ROU asset cost.'],
  ['initialDirectCosts', 'Initial direct costs', 'IFRS 16.24(c) — incremental costs of obtaining the lease, capitalised into the ROU asset.'],
  ['leaseIncentiveReceived', 'Lease incentive received', 'IFRS 16.24(b) — incentives from the lessor, deducted from the ROU asset cost.'],
  ['restorationCostEstimate', 'Restoration cost estimate', 'IFRS 16.24(d) — estimated dismantling or restoration costs, included in the ROU asset cost.'],
] as const;
