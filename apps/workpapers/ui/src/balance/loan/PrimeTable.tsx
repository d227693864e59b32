// The year's prime steps of a prime-linked loan: the prime in force on the
// period start and each built-in change after it, the loan rate at the
// margin, edits of a step's date or rate, and applying the changes as the
// loan's rate changes.

import { DateField } from '@ledvik/ui-shared/dates/field';
import { useState } from 'react';
import { parseRatePercent } from '@ledvik/ui-shared/loan-model';

import type { BalancePaper, LoanWork } from '../rules/document';
import { applyPrimeChanges, applyPrimeQuestion, noPrimeTableMessage, primeRateChanges, primeSteps, ratePercentText } from '../rules/loan';
import type { LoanUpdate } from './LoanPanel';
import { displayDate } from '@ledvik/ui-shared/display';

type Override = NonNullable<LoanWork['primeOverrides']>[number];

const scaled = (text: string): bigint | null => {
  try {
    return text.trim() === '' ? null : parseRatePercent(text);
  } catch {
    return null;
  }
};

export function PrimeTable({ paper, work, onLoanChange, newId }: { paper: BalancePaper; work: LoanWork; onLoanChange(u: LoanUpdate): void; newId(): string }) {
  const [asking, setAsking] = useState<string | null>(null);
  const steps = primeSteps(paper.periodStart, paper.yearEnd);
  const less = work.draft.primeMarginDirection === 'less';
  const margin = scaled(work.draft.ratePercent);
  const marginText = margin === null ? '' : `${less ? '-' : '+'}${ratePercentText(margin < 0n ? -margin : margin)}`;
  const loanRate = (prime: string): string => {
    if (margin === null) return '';
    const p = parseRatePercent(prime);
    const r = less ? p - margin : p + margin;
    return ratePercentText(r < 0n ? 0n : r);
  };
  const edit = (stepDate: string, field: 'date' | 'loanRate', value: string) =>
    onLoanChange((l) => {
      if (!l) return l;
      const others = (l.primeOverrides ?? []).filter((o) => o.stepDate !== stepDate);
      const was: Override = (l.primeOverrides ?? []).find((o) => o.stepDate === stepDate) ?? { stepDate };
      const next: Override = { ...was };
      if (value.trim() === '') delete next[field];
      else next[field] = value;
      const kept = next.date === undefined && next.loanRate === undefined ? others : [...others, next];
      return { ...l, primeOverrides: kept };
    });
  if (steps.length === 0) return <p className="tp-note">{noPrimeTableMessage}</p>;
  const changes = primeRateChanges(paper, work);
  const apply = () => {
    onLoanChange((l) => (l ? { ...l, rates: applyPrimeChanges(l.rates, primeRateChanges(paper, l), newId), confirmed: false } : l));
    setAsking(null);
  };
  return (
    <div className="bp-prime">
      <h4>Prime rate changes this year</h4>
      <table>
        <thead>
          <tr>
            <th>Effective date</th>
            <th>Prime %</th>
            <th>Margin</th>
            <th>Loan rate %</th>
          </tr>
        </thead>
        <tbody>
          {steps.map((s) => {
            const o = work.primeOverrides?.find((x) => x.stepDate === s.date);
            const rate = loanRate(s.primePercent);
            return (
              <tr key={s.date}>
                <td>
                  <DateField label={`Effective date ${displayDate(s.date)}`} value={o?.date ?? s.date} onChange={(date) => edit(s.date, 'date', date === s.date ? '' : date)} />
                  {o?.date !== undefined && <span title={displayDate(s.date)}> edited</span>}
                </td>
                <td>{s.primePercent}</td>
                <td>{marginText}</td>
                <td>
                  <input aria-label={`Loan rate ${displayDate(s.date)}`} value={o?.loanRate ?? rate} onChange={(e) => edit(s.date, 'loanRate', e.target.value === rate ? '' : e.target.value)} />
                  {o?.loanRate !== undefined && <span title={rate}> edited</span>}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <button type="button" onClick={() => setAsking(applyPrimeQuestion(changes, less))}>
        Apply all prime changes in the year
      </button>
      {asking !== null && (
        <div role="dialog" className="tp-dialog">
          <p>{asking}</p>
          {changes.length > 0 ? (
            <>
              <button type="button" onClick={apply}>
                Apply all prime changes
              </button>
              <button type="button" onClick={() => setAsking(null)}>
                Leave the schedule unchanged
              </button>
            </>
          ) : (
            <button type="button" onClick={() => setAsking(null)}>
              Close
            </button>
          )}
        </div>
      )}
    </div>
  );
}
