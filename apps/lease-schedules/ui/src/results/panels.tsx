// The panels that fill the result tabs: the amortisation schedule, the
// journals, the disclosure note with its tables and the VAT guidance. Every
// figure is the result's own, shown as money text.

import type { ReactNode } from 'react';
import { formatMoney } from '../model/amounts';
import { describePaymentSchedule, scheduleOf } from '../model/schedule';
import type { AmortizationRow, JournalEntry, LeaseDisclosureDetail, LeaseInput } from '../records';
import { isAboveZero, monthsPerPeriod, paymentDateForPeriod, periodEndDate, sumAmounts, terminalContractualTotal } from './outputs';
import { displayDate } from './readiness';
import { datesShownIn } from '@ledvik/ui-shared/display';

export function terminalLine(input: LeaseInput, currency: string, tail: string): string {
  const f = input.financial;
  return `Balloon payment ${formatMoney(f.balloonPayment ?? '0', currency)} · Guaranteed residual value ${formatMoney(f.guaranteedResidual ?? '0', currency)} · Terminal contractual total ${formatMoney(terminalContractualTotal(input), currency)}, ${tail}`;
}

export const unguaranteedLine = (input: LeaseInput, currency: string): string | null =>
  isAboveZero(input.financial.unguaranteedResidual)
    ? `Unguaranteed residual value ${formatMoney(input.financial.unguaranteedResidual ?? '0', currency)} is excluded from the lessee liability.`
    : null;

const amortisationHeads = ['Period', 'Date', 'Opening', 'Payment', 'Contingent rent', 'Total cash', 'Interest', 'Principal', 'Closing', 'ROU dep.', 'ROU NBV'];

export function AmortisationTable({ rows, currency, input }: { rows: readonly AmortizationRow[]; currency: string; input: LeaseInput }) {
  if (rows.length === 0) return <p>No amortisation schedule for expensed leases.</p>;
  const f = input.financial;
  const start = input.contract.startDate;
  const unguaranteed = unguaranteedLine(input, currency);
  const money = (value: number | string | undefined) => <td className="lease-money">{formatMoney(value ?? 0, currency)}</td>;
  return (
    <div className="lease-amortisation">
      <div className="lease-callout" role="note">
        <p>{describePaymentSchedule(scheduleOf(input))}</p>
        <p>{terminalLine(input, currency, 'included once in the final payment.')}</p>
        {unguaranteed ? <p>{unguaranteed}</p> : null}
      </div>
      <div className="lease-table-scroll">
        <table className="lease-table lease-table--amortisation">
          <thead>
            <tr>
              {amortisationHeads.map((head) => (
                <th key={head} scope="col">
                  {head}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => {
              const paid = paymentDateForPeriod(start, row.period, monthsPerPeriod(f.paymentInterval), f.paymentFrequency, f.firstPaymentDate);
              const ends = periodEndDate(start, row.period, f.paymentInterval);
              return (
                <tr key={`${row.period}-${row.periodLabel}`}>
                  <td>
                    {row.periodLabel}
                    {row.modificationNote ? <span className="lease-tag lease-tag--blue">{row.modificationNote}</span> : null}
                  </td>
                  <td>
                    {displayDate(paid)}
                    {ends !== '' && ends !== paid ? <small className="lease-period-end">Period ends {displayDate(ends)}</small> : null}
                  </td>
                  {money(row.openingBalance)}
                  {money(row.payment)}
                  {money(row.contingentRent ?? 0)}
                  {money(sumAmounts(row.payment, row.contingentRent))}
                  {money(row.interestExpense)}
                  {money(row.capitalRepayment)}
                  {money(row.closingBalance)}
                  {money(row.rouDepreciation)}
                  {money(row.rouCarryingAmount)}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </div>
  );
}

export const taxFootnote =
  'Book depreciation and interest on this lease are not the section 11(a) deduction. Capture the IFRS 16 lessee tax adjustment in the Tax Return Builder. This workbench does not compute tax.';

export function JournalList({ journals, currency, showTaxFootnote }: { journals: readonly JournalEntry[]; currency: string; showTaxFootnote: boolean }) {
  const cell = (value: number) => <td className="lease-money">{isAboveZero(value) ? formatMoney(value, currency) : '—'}</td>;
  return (
    <div className="lease-journals">
      {journals.map((journal, index) => (
        <section key={`${index}-${journal.title}`} className="lease-panel">
          <header className="lease-panel__head">
            <h3>{journal.title}</h3>
            {journal.periodLabel ? <span>{journal.periodLabel}</span> : null}
          </header>
          <div className="lease-table-scroll">
            <table className="lease-table lease-table--journal">
              <thead>
                <tr>
                  <th scope="col">Account</th>
                  <th scope="col">Debit</th>
                  <th scope="col">Credit</th>
                  <th scope="col">Narration</th>
                </tr>
              </thead>
              <tbody>
                {journal.lines.map((line, n) => (
                  <tr key={n}>
                    <td className="lease-sticky">{line.account}</td>
                    {cell(line.debit)}
                    {cell(line.credit)}
                    <td>{line.narration}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </section>
      ))}
      {showTaxFootnote ? (
        <p className="lease-callout" role="note">
          {taxFootnote}
        </p>
      ) : null}
    </div>
  );
}

export function VatGuidancePanel({ text }: { text: string }) {
  return (
    <section className="lease-panel">
      <h3>VAT treatment guidance</h3>
      <small>Indicative text only — confirm with your tax adviser.</small>
      <p className="lease-pre">{text}</p>
    </section>
  );
}

function AmountTable({ caption, heads, rows, currency }: { caption: string; heads: [string, string]; rows: Array<[string, number]>; currency: string }) {
  return (
    <table className="lease-table">
      <caption>{caption}</caption>
      <thead>
        <tr>
          <th scope="col">{heads[0]}</th>
          <th scope="col">{heads[1]}</th>
        </tr>
      </thead>
      <tbody>
        {rows.map(([label, amount]) => (
          <tr key={label}>
            <td>{label}</td>
            <td className="lease-money">{formatMoney(amount, currency)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

// A date or an amount as the note writes it: "2025-03-01", "R 1,234.56", "-R 0.50".
const noteToken = /-?R \d[\d,]*\.\d\d|\d{4}-\d\d-\d\d/g;

/** The note's text as it stands, each date and amount in it kept on one line. */
function KeptWhole({ text }: { text: string }) {
  const parts: ReactNode[] = [];
  let at = 0;
  for (const token of text.matchAll(noteToken)) {
    if (token.index > at) parts.push(text.slice(at, token.index));
    parts.push(
      <span key={token.index} className="lease-amount-text">
        {token[0]}
      </span>,
    );
    at = token.index + token[0].length;
  }
  parts.push(text.slice(at));
  return <>{parts}</>;
}

export function DisclosureNoteView({ note, detail, currency }: { note: string; detail: LeaseDisclosureDetail | null | undefined; currency: string }) {
  return (
    <div className="lease-disclosure">
      <section className="lease-panel">
        <h3>Financial statement note</h3>
        <p className="lease-pre">
          <KeptWhole text={datesShownIn(note)} />
        </p>
      </section>
      {detail ? (
        <section className="lease-panel">
          <h3>Disclosure tables</h3>
          <p>First reporting period after commencement — reporting date {displayDate(detail.reportingDate)}</p>
          <AmountTable
            caption="Right-of-use asset movement"
            heads={['', 'Amount']}
            currency={currency}
            rows={[
              ['At commencement', detail.rouMovement.atCommencement],
              ['Additions', detail.rouMovement.additions],
              ['Depreciation charge', detail.rouMovement.depreciation],
              ['At reporting date', detail.rouMovement.atReportingDate],
            ]}
          />
          <AmountTable
            caption="Lease liability split"
            heads={['Classification', 'Amount']}
            currency={currency}
            rows={[
              ['Total lease liability', detail.liabilitySplit.total],
              ['Current portion', detail.liabilitySplit.current],
              ['Non-current portion', detail.liabilitySplit.nonCurrent],
            ]}
          />
          {detail.maturityAnalysis.length > 0 ? (
            <AmountTable
              caption="Maturity analysis — undiscounted lease payments"
              heads={['Period', 'Payments']}
              currency={currency}
              rows={detail.maturityAnalysis.map((bucket) => [bucket.label, bucket.leaseLiability])}
            />
          ) : null}
        </section>
      ) : null}
    </div>
  );
}
