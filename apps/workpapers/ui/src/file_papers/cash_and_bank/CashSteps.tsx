// The steps of the cash and bank window: the lead, the reconciliation, the
// confirmations with their step dialogs, receipts and payments in the
// statement papers' testing table, cut-off, foreign currency, facilities,
// the work programme and the conclusion. Each step shows the paper and hands
// every change to `onEdit`; none calls a command.

import { useState, type ReactNode } from 'react';

import { centsText, heldAsTypedNote } from '../../paper/amounts';
import { statementKindTable } from '../../paper/kinds';
import { SamplePage } from '../../paper/pages/SamplePage';
import type { Paper } from '../../paper/records';
import { accountLabel, accountMatch } from '../shared/accounts';
import { CheckedField, EntryRefusalContext, type EntryFieldProps } from '../../shared/entry/CheckedField';
import { amountEntry, dateEntry, exchangeRateEntry, randEntry, refusedBy, unreadBy, type EntryCheck } from '../../shared/entry/entryChecks';
import type { FilePaperLedgerTie } from '../shared/ledgerTie';
import { useRefusedTexts, withRefusedTexts } from '../shared/refusedEntries';
import { ReviewPointPanel } from '../shared/ReviewPointPanel';
import type { ReviewGroup } from '../shared/reviewPoints';
import { signatureLines } from '../shared/signOff';
import { ThresholdControl } from '../shared/ThresholdControl';
import { cents } from '../shared/movement';
import {
  confirmationProcedureId,
  newCutoffItem,
  newFacility,
  newReconcilingItem,
  workProgramme,
  type BankConfirmation,
  type CashAccount,
  type CashCount,
  type CashPaper,
  type Facility,
  type YesNo,
} from './cashPaper';
import { confirmationRequiredText, moneyCents, tiePostings, type CashReview, type MeasuredAccount } from './cashReview';
import {
  applySharedCash,
  cashDrift,
  duplicateNotes,
  mergeTestingView,
  refreshFromPlanner,
  refreshPopulation,
  testingView,
  type CashPull,
} from './cashShared';
import { displayDate, moneyText, optionalMoneyText } from '@ledvik/ui-shared/display';

export type Edit = (change: (paper: CashPaper) => CashPaper) => void;

export interface StepProps {
  paper: CashPaper;
  review: CashReview;
  performance: string;
  onEdit: Edit;
}

const notEntered = 'not entered yet';
/** An amount as the steps show it: the money text, or `none` for a blank. */
export const shown = (text: string | null | undefined, none = notEntered): string => ((text ?? '').trim() === '' ? none : moneyText(text!.trim()));
const stated = (text: string | null | undefined): string => shown(text, 'Not stated');
const unreadMoney = unreadBy(moneyCents);
/** A worked figure: as `shown` gives it, or "cannot be read" when an entry it is worked from holds text that does not read. */
const worked = (text: string | null, unread: boolean): string => (text === null && unread ? 'cannot be read' : shown(text));
const translationUnread = (a: CashAccount): boolean => refusedBy(amountEntry)(a.foreignAmount) || refusedBy(exchangeRateEntry)(a.rateUsed);
const reconUnread = (a: CashAccount): boolean =>
  unreadMoney(a.current) || (a.kind === 'fx' ? translationUnread(a) : refusedBy(randEntry)(a.statementRand));

/** The refused texts a step's fields hold, and each account read with them in place. */
function useTypedAccounts(paper: CashPaper): [(entry: string, text: string | null) => void, (a: CashAccount) => CashAccount] {
  const [refused, report] = useRefusedTexts();
  const typed = withRefusedTexts(paper, refused);
  return [report, (a) => typed.accounts.find((x) => x.id === a.id) ?? a];
}
const measuredOf = (review: CashReview, id: string): MeasuredAccount => review.accounts.find((m) => m.id === id)!;
const nullable = (typed: string): string | null => (typed.trim() === '' ? null : typed.trim());

function Text({ label, value, onChange, placeholder, multiline = false }: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  multiline?: boolean;
}) {
  return (
    <label className="cash-field">
      {label}
      {multiline ? (
        <textarea value={value} placeholder={placeholder} onChange={(e) => onChange(e.currentTarget.value)} />
      ) : (
        <input type="text" value={value} placeholder={placeholder} onChange={(e) => onChange(e.currentTarget.value)} />
      )}
    </label>
  );
}

const checked = (check: (typed: string) => EntryCheck, held?: string, show?: (stored: string) => string) =>
  function Checked(props: EntryFieldProps) {
    return <CheckedField className="cash-field" check={check} heldNote={held} show={show} {...props} />;
  };

/** A rand amount, a foreign amount, an exchange rate and a date, each refused at its field when it is not one. */
export const RandText = checked(randEntry, heldAsTypedNote, optionalMoneyText);
const ForeignAmountText = checked(amountEntry, heldAsTypedNote);
const RateText = checked(exchangeRateEntry);
const DateText = (props: EntryFieldProps) => <CheckedField className="cash-field" check={dateEntry} placeholder="YYYY-MM-DD or dd/mm/yyyy" {...props} />;

/** An explanation with its evidence reference beside it. */
function Explained({ label, text, evidence, onText, onEvidence }: {
  label: string;
  text: string;
  evidence: string;
  onText: (value: string) => void;
  onEvidence: (value: string) => void;
}) {
  return (
    <div className="cash-explained">
      <Text label={label} value={text} onChange={onText} multiline />
      <Text label="Evidence reference" value={evidence} onChange={onEvidence} />
    </div>
  );
}

function Choice<T extends string>({ legend, value, options, onChange }: {
  legend: string;
  value: T;
  options: readonly [T, string][];
  onChange: (value: T) => void;
}) {
  return (
    <fieldset className="cash-choice">
      <legend>{legend}</legend>
      {options.map(([option, label]) => (
        <label key={option}>
          <input type="radio" name={legend} checked={value === option} onChange={() => onChange(option)} /> {label}
        </label>
      ))}
    </fieldset>
  );
}

const setAccount = (paper: CashPaper, id: string, change: Partial<CashAccount>): CashPaper => ({
  ...paper,
  accounts: paper.accounts.map((a) => (a.id === id ? { ...a, ...change } : a)),
});

export function ChooseFirst({ step, onGo }: { step: string; onGo: () => void }) {
  return (
    <section className="cash-notice" aria-label="Choose your cash and bank accounts first">
      <h3>Choose your cash and bank accounts first</h3>
      <p>
        The {step} is built from the cash and bank accounts on the lead. Tick them and mark each one as cash, bank or foreign currency, and the rows
        fill in here.
      </p>
      <button type="button" onClick={onGo}>
        Go to the accounts
      </button>
    </section>
  );
}

// ---- Lead ---------------------------------------------------------------------------------

export function LeadTable({ paper, review, performance, onEdit }: StepProps) {
  const lead = review.lead;
  const totalOpen = lead.sectionInvestigate || lead.sectionCurrent === null || lead.sectionPrior === null;
  const open = paper.accounts.filter((a) => {
    const m = measuredOf(review, a.id);
    return m.investigate || m.incomplete;
  });
  return (
    <>
      <ThresholdControl thresholds={paper.thresholds} performanceMateriality={performance} onChange={(thresholds) => onEdit((p) => ({ ...p, thresholds }))} />
      <table className="wp-table" aria-label="Cash and cash equivalents lead">
        <caption>Cash and cash equivalents lead</caption>
        <thead>
          <tr>
            <th>Account</th>
            <th>Current</th>
            <th>Prior</th>
            <th>Movement</th>
            <th>%</th>
            <th>Investigate</th>
          </tr>
        </thead>
        <tbody>
          <tr className={lead.sectionInvestigate ? 'cash-marked' : undefined}>
            <td>Cash and cash equivalents</td>
            <td>{shown(lead.sectionCurrent)}</td>
            <td>{shown(lead.sectionPrior)}</td>
            <td>{shown(lead.sectionMovement)}</td>
            <td>{lead.sectionPercentText ?? notEntered}</td>
            <td>{lead.sectionInvestigate ? 'Yes' : 'No'}</td>
          </tr>
          {paper.accounts.map((a) => {
            const m = measuredOf(review, a.id);
            return (
              <tr key={a.id} className={m.investigate ? 'cash-marked' : undefined}>
                <td>{accountLabel(a.code, a.name)}</td>
                <td>{shown(a.current)}</td>
                <td>{shown(a.prior)}</td>
                <td>{shown(m.movement)}</td>
                <td>{m.percentText ?? (m.incomplete ? notEntered : 'n/a')}</td>
                <td>{m.investigate ? 'Yes' : 'No'}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {totalOpen && (
        <Explained
          label="Why the cash total is over both thresholds"
          text={paper.sectionExplanation}
          evidence={paper.sectionEvidence}
          onText={(sectionExplanation) => onEdit((p) => ({ ...p, sectionExplanation }))}
          onEvidence={(sectionEvidence) => onEdit((p) => ({ ...p, sectionEvidence }))}
        />
      )}
      {open.length > 0 && (
        <table className="wp-table" aria-label="Accounts over both thresholds">
          <caption>Accounts over both thresholds</caption>
          <thead>
            <tr>
              <th>Account</th>
              <th>Explanation</th>
            </tr>
          </thead>
          <tbody>
            {open.map((a) => (
              <tr key={a.id}>
                <td>{accountLabel(a.code, a.name)}</td>
                <td>
                  <Explained
                    label={`Lead explanation for ${a.name}`}
                    text={a.leadExplanation}
                    evidence={a.leadEvidence}
                    onText={(leadExplanation) => onEdit((p) => setAccount(p, a.id, { leadExplanation }))}
                    onEvidence={(leadEvidence) => onEdit((p) => setAccount(p, a.id, { leadEvidence }))}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </>
  );
}

// ---- Bank reconciliation -------------------------------------------------------------

function LedgerComparison({ paper, tie }: { paper: CashPaper; tie: FilePaperLedgerTie | null }) {
  if (!tie || tie.source === 'unavailable') return <p>The cleaned general ledger is not read in this window.</p>;
  if (tie.source === 'missing') return <p>{tie.notice}</p>;
  return (
    <table className="wp-table" aria-label="General ledger to trial balance">
      <thead>
        <tr>
          <th>Account</th>
          <th>Closing balance (trial balance)</th>
          <th>Opening balance</th>
          <th>Ledger moved</th>
          <th>Expected closing (opening + moved)</th>
          <th>Difference</th>
        </tr>
      </thead>
      <tbody>
        {paper.accounts.map((a) => {
          const match = tie.accounts.find((t) => accountMatch(a.code, t.accountCode));
          const ledgerMoved = match?.ledgerMoved ?? null;
          const opening = moneyCents(a.prior);
          const closing = moneyCents(a.current);
          const movedCents = ledgerMoved === null ? null : cents(ledgerMoved);
          const expected = opening !== null && movedCents !== null ? opening + movedCents : null;
          const difference = a.prior === null ? 'opening not stated' : expected !== null && closing !== null ? moneyText(centsText(closing - expected)) : '';
          const differs = expected !== null && closing !== null && closing !== expected;
          return (
            <tr key={a.id} className={differs ? 'cash-marked' : undefined}>
              <td>{accountLabel(a.code, a.name)}</td>
              <td>{shown(a.current)}</td>
              <td>{shown(a.prior, 'opening not stated')}</td>
              <td>{ledgerMoved === null ? 'no postings in the cleaned ledger' : moneyText(ledgerMoved)}</td>
              <td>{expected === null ? '' : moneyText(centsText(expected))}</td>
              <td>{difference}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

export function ReconStep({ paper, review, onEdit, pull, tie }: StepProps & { pull: CashPull | null; tie: FilePaperLedgerTie | null }) {
  const [report, typedAccount] = useTypedAccounts(paper);
  const recon = pull?.recon ?? null;
  const differing = paper.accounts.filter((a) => {
    const d = measuredOf(review, a.id).reconDifference;
    return d !== null && d !== '0';
  });
  const reconcilable = paper.accounts.filter((a) => a.kind !== 'fx');
  const add = (kind: 'deposit' | 'cheque') =>
    onEdit((p) => {
      const target = p.accounts.find((a) => a.kind === 'bank') ?? p.accounts.find((a) => a.kind !== 'fx') ?? p.accounts[0];
      return target ? { ...p, reconciling: [...p.reconciling, newReconcilingItem(p, target.id, kind)] } : p;
    });
  const setItem = (id: string, change: Partial<CashPaper['reconciling'][number]>) =>
    onEdit((p) => ({ ...p, reconciling: p.reconciling.map((i) => (i.id === id ? { ...i, ...change } : i)) }));
  const deposits = paper.reconciling.filter((i) => i.kind === 'deposit').length;
  const cheques = paper.reconciling.filter((i) => i.kind === 'cheque').length;
  return (
    <>
      <p>
        {recon
          ? `The cash book to statement recon on this client has cash book ${moneyText(recon.cashbookBalance)} and statement ${moneyText(recon.statementBalance)}, for account ${recon.accountCode}. A blank statement on the matching account is filled from that statement figure. A figure the clerk already saved is left as saved. That packet is one account. It is not applied to the other banks or to a foreign-currency account unless that is the packet's account. The planner's trial balance recon is a different record.`
          : "No cash book to statement recon is on this client yet. The planner's trial balance recon is a different record."}
      </p>
      <h3>General ledger to trial balance</h3>
      <p>
        Compared on opening balance plus ledger movement, the same basis as the other balance-sheet papers. The opening balance is the prior-year trial
        balance. A blank prior year is not zero. This is not the bank statement or cash count recon.
      </p>
      <LedgerComparison paper={paper} tie={tie} />
      <p>
        The difference is the cash book minus the statement, after adding deposits in transit and deducting outstanding cheques. Zero means they tie. For
        a foreign account with no reconciling items, the statement in rand is the foreign amount times the rate used, rounded half away from zero to the
        cent.
      </p>
      <EntryRefusalContext.Provider value={report}>
        <table className="wp-table" aria-label="Bank reconciliation">
          <caption>Bank reconciliation</caption>
          <thead>
            <tr>
              <th>Account</th>
              <th>Trial balance</th>
              <th>Statement in rand</th>
              <th>Difference</th>
            </tr>
          </thead>
          <tbody>
            {paper.accounts.map((a) => {
              const m = measuredOf(review, a.id);
              return (
                <tr key={a.id} className={m.reconDifference !== null && m.reconDifference !== '0' ? 'cash-marked' : undefined}>
                  <td>{accountLabel(a.code, a.name)}</td>
                  <td>{shown(a.current)}</td>
                  <td>
                    {a.kind === 'fx' ? (
                      m.translated === null ? 'From the rate on the Foreign currency step' : moneyText(m.translated)
                    ) : (
                      <RandText
                        label={`Statement for ${a.name}`}
                        labelHidden
                        entry={`accounts.${a.id}.statementRand`}
                        placeholder={a.kind === 'cash' ? 'Counted' : 'As per statement'}
                        value={a.statementRand ?? ''}
                        onChange={(typed) => {
                          const statementRand = nullable(typed);
                          onEdit((p) => setAccount(p, a.id, { statementRand }));
                        }}
                      />
                    )}
                  </td>
                  <td>{worked(m.reconDifference, reconUnread(typedAccount(a)))}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </EntryRefusalContext.Provider>
      {differing.length > 0 && (
        <table className="wp-table" aria-label="Differences to explain">
          <caption>Differences to explain</caption>
          <tbody>
            {differing.map((a) => (
              <tr key={a.id}>
                <td>{accountLabel(a.code, a.name)}</td>
                <td>
                  <Explained
                    label={`Reconciliation explanation for ${a.name}`}
                    text={a.reconExplanation}
                    evidence={a.reconEvidence}
                    onText={(reconExplanation) => onEdit((p) => setAccount(p, a.id, { reconExplanation }))}
                    onEvidence={(reconEvidence) => onEdit((p) => setAccount(p, a.id, { reconEvidence }))}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div className="cash-buttons">
        <button type="button" onClick={() => add('deposit')}>
          Add a deposit in transit
        </button>
        <button type="button" onClick={() => add('cheque')}>
          Add an outstanding cheque
        </button>
      </div>
      <p>
        {deposits} deposits in transit and {cheques} outstanding cheques.
      </p>
      {paper.reconciling.map((item) => {
        const deposit = item.kind === 'deposit';
        return (
          <fieldset key={item.id} className="cash-group">
            <legend>{deposit ? 'Deposit in transit' : 'Outstanding cheque'}</legend>
            <label className="cash-field">
              Account
              <select value={item.accountId} onChange={(e) => setItem(item.id, { accountId: e.currentTarget.value })}>
                {reconcilable.map((a) => (
                  <option key={a.id} value={a.id}>
                    {a.name}
                  </option>
                ))}
              </select>
            </label>
            <DateText label="Date" value={item.date} onChange={(date) => setItem(item.id, { date })} />
            <Text label="Reference" value={item.reference} onChange={(reference) => setItem(item.id, { reference })} />
            <Text label="Description" value={item.description} onChange={(description) => setItem(item.id, { description })} />
            <RandText label="Amount" placeholder="0.00" value={item.amount} onChange={(amount) => setItem(item.id, { amount })} />
            <button type="button" onClick={() => onEdit((p) => ({ ...p, reconciling: p.reconciling.filter((i) => i.id !== item.id) }))}>
              {deposit ? 'Remove this deposit' : 'Remove this cheque'}
            </button>
          </fieldset>
        );
      })}
    </>
  );
}

// ---- Confirmations -----------------------------------------------------------------------

const emptyConfirmation = (accountId: string): BankConfirmation => ({
  accountId,
  bankName: '',
  sentDate: '',
  receivedDate: '',
  confirmedBalance: '',
  facilitiesConfirmed: 'unset',
  securitiesConfirmed: 'unset',
  evidence: '',
  differenceExplanation: '',
});
const emptyCount = (accountId: string): CashCount => ({ accountId, countDate: '', amount: '', evidence: '', differenceExplanation: '' });
const blank = (text: string) => text.trim() === '';

function differenceOf(current: string | null, other: string): bigint | null {
  const now = moneyCents(current);
  const then = moneyCents(other);
  return now === null || then === null ? null : now - then;
}

function confirmationBlanks(c: BankConfirmation, current: string | null): string[][] {
  const differs = (differenceOf(current, c.confirmedBalance) ?? 0n) !== 0n;
  return [
    [blank(c.bankName) ? 'the bank' : '', blank(c.sentDate) ? 'the date sent' : ''],
    [blank(c.receivedDate) ? 'the date received' : '', blank(c.confirmedBalance) ? 'the confirmed balance' : ''],
    [c.facilitiesConfirmed === 'unset' ? 'facilities' : '', c.securitiesConfirmed === 'unset' ? 'securities' : ''],
    [blank(c.evidence) ? 'the evidence' : '', differs && blank(c.differenceExplanation) ? 'the explanation of the difference' : ''],
  ].map((step) => step.filter((t) => t !== ''));
}

function countBlanks(c: CashCount, current: string | null): string[][] {
  const differs = (differenceOf(current, c.amount) ?? 0n) !== 0n;
  return [
    [blank(c.countDate) ? 'the date counted' : '', blank(c.amount) ? 'the amount counted' : ''],
    [blank(c.evidence) ? 'the evidence' : '', differs && blank(c.differenceExplanation) ? 'the explanation of the difference' : ''],
  ].map((step) => step.filter((t) => t !== ''));
}

export function confirmationStatus(paper: CashPaper, account: CashAccount): string {
  if (account.kind === 'cash') {
    const c = paper.cashCounts.find((x) => x.accountId === account.id);
    if (!c || [c.countDate, c.amount, c.evidence, c.differenceExplanation].every(blank)) return 'Not started';
    if (blank(c.countDate) || blank(c.amount)) return 'Step 1 of 2 open';
    if (blank(c.evidence)) return 'Step 2 of 2 open';
    if ((differenceOf(account.current, c.amount) ?? 0n) !== 0n && blank(c.differenceExplanation)) return 'Difference to explain';
    return 'Complete';
  }
  const c = paper.confirmations.find((x) => x.accountId === account.id);
  const untouched = (x: BankConfirmation) =>
    [x.bankName, x.sentDate, x.receivedDate, x.confirmedBalance, x.evidence, x.differenceExplanation].every(blank) &&
    x.facilitiesConfirmed === 'unset' &&
    x.securitiesConfirmed === 'unset';
  if (!c || untouched(c)) return 'Not started';
  const steps = confirmationBlanks(c, account.current).map((s) => s.filter((t) => t !== 'the explanation of the difference'));
  const open = steps.findIndex((s) => s.length > 0);
  if (open >= 0) return `Step ${open + 1} of 4 open`;
  if ((differenceOf(account.current, c.confirmedBalance) ?? 0n) !== 0n && blank(c.differenceExplanation)) return 'Difference to explain';
  return 'Complete';
}

function YesNoChoice({ legend, value, onChange }: { legend: string; value: YesNo; onChange: (value: YesNo) => void }) {
  return <Choice legend={legend} value={value} options={[['yes', 'Yes'], ['no', 'No']] as const} onChange={onChange} />;
}

function ConfirmationDialog({ paper, account, onEdit, onClose, onNext }: {
  paper: CashPaper;
  account: CashAccount;
  onEdit: Edit;
  onClose: () => void;
  onNext: ((account: CashAccount) => void) | null;
}) {
  const cash = account.kind === 'cash';
  const count = paper.cashCounts.find((c) => c.accountId === account.id) ?? emptyCount(account.id);
  const confirmation = paper.confirmations.find((c) => c.accountId === account.id) ?? emptyConfirmation(account.id);
  const blanks = cash ? countBlanks(count, account.current) : confirmationBlanks(confirmation, account.current);
  const names = cash ? ['Cash count', 'Difference and evidence'] : ['Bank and date sent', 'Date received and confirmed balance', 'Facilities and securities', 'Difference and evidence'];
  const [step, setStep] = useState(() => {
    if (cash) return !blank(count.countDate) && !blank(count.amount) ? 1 : 0;
    const first = blanks.findIndex((s) => s.length > 0);
    return first < 0 ? names.length - 1 : first;
  });
  const setCount = (change: Partial<CashCount>) =>
    onEdit((p) => ({ ...p, cashCounts: [...p.cashCounts.filter((c) => c.accountId !== account.id), { ...count, ...change }] }));
  const setConfirmation = (change: Partial<BankConfirmation>) =>
    onEdit((p) => ({ ...p, confirmations: [...p.confirmations.filter((c) => c.accountId !== account.id), { ...confirmation, ...change }] }));
  const last = step === names.length - 1;
  const other = cash ? count.amount : confirmation.confirmedBalance;
  const difference = differenceOf(account.current, other);
  const differenceStep = (
    <>
      <p>Trial balance: {stated(account.current)}.</p>
      <p>
        {cash ? 'Counted' : 'Confirmed balance'}: {stated(other)}.
      </p>
      <p>Difference: {difference === null ? 'Not worked out yet' : moneyText(centsText(difference))}.</p>
      {difference !== null && difference !== 0n ? (
        <Text
          label="Explain the difference"
          multiline
          value={cash ? count.differenceExplanation : confirmation.differenceExplanation}
          onChange={(differenceExplanation) => (cash ? setCount({ differenceExplanation }) : setConfirmation({ differenceExplanation }))}
        />
      ) : (
        <p>{cash ? 'The count agrees to the trial balance.' : 'The confirmed balance agrees to the trial balance.'}</p>
      )}
      <Text
        label="Evidence"
        placeholder="Working paper reference"
        value={cash ? count.evidence : confirmation.evidence}
        onChange={(evidence) => (cash ? setCount({ evidence }) : setConfirmation({ evidence }))}
      />
    </>
  );
  const body: ReactNode[] = cash
    ? [
        <>
          <DateText label="Date counted" value={count.countDate} onChange={(countDate) => setCount({ countDate })} />
          <RandText label="Amount counted" placeholder="0.00" value={count.amount} onChange={(amount) => setCount({ amount })} />
          <p>Trial balance: {stated(account.current)}.</p>
        </>,
        differenceStep,
      ]
    : [
        <>
          <Text label="Bank" value={confirmation.bankName} onChange={(bankName) => setConfirmation({ bankName })} />
          <DateText label="Date sent" value={confirmation.sentDate} onChange={(sentDate) => setConfirmation({ sentDate })} />
        </>,
        <>
          <DateText label="Date received" value={confirmation.receivedDate} onChange={(receivedDate) => setConfirmation({ receivedDate })} />
          <RandText
            label="Confirmed balance"
            placeholder="0.00"
            value={confirmation.confirmedBalance}
            onChange={(confirmedBalance) => setConfirmation({ confirmedBalance })}
          />
          <p>Trial balance: {stated(account.current)}.</p>
        </>,
        <>
          <p>Did the bank confirm the facilities and the securities it holds for this account?</p>
          <YesNoChoice legend="Facilities confirmed" value={confirmation.facilitiesConfirmed} onChange={(facilitiesConfirmed) => setConfirmation({ facilitiesConfirmed })} />
          <YesNoChoice legend="Securities confirmed" value={confirmation.securitiesConfirmed} onChange={(securitiesConfirmed) => setConfirmation({ securitiesConfirmed })} />
        </>,
        differenceStep,
      ];
  const stillBlank = blanks[step] ?? [];
  return (
    <div className="cash-dialog" role="dialog" aria-modal="true" aria-label={accountLabel(account.code, account.name)}>
      <p className="cash-kicker">{cash ? 'Cash count' : 'Bank confirmation, ISA 505'}</p>
      <h2>{accountLabel(account.code, account.name)}</h2>
      <ol className="cash-dialog-steps">
        {names.map((name, i) => (
          <li key={name} aria-current={i === step ? 'step' : undefined}>
            {name}
          </li>
        ))}
      </ol>
      <h3>
        Step {step + 1} of {names.length}: {names[step]}
      </h3>
      {body[step]}
      {stillBlank.length > 0 && <p>Still blank on this step: {stillBlank.join(', ')}.</p>}
      <div className="cash-buttons">
        <button type="button" onClick={onClose}>
          Back to the list
        </button>
        {step > 0 && (
          <button type="button" onClick={() => setStep(step - 1)}>
            Back
          </button>
        )}
        {!last && (
          <button type="button" onClick={() => setStep(step + 1)}>
            Continue
          </button>
        )}
        {last && (
          <button type="button" onClick={onClose}>
            Done
          </button>
        )}
        {last && onNext && (
          <NextButton paper={paper} account={account} onNext={onNext} />
        )}
      </div>
    </div>
  );
}

function NextButton({ paper, account, onNext }: { paper: CashPaper; account: CashAccount; onNext: (account: CashAccount) => void }) {
  const at = paper.accounts.findIndex((a) => a.id === account.id);
  const next = paper.accounts[at + 1];
  if (!next) return null;
  return (
    <button type="button" onClick={() => onNext(next)}>
      Next account: {next.name}
    </button>
  );
}

export function ConfirmStep({ paper, onEdit }: StepProps) {
  const [open, setOpen] = useState<string | null>(null);
  const account = paper.accounts.find((a) => a.id === open) ?? null;
  return (
    <>
      <p>
        Every bank account needs a confirmation (ISA 505). Cash on hand needs a cash count. Not applicable is not an answer. Record each account in a few
        short steps.
      </p>
      <table className="wp-table" aria-label="Bank confirmations and cash counts">
        <caption>Bank confirmations and cash counts</caption>
        <thead>
          <tr>
            <th>Account</th>
            <th>Needs</th>
            <th>Trial balance</th>
            <th>Status</th>
            <th>Action</th>
          </tr>
        </thead>
        <tbody>
          {paper.accounts.map((a) => {
            const status = confirmationStatus(paper, a);
            return (
              <tr key={a.id} className={status === 'Difference to explain' ? 'cash-marked' : undefined}>
                <td>{accountLabel(a.code, a.name)}</td>
                <td>{a.kind === 'cash' ? 'Cash count' : 'Bank confirmation'}</td>
                <td>{stated(a.current)}</td>
                <td>{status}</td>
                <td>
                  <button type="button" aria-label={`${status === 'Not started' ? 'Record' : 'Open'} ${a.name}`} onClick={() => setOpen(a.id)}>
                    {status === 'Not started' ? 'Record' : 'Open'}
                  </button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {account && (
        <ConfirmationDialog key={account.id} paper={paper} account={account} onEdit={onEdit} onClose={() => setOpen(null)} onNext={(next) => setOpen(next.id)} />
      )}
    </>
  );
}

// ---- Receipts, payments and cut-off -------------------------------------------------

interface TableWords {
  title: string;
  lede: string;
  material: string;
  other: string;
}

function TestingTable({ paper, performance, onEdit, schedule, words }: StepProps & { schedule: 'debits' | 'credits' | 'cutoff'; words: TableWords }) {
  const view = testingView(paper, performance);
  const engagement = { clientName: paper.client, yearEnd: paper.yearEnd, performanceMateriality: performance };
  return (
    <SamplePage
      paper={view}
      engagement={engagement}
      kind={statementKindTable.revenue}
      schedule={schedule}
      words={words}
      onChange={(next: Paper) => onEdit((p) => mergeTestingView(p, next))}
    />
  );
}

const lede = (word: 'receipt' | 'payment') =>
  `Tick each procedure on every ${word}. The material ${word}s and the monetary unit sample are the Sample Planner's saved selection, and the Planner's own label decides which table a ${word} sits in. A ${word} is tested when every procedure is ticked. Add an audit note where you need to explain something.`;

export function ReceiptsStep(props: StepProps & { pull: CashPull | null; tie: FilePaperLedgerTie | null; onStatus: (status: string) => void }) {
  const { paper, onEdit, pull, tie, onStatus, performance } = props;
  const drift = cashDrift(paper, pull, tie);
  // A shared state without a cash sample or a cash book has nothing for the planner section.
  const planner = pull !== null && (pull.plannerItems.length > 0 || pull.lines.length > 0) ? pull : null;
  const plannerDrift = planner !== null && (drift.newOnPlanner > 0 || drift.goneFromPlanner > 0);
  return (
    <>
      {(drift.populationStale || plannerDrift) && (
        <section className="cash-notice" aria-label="The client file has changed since this paper was saved">
          <h3>The client file has changed since this paper was saved</h3>
          {drift.populationStale && (
            <p>
              The cash book on the client now has {drift.ledgerLines} line(s) for these accounts. This paper saved {paper.population.length}. A replaced
              cleaned ledger or bank activity file shows here.
            </p>
          )}
          {plannerDrift && (
            <p>
              The Sample Planner's saved selection has {drift.newOnPlanner} {drift.newOnPlanner === 1 ? 'row that is' : 'rows that are'} not on this paper
              {drift.goneFromPlanner > 0
                ? `, and ${drift.goneFromPlanner} ${drift.goneFromPlanner === 1 ? 'row on this paper is' : 'rows on this paper are'} no longer in it`
                : ''}
              .
            </p>
          )}
          <p>Nothing changes until you choose. Rows that are still selected keep their ticks and evidence.</p>
          <button
            type="button"
            onClick={() => {
              onEdit((p) => refreshPopulation(p, pull, tie));
              onStatus('The population is now the cash book on the client. Save draft to keep it.');
            }}
          >
            Use the current cash book as the population
          </button>
          {planner && (
            <button
              type="button"
              onClick={() => {
                onEdit((p) => refreshFromPlanner(p, planner));
                onStatus("The sample is now the Sample Planner's saved selection. Save draft to keep it.");
              }}
            >
              Use the Planner's current selection
            </button>
          )}
        </section>
      )}
      {planner && (
        <details className="cash-planner">
          <summary>Cash planner selection</summary>
          <p>
            Performance materiality items are the cash planner lines marked material ({planner.plannerItems.filter((i) => i.selectionMethod === 'material').length}).
            The monetary unit sample is the rest of that saved selection ({planner.plannerItems.filter((i) => i.selectionMethod !== 'material').length}). The
            paper does not scan the whole ledger to decide which items are material.
          </p>
          <ul>
            {duplicateNotes(planner.lines).map((note) => (
              <li key={note}>{note}</li>
            ))}
          </ul>
          <button type="button" onClick={() => onEdit((p) => applySharedCash({ ...p, receipts: [], payments: [] }, planner, performance, 'material'))}>
            Use material items
          </button>
          <button type="button" onClick={() => onEdit((p) => applySharedCash({ ...p, musReceipts: [], musPayments: [] }, planner, performance, 'saved-sample'))}>
            Use the saved planner selection
          </button>
        </details>
      )}
      <Text
        label="Cash book the receipts and payments were selected from"
        placeholder="Working paper reference"
        value={paper.populationEvidence}
        onChange={(populationEvidence) => onEdit((p) => ({ ...p, populationEvidence }))}
      />
      <p>Population: {paper.population.length} line(s). The same cash book is the population for the payments.</p>
      <TestingTable
        {...props}
        schedule="debits"
        words={{ title: 'Receipts', lede: lede('receipt'), material: 'Material receipts', other: 'Monetary unit sample receipts' }}
      />
    </>
  );
}

export function PaymentsStep(props: StepProps) {
  return (
    <>
      <TestingTable
        {...props}
        schedule="credits"
        words={{ title: 'Payments', lede: lede('payment'), material: 'Material payments', other: 'Monetary unit sample payments' }}
      />
    </>
  );
}

export function CutoffStep(props: StepProps) {
  const { paper, onEdit } = props;
  const add = (side: 'before' | 'after') => onEdit((p) => ({ ...p, cutoffMode: 'items', cutoff: [...p.cutoff, newCutoffItem(p, side)] }));
  const setItem = (id: string, change: Partial<CashPaper['cutoff'][number]>) =>
    onEdit((p) => ({ ...p, cutoff: p.cutoff.map((i) => (i.id === id ? { ...i, ...change } : i)) }));
  return (
    <>
      <p>
        Cut-off is tested on its own sample of receipts and payments just before and just after the year end. If none were identified, say why. The paper
        does not decide that cut-off is satisfied.
      </p>
      <Choice
        legend="Cut-off sample"
        value={paper.cutoffMode}
        options={[['items', 'Items selected'], ['none', 'None identified']] as const}
        onChange={(cutoffMode) => onEdit((p) => ({ ...p, cutoffMode }))}
      />
      {paper.cutoffMode === 'none' ? (
        <>
          <Text label="Why none were identified" multiline value={paper.cutoffReason} onChange={(cutoffReason) => onEdit((p) => ({ ...p, cutoffReason }))} />
          <Text label="Evidence" value={paper.cutoffEvidence} onChange={(cutoffEvidence) => onEdit((p) => ({ ...p, cutoffEvidence }))} />
        </>
      ) : (
        <div className="cash-buttons">
          <button type="button" onClick={() => add('before')}>
            Add an item before year end
          </button>
          <button type="button" onClick={() => add('after')}>
            Add an item after year end
          </button>
        </div>
      )}
      {paper.cutoffMode === 'items' && (
        <>
          {paper.cutoff
            .filter((item) => item.id.startsWith('cutoff-manual-'))
            .map((item) => (
              <fieldset key={item.id} className="cash-group">
                <legend>
                  {item.side === 'before' ? 'Before year end' : 'After year end'}: {blank(item.reference) ? 'new item' : item.reference}
                </legend>
                <DateText label="Date" value={item.date} onChange={(date) => setItem(item.id, { date })} />
                <Text label="Reference" value={item.reference} onChange={(reference) => setItem(item.id, { reference })} />
                <Text label="Description" value={item.description} onChange={(description) => setItem(item.id, { description })} />
                <RandText label="Amount" placeholder="0.00" value={item.amount} onChange={(amount) => setItem(item.id, { amount })} />
                <button type="button" onClick={() => onEdit((p) => ({ ...p, cutoff: p.cutoff.filter((i) => i.id !== item.id) }))}>
                  Remove this cut-off item
                </button>
              </fieldset>
            ))}
          <TestingTable
            {...props}
            schedule="cutoff"
            words={{
              title: 'Cut-off items',
              lede: 'Tick the procedure on every receipt and payment selected just before and just after the year end. An item is tested when its procedure is ticked.',
              material: 'Material cut-off items',
              other: 'Remaining cut-off items',
            }}
          />
        </>
      )}
    </>
  );
}

// ---- Foreign currency ---------------------------------------------------------------

export function FxStep({ paper, review, onEdit, tie }: StepProps & { tie: FilePaperLedgerTie | null }) {
  const [report, typedAccount] = useTypedAccounts(paper);
  const fx = paper.accounts.filter((a) => a.kind === 'fx');
  if (fx.length === 0) return <p>No foreign currency cash is on this lead.</p>;
  const toResolve = fx.filter((a) => {
    const m = measuredOf(review, a.id);
    return m.ratesDiffer || (m.translated !== null && m.reconDifference !== null && m.reconDifference !== '0');
  });
  const value = (a: CashAccount, key: 'foreignAmount' | 'rateUsed' | 'narrativeRate', label: string) => {
    const Field = key === 'foreignAmount' ? ForeignAmountText : RateText;
    return (
      <Field
        label={`${label} for ${a.name}`}
        labelHidden
        entry={`accounts.${a.id}.${key}`}
        value={a[key] ?? ''}
        onChange={(typed) => {
          const stored = nullable(typed);
          onEdit((p) => setAccount(p, a.id, { [key]: stored }));
        }}
      />
    );
  };
  return (
    <>
      <p>
        The rand amount is the foreign amount times the rate used in the calculation. If the rate written in the evidence is a different rate, sign-off
        stays blocked until that difference is explained. The paper does not choose which rate is right.
      </p>
      <EntryRefusalContext.Provider value={report}>
        <table className="wp-table" aria-label="Foreign currency translation">
          <caption>Foreign currency translation</caption>
          <thead>
            <tr>
              <th>Account</th>
              <th>Currency</th>
              <th>Foreign amount</th>
              <th>Rate used</th>
              <th>Rate in the evidence</th>
              <th>Translated</th>
              <th>Rates differ</th>
            </tr>
          </thead>
          <tbody>
            {fx.map((a) => {
              const m = measuredOf(review, a.id);
              return (
                <tr key={a.id} className={m.ratesDiffer ? 'cash-marked' : undefined}>
                  <td>{accountLabel(a.code, a.name)}</td>
                  <td>
                    <input
                      type="text"
                      aria-label={`Currency for ${a.name}`}
                      value={a.currency}
                      onChange={(e) => {
                        const currency = e.currentTarget.value.trim().toUpperCase();
                        onEdit((p) => setAccount(p, a.id, { currency }));
                      }}
                    />
                  </td>
                  <td>{value(a, 'foreignAmount', 'Foreign amount')}</td>
                  <td>{value(a, 'rateUsed', 'Rate used')}</td>
                  <td>{value(a, 'narrativeRate', 'Rate in the evidence')}</td>
                  <td>{worked(m.translated, translationUnread(typedAccount(a)))}</td>
                  <td>{m.ratesDiffer ? 'Yes' : 'No'}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </EntryRefusalContext.Provider>
      {fx.map((a) => {
        if (!tie || tie.source === 'unavailable') {
          return <p key={a.id}>The cleaned general ledger is not read in this window, so underlying postings for {a.name} are not shown.</p>;
        }
        if (tie.source === 'missing') return <p key={a.id}>{`${tie.notice} Underlying postings for ${a.name} cannot be shown.`}</p>;
        const postings = tiePostings(tie, a.code);
        if (!postings) {
          return (
            <p key={a.id}>
              The cleaned general ledger has no postings for {accountLabel(a.code, a.name)}. Run Ledger Tidy on that account, or record why this
              foreign-currency account has no movement. Nothing was invented.
            </p>
          );
        }
        return (
          <table key={a.id} className="wp-table" aria-label={`Cleared general ledger postings for ${a.name}`}>
            <caption>Cleared general ledger postings for {a.name}</caption>
            <thead>
              <tr>
                <th>Date</th>
                <th>Reference</th>
                <th>Description</th>
                <th>Debit</th>
                <th>Credit</th>
              </tr>
            </thead>
            <tbody>
              {postings.lines.map((l, i) => (
                <tr key={`${l.postingId}:${i}`}>
                  <td>{displayDate(l.date)}</td>
                  <td>{l.reference}</td>
                  <td>{l.description}</td>
                  <td>{l.debit === '' ? '' : moneyText(l.debit)}</td>
                  <td>{l.credit === '' ? '' : moneyText(l.credit)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        );
      })}
      {toResolve.length > 0 && (
        <section aria-label="Rate differences to resolve">
          <h3>Rate differences to resolve</h3>
          {toResolve.map((a) => (
            <Explained
              key={a.id}
              label={`Rate explanation for ${a.name}`}
              text={a.fxExplanation}
              evidence={a.fxEvidence}
              onText={(fxExplanation) => onEdit((p) => setAccount(p, a.id, { fxExplanation }))}
              onEvidence={(fxEvidence) => onEdit((p) => setAccount(p, a.id, { fxEvidence }))}
            />
          ))}
        </section>
      )}
    </>
  );
}

// ---- Facilities, procedures and the conclusion ------------------------------------------

export function FacilitiesStep({ paper, onEdit }: StepProps) {
  const setFacility = (id: string, change: Partial<Facility>) =>
    onEdit((p) => ({ ...p, facilities: p.facilities.map((f) => (f.id === id ? { ...f, ...change } : f)) }));
  return (
    <>
      <p>
        Record each facility from the letter: name, limit, rate, security pledged and covenants. Put the financial statement wording beside it. A
        difference in the words is shown. The paper does not decide that two different wordings agree, and it does not mark a covenant as complied with.
      </p>
      <Choice
        legend="Facilities"
        value={paper.facilitiesMode}
        options={[['recorded', 'Facilities recorded'], ['none', 'No facilities']] as const}
        onChange={(facilitiesMode) => onEdit((p) => ({ ...p, facilitiesMode }))}
      />
      {paper.facilitiesMode === 'none' && (
        <Text
          label="Evidence that there are no facilities"
          value={paper.facilitiesEvidence}
          onChange={(facilitiesEvidence) => onEdit((p) => ({ ...p, facilitiesEvidence }))}
        />
      )}
      {paper.facilitiesMode === 'recorded' && (
        <>
          {paper.facilities.map((f) => (
            <fieldset key={f.id} className="cash-group">
              <legend>{blank(f.facility) ? 'Facility' : f.facility}</legend>
              <Text label="Facility" value={f.facility} onChange={(facility) => setFacility(f.id, { facility })} />
              <RandText label="Limit" placeholder="0.00" value={f.limit} onChange={(limit) => setFacility(f.id, { limit })} />
              <Text label="Interest rate" placeholder="For example prime plus 1.5%" value={f.rate} onChange={(rate) => setFacility(f.id, { rate })} />
              <RandText label="Utilised" placeholder="0.00" value={f.utilised} onChange={(utilised) => setFacility(f.id, { utilised })} />
              <Text label="Security pledged" value={f.securityPledged} onChange={(securityPledged) => setFacility(f.id, { securityPledged })} />
              <Text label="Security in the financial statements" value={f.afsSecurity} onChange={(afsSecurity) => setFacility(f.id, { afsSecurity })} />
              <Text label="Covenants" value={f.covenants} onChange={(covenants) => setFacility(f.id, { covenants })} />
              <Text label="Covenants in the financial statements" value={f.afsCovenants} onChange={(afsCovenants) => setFacility(f.id, { afsCovenants })} />
              <YesNoChoice legend="Covenants complied with" value={f.compliant} onChange={(compliant) => setFacility(f.id, { compliant })} />
              <Text label="Evidence for that answer" value={f.complianceEvidence} onChange={(complianceEvidence) => setFacility(f.id, { complianceEvidence })} />
              <Text
                label="Explanation of any difference in the words"
                multiline
                value={f.differenceExplanation}
                onChange={(differenceExplanation) => setFacility(f.id, { differenceExplanation })}
              />
              <button type="button" onClick={() => onEdit((p) => ({ ...p, facilities: p.facilities.filter((x) => x.id !== f.id) }))}>
                Remove {blank(f.facility) ? 'this facility' : f.facility}
              </button>
            </fieldset>
          ))}
          <button type="button" onClick={() => onEdit((p) => ({ ...p, facilities: [...p.facilities, newFacility(p)] }))}>
            Add a facility
          </button>
        </>
      )}
    </>
  );
}

export function ProceduresStep({ paper, onEdit }: StepProps) {
  const setAnswer = (id: string, change: Partial<CashPaper['procedures'][number]>) =>
    onEdit((p) => {
      const has = p.procedures.some((a) => a.id === id);
      const procedures = has
        ? p.procedures.map((a) => (a.id === id ? { ...a, ...change } : a))
        : [...p.procedures, { id, status: 'unset' as const, reason: '', evidenceRef: '', ...change }];
      return { ...p, procedures };
    });
  return (
    <>
      {workProgramme.map((procedure) => {
        const answer = paper.procedures.find((a) => a.id === procedure.id) ?? { id: procedure.id, status: 'unset', reason: '', evidenceRef: '' };
        return (
          <section key={procedure.id} className="cash-procedure" aria-label={procedure.isa + ' ' + procedure.id}>
            <p>
              <strong>{procedure.isa}.</strong> {procedure.text}
            </p>
            <Choice
              legend={`Answer for ${procedure.id}`}
              value={answer.status === 'unset' ? ('' as 'done') : answer.status}
              options={[['done', 'Done'], ['not-applicable', 'Not applicable']] as const}
              onChange={(status) => setAnswer(procedure.id, { status })}
            />
            {answer.status === 'done' && (
              <Text label="Evidence reference" value={answer.evidenceRef} onChange={(evidenceRef) => setAnswer(procedure.id, { evidenceRef })} />
            )}
            {answer.status === 'not-applicable' && (
              <Text label="Reason it is not applicable" value={answer.reason} onChange={(reason) => setAnswer(procedure.id, { reason })} />
            )}
            {answer.status === 'not-applicable' && procedure.id === confirmationProcedureId && <p role="alert">{confirmationRequiredText}</p>}
          </section>
        );
      })}
    </>
  );
}

export function ConclusionStep({ paper, onEdit, groups }: StepProps & { groups: readonly ReviewGroup[] }) {
  const [preparer, reviewer] = signatureLines(paper);
  return (
    <>
      <p>Are cash and cash equivalents fairly stated? The paper does not decide this.</p>
      <Choice
        legend="Conclusion"
        value={paper.conclusion}
        options={[['fairly-stated', 'Fairly stated'], ['not-fairly-stated', 'Not fairly stated']] as const}
        onChange={(conclusion) => onEdit((p) => ({ ...p, conclusion }))}
      />
      <Text label="Basis for the conclusion" multiline value={paper.conclusionBasis} onChange={(conclusionBasis) => onEdit((p) => ({ ...p, conclusionBasis }))} />
      <Text label="Preparer" value={paper.preparerName} onChange={(preparerName) => onEdit((p) => ({ ...p, preparerName }))} />
      <Text label="Reviewer" value={paper.reviewerName} onChange={(reviewerName) => onEdit((p) => ({ ...p, reviewerName }))} />
      <ReviewPointPanel groups={groups} />
      <p>{preparer}</p>
      <p>{reviewer}</p>
    </>
  );
}

