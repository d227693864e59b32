// "Change interest basis", "Change repayment terms" and "Review recorded
// terms". A change reached from a review records the review (outcome
// changed) in the same commit.

import { useId, useState } from 'react';
import {
  changeInterestTerms, changeRepaymentTerms, interestTermsInForce, isIsoDate, makeId, recordTermsReview, repaymentFormDefaults, todayLocal,
  type AccrualBasis, type AccrualFrequency, type CapitalizationBoundary, type CapitalizationFrequency, type InterestTerms, type Loan,
  type LoanAuditEvent, type LoanStore, type RepaymentChangeForm,
} from '@ledvik/ui-shared/loan-model';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { DateRefusalScope, useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { MoneyInput } from '../dialogs/MoneyInput';
import { Dialog } from '../dialogs/ModalLayer';
import { eventContext } from '../book/commit';
import { messageOf, type Book } from '../book/book';
import { InterestMechanicsForm, type MechanicsValue } from '../wizard/InterestMechanics';

/** The review event that goes with a change reached from "Review recorded terms". */
export function reviewEvents(store: LoanStore, loan: Loan, reviewDate: string | null): LoanAuditEvent[] {
  return reviewDate === null ? [] : [recordTermsReview(loan, reviewDate, true, eventContext(store, 'event-review'))];
}

export function mechanicsOf(terms: InterestTerms | null): MechanicsValue {
  if (terms === null) return { accrualBasis: 'actual/365', accrualFrequency: 'monthly', capitalizationFrequency: 'never', capitalizationBoundary: '', capitalizationFirstDate: '' };
  return {
    accrualBasis: terms.accrualBasis, accrualFrequency: terms.accrualFrequency, capitalizationFrequency: terms.capitalizationFrequency,
    capitalizationBoundary: terms.capitalizationBoundary ?? '', capitalizationFirstDate: terms.capitalizationFirstDate ?? '',
  };
}

export function termsOfMechanics(m: MechanicsValue): InterestTerms {
  const yearly = m.capitalizationFrequency === 'annual' || m.capitalizationFrequency === 'semi-annual';
  const boundary = yearly ? ((m.capitalizationBoundary || 'entity-year-end') as CapitalizationBoundary) : null;
  return {
    accrualBasis: m.accrualBasis as AccrualBasis, accrualFrequency: m.accrualFrequency as AccrualFrequency,
    capitalizationFrequency: m.capitalizationFrequency as CapitalizationFrequency, capitalizationBoundary: boundary,
    capitalizationFirstDate: boundary === 'explicit-date' ? m.capitalizationFirstDate.trim() : null,
  };
}

interface ChangeProps {
  book: Book;
  loan: Loan;
  reviewDate: string | null;
  onClose: () => void;
  onBackToReview?: () => void;
}

/** The dialog's buttons; `hold` (a date box's refusal, named) keeps the save off and says why. */
export function Actions({ book, label, hold, onClose, onBackToReview }: { book: Book; label: string; hold: string | null; onClose: () => void; onBackToReview?: () => void }) {
  return (
    <>
      {hold !== null && <p className="field-error" role="alert">{hold}</p>}
      <div className="actions">
        {onBackToReview && <button type="button" className="link" onClick={onBackToReview}>Back to the review</button>}
        <button type="button" className="secondary" onClick={onClose}>Cancel</button>
        <button type="submit" className="primary" disabled={book.saving || hold !== null}>{label}</button>
      </div>
    </>
  );
}

async function commitOrSay(book: Book, build: () => { loan: Loan; events: LoanAuditEvent[] }, setError: (t: string | null) => void, fallback: string): Promise<boolean> {
  let change;
  try {
    change = build();
  } catch (e) {
    setError(messageOf(e) || fallback);
    return false;
  }
  const ok = await book.commitLoanChange(change);
  if (!ok) setError(book.message ?? fallback);
  return ok;
}

export function BasisDialog({ book, loan, reviewDate, onClose, onBackToReview }: ChangeProps) {
  const id = useId();
  const start = reviewDate ?? todayLocal();
  const [effectiveFrom, setEffectiveFrom] = useState(start);
  const [mechanics, setMechanics] = useState(() => mechanicsOf(interestTermsInForce(loan.termVersions, start)));
  const [note, setNote] = useState('');
  const [confirmed, setConfirmed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A date a box refused (the effective date or the first capitalisation date) holds the save.
  const refusals = useDateRefusals();
  const save = async () => {
    if (!confirmed || refusals.hold !== null) return;
    const ok = await commitOrSay(book, () => {
      const made = changeInterestTerms(loan, effectiveFrom, termsOfMechanics(mechanics), note, { ...eventContext(book.store, 'event-interest'), termId: makeId('term-interest') });
      return { loan: made.loan, events: [made.event, ...reviewEvents(book.store, loan, reviewDate)] };
    }, setError, 'The interest terms were not saved. No data was changed.');
    if (ok) onClose();
  };
  return (
    <Dialog title="Change interest basis" intro="Record the effective date and agreed mechanics. Earlier terms remain in the audit history." onCancel={onClose}>
      <form onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <DateRefusalScope refusals={refusals}>
        <DateField id={`${id}-from`} label="Effective from" value={effectiveFrom} liveEntry onChange={(date) => {
          setEffectiveFrom(date);
          setConfirmed(false);
          if (isIsoDate(date)) setMechanics(mechanicsOf(interestTermsInForce(loan.termVersions, date)));
        }} />
        <InterestMechanicsForm value={mechanics} onChange={(m) => { setMechanics(m); setConfirmed(false); }} error={null}
          boundaryContext={{ inceptionDate: loan.inceptionDate, entity: book.store.entities.find((e) => e.id === loan.entityId) ?? null }} />
        </DateRefusalScope>
        <label htmlFor={`${id}-note`}>Reason or source</label>
        <input id={`${id}-note`} placeholder="For example: signed amendment dated 1 September 2026" value={note} onChange={(e) => setNote(e.target.value.slice(0, 300))} />
        <label className="choice"><input type="checkbox" checked={confirmed} onChange={(e) => setConfirmed(e.target.checked)} /> I confirm these interest mechanics match the agreement.</label>
        {error !== null && <p className="field-error" role="alert">{error}</p>}
        <Actions book={book} label="Save interest basis" hold={refusals.hold} onClose={onClose} onBackToReview={onBackToReview} />
      </form>
    </Dialog>
  );
}

export function RepaymentDialog({ book, loan, reviewDate, onClose, onBackToReview }: ChangeProps) {
  const id = useId();
  const start = reviewDate ?? todayLocal();
  const [form, setForm] = useState<RepaymentChangeForm>(() => repaymentFormDefaults(loan, start, start));
  const [error, setError] = useState<string | null>(null);
  const set = (patch: Partial<RepaymentChangeForm>) => setForm((f) => ({ ...f, ...patch }));
  // A date a box refused holds the save.
  const refusals = useDateRefusals();
  const save = async () => {
    if (refusals.hold !== null) return;
    const ok = await commitOrSay(book, () => {
      const made = changeRepaymentTerms(loan, form, { ...eventContext(book.store, 'event-repayment'), termId: makeId('term-repayment') });
      return { loan: made.loan, events: [made.event, ...reviewEvents(book.store, loan, reviewDate)] };
    }, setError, 'The repayment terms were not saved. No data was changed.');
    if (ok) onClose();
  };
  const input = (key: keyof RepaymentChangeForm, label: string, limit = 20) => (
    <>
      <label htmlFor={`${id}-${key}`}>{label}</label>
      <input id={`${id}-${key}`} value={String(form[key])} onChange={(e) => set({ [key]: e.target.value.slice(0, limit) } as Partial<RepaymentChangeForm>)} />
    </>
  );
  const dateBox = (key: 'effectiveFrom' | 'maturityDate' | 'firstPaymentDate', label: string) => (
    <DateField id={`${id}-${key}`} label={label} value={form[key]} liveEntry onChange={(date) => set({ [key]: date })} onProblemChange={refusals.report(label)} />
  );
  return (
    <Dialog title="Change repayment terms" intro="Record the contractual change and its effective date. The previous terms remain in the history." onCancel={onClose}>
      <form onSubmit={(e) => { e.preventDefault(); void save(); }}>
        {dateBox('effectiveFrom', 'Effective from')}
        <label htmlFor={`${id}-kind`}>Repayment basis</label>
        <select id={`${id}-kind`} value={form.kind} onChange={(e) => set({ kind: e.target.value as RepaymentChangeForm['kind'] })}>
          <option value="on-demand">Repayable on demand</option>
          <option value="fixed-maturity">Fixed maturity</option>
          <option value="fixed-instalment">Scheduled instalments</option>
          <option value="no-plan">No documented terms</option>
        </select>
        {form.kind === 'fixed-maturity' && dateBox('maturityDate', 'Maturity date')}
        {form.kind === 'fixed-instalment' && (
          <>
            <label htmlFor={`${id}-instalmentAmount`}>Instalment amount</label>
            <MoneyInput id={`${id}-instalmentAmount`} value={form.instalmentAmount} onCommit={(instalmentAmount) => set({ instalmentAmount })} />
            <label htmlFor={`${id}-freq`}>Frequency</label>
            <select id={`${id}-freq`} value={form.frequency} onChange={(e) => set({ frequency: e.target.value as RepaymentChangeForm['frequency'] })}>
              <option value="monthly">Monthly</option><option value="quarterly">Quarterly</option>
              <option value="semi-annual">Every six months</option><option value="annual">Annually</option>
            </select>
            {dateBox('firstPaymentDate', 'First repayment date')}
            {dateBox('maturityDate', 'Maturity date (optional)')}
            <label htmlFor={`${id}-comp`}>What does each instalment include?</label>
            <select id={`${id}-comp`} value={form.instalmentComposition} onChange={(e) => set({ instalmentComposition: e.target.value as RepaymentChangeForm['instalmentComposition'] })}>
              <option value="total-payment">Capital and interest</option><option value="capital-only">Capital only</option>
            </select>
          </>
        )}
        {input('note', 'Reason or source', 300)}
        {error !== null && <p className="field-error" role="alert">{error}</p>}
        <Actions book={book} label="Save repayment change" hold={refusals.hold} onClose={onClose} onBackToReview={onBackToReview} />
      </form>
    </Dialog>
  );
}

export type ReviewOutcome = 'unchanged' | 'rate' | 'repayment' | 'basis';

export function ReviewDialog({ book, loan, onClose, onContinue }: { book: Book; loan: Loan; onClose: () => void; onContinue: (outcome: Exclude<ReviewOutcome, 'unchanged'>, reviewDate: string) => void }) {
  const id = useId();
  const [reviewDate, setReviewDate] = useState(todayLocal());
  const [outcome, setOutcome] = useState<ReviewOutcome>('unchanged');
  const [error, setError] = useState<string | null>(null);
  // A review date the box refused holds the review.
  const refusals = useDateRefusals();
  const submit = async () => {
    if (refusals.hold !== null) return;
    if (outcome !== 'unchanged') {
      onContinue(outcome, reviewDate);
      return;
    }
    const ok = await commitOrSay(book, () => ({ loan, events: [recordTermsReview(loan, reviewDate, false, eventContext(book.store, 'event-review'))] }), setError,
      'The change was not saved. No data was changed. Review the workspace message and try again.');
    if (ok) onClose();
  };
  const choices: [ReviewOutcome, string][] = [['unchanged', 'Terms unchanged'], ['rate', 'Rate changed'], ['repayment', 'Repayment changed'], ['basis', 'Interest mechanics changed']];
  return (
    <Dialog title="Review recorded terms" intro="Confirm whether the agreement still matches Ledvik. You do not need to re-enter unchanged terms." onCancel={onClose}>
      <form onSubmit={(e) => { e.preventDefault(); void submit(); }}>
        <DateField id={`${id}-date`} label="Review date" value={reviewDate} liveEntry onChange={setReviewDate} onProblemChange={refusals.report('Review date')} />
        <fieldset>
          <legend>Outcome</legend>
          {choices.map(([value, label]) => (
            <label className="choice" key={value}>
              <input type="radio" name={`${id}-outcome`} checked={outcome === value} onChange={() => setOutcome(value)} /> {label}
            </label>
          ))}
          {outcome === 'unchanged' && <p className="hint">The recorded agreement remains correct.</p>}
        </fieldset>
        {error !== null && <p className="field-error" role="alert">{error}</p>}
        {refusals.hold !== null && <p className="field-error" role="alert">{refusals.hold}</p>}
        <div className="actions">
          <button type="button" className="secondary" onClick={onClose}>Cancel</button>
          <button type="submit" className="primary" disabled={book.saving || refusals.hold !== null}>{outcome === 'unchanged' ? 'Confirm review' : 'Continue to change'}</button>
        </div>
      </form>
    </Dialog>
  );
}
