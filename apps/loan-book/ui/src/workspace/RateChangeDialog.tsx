// "Add rate change": a new effective-dated rate record; when no interest
// basis is in force on that date yet, the mechanics form and its
// confirmation come with it, and saving waits for the tick.

import { useId, useState } from 'react';
import {
  changeInterestRate, interestTermsInForce, isIsoDate, makeId, todayLocal,
  type Loan,
} from '@ledvik/ui-shared/loan-model';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { DateRefusalScope, useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { Dialog } from '../dialogs/ModalLayer';
import { OfficialRateHelp } from '../rates/InterestRatesScreen';
import type { RatesScreenServices } from '../rates/updates';
import { eventContext } from '../book/commit';
import { messageOf, type Book } from '../book/book';
import { InterestMechanicsForm, type MechanicsValue } from '../wizard/InterestMechanics';
import { Actions, reviewEvents, termsOfMechanics } from './TermsDialogs';

export const rateChangeFallback = 'The interest terms were not saved. No data was changed.';

export interface RateChangeState {
  effectiveFrom: string;
  bearsInterest: 'yes' | 'prime' | 'official' | 'no';
  ratePercent: string;
  marginPercent: string;
  marginDirection: 'plus' | 'less';
  note: string;
  mechanics: MechanicsValue;
  confirmed: boolean;
}

export function newRateChange(reviewDate: string | null): RateChangeState {
  return {
    effectiveFrom: reviewDate ?? todayLocal(), bearsInterest: 'yes', ratePercent: '', marginPercent: '', marginDirection: 'less', note: '',
    mechanics: { accrualBasis: 'actual/365', accrualFrequency: 'monthly', capitalizationFrequency: 'never', capitalizationBoundary: '', capitalizationFirstDate: '' },
    confirmed: false,
  };
}

/** Whether the mechanics form is shown: interest from a date on which no basis is in force yet. */
export function needsMechanics(loan: Loan, state: RateChangeState): boolean {
  return state.bearsInterest !== 'no' && isIsoDate(state.effectiveFrom) && interestTermsInForce(loan.termVersions, state.effectiveFrom) === null;
}

/** The change to commit, or null while the mechanics wait for their confirmation. */
export function rateChange(book: Pick<Book, 'store'>, loan: Loan, state: RateChangeState, reviewDate: string | null = null) {
  const mechanics = needsMechanics(loan, state);
  if (mechanics && !state.confirmed) return null;
  const context = eventContext(book.store, 'event-rate');
  const made = changeInterestRate(loan, { ...state, interestTerms: mechanics ? termsOfMechanics(state.mechanics) : null }, { ...context, termId: makeId('term-rate') });
  return { loan: made.loan, events: [...made.events, ...reviewEvents(book.store, loan, reviewDate)] };
}

export function RateChangeDialog({ book, loan, reviewDate, services, onClose, onBackToReview }: { book: Book; loan: Loan; reviewDate: string | null; services: RatesScreenServices; onClose: () => void; onBackToReview?: () => void }) {
  const id = useId();
  const [state, setState] = useState(() => newRateChange(reviewDate));
  const [error, setError] = useState<string | null>(null);
  const mechanics = needsMechanics(loan, state);
  // A date a box refused (the effective date or the first capitalisation date) holds the save.
  const refusals = useDateRefusals();
  const save = async () => {
    if (refusals.hold !== null) return;
    let change;
    try {
      change = rateChange(book, loan, state, reviewDate);
    } catch (e) {
      setError(messageOf(e) || rateChangeFallback);
      return;
    }
    if (change === null) return;
    if (await book.commitLoanChange(change)) onClose();
    else setError(book.message ?? rateChangeFallback);
  };
  const set = (patch: Partial<RateChangeState>) => setState((s) => ({ ...s, ...patch }));
  return (
    <Dialog title="Add rate change" intro="The new rate applies from this date forward. Earlier calculations keep their original rate." onCancel={onClose}>
      <form onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <DateRefusalScope refusals={refusals}>
        <DateField id={`${id}-from`} label="Effective from" value={state.effectiveFrom} liveEntry onChange={(effectiveFrom) => set({ effectiveFrom })} />
        <label htmlFor={`${id}-kind`}>Interest treatment</label>
        <select id={`${id}-kind`} value={state.bearsInterest} onChange={(e) => set({ bearsInterest: e.target.value as RateChangeState['bearsInterest'] })}>
          <option value="yes">Bears interest at a fixed rate</option>
          <option value="prime">Linked to prime</option>
          <option value="official">Linked to the SARS official rate</option>
          <option value="no">Interest-free from this date</option>
        </select>
        {state.bearsInterest === 'yes' && (
          <>
            <label htmlFor={`${id}-rate`}>New annual rate (%)</label>
            <input id={`${id}-rate`} value={state.ratePercent} onChange={(e) => set({ ratePercent: e.target.value.slice(0, 12) })} />
          </>
        )}
        {state.bearsInterest === 'prime' && (
          <>
            <label htmlFor={`${id}-direction`}>Margin direction</label>
            <select id={`${id}-direction`} value={state.marginDirection} onChange={(e) => set({ marginDirection: e.target.value as 'plus' | 'less' })}>
              <option value="less">Prime less the margin</option>
              <option value="plus">Prime plus the margin</option>
            </select>
            <label htmlFor={`${id}-margin`}>Margin over or under prime (%)</label>
            <input id={`${id}-margin`} value={state.marginPercent} onChange={(e) => set({ marginPercent: e.target.value.slice(0, 12) })} />
            <p className="hint">Ledvik resolves this against the prime table on the Rates screen, and splits the calculation on every prime change.</p>
          </>
        )}
        {state.bearsInterest === 'official' && <OfficialRateHelp rates={book.store.taxRates} effectiveDate={state.effectiveFrom} services={services} />}
        {mechanics && (
          <>
            <InterestMechanicsForm value={state.mechanics} onChange={(m) => set({ mechanics: m, confirmed: false })} error={null}
              boundaryContext={{ inceptionDate: loan.inceptionDate, entity: book.store.entities.find((e) => e.id === loan.entityId) ?? null }} />
            <label className="choice">
              <input type="checkbox" checked={state.confirmed} onChange={(e) => set({ confirmed: e.target.checked })} /> I confirm these interest mechanics match the agreement.
            </label>
          </>
        )}
        </DateRefusalScope>
        <label htmlFor={`${id}-note`}>Reason or source</label>
        <input id={`${id}-note`} placeholder="For example: signed amendment dated 1 September 2026" value={state.note} onChange={(e) => set({ note: e.target.value.slice(0, 300) })} />
        {error !== null && <p className="field-error" role="alert">{error}</p>}
        <Actions book={book} label="Save rate change" hold={refusals.hold} onClose={onClose} onBackToReview={onBackToReview} />
      </form>
    </Dialog>
  );
}
