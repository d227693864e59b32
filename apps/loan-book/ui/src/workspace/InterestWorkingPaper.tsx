// The interest tab's working paper under its figures: the segments grouped
// by month, each month opening onto its segment rows with the rate's
// source, and the current / non-current split at the reporting date.

import {
  formatCents, formatDateLong, formatRatePercent, interestTermsInForce, monthlyInterestSummary, outcomeSentences, roundingNote,
  segmentRateSource, segmentWorkingRow,
  type Loan, type LoanCalculation, type RateRecord,
} from '@ledvik/ui-shared/loan-model';
import { displayDate } from '@ledvik/ui-shared/display';

const rand = (cents: bigint) => `R ${formatCents(cents)}`;
const bucketLabel = { current: 'Current', 'non-current': 'Non-current', arrears: 'Arrears (current)' } as const;

export interface InterestWorkingPaperProps {
  loan: Loan;
  calculation: LoanCalculation;
  primeRates: readonly RateRecord[];
  officialRates: readonly RateRecord[];
}

export function InterestWorkingPaper({ loan, calculation, primeRates, officialRates }: InterestWorkingPaperProps) {
  const segments = calculation.interest.segments;
  const groups = monthlyInterestSummary(segments);
  const terms = interestTermsInForce(loan.termVersions, calculation.periodEnd);
  const rounding = terms === null ? null : roundingNote(terms.accrualFrequency, segments.length);
  const split = calculation.classification;
  return (
    <>
      <section className="interest-months">
        <h3>Interest by month</h3>
        {rounding !== null && <p className="hint">{rounding}</p>}
        {groups.length === 0 ? <p>No interest segment falls in this period.</p> : groups.map((g) => (
          <details key={g.key} data-month={g.key}>
            <summary>
              <strong>{g.label}</strong> · {formatDateLong(g.coveredStart)} to {formatDateLong(g.coveredEnd)} · {g.dayCount} {g.dayCount === 1 ? 'day' : 'days'}
              {' '}· opening {rand(g.openingBalanceCents)} · interest {rand(g.interestCents)} · capitalised {rand(g.capitalizedCents)} · closing {rand(g.closingBalanceCents)}
              {' '}· {g.rates.map((r) => `${formatRatePercent(r)}%`).join(', ')} · {g.bases.join(', ')}
            </summary>
            <table className="interest-segments">
              <thead>
                <tr>
                  <th>#</th><th>From</th><th>To</th><th>Opening balance</th><th>Movement</th><th>Balance used</th><th>Rate</th><th>Rate source</th>
                  <th>Days</th><th>Basis</th><th>Interest</th><th>Capitalised</th><th>Closing balance</th>
                </tr>
              </thead>
              <tbody>
                {g.segments.map((s) => {
                  const source = segmentRateSource(s, loan.termVersions, primeRates, officialRates);
                  const row = segmentWorkingRow(s, `${source.chargedPercent}%`);
                  return (
                    <tr key={row.sequence}>
                      <td>{row.sequence}</td><td>{displayDate(row.periodStart)}</td><td>{displayDate(row.periodEnd)}</td><td>{rand(row.openingBalanceCents)}</td>
                      <td>{row.movementDescription || '—'}</td><td>{rand(row.balanceUsedCents)}</td><td>{row.ratePercent}</td>
                      <td>{source.label}{source.capitalizationLabel !== null ? ` · capitalised ${source.capitalizationLabel}` : ''}</td>
                      <td>{row.dayCount}</td><td>{row.basis}</td><td>{rand(row.interestCents)}</td><td>{rand(row.capitalizedCents)}</td><td>{rand(row.closingBalanceCents)}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </details>
        ))}
      </section>
      <section className="classification" data-testid="classification">
        <h3>Current / non-current at {formatDateLong(split.reportingDate)}</h3>
        <p>{outcomeSentences[split.outcome]}</p>
        {split.outcome === 'review-required' ? <p className="warning">{split.reviewReason}</p> : (
          <dl>
            <dt>Current capital</dt><dd>{rand(split.currentCapitalCents ?? 0n)}</dd>
            <dt>Non-current capital</dt><dd>{rand(split.nonCurrentCapitalCents ?? 0n)}</dd>
          </dl>
        )}
        <p className="hint">The twelve months after the reporting date run from {formatDateLong(split.windowStart)} to {formatDateLong(split.windowEnd)}.</p>
        {split.contributions.length > 0 && (
          <ul>{split.contributions.map((c, i) => <li key={i}>{bucketLabel[c.bucket]} · {rand(c.capitalCents)} · {c.explanation}</li>)}</ul>
        )}
        {split.accruedInterestMemoCents !== 0n && (
          <p className="hint">Accrued interest of {rand(split.accruedInterestMemoCents)} is not part of the capital split.</p>
        )}
      </section>
    </>
  );
}
