// The guided new-loan wizard: one step at a time, each checked on
// "Continue"; "Create loan" checks every earlier step again and saves the
// counterparty (when new), the loan and its creation event in one commit.

import { useId, useState, type ReactNode } from 'react';
import {
  SetupValidationError, amountSignHint, checkWizardStep, classifications, newLoanDraft, relatedClassifications, relationshipLabel, textLimits,
  wizardSteps, type Classification, type Direction, type LoanDraft, type WizardStep,
} from '@ledvik/ui-shared/loan-model';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { DateRefusalScope, useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { Dialog } from '../dialogs/ModalLayer';
import { InterestRatesScreen, OfficialRateHelp } from '../rates/InterestRatesScreen';
import type { RatesScreenServices } from '../rates/updates';
import { inUse } from '../entities/entityForms';
import { messageOf, type Book } from '../book/book';
import { InterestMechanicsForm } from './InterestMechanics';
import { MoneyInput } from '../dialogs/MoneyInput';
import { matchNotice, matchingCounterparty, offeredCounterparties, reviewSections, stepHeader, storeWithNewLoan } from './wizardLogic';

export const classificationHelp: Record<Classification, string> = {
  shareholder: 'A current or former shareholder.',
  'group-company': 'An entity in the same group.',
  trust: 'A trust. Section 7C may apply to a low-interest loan.',
  'other-related-party': 'Related, but not a shareholder or group entity.',
  bank: 'A bank or formal credit provider.',
  'unrelated-company': 'A third-party legal entity.',
  'unrelated-natural-person': 'A person who is not a related party.',
  'other-third-party': "Another arm's-length counterparty.",
};

const stepTitles: Record<WizardStep, string> = {
  counterparty: 'Who is this loan with?',
  agreement: 'Tell us about the agreement',
  repayment: 'How is the loan repayable?',
  anchor: 'Where should Ledvik start tracking?',
  'interest-choice': 'Does this loan bear interest?',
  'interest-terms': 'How does interest work?',
  'repayment-details': 'Tell us about the instalments',
  review: 'Review the loan',
};

type FieldError = { field: string | null; message: string };

export interface NewLoanWizardProps {
  book: Book;
  entityId: string;
  direction: Direction;
  ratesServices: RatesScreenServices;
  onClose: () => void;
  onCreated: (loanId: string) => void;
}

export function NewLoanWizard({ book, entityId, direction, ratesServices, onClose, onCreated }: NewLoanWizardProps) {
  const id = useId();
  const [draft, setDraft] = useState<LoanDraft>(() => newLoanDraft(direction));
  const [step, setStep] = useState<WizardStep>('counterparty');
  const [error, setError] = useState<FieldError | null>(null);
  const [ratesOpen, setRatesOpen] = useState(false);
  // A date box showing a date it refused holds Continue and Create loan.
  const refusals = useDateRefusals();
  const steps = wizardSteps(draft);
  const at = steps.indexOf(step);
  const offered = offeredCounterparties(book.store, entityId);
  const set = (patch: Partial<LoanDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const text = (key: keyof LoanDraft, limit: number = textLimits.textDefault) => (e: { target: { value: string } }) =>
    set({ [key]: e.target.value.slice(0, limit) } as Partial<LoanDraft>);
  const note = (field: string) => (error?.field === field ? <p className="field-error" role="alert">{error.message}</p> : null);
  const refuse = (e: unknown) => setError(e instanceof SetupValidationError ? { field: e.field ?? null, message: e.message } : { field: null, message: messageOf(e) });

  const next = () => {
    try {
      checkWizardStep(step, draft);
    } catch (e) {
      refuse(e);
      return;
    }
    setError(null);
    setStep(steps[at + 1]!);
  };
  const back = () => {
    setError(null);
    if (at === 0) onClose();
    else setStep(steps[at - 1]!);
  };
  const create = async () => {
    let made;
    try {
      checkWizardStep('review', draft);
      made = storeWithNewLoan(book.store, draft, entityId);
    } catch (e) {
      refuse(e);
      return;
    }
    if (await book.commitStore(made.store)) onCreated(made.loanId);
    else setError({ field: null, message: book.message ?? 'The loan was not saved. No data was changed.' });
  };
  const radio = (key: keyof LoanDraft, value: string, label: string, hint?: string) => (
    <label className="choice" key={value}>
      <input type="radio" name={`${id}-${key}`} value={value} checked={draft[key] === value} onChange={() => set({ [key]: value } as Partial<LoanDraft>)} />
      {' '}{label}{hint && <span className="hint"> {hint}</span>}
    </label>
  );
  const field = (key: keyof LoanDraft, label: string, options: { limit?: number; placeholder?: string; hint?: string; money?: boolean } = {}) => (
    <>
      <label htmlFor={`${id}-${key}`}>{label}</label>
      {options.hint && <p className="hint">{options.hint}</p>}
      {options.money
        ? <MoneyInput id={`${id}-${key}`} value={String(draft[key])} onCommit={(v) => set({ [key]: v } as Partial<LoanDraft>)} />
        : <input id={`${id}-${key}`} value={String(draft[key])} placeholder={options.placeholder} onChange={text(key, options.limit)} />}
      {note(key)}
    </>
  );

  // A date box takes dd/mm/yyyy (or YYYY-MM-DD) and keeps the date as YYYY-MM-DD.
  const dateBox = (key: keyof LoanDraft, label: string, onDate: (iso: string) => void = (iso) => set({ [key]: iso } as Partial<LoanDraft>)) => (
    <>
      <DateField id={`${id}-${key}`} label={label} value={String(draft[key])} liveEntry onChange={onDate} />
      {note(key)}
    </>
  );

  if (ratesOpen) {
    return (
      <Dialog title="Interest rates" onCancel={() => setRatesOpen(false)} className="wizard-rates">
        <button type="button" className="link" data-initial-focus onClick={() => setRatesOpen(false)}>Back to loan setup</button>
        <p>Your loan details will stay here. Past SARS and prime rates are already included.</p>
        <InterestRatesScreen rates={book.store.taxRates} saving={book.saving} services={ratesServices} onBack={() => setRatesOpen(false)} />
      </Dialog>
    );
  }

  const match = draft.existingCounterpartyId === '' ? matchingCounterparty(offered, draft.counterpartyName) : null;
  const others = inUse(book.store).filter((e) => e.id !== entityId);
  let body: ReactNode;
  switch (step) {
    case 'counterparty':
      body = (
        <>
          {offered.length > 0 && (
            <fieldset>
              <legend>Existing counterparties</legend>
              {offered.map((c) => (
                <label className="choice" key={c.id}>
                  <input type="radio" name={`${id}-existing`} checked={draft.existingCounterpartyId === c.id}
                    onChange={() => set({ existingCounterpartyId: c.id, counterpartyName: '', classification: '', linkedEntityId: '' })} />
                  {' '}{c.name} · {relationshipLabel(c.classification)}
                </label>
              ))}
              <label className="choice">
                <input type="radio" name={`${id}-existing`} checked={draft.existingCounterpartyId === ''} onChange={() => set({ existingCounterpartyId: '' })} />
                {' '}Create new counterparty
              </label>
              {note('existingCounterpartyId')}
            </fieldset>
          )}
          {draft.existingCounterpartyId === '' && (
            <>
              {field('counterpartyName', 'Counterparty name', { limit: textLimits.counterpartyName })}
              {match && (
                <div className="notice" role="status">
                  <p>{matchNotice(match)}</p>
                  <button type="button" className="secondary" onClick={() => set({ existingCounterpartyId: match.id, counterpartyName: '', classification: '', linkedEntityId: '' })}>
                    Use the existing record
                  </button>
                </div>
              )}
              <fieldset>
                <legend>Relationship</legend>
                {classifications.map((c) => radio('classification', c, relationshipLabel(c), classificationHelp[c]))}
                {note('classification')}
              </fieldset>
              {draft.classification === 'group-company' && others.length > 0 && (
                <>
                  <label htmlFor={`${id}-link`}>Linked entity</label>
                  <p className="hint">Optional identity link only; this does not confirm subsidiary status or reconcile another ledger.</p>
                  <select id={`${id}-link`} value={draft.linkedEntityId} onChange={(e) => set({ linkedEntityId: e.target.value })}>
                    <option value="">No link</option>
                    {others.map((e) => <option key={e.id} value={e.id}>{e.name}</option>)}
                  </select>
                  {note('linkedEntityId')}
                </>
              )}
              {(relatedClassifications as readonly string[]).includes(draft.classification) && (
                <fieldset>
                  <legend>Connected person?</legend>
                  {radio('connectedPerson', '', 'Not determined')}
                  {radio('connectedPerson', 'yes', 'Yes — a connected person')}
                  {radio('connectedPerson', 'no', 'No')}
                </fieldset>
              )}
              {draft.classification === 'trust' && (
                <fieldset>
                  <legend>Provided by or at the instance of a natural person?</legend>
                  {radio('naturalPersonInstigated', '', 'Not determined')}
                  {radio('naturalPersonInstigated', 'yes', 'Yes')}
                  {radio('naturalPersonInstigated', 'no', 'No')}
                </fieldset>
              )}
            </>
          )}
        </>
      );
      break;
    case 'agreement':
      body = (
        <>
          {field('loanName', 'Loan name or reference', { limit: textLimits.counterpartyName })}
          {dateBox('inceptionDate', 'Inception date')}
          {field('originalAmount', 'Original amount', { hint: amountSignHint(direction, 'original principal'), money: true })}
          <fieldset>
            <legend>Security</legend>
            <label className="choice"><input type="radio" name={`${id}-secured`} checked={!draft.secured} onChange={() => set({ secured: false })} /> Unsecured</label>
            <label className="choice"><input type="radio" name={`${id}-secured`} checked={draft.secured} onChange={() => set({ secured: true })} /> Secured</label>
          </fieldset>
          {draft.secured && field('securityDetails', 'Security description', { limit: textLimits.note })}
        </>
      );
      break;
    case 'repayment':
      body = (
        <fieldset>
          <legend>Repayment</legend>
          {radio('repaymentChoice', 'on-demand', 'Repayable on demand')}
          {radio('repaymentChoice', 'fixed-maturity', 'Fixed maturity')}
          {radio('repaymentChoice', 'fixed-instalment', 'Scheduled instalments')}
          {radio('repaymentChoice', 'no-plan', 'No documented terms')}
          {note('repaymentChoice')}
          {draft.repaymentChoice === 'no-plan' && field('noPlanNote', 'What is missing?', { limit: textLimits.note })}
        </fieldset>
      );
      break;
    case 'anchor':
      body = (
        <>
          {field('verifiedBalance', 'Last verified balance', { hint: amountSignHint(direction, 'outstanding balance'), money: true })}
          {dateBox('verifiedDate', 'Verified as at', (iso) => setDraft((d) => ({
            ...d, verifiedDate: iso,
            rateEffectiveDate: d.rateEffectiveDate === '' || d.rateEffectiveDate === d.verifiedDate ? iso : d.rateEffectiveDate,
          })))}
          {field('evidence', 'Supporting evidence', { limit: textLimits.evidence })}
        </>
      );
      break;
    case 'interest-choice':
      body = (
        <fieldset>
          <legend>Interest</legend>
          {radio('bearsInterest', 'yes', 'Yes')}
          {radio('bearsInterest', 'official', 'At the SARS official rate')}
          {radio('bearsInterest', 'prime', 'At prime, plus or minus a margin')}
          {radio('bearsInterest', 'no', 'No')}
          {note('bearsInterest')}
          <button type="button" className="link" onClick={() => setRatesOpen(true)}>Review interest rates</button>
        </fieldset>
      );
      break;
    case 'interest-terms':
      body = (
        <>
          {draft.bearsInterest === 'yes' && field('ratePercent', 'Annual interest rate (%)', { limit: 12 })}
          {draft.bearsInterest === 'prime' && (
            <>
              <fieldset>
                <legend>Margin direction</legend>
                {radio('primeMarginDirection', 'plus', 'Prime plus')}
                {radio('primeMarginDirection', 'less', 'Prime less')}
              </fieldset>
              {field('ratePercent', 'Margin (%)', { limit: 12 })}
            </>
          )}
          {draft.bearsInterest === 'official' && <OfficialRateHelp rates={book.store.taxRates} effectiveDate={draft.rateEffectiveDate} services={ratesServices} />}
          {dateBox('rateEffectiveDate', 'Effective date')}
          <InterestMechanicsForm value={draft} onChange={(v) => set(v)} error={error}
            boundaryContext={{ inceptionDate: draft.inceptionDate.trim() === '' ? null : draft.inceptionDate.trim(), entity: book.store.entities.find((e) => e.id === entityId) ?? null }} />
          <button type="button" className="link" onClick={() => setRatesOpen(true)}>Review interest rates</button>
        </>
      );
      break;
    case 'repayment-details':
      body = draft.repaymentChoice === 'fixed-maturity' ? (
        <>{dateBox('maturityDate', 'Maturity date')}</>
      ) : (
        <>
          {field('instalmentAmount', 'Instalment amount', { money: true })}
          <label htmlFor={`${id}-freq`}>Frequency</label>
          <select id={`${id}-freq`} value={draft.paymentFrequency} onChange={(e) => set({ paymentFrequency: e.target.value })}>
            <option value="monthly">Monthly</option><option value="quarterly">Quarterly</option>
            <option value="semi-annual">Every six months</option><option value="annual">Annually</option>
          </select>
          {dateBox('firstPaymentDate', 'First repayment date')}
          {dateBox('maturityDate', 'Maturity date (optional)')}
          <fieldset>
            <legend>What does each instalment include?</legend>
            {radio('instalmentComposition', 'total-payment', 'Capital and interest')}
            {radio('instalmentComposition', 'capital-only', 'Capital only')}
          </fieldset>
        </>
      );
      break;
    case 'review': {
      const chosen = offered.find((c) => c.id === draft.existingCounterpartyId);
      const context = { inceptionDate: draft.inceptionDate.trim() === '' ? null : draft.inceptionDate.trim(), entity: book.store.entities.find((e) => e.id === entityId) ?? null };
      body = (
        <>
          {reviewSections(draft, chosen, context).map(({ title, target, lines }) => (
            <section key={title}>
              <h3>{title}</h3>
              {lines.map((l, n) => <p key={n}>{l}</p>)}
              <button type="button" className="link" onClick={() => setStep(target)}>Edit</button>
            </section>
          ))}
        </>
      );
      break;
    }
  }
  const title = step === 'repayment-details' && draft.repaymentChoice === 'fixed-maturity' ? 'When does the loan mature?' : stepTitles[step];
  return (
    <Dialog title={title} eyebrow={stepHeader(steps, step, draft)} onCancel={onClose} className="wizard">
      <progress max={steps.length} value={at + 1} aria-label="Loan setup progress" />
      <form onSubmit={(e) => { e.preventDefault(); if (refusals.hold !== null) return; if (step === 'review') void create(); else next(); }}>
        <DateRefusalScope refusals={refusals}>{body}</DateRefusalScope>
        {error !== null && (step === 'review' || !['counterpartyName', 'classification', 'loanName', 'inceptionDate', 'originalAmount', 'securityDetails', 'repaymentChoice',
          'noPlanNote', 'verifiedBalance', 'verifiedDate', 'evidence', 'bearsInterest', 'ratePercent', 'rateEffectiveDate', 'capitalizationBoundary',
          'capitalizationFirstDate', 'instalmentAmount', 'firstPaymentDate', 'maturityDate', 'linkedEntityId', 'existingCounterpartyId'].includes(error.field ?? '')) && (
          <p className="field-error" role="alert">{error.message}</p>
        )}
        {refusals.hold !== null && <p className="field-error" role="alert">{refusals.hold}</p>}
        <div className="actions">
          <button type="button" className="secondary" onClick={back}>{at === 0 ? 'Cancel' : 'Back'}</button>
          <button type="button" className="quiet" onClick={onClose}>Close loan setup</button>
          <button type="submit" className="primary" disabled={book.saving || refusals.hold !== null}>{step === 'review' ? 'Create loan' : 'Continue'}</button>
        </div>
      </form>
    </Dialog>
  );
}
