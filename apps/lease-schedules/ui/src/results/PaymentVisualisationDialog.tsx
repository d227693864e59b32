// The read-only payment visualisation of a saved lease: the engine's
// schedule as stacked interest and capital bars under the closing
// liability, and as the table of exact posted amounts.

import { useEffect, useRef } from 'react';
import { Bar, CartesianGrid, ComposedChart, Legend, Line, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { formatMoney } from '../model/amounts';
import { ModalLayer } from '@ledvik/ui-shared/modal';
import type { AmortizationRow, LeaseInput } from '../records';
import { compactMoney, noScheduleText, showPointMarkers, visualisationInfoLines, visualisationSubtitle, visualisationTitle } from './visualisation';

export interface PaymentVisualisationDialogProps {
  open: boolean;
  input: LeaseInput;
  rows: readonly AmortizationRow[];
  currency?: string;
  onClose: () => void;
}

export function PaymentVisualisationDialog(props: PaymentVisualisationDialogProps) {
  const { open, onClose } = props;
  useEffect(() => {
    if (!open) return undefined;
    document.body.classList.add('lease-visualisation-open');
    return () => document.body.classList.remove('lease-visualisation-open');
  }, [open]);
  if (!open) return null;
  return (
    <ModalLayer onCancel={onClose}>
      <PaymentVisualisationPanel {...props} />
    </ModalLayer>
  );
}

/** The dialog's backdrop and content, as the modal layer shows them. */
export function PaymentVisualisationPanel({ input, rows, currency = 'ZAR', onClose }: Omit<PaymentVisualisationDialogProps, 'open'>) {
  const pressedOutside = useRef(false);
  const money = (value: number) => formatMoney(value, currency);
  return (
    <div
      className="lease-modal-backdrop"
      onPointerDown={(event) => (pressedOutside.current = event.target === event.currentTarget)}
      onPointerUp={(event) => {
        if (pressedOutside.current && event.target === event.currentTarget) onClose();
        pressedOutside.current = false;
      }}
    >
      <div className="lease-modal lease-visualisation" role="dialog" aria-modal="true" aria-labelledby="lease-visualisation-title" aria-describedby="lease-visualisation-subtitle">
        <header className="lease-visualisation__head">
          <p className="lease-overline">Engine schedule · read only</p>
          <h2 id="lease-visualisation-title">{visualisationTitle(input)}</h2>
          <p id="lease-visualisation-subtitle">{visualisationSubtitle(input, rows.length)}</p>
          <div className="lease-actions">
            <button type="button" onClick={() => window.print()}>
              Print visualisation
            </button>
            <button type="button" data-initial-focus aria-label="Close visualisation" onClick={onClose}>
              Close
            </button>
          </div>
        </header>
        {rows.length === 0 ? (
          <p>{noScheduleText}</p>
        ) : (
          <>
            <div className="lease-callout" role="note">
              {visualisationInfoLines(input, currency).map((line) => (
                <p key={line}>{line}</p>
              ))}
            </div>
            <section className="lease-panel">
              <h3>Interest vs capital over the term</h3>
              <p>Bars show the engine-posted split for each period. The line follows the engine’s closing lease liability.</p>
              <div className="lease-visualisation__chart" role="img" aria-label="Stacked interest and capital bars with closing lease liability line">
                <ResponsiveContainer width="100%" height={352} initialDimension={{ width: 640, height: 352 }}>
                  <ComposedChart data={rows as AmortizationRow[]} margin={{ top: 18, right: 24, left: 4, bottom: 6 }}>
                    <CartesianGrid vertical={false} />
                    <XAxis dataKey="periodLabel" minTickGap={24} interval="preserveStartEnd" tick={{ fontSize: 11 }} />
                    <YAxis yAxisId="left" width={64} tickFormatter={(v: number) => compactMoney(v, currency)} label={{ value: 'Per period', angle: -90, position: 'insideLeft' }} />
                    <YAxis yAxisId="right" orientation="right" width={64} tickFormatter={(v: number) => compactMoney(v, currency)} label={{ value: 'Closing liability', angle: 90, position: 'insideRight' }} />
                    <Tooltip formatter={(value) => money(Number(value))} />
                    <Legend iconType="circle" />
                    <Bar yAxisId="left" dataKey="interestExpense" name="Interest" stackId="split" fill="#25c2b0" isAnimationActive={false} />
                    <Bar yAxisId="left" dataKey="capitalRepayment" name="Capital" stackId="split" fill="#2563eb" radius={[3, 3, 0, 0]} isAnimationActive={false} />
                    <Line
                      yAxisId="right"
                      type="monotone"
                      dataKey="closingBalance"
                      name="Closing liability"
                      stroke="currentColor"
                      strokeWidth={2.5}
                      dot={showPointMarkers(rows)}
                      isAnimationActive={false}
                    />
                  </ComposedChart>
                </ResponsiveContainer>
              </div>
              <p>Values are displayed from the saved engine schedule. No balance, interest or capital amount is recalculated here.</p>
            </section>
            <section className="lease-panel">
              <header className="lease-panel__head">
                <h3>Liability payment schedule</h3>
                <span className="lease-tag">{currency}</span>
              </header>
              <p>Exact posted-cent rows from the engine result.</p>
              <div className="lease-table-scroll lease-table-scroll--tall">
                <table className="lease-table lease-table--sticky-head">
                  <thead>
                    <tr>
                      {['Period', 'Opening', 'Payment', 'Interest', 'Capital', 'Closing'].map((head) => (
                        <th key={head} scope="col">
                          {head}
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {rows.map((row) => (
                      <tr key={`${row.period}-${row.periodLabel}`}>
                        <td className="lease-ellipsis" title={row.periodLabel}>
                          {row.periodLabel}
                        </td>
                        <td className="lease-money">{money(row.openingBalance)}</td>
                        <td className="lease-money">{money(row.payment)}</td>
                        <td className="lease-money">{money(row.interestExpense)}</td>
                        <td className="lease-money">{money(row.capitalRepayment)}</td>
                        <td className="lease-money">{money(row.closingBalance)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            </section>
          </>
        )}
      </div>
    </div>
  );
}
