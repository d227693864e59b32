// The creditors paper's "Unrecorded liabilities" stage: the search window,
// the threshold, the payments import and one expandable row per payment.

import type { PaymentRow, TradePaper } from '../rules/document';
import type { WindowOperations } from '../window/windowParts';
import { Choice, TextArea, TextField, Tick } from '../../paper/controls';
import { ResponseControls, statusWords } from './controls';
import { atOrAboveThreshold, importPayments } from './paymentsImport';
import { formatAmount } from '../rules/tieOut';
import { displayDate } from '@ledvik/ui-shared/display';

interface Props {
  paper: TradePaper;
  ops: WindowOperations;
}

export function LiabilitiesStage({ paper, ops }: Props) {
  const l = paper.liabilities;
  const setL = (patch: Partial<TradePaper['liabilities']>) => ops.edit({ ...ops.paper(), liabilities: { ...ops.paper().liabilities, ...patch } });
  const setRow = (id: string, patch: Partial<PaymentRow>) =>
    setL({ rows: ops.paper().liabilities.rows.map((r) => (r.id === id ? { ...r, ...patch } : r)) });

  const importFile = () =>
    ops.run('Reading the payments', async () => {
      const p = ops.paper();
      const picked = await ops.api.pickPayments(p.kind, p.client, p.yearEnd);
      if (picked === null) return;
      const out = importPayments(ops.paper().liabilities, p.yearEnd, picked.name, picked.bytes);
      if (!out.ok) throw new Error(out.message);
      ops.edit({ ...ops.paper(), liabilities: out.liabilities });
    });

  return (
    <section className="tp-card" aria-label="Post-year-end payments search">
      <h2>Post-year-end payments search</h2>
      <p>
        This is a separate bank-payments population, including suppliers absent from the ageing. The threshold is explicit and inclusive. Every imported payment
        remains visible; threshold inclusion and manual selection do not complete testing.
      </p>
      <TextField label="Search start" type="date" value={l.start} onChange={(start) => setL({ start })} />
      <TextField label="Search end" type="date" value={l.end} onChange={(end) => setL({ end })} />
      <TextField label="Payments search threshold (inclusive)" value={l.threshold} onChange={(threshold) => setL({ threshold })} />
      <TextArea label="Bank population completeness and scope evidence" value={l.completeness} onChange={(completeness) => setL({ completeness })} />
      <p>
        {`CSV headings: Date,Supplier,Amount,Reference. Dates use YYYY-MM-DD and amounts use a decimal point, without grouping. Formula-like text remains inert.${
          l.sourceName === '' ? '' : ` ${l.sourceName}`
        }`}
      </p>
      <button type="button" disabled={l.rows.length > 0} onClick={importFile}>
        Import post-year-end payments CSV
      </button>
      <div aria-label="Payments">
        {l.rows.map((r) => {
          const words = atOrAboveThreshold(r.amount, l.threshold) ? 'At or above the threshold' : 'Below threshold or threshold unresolved';
          return (
            <details key={r.id} className="tp-procedure" data-payment={r.id}>
              <summary>{`${displayDate(r.date)} · ${r.supplier} · ${formatAmount(r.amount, 'display')} · ${words} · ${statusWords(r.response.status)}`}</summary>
              <Tick label="Selected for search testing" checked={r.selected} onChange={(selected) => setRow(r.id, { selected })} />
              <TextArea label="Service / supply period and invoice date" value={r.servicePeriod} onChange={(servicePeriod) => setRow(r.id, { servicePeriod })} />
              <Choice
                label="Recorded at year end"
                value={r.recordedAtYearEnd}
                options={[
                  ['unknown', 'Not assessed'],
                  ['yes', 'Yes — reference evidence below'],
                  ['no', 'No — consider accrual'],
                ]}
                onChange={(recordedAtYearEnd) => setRow(r.id, { recordedAtYearEnd })}
              />
              <TextArea label="Liability / accrual assessment and journal reference" value={r.liability} onChange={(liability) => setRow(r.id, { liability })} />
              <ResponseControls response={r.response} onChange={(response) => setRow(r.id, { response })} />
            </details>
          );
        })}
      </div>
    </section>
  );
}

