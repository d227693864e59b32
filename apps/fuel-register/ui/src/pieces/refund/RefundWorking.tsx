// The VAT201 screen's refund rate field and the dated refund working: the
// slices of the period priced at their dated rates, the estimate rounded
// once, and the VAT201 rate adjustment working with its policy.

import { useState, type Ref } from 'react';
import { randAmountText } from '@ledvik/ui-shared/decimal';
import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import { litresText } from '../../rules/ledger/units';
import { calculationPolicy, VAT201_ADJUSTMENT_BASIS } from '../../rules/refunds/calculationPolicy';
import type { ClaimSummary } from '../../rules/refunds/claimSummary';
import { enterPeriodRate, fixedText, ruleSinceText } from '../../rules/refunds/rates';
import './refund.css';
import { displayDate } from '@ledvik/ui-shared/display';

export const rand = (amount: number): string => randAmountText(fixedText(amount, 2));
const L = (litres: number) => litresText(Math.round(litres * 1000), 3);
const dates = (s: { startDate: string; endDate: string }) => `${displayDate(s.startDate)} to ${displayDate(s.endDate)}`;

export interface RefundWorkingProps {
  doc: DieselDocument;
  updateDoc: (change: (latest: DieselDocument) => DieselDocument) => void;
  period: ClaimPeriod;
  summary: ClaimSummary;
}

export function RefundRateField({ doc, updateDoc, period, summary, inputRef }: RefundWorkingProps & { inputRef?: Ref<HTMLInputElement> }) {
  const [typed, setTyped] = useState<string | null>(null);
  const since = ruleSinceText(doc.rateRules, period.startDate);
  return (
    <div className="fuel-rate-field">
      <label>
        Refund rate (R per eligible litre)
        <input
          ref={inputRef}
          type="number"
          min={0}
          max={1000}
          step={0.01}
          placeholder="e.g. 5.85"
          disabled={period.status === 'Locked'}
          value={typed ?? String(summary.refundRate)}
          onChange={(e) => {
            const text = e.target.value;
            setTyped(text);
            updateDoc((latest) => enterPeriodRate(latest, period.startDate || undefined, text));
          }}
          onBlur={() => setTyped(null)}
        />
      </label>
      {since && <span className="fuel-hint">{since}</span>}
    </div>
  );
}

export function DatedRefundWorking({ summary }: { summary: ClaimSummary }) {
  const calc = summary.rateCalculation;
  const adj = calc.vat201Adjustment;
  return (
    <section className="fuel-dated-refund" aria-labelledby="fuel-dated-refund-title">
      <h3 id="fuel-dated-refund-title">Dated refund calculation</h3>
      <table>
        <thead>
          <tr>
            <th>Dates</th>
            <th>Eligible litres</th>
            <th>Rate (R/L)</th>
            <th>Refund</th>
          </tr>
        </thead>
        <tbody>
          {calc.slices.map((s) => (
            <tr key={s.startDate}>
              <td>{dates(s)}</td>
              <td>{L(s.eligibleIssueLitres)}</td>
              <td>{s.error ? 'Rate missing / review' : fixedText(s.rate, 4)}</td>
              <td>{rand(s.refundAmount)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p>
        {`Estimated refund: ${rand(calc.estimatedRefundAmount)}. Rounded once after summing dated eligible allocations.`}
        {calc.roundingAdjustment !== 0 && ` Displayed slice rounding difference: ${rand(calc.roundingAdjustment)}.`}
      </p>
      {calc.errors.map((e, i) => (
        <p key={i} role="alert">
          {e}
        </p>
      ))}
      <h3>VAT201 rate adjustment working</h3>
      {adj ? (
        <>
          <p>{`Reference rate at ${displayDate(adj.referenceDate)}: R ${fixedText(adj.referenceRate, 4)} / L.`}</p>
          <table>
            <thead>
              <tr>
                <th>Dates</th>
                <th>Factor</th>
                <th>Total used</th>
                <th>Non-eligible</th>
                <th>Adjusted total</th>
                <th>Adjusted non-eligible</th>
              </tr>
            </thead>
            <tbody>
              {adj.lines.map((line) => (
                <tr key={line.startDate}>
                  <td>{dates(line)}</td>
                  <td>{fixedText(line.factor, 5)}</td>
                  <td>{L(line.totalUsedLitres)}</td>
                  <td>{L(line.nonEligibleLitres)}</td>
                  <td>{L(line.adjustedTotalUsedLitres)}</td>
                  <td>{L(line.adjustedNonEligibleLitres)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p>{`Adjusted total ${L(adj.adjustedTotalUsedLitres)} − non-eligible ${L(adj.adjustedNonEligibleLitres)} = ${L(adj.adjustedEligibleLitres)}. Adjusted refund: ${rand(adj.refundAmount)}. Difference from dated estimate: ${rand(adj.differenceFromDatedEstimate)}.`}</p>
        </>
      ) : (
        <p>Complete dated rates and resolve all issue allocations before using VAT201 adjustment working.</p>
      )}
      <p className="fuel-hint">{VAT201_ADJUSTMENT_BASIS}</p>
      <a href={calculationPolicy.address} target="_blank" rel="noreferrer">
        SARS calculation policy
      </a>
    </section>
  );
}
