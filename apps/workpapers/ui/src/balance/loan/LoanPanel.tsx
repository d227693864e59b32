// A loan item's optional contractual recalculation on its item page: the
// set-up of terms, opening and rate changes, the prime table, the ledger
// movements, the run and what is read back from its result. The item and
// its changes come in as props; the window applies every change through its
// staleness guard.

import { Choice, TextField, Tick } from '../../paper/controls';
import type { BalanceItem, BalancePaper, LoanWork } from '../rules/document';
import type { ReadLedgerWorkbook } from '../rules/ledgerGrid';
import { newLoanWork } from '../rules/loan';
import { CalculationSection } from './CalculationSection';
import { LedgerMovements } from './LedgerMovements';
import { AmountField, instalmentEntry, RateField, unsignedRandEntry } from './loanFields';
import {
  accrualBases, accrualFrequencies, assumedText, capitalisationBoundaries, capitalisations, chargesInterest, classifications, instalmentCompositions,
  interestChoices, marginDirections, needsRepaymentText, openingHelp, paymentFrequencies, repaymentChoices,
} from './loanWords';
import { PrimeTable } from './PrimeTable';

/** A change of the item's loan work, applied to the item as it stands when the change lands. */
export type LoanUpdate = (loan: LoanWork | undefined) => LoanWork | undefined;

export interface LoanPanelProps {
  paper: BalancePaper;
  item: BalanceItem;
  onLoanChange(update: LoanUpdate): void;
  /** The paper and this item as they stand now, for work that finishes later; null once the item is gone. */
  latest(): { paper: BalancePaper; item: BalanceItem } | null;
  /** Whether the item is in the paper's current selection: a calculation runs only for one that is. */
  selected: boolean;
  /** Prepares the calculated confirmation letter (saving the paper first). */
  onPrepareLetter(): void;
  disabled?: boolean;
  readWorkbook?: ReadLedgerWorkbook;
  now?: () => string;
  newId?: () => string;
}

type Draft = LoanWork['draft'];

export const introTitle = 'Optional contractual recalculation';
export const introText = 'Use the loan engine to test ordinary terms. This is separate from valuation, effective interest, impairment and external evidence.';

const steps: readonly [string, string][] = [
  ['Set-up', 'The paper fills in what it knows. You give the interest rate, and any rate changes.'],
  ['Ledger', 'The general ledger chosen at the start is read here. Ledvik finds the principal movements and shows the interest it already carries, and you agree that list.'],
  ['Run', 'Ledvik works out the interest for the year from the terms alone.'],
  ['Compare', 'The two figures sit side by side. A difference is for you to explain; nothing is posted or changed.'],
];

export function LoanPanel(props: LoanPanelProps) {
  const { paper, item, onLoanChange, disabled } = props;
  const newId = props.newId ?? (() => crypto.randomUUID());
  const work = item.loan;
  if (paper.kind === 'prepayments') return null;
  if (!work) {
    return (
      <section className="tp-card bp-loan">
        <h3>{introTitle}</h3>
        <p>{introText}</p>
        <button type="button" disabled={disabled} onClick={() => onLoanChange((l) => l ?? newLoanWork(props.latest()?.paper ?? paper, props.latest()?.item ?? item))}>
          Set up contractual calculation
        </button>
      </section>
    );
  }
  // Every change of the terms, movements, rates or sources asks for the check again.
  const change = (patch: (l: LoanWork) => Partial<LoanWork>) => onLoanChange((l) => (l ? { ...l, ...patch(l), confirmed: false } : l));
  const setDraft = (field: keyof Draft, value: string | boolean) => change((l) => ({ draft: { ...l.draft, [field]: value } }));
  const d = work.draft;
  const charged = chargesInterest(work);
  const help = openingHelp(paper, item, work);
  const capitalised = d.capitalizationFrequency === 'annual' || d.capitalizationFrequency === 'semi-annual';
  const typed = work.movements.length;

  return (
    <section className="tp-card bp-loan">
      <h3>{introTitle}</h3>
      <p>{introText}</p>
      <h4>Interest recalculation</h4>
      <p>
        Opening principal is the supported unsigned amount. The paper keeps the signed trial-balance balance. Fees stay in the fee field and are not added to
        principal. Leaving this item while a calculation is still running does not keep that result.
      </p>
      <ol className="bp-loan-steps">
        {steps.map(([name, text]) => (
          <li key={name}>
            <strong>{name}</strong> {text}
          </li>
        ))}
      </ol>

      <fieldset disabled={disabled}>
        <Choice label="Contractual interest" value={d.bearsInterest} options={interestChoices} onChange={(v) => setDraft('bearsInterest', v)} />
        {d.bearsInterest === 'yes' && <RateField label="Annual rate (%)" value={d.ratePercent} onChange={(v) => setDraft('ratePercent', v)} />}
        {d.bearsInterest === 'official' && <RateField label="Margin on the official rate (%)" value={d.ratePercent} onChange={(v) => setDraft('ratePercent', v)} />}
        {d.bearsInterest === 'prime' && (
          <>
            <Choice label="Prime margin" value={d.primeMarginDirection} options={marginDirections} onChange={(v) => setDraft('primeMarginDirection', v)} />
            <RateField label="Margin (percentage points)" value={d.ratePercent} onChange={(v) => setDraft('ratePercent', v)} />
          </>
        )}
        {charged && (
          <>
            <TextField label="Rate effective date" type="date" value={d.rateEffectiveDate} onChange={(v) => setDraft('rateEffectiveDate', v)} />
            <Choice label="Interest accrual" value={d.accrualFrequency} options={accrualFrequencies} onChange={(v) => setDraft('accrualFrequency', v)} />
          </>
        )}

        <Choice label="Repayment terms" value={d.repaymentChoice} options={repaymentChoices} onChange={(v) => setDraft('repaymentChoice', v)} />
        {d.repaymentChoice === '' && <p className="tp-note">{needsRepaymentText(paper)}</p>}
        {d.repaymentChoice === 'no-plan' && <TextField label="Why the repayment terms are missing" value={d.noPlanNote} onChange={(v) => setDraft('noPlanNote', v)} />}
        {(d.repaymentChoice === 'fixed-maturity' || d.repaymentChoice === 'fixed-instalment') && (
          <TextField label="Maturity date" type="date" value={d.maturityDate} onChange={(v) => setDraft('maturityDate', v)} />
        )}
        {d.repaymentChoice === 'fixed-instalment' && (
          <>
            <AmountField label="Instalment amount" check={instalmentEntry} value={d.instalmentAmount} onChange={(v) => setDraft('instalmentAmount', v)} />
            <TextField label="First payment date" type="date" value={d.firstPaymentDate} onChange={(v) => setDraft('firstPaymentDate', v)} />
            <Choice label="Payment frequency" value={d.paymentFrequency} options={paymentFrequencies} onChange={(v) => setDraft('paymentFrequency', v)} />
            <Choice label="Instalment composition" value={d.instalmentComposition} options={instalmentCompositions} onChange={(v) => setDraft('instalmentComposition', v)} />
          </>
        )}

        <TextField label="Supported opening date" type="date" value={d.verifiedDate} onChange={(v) => setDraft('verifiedDate', v)} />
        <AmountField label="Supported opening principal" check={unsignedRandEntry(d.direction, 'verified balance')} value={d.verifiedBalance} onChange={(v) => setDraft('verifiedBalance', v)} />
        <TextField label="Opening evidence reference" value={d.evidence} onChange={(v) => setDraft('evidence', v)} />
        <p className="tp-note">
          {help.text}{' '}
          {help.offer && (
            <button type="button" onClick={() => change((l) => ({ draft: { ...l.draft, verifiedBalance: help.offer!.balance, verifiedDate: help.offer!.date } }))}>
              Use it as the supported opening
            </button>
          )}
        </p>
        <p className="tp-note">{assumedText(work)}</p>

        <h4>Rate changes</h4>
        <p>Only if the agreement changed the rate during the year.</p>
        {work.rates.map((r, i) => {
          const n = i + 1;
          const setRate = (field: 'date' | 'percent' | 'reference', value: string) =>
            change((l) => ({ rates: l.rates.map((x) => (x.id === r.id ? { ...x, [field]: value } : x)) }));
          return (
            <div key={r.id} className="bp-row">
              <TextField label={`Rate change ${n} date`} type="date" value={r.date} onChange={(v) => setRate('date', v)} />
              <RateField label={`Rate change ${n} percent`} value={r.percent} onChange={(v) => setRate('percent', v)} />
              <TextField label={`Rate change ${n} reference`} value={r.reference} onChange={(v) => setRate('reference', v)} />
              <button type="button" onClick={() => change((l) => ({ rates: l.rates.filter((x) => x.id !== r.id) }))}>{`Remove rate change ${n}`}</button>
            </div>
          );
        })}
        <button type="button" onClick={() => change((l) => ({ rates: [...l.rates, { id: newId(), date: '', percent: '', reference: '' }] }))}>
          Add rate change
        </button>

        {d.bearsInterest === 'prime' && <PrimeTable paper={paper} work={work} onLoanChange={onLoanChange} newId={newId} />}

        <details className="bp-all-terms">
          <summary>{`All terms${typed > 0 ? ` \u00b7 ${typed} typed principal movement${typed === 1 ? '' : 's'}` : ''}`}</summary>
          <TextField label="Calculation counterparty" value={d.counterpartyName} onChange={(v) => setDraft('counterpartyName', v)} />
          <TextField label="Calculation loan reference" value={d.loanName} onChange={(v) => setDraft('loanName', v)} />
          <Choice label="Counterparty classification" value={d.classification} options={classifications} onChange={(v) => setDraft('classification', v)} />
          <TextField label="Inception date" type="date" value={d.inceptionDate} onChange={(v) => setDraft('inceptionDate', v)} />
          <AmountField label="Original principal" check={unsignedRandEntry(d.direction, 'original amount')} value={d.originalAmount} onChange={(v) => setDraft('originalAmount', v)} />
          {charged && (
            <>
              <Choice label="Day-count" value={d.accrualBasis} options={accrualBases} onChange={(v) => setDraft('accrualBasis', v)} />
              <Choice label="Capitalisation" value={d.capitalizationFrequency} options={capitalisations} onChange={(v) => setDraft('capitalizationFrequency', v)} />
              {capitalised && (
                <>
                  <Choice label="Capitalisation date rule" value={d.capitalizationBoundary} options={capitalisationBoundaries} onChange={(v) => setDraft('capitalizationBoundary', v)} />
                  <TextField label="First capitalisation date" type="date" value={d.capitalizationFirstDate} onChange={(v) => setDraft('capitalizationFirstDate', v)} />
                </>
              )}
            </>
          )}
          <Tick label="Secured" checked={d.secured} onChange={(v) => setDraft('secured', v)} />
          <TextField label="Security" value={d.securityDetails} onChange={(v) => setDraft('securityDetails', v)} />
          <h5>Principal movements</h5>
          <p>Positive increases principal. Negative reduces it. Leave interest and fees out unless the agreement capitalises them. A loan can be calculated with no movements.</p>
          {work.movements.map((m, i) => {
            const n = i + 1;
            const setMove = (field: 'date' | 'amount' | 'reference', value: string) =>
              change((l) => ({ movements: l.movements.map((x) => (x.id === m.id ? { ...x, [field]: value } : x)) }));
            return (
              <div key={m.id} className="bp-row">
                <TextField label={`Movement ${n} date`} type="date" value={m.date} onChange={(v) => setMove('date', v)} />
                <AmountField label={`Movement ${n} amount`} value={m.amount} onChange={(v) => setMove('amount', v)} />
                <TextField label={`Movement ${n} reference`} value={m.reference} onChange={(v) => setMove('reference', v)} />
                <button type="button" onClick={() => change((l) => ({ movements: l.movements.filter((x) => x.id !== m.id) }))}>{`Remove movement ${n}`}</button>
              </div>
            );
          })}
          <button type="button" onClick={() => change((l) => ({ movements: [...l.movements, { id: newId(), date: '', amount: '', reference: '' }] }))}>
            Add principal movement
          </button>
        </details>
      </fieldset>

      <LedgerMovements {...props} work={work} newId={newId} />

      <Tick
        label="I checked the opening, dates, rates, principal movements and contractual terms against support."
        checked={work.confirmed}
        disabled={disabled}
        onChange={(v) => onLoanChange((l) => (l ? { ...l, confirmed: v } : l))}
      />

      <CalculationSection {...props} work={work} />
    </section>
  );
}
