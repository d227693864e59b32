// The service allocation of a prepaid item: the supported method, cost and
// evidence, the dated deliveries, and the journey from the trial balance to
// the remaining benefit with each line's mark written out.

import { useState, type ReactNode } from 'react';

import { exactCents } from '../../paper/trialBalanceLines';
import type { BalanceItem, BalancePaper, ServiceAllocation } from '../rules/document';
import { randAmount } from '../rules/items';
import { firstLineOfBuckets, itemLedgerLines, type LedgerLineRow } from '../rules/ledgerLines';
import { prepaymentJourney, prepaymentLedgerTotals, type JourneyLine } from '../rules/prepayment';
import { AmountField } from './fields';
import { allocationOf } from './itemPage';
import { DateField } from '@ledvik/ui-shared/dates/field';

interface Props {
  paper: BalancePaper;
  item: BalanceItem;
  onEdit(change: (item: BalanceItem) => BalanceItem): void;
  /** The account's general ledger lines, when the window mounts them, landing on the focused line ("row-<n>"). */
  ledgerLines?: (focusedId: string | null) => ReactNode;
}

/** The ledger bucket behind a journey line that links to the general ledger lines. */
const lineBuckets: Readonly<Record<string, LedgerLineRow['bucket']>> = {
  Additions: 'advances',
  'Amounts that reduce the prepayment': 'repayments',
  'Interest wording on this account': 'interest',
};

const methods: readonly (readonly [ServiceAllocation['method'], string])[] = [
  ['', 'Choose supported method'],
  ['daily', 'Agreement supports equal daily service'],
  ['dated', 'Dated service deliveries / milestones'],
];

/** A journey amount as shown: "—" when blank; the reductions without their minus sign. */
export function journeyAmount(line: Pick<JourneyLine, 'label' | 'amount'>): string {
  const cents = line.amount === null ? null : exactCents(line.amount);
  if (cents === null) return '—';
  return randAmount(line.label === 'Amounts that reduce the prepayment' && cents < 0n ? -cents : cents);
}

export function ServiceAllocationSection({ paper, item, onEdit, ledgerLines }: Props) {
  const allocation = allocationOf(item);
  const setAllocation = (change: (a: ServiceAllocation) => ServiceAllocation) => onEdit((i) => ({ ...i, prepayment: change(allocationOf(i)) }));
  const setDelivery = (at: number, change: Partial<ServiceAllocation['allocations'][number]>) =>
    setAllocation((a) => ({ ...a, allocations: a.allocations.map((d, n) => (n === at ? { ...d, ...change } : d)) }));
  const journey = prepaymentJourney(paper, item, prepaymentLedgerTotals(paper, item));
  const [focused, setFocused] = useState<string | null>(null);
  const rows = ledgerLines ? itemLedgerLines(paper.ledger, item.accountCode, paper.kind) : null;
  const targets = rows === null ? {} : firstLineOfBuckets(rows);
  const targetOf = (label: string): number | undefined => {
    const bucket = lineBuckets[label];
    return bucket === undefined ? undefined : targets[bucket];
  };

  return (
    <section className="tp-card" aria-label="Service allocation">
      <h3>Service allocation</h3>
      <p className="wp-note">
        Use the delivery pattern the agreement supports. A refundable cash deposit is a financial asset, not a prepayment. Enter the service cost on the VAT basis the books use.
        No VAT is inferred.
      </p>
      <label className="tp-field">
        <span>Allocation method</span>
        <select
          aria-label="Allocation method"
          value={allocation.method}
          onChange={(e) => setAllocation((a) => ({ ...a, method: e.target.value as ServiceAllocation['method'] }))}
        >
          {methods.map(([v, text]) => (
            <option key={v} value={v}>
              {text}
            </option>
          ))}
        </select>
      </label>
      <AmountField label="Supported service cost" value={allocation.cost} onChange={(t) => setAllocation((a) => ({ ...a, cost: t }))} />
      <label className="tp-field">
        <span>Service cost and pattern evidence</span>
        <textarea aria-label="Service cost and pattern evidence" value={allocation.evidence} onChange={(e) => setAllocation((a) => ({ ...a, evidence: e.target.value }))} />
      </label>
      {allocation.method === 'dated' && (
        <>
          {allocation.allocations.map((d, n) => (
            <div key={d.id} className="bp-delivery" role="group" aria-label={`Delivery ${n + 1}`}>
              <DateField label={`Delivery ${n + 1} date`} value={d.date} onChange={(date) => setDelivery(n, { date })} />
              <AmountField label={`Delivery ${n + 1} amount`} value={d.amount} onChange={(t) => setDelivery(n, { amount: t })} />
              <label className="tp-field">
                <span>{`Delivery ${n + 1} evidence`}</span>
                <input aria-label={`Delivery ${n + 1} evidence`} value={d.evidence} onChange={(e) => setDelivery(n, { evidence: e.target.value })} />
              </label>
              <button type="button" onClick={() => setAllocation((a) => ({ ...a, allocations: a.allocations.filter((_, k) => k !== n) }))}>
                {`Remove delivery ${n + 1}`}
              </button>
            </div>
          ))}
          <button
            type="button"
            onClick={() => setAllocation((a) => ({ ...a, allocations: [...a.allocations, { id: crypto.randomUUID(), date: '', amount: '', evidence: '' }] }))}
          >
            Add service delivery
          </button>
        </>
      )}
      {ledgerLines?.(focused)}
      <h4>From the trial balance to the remaining benefit</h4>
      <p className="wp-note">Each row says where it came from. A tint is never the only signal: the mark is written out.</p>
      {journey.state === 'needs' ? (
        <p className="bp-journey-needs">{journey.detail}</p>
      ) : (
        <>
          <table className="wp-table bp-journey" aria-label="Prepayment journey">
            <thead>
              <tr>
                <th>Line</th>
                <th>Mark</th>
                <th className="num">Amount</th>
              </tr>
            </thead>
            <tbody>
              {journey.lines.map((l) => (
                <tr key={l.label} className={`bp-tint-${l.tint}`}>
                  <td>
                    <strong>{l.label}</strong>
                    <br />
                    <span>{l.detail}</span>
                    {targetOf(l.label) !== undefined && (
                      <>
                        {' '}
                        <button type="button" className="tp-link" onClick={() => setFocused(`row-${targetOf(l.label)}`)}>
                          General ledger lines
                        </button>
                      </>
                    )}
                  </td>
                  <td>{l.mark}</td>
                  <td className="num">{journeyAmount(l)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p className="wp-note bp-journey-basis">{journey.basis}</p>
        </>
      )}
    </section>
  );
}
