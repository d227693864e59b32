// The Official rate tab: the connected-person exposure of a receivable from
// a related party over the interest working paper's period, its gates with
// the answers that can be recorded onto the counterparty, the figures, the
// rate periods and the points left to the accountant's judgement.

import { useId } from 'react';
import {
  assessConnectedPerson, formatCents, formatDateLong, formatRatePercent, interestStartDate, parseRandAmount,
  type ConnectedExposure, type Counterparty, type Entity, type Gate, type Loan, type TaxRates,
} from '@ledvik/ui-shared/loan-model';
import { MoneyInput } from '../dialogs/MoneyInput';
import { failureText } from '@ledvik/ui-shared/failure';

/** The exemption box's first value: R100 000 for a natural person, R10 000 otherwise. */
export function defaultExemption(entity: Pick<Entity, 'entityType'>): string {
  return entity.entityType === 'natural-person' ? '100000' : '10000';
}

/** The typed exemption in cents; empty or unreadable text counts as zero. */
export function exemptionCents(text: string): bigint {
  try {
    return text.trim() === '' ? 0n : parseRandAmount(text);
  } catch {
    return 0n;
  }
}

export type ExposureOutcome = { ok: true; exposure: ConnectedExposure } | { ok: false; message: string };

/** The exposure from the day after the verified date to the reporting date with the typed exemption. */
export function exposureOf(loan: Loan, entity: Entity, counterparty: Counterparty, rates: TaxRates, reportingDate: string, exemption: string): ExposureOutcome {
  try {
    return { ok: true, exposure: assessConnectedPerson(loan, entity, counterparty, rates, interestStartDate(loan), reportingDate, exemptionCents(exemption)) };
  } catch (error) {
    return { ok: false, message: failureText(error) };
  }
}

export function exposureHeading(exposure: ConnectedExposure): string {
  if (exposure.section === null) return 'No deemed amount arises';
  return exposure.section === 'section-64e4' ? 'Section 64E(4) — deemed dividend' : 'Section 7C — deemed donation';
}

const statusLabel: Record<Gate['status'], string> = { met: 'Met', 'not-met': 'Not met', unknown: 'Not recorded' };

/** The counterparty field an unknown gate's answer is recorded in, with its question. */
export function gateQuestion(gate: Gate): { field: 'connectedPerson' | 'naturalPersonInstigated'; question: string } | null {
  if (gate.status !== 'unknown') return null;
  if (gate.code === 'connected-person') return { field: 'connectedPerson', question: 'Connected person?' };
  if (gate.code === 'natural-person-instigated') return { field: 'naturalPersonInstigated', question: 'Provided by or at the instance of a natural person?' };
  return null;
}

const rand = (cents: bigint) => `R ${formatCents(cents)}`;

export interface OfficialRatePanelProps {
  outcome: ExposureOutcome;
  exemption: string;
  onExemption: (text: string) => void;
  onAnswer: (field: 'connectedPerson' | 'naturalPersonInstigated', answer: boolean) => void;
  saving: boolean;
}

export function OfficialRatePanel({ outcome, exemption, onExemption, onAnswer, saving }: OfficialRatePanelProps) {
  const id = useId();
  if (!outcome.ok) return <section><p className="field-error">{outcome.message}</p></section>;
  const { exposure } = outcome;
  const donation = exposure.section === 'section-7c';
  const result = exposure.result;
  return (
    <section className="official-rate">
      <p className="eyebrow">South African tax</p>
      <h2>{exposureHeading(exposure)}</h2>
      <p>{exposure.sectionReason}</p>
      {exposure.gates.length > 0 && (
        <ul className="gates">
          {exposure.gates.map((gate) => {
            const asked = gateQuestion(gate);
            return (
              <li key={gate.code} data-gate={gate.code}>
                <strong>{statusLabel[gate.status]}</strong> {gate.label}. <span className="hint">{gate.detail}</span>
                {asked !== null && (
                  <>
                    {' '}<label htmlFor={`${id}-${gate.code}`}>{asked.question}</label>
                    <select id={`${id}-${gate.code}`} value="" disabled={saving} onChange={(e) => onAnswer(asked.field, e.target.value === 'yes')}>
                      <option value="" disabled>Record the answer…</option>
                      <option value="yes">Yes</option>
                      <option value="no">No</option>
                    </select>
                  </>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {donation && (
        <>
          <label htmlFor={`${id}-exemption`}>Annual donations tax exemption available</label>
          <MoneyInput id={`${id}-exemption`} value={exemption} onCommit={onExemption} />
          <p className="hint">A per-donor aggregate across every donation in the year of assessment — R100 000 for a natural person, R10 000 otherwise — so Ledvik cannot know how much is left. Set what this donor still has.</p>
        </>
      )}
      {result !== null && (
        <dl className="exposure-figures">
          <dt>Interest at the official rate</dt><dd>{rand(result.officialInterestCents)}</dd>
          <dt>Interest actually incurred</dt><dd>{rand(result.actualInterestCents)}</dd>
          <dt>{donation ? 'Deemed donation' : 'Deemed dividend in specie'}</dt><dd>{rand(result.shortfallCents)}</dd>
          {donation && (
            <>
              <dt>Less: annual exemption</dt><dd>{rand(result.exemptionCents)}</dd>
              <dt>Subject to donations tax</dt><dd>{rand(result.taxableCents)}</dd>
            </>
          )}
          <dt>{donation ? 'Donations tax' : 'Dividends tax'} at {formatRatePercent(result.taxRateScaled)}%</dt><dd data-testid="exposure-tax">{rand(result.taxCents)}</dd>
          <dt>Deemed {donation ? 'made' : 'paid'}</dt><dd>{formatDateLong(result.deemedDate)}</dd>
          <dt>Payable to SARS by</dt><dd>{formatDateLong(result.payableBy)}</dd>
        </dl>
      )}
      {exposure.periodWarning !== null && <p className="warning">{exposure.periodWarning}</p>}
      {exposure.ratePeriods.length > 0 && (
        <>
          <table className="rate-periods">
            <thead><tr><th>From</th><th>To</th><th>Days</th><th>Balance</th><th>Official rate</th><th>Rate charged</th></tr></thead>
            <tbody>
              {exposure.ratePeriods.map((p) => (
                <tr key={p.from}>
                  <td>{formatDateLong(p.from)}</td><td>{formatDateLong(p.to)}</td><td>{p.dayCount}</td><td>{rand(p.balanceCents)}</td>
                  <td>{formatRatePercent(p.officialRateScaled)}%</td><td>{p.actualRateScaled === null ? 'No rate recorded' : `${formatRatePercent(p.actualRateScaled)}%`}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p className="hint">The two interest totals are separate exact calculations over the same capital walk, so this table shows which rates applied when rather than a third figure that would not foot to either.</p>
        </>
      )}
      {exposure.notes.length > 0 && (
        <>
          <h3>Yours to judge</h3>
          <ul>{exposure.notes.map((n) => <li key={n}>{n}</li>)}</ul>
        </>
      )}
    </section>
  );
}
