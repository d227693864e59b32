// The run of a loan item's contractual calculation and what the page reads
// back from the kept result: the result panel, the interest for the year,
// the journey from the ledger to the trial balance, the account's ledger
// lines, and the calculated confirmation letter's addressing.

import { useEffect, useRef, useState } from 'react';

import { exactCents } from '../../paper/trialBalanceLines';
import { ItemLedgerLines } from '../../shared/ledgerLines/LedgerLinesView';
import { TextField } from '../../paper/controls';
import {
  calculationPrecheck, closingAccruedInterest, interestForTheYear, partYearNote, principalMovementsInYear, resultIsCurrent, resultLabel,
  runContractualCalculation,
} from '../rules/calculation';
import { isPayableKind, type BalanceItem, type BalancePaper, type LoanWork } from '../rules/document';
import { randAmount } from '../rules/items';
import { firstLineOfBuckets, itemLedgerLines } from '../rules/ledgerLines';
import { journeyExplanation, loanJourney } from '../rules/loanJourney';
import type { LoanPanelProps } from './LoanPanel';
import { dayMonthYear, termsSummary, viewLedgerLines } from './loanWords';
import { displayDate } from '@ledvik/ui-shared/display';

const outcomeWords: Readonly<Record<string, string>> = {
  'all-current': 'The whole amount is current. It can be asked for at any time, or it falls due within twelve months.',
  'all-non-current': 'The whole amount is non-current. It falls due after twelve months.',
  'contractual-split': 'Part is current and part is non-current, from the repayment terms.',
  'review-required': 'The split needs a review. Check the repayment terms.',
};

const money = (text: string | null | undefined): string => randAmount(text == null ? null : exactCents(text));
const agrees = (cents: bigint | null): string => (cents === null ? 'Unknown' : `${randAmount(cents)} \u2014 ${cents === 0n ? 'Agrees to the cent' : 'Difference'}`);

export function CalculationSection(props: LoanPanelProps & { work: LoanWork }) {
  const { paper, item, work, onLoanChange, selected, disabled } = props;
  const [running, setRunning] = useState(false);
  const [message, setMessage] = useState('');
  const [focused, setFocused] = useState<string | null>(null);
  const runId = useRef(0);
  // Leaving the item drops a run still in progress.
  useEffect(
    () => () => {
      runId.current += 1;
    },
    [item.id],
  );
  const precheck = calculationPrecheck(paper, item, work);
  const payable = isPayableKind(paper.kind);
  const borrowing = paper.kind === 'financial-liabilities' ? 'this borrowing' : 'this loan';

  const run = async () => {
    const mine = ++runId.current;
    setRunning(true);
    setMessage('');
    const now = (props.now ?? (() => new Date().toISOString()))();
    const out = await runContractualCalculation(paper, item, now, `CALC-${crypto.randomUUID()}`, props.latest, props.readWorkbook);
    if (mine !== runId.current) return;
    setRunning(false);
    if (!out.ok) {
      setMessage(out.message);
      return;
    }
    const result = out.value.result;
    onLoanChange((l) => (l ? { ...l, result } : l));
  };

  const result = work.result;
  const current = resultIsCurrent(paper, item);
  const lines = itemLedgerLines(paper.ledger, item.accountCode, paper.kind);
  const viewLines = viewLedgerLines(lines ?? []);
  const targets = firstLineOfBuckets(lines ?? []);
  const bucketOf: Readonly<Record<string, 'advances' | 'repayments' | 'interest'>> = {
    Additions: 'advances', Repayments: 'repayments', 'Interest already in the ledger': 'interest',
  };

  return (
    <section className="bp-calculation">
      {!selected ? (
        <p className="tp-note">Record the selection on the reconciliation page before this calculation.</p>
      ) : (
        <>
          {precheck !== null && <p className="tp-note">{precheck}</p>}
          <button type="button" disabled={disabled || running || precheck !== null} onClick={() => void run()}>
            {running ? 'Calculating\u2026' : 'Run contractual calculation'}
          </button>
          {running && <p role="status">Calculating contractual interest\u2026</p>}
        </>
      )}
      {message !== '' && (
        <p role="alert" className="tp-alert">
          {message}
        </p>
      )}

      {result && <ResultPanel paper={paper} item={item} work={work} current={current} borrowing={borrowing} payable={payable} />}
      {result && current && <InterestForYear paper={paper} item={item} work={work} />}

      <section className="bp-journey">
        <h4>From the ledger to the trial balance</h4>
        <p>{journeyExplanation(paper)}</p>
        <table>
          <tbody>
            {loanJourney(paper, item).map((l) => {
              const target = targets[bucketOf[l.label] ?? 'other'];
              return (
                <tr key={l.label} className={`bp-mark-${l.tint}`}>
                  <th scope="row">{l.label}</th>
                  <td>{l.detail}</td>
                  <td className="num">{l.amount === null ? '' : money(l.amount)}</td>
                  <td>{l.mark}</td>
                  <td>
                    {target !== undefined && bucketOf[l.label] !== undefined && (
                      <button type="button" className="tp-link" onClick={() => setFocused(`row-${target}`)}>
                        General ledger lines
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </section>

      {lines !== null && <ItemLedgerLines lines={viewLines} focusedId={focused} showDate={dayMonthYear} />}

      <section className="bp-calculated-letter">
        <p>Preparing the PDF records drafting only. Sending, return, review and resolution stay separate.</p>
        <TextField label="Addressee" value={work.addressee} disabled={disabled} onChange={(v) => onLoanChange((l) => (l ? { ...l, addressee: v } : l))} />
        <TextField
          label="Reply directly to / independent delivery instructions"
          value={work.replyTo}
          disabled={disabled}
          onChange={(v) => onLoanChange((l) => (l ? { ...l, replyTo: v } : l))}
        />
        <button type="button" disabled={disabled} onClick={props.onPrepareLetter}>
          Prepare confirmation PDF
        </button>
      </section>
    </section>
  );
}

function ResultPanel({ paper, item, work, current, borrowing, payable }: { paper: BalancePaper; item: BalanceItem; work: LoanWork; current: boolean; borrowing: string; payable: boolean }) {
  const r = work.result!;
  const moved = current ? principalMovementsInYear(paper, item) : null;
  const accrued = current ? closingAccruedInterest(paper, item) : null;
  const principal = exactCents(r.principal);
  const total = exactCents(r.total);
  const book = exactCents(item.closing);
  const noTerms = `Needs repayment terms. Ledvik will not treat ${borrowing} as repayable on demand, or as wholly non-current, until you choose.`;
  const accruedText = accrued?.state === 'ready' ? `${randAmount(accrued.accrued)} \u2014 From the ledger` : 'Needs the general ledger';
  const opening = exactCents(work.draft.verifiedBalance);
  const outcome = r.classification.split(';')[0]?.trim() ?? '';
  const rows: [string, string][] = payable
    ? [
        ['Amount owed at the start', randAmount(opening)],
        ['Borrowed this year', moved ? randAmount(-(exactCents(moved.additions) ?? 0n)) : 'Unknown'],
        ['Repaid this year', moved ? randAmount(exactCents(moved.repayments) ?? 0n) : 'Unknown'],
        ['Amount still owed', randAmount(principal === null ? null : -principal)],
        ['Interest if nothing was paid', randAmount(exactCents(r.accruedInterest) === null ? null : -exactCents(r.accruedInterest)!)],
        ['Closing accrued interest', accruedText],
        ['Total still owed', randAmount(total === null ? null : -total)],
        ['Trial balance, as an amount owed', randAmount(book === null ? null : -book)],
        ['Trial balance less the amount still owed', agrees(book === null || principal === null ? null : principal - book)],
      ]
    : [
        ['Opening principal', randAmount(opening)],
        ['Additions', moved ? money(moved.additions) : 'Unknown'],
        ['Repayments', moved ? money(moved.repayments) : 'Unknown'],
        ['Closing principal', money(r.principal)],
        ['Interest if nothing was settled', money(r.accruedInterest)],
        ['Closing accrued interest', accruedText],
        ['Closing total', money(r.total)],
        ['Book balance', money(item.closing)],
        ['Book balance less closing principal', agrees(book === null || principal === null ? null : book - principal)],
        ['Difference to the book balance (principal plus interest if nothing was settled)', agrees(r.difference === null ? null : exactCents(r.difference))],
      ];
  let compare = '';
  if (payable) {
    const owedTb = book === null ? null : -book;
    const owedTotal = total === null ? null : -total;
    if (owedTb === null || owedTotal === null) compare = 'The trial balance or the total is not an exact amount, so they are not compared.';
    else if (owedTb === owedTotal) compare = 'Agrees to the cent. The trial balance matches the amount still owed plus interest if nothing was paid.';
    else if (owedTb < owedTotal)
      compare = `The books show ${randAmount(owedTotal - owedTb)} less owed than the amount still owed plus interest if nothing was paid. The interest is often on another account.`;
    else compare = `The books show ${randAmount(owedTb - owedTotal)} more owed than the amount still owed plus interest if nothing was paid.`;
  }
  return (
    <section className="bp-result">
      <h4>{resultLabel(paper, item)}</h4>
      {payable && (
        <p>
          A credit is shown here as a positive amount still owed. A debit is shown as a negative amount owed, an overpayment / debit balance. The saved calculation
          keeps the signed figure.
        </p>
      )}
      {payable && book !== null && book > 0n && <p>{`The trial balance on this account is a debit of ${randAmount(book)}, shown as ${randAmount(-book)}.`}</p>}
      <dl>
        {rows.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {payable && <p>{compare}</p>}
      <p>{`Calculation reference: ${r.reference}`}</p>
      {work.draft.repaymentChoice === '' ? (
        <p>{noTerms}</p>
      ) : payable ? (
        <div>
          <h5>Current and non-current</h5>
          <p>{outcomeWords[outcome] ?? (outcome === '' ? 'The split could not be read from the calculation.' : 'Check the repayment terms before you use this split.')}</p>
        </div>
      ) : (
        <div>
          <h5>Current and non-current split</h5>
          <p>{r.classification}</p>
        </div>
      )}
    </section>
  );
}

function InterestForYear({ paper, item, work }: { paper: BalancePaper; item: BalanceItem; work: LoanWork }) {
  const position = interestForTheYear(paper, item);
  if (position === null) return null;
  if ('problem' in position) {
    return (
      <section className="bp-interest">
        <h4>Interest for the year</h4>
        <p>{position.problem}</p>
      </section>
    );
  }
  const state = position.compared === null ? 'Nothing to compare yet' : position.difference === 0n ? 'Agrees to the cent' : 'Difference to explain';
  const ledger = position.ledger;
  return (
    <section className="bp-interest">
      <h4>Interest for the year</h4>
      <p>{`${displayDate(position.from)} to ${displayDate(position.to)}`}</p>
      <p>
        <strong>{state}</strong>
      </p>
      <dl>
        <div>
          <dt>{position.comparedWith === 'books' ? 'In the book roll-forward' : 'Already in the ledger'}</dt>
          <dd>
            {position.compared === null
              ? 'No interest lines found, and none typed in the roll-forward'
              : `${randAmount(position.compared)} \u00b7 ${
                  position.comparedWith === 'books'
                    ? 'The Interest figure typed in the book roll-forward'
                    : `${ledger!.entries.length} ledger lines, agreed by you${ledger!.agreed ? '' : ', list not yet agreed'}`
                }`}
          </dd>
        </div>
        <div>
          <dt>Worked out from the terms</dt>
          <dd>{`${randAmount(position.recalculated)} \u00b7 ${termsSummary(work)}`}</dd>
        </div>
        <div>
          <dt>Difference</dt>
          <dd>{`${randAmount(position.difference)} \u00b7 Books less worked out`}</dd>
        </div>
      </dl>
      {!position.wholeYear && <p>{partYearNote}</p>}
      {position.comparedWith !== 'ledger' && <p>If the interest is booked to another account, type it in the book roll-forward above (Interest) and it will be compared here.</p>}
      {ledger && !ledger.agreed && <p>The ledger interest list has not been agreed yet. Review the GL reading again and agree it.</p>}
      {ledger && ledger.entries.length > 0 && (
        <table>
          <caption>The ledger lines counted as interest</caption>
          <thead>
            <tr>
              <th>Row</th>
              <th>Date</th>
              <th>Description</th>
              <th>Amount</th>
            </tr>
          </thead>
          <tbody>
            {ledger.entries.map((e) => (
              <tr key={`${e.account ?? ''}-${e.sourceRow}`}>
                <td>{e.sourceRow}</td>
                <td>{dayMonthYear(e.date)}</td>
                <td>{`${e.description}${e.account ? ` \u00b7 account ${e.account}` : ''}`}</td>
                <td className="num">{money(e.amount)}</td>
              </tr>
            ))}
            <tr>
              <td colSpan={3}>Total</td>
              <td className="num">{randAmount(ledger.total)}</td>
            </tr>
          </tbody>
        </table>
      )}
      <p>
        A recalculation from the terms you confirmed, as a guide for your own judgement. It is not a posting. Rate changes, compounding and daily rounding follow
        the Loan Book rules.
      </p>
    </section>
  );
}
