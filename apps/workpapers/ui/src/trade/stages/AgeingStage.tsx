// The "This year's analysis" stage: this year's balances with their marks,
// the buckets and the recast, the import with its confirmations, the tie
// to the control and the scope confirmation.

import { useState } from 'react';

import { ageingBuckets, bucketShare, recastAgeing, straddleNote, uncertainAgeNote } from '../rules/ageing';
import { replaceTradeSource, type TradePaper } from '../rules/document';
import { residualParties, tradeParties, type Party } from '../rules/sampleSelection';
import { ageingTie, ageingTotal, controlAmount, displayCurrency, formatAmount, isCurrencyCode, reconcilingNote } from '../rules/tieOut';
import { centsText } from '../../paper/amounts';
import type { WindowOperations } from '../window/windowParts';
import { currencyChoices } from '../../paper/currencies';
import { Choice, TextArea, TextField, Tick } from '../../paper/controls';
import { AmountInput } from './controls';
import { CheckedField } from '../../shared/entry/CheckedField';
import { dayCountEntry } from '../../shared/entry/entryChecks';
import { displayDate } from '@ledvik/ui-shared/display';

interface Props {
  paper: TradePaper;
  ops: WindowOperations;
}

export interface AgeingImportOptions {
  sheet: string;
  asOf: string;
  currency: string;
  side: string;
  basis: string;
  scale: string;
  dateOrder: string;
  reconfirmed: boolean;
}

export const noImportOptions: AgeingImportOptions = { sheet: '', asOf: '', currency: '', side: '', basis: '', scale: '', dateOrder: 'strict', reconfirmed: false };

export const reconfirmRefusal = 'Reconfirm the date and scale overrides for the next source before importing.';

/** Whether the options carry an override that needs the reconfirmation tick. */
export const needsReconfirmation = (o: AgeingImportOptions): boolean => o.scale !== '' || o.asOf !== '' || o.dateOrder !== 'strict';

/** The reader options of an import, or the refusal that stops it before the file dialog. */
export function readerOptions(o: AgeingImportOptions, longDays: number) {
  if (needsReconfirmation(o) && !o.reconfirmed) return { ok: false as const, message: reconfirmRefusal };
  const reviewed: Record<string, unknown> = {};
  if (o.asOf !== '') reviewed.as_of = o.asOf;
  if (o.currency !== '') reviewed.currency = o.currency;
  if (o.side !== '') reviewed.side = o.side;
  if (o.basis !== '') reviewed.age_basis = o.basis;
  if (o.scale !== '') reviewed.scale = Number(o.scale);
  return { ok: true as const, value: { sheet: o.sheet, thresholdDays: longDays, dateOrder: o.dateOrder, reviewed } };
}

/** The marks a party shows, and the one its row is coloured by. */
export function partyMarks(party: Party): string[] {
  const marks: string[] = [];
  if (party.flags.includes('Material')) marks.push('Material');
  if (party.flags.includes('Opposite sign')) marks.push('Negative');
  if (party.flags.includes('Long outstanding')) marks.push('Long outstanding');
  if (party.flags.includes('Related party') || (party.flags as string[]).includes('Related-party review')) marks.push('Related');
  if (marks.length > 0) return marks;
  if (party.flags.length === 0) return ['Remaining'];
  return party.flags.length === 1 && party.flags[0] === 'Zero balance' ? ['Zero'] : ['Needs review'];
}

const words = (finding: unknown): string => {
  if (typeof finding === 'string') return finding;
  if (typeof finding === 'object' && finding !== null) {
    const f = finding as Record<string, unknown>;
    for (const key of ['message', 'sentence', 'text', 'reason', 'code']) if (typeof f[key] === 'string') return f[key] as string;
  }
  return JSON.stringify(finding);
};

const statusWords = (status: unknown): string => (status === 'reconciled' ? 'Reconciled' : status === 'review_required' ? 'Needs review' : String(status ?? ''));

export function Legend() {
  return (
    <ul className="wp-legend" aria-label="Colour legend">
      {['Long outstanding', 'Negative', 'Material', 'Related', 'Needs review'].map((m) => (
        <li key={m} data-mark={m}>
          {m}
        </li>
      ))}
    </ul>
  );
}

function Balances({ paper }: { paper: TradePaper }) {
  const parties = tradeParties(paper);
  const report = paper.source!.report;
  const marked = parties.map((p) => ({ party: p, marks: partyMarks(p) }));
  const count = (mark: string) => marked.filter((m) => m.marks.includes(mark)).length;
  const remaining = count('Remaining');
  const sampled = residualParties(paper).length;
  const currency = displayCurrency(paper);
  const buckets = ageingBuckets(report);
  const total = ageingTotal(paper);
  const recast = recastAgeing(report);
  const straddle = straddleNote(report.records);
  const uncertain = uncertainAgeNote(report.records, paper.longDays);
  const yes = (v: boolean) => (v ? 'Yes' : 'No');
  return (
    <section className="tp-card" aria-label="This year's balances">
      <h2>This year's balances</h2>
      <p>{`${count('Material')} material · ${count('Negative')} negative · ${count('Long outstanding')} long outstanding · ${count('Related')} related · ${remaining} remaining`}</p>
      <Legend />
      <table className="wp-table" aria-label="Balances">
        <thead>
          <tr>
            <th>Party</th>
            <th>Mark</th>
            <th>{currency === null ? 'Amount' : `Amount · ${currency}`}</th>
          </tr>
        </thead>
        <tbody>
          {marked.map(({ party, marks }) => (
            <tr key={party.id} data-mark={marks[0]}>
              <td>{`${party.code} · ${party.name}`}</td>
              <td>{marks.join(', ')}</td>
              <td>{party.total === '' ? '—' : formatAmount(party.total, 'display')}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <table className="wp-table" aria-label="Ageing buckets">
        <thead>
          <tr>
            <th>Bucket</th>
            <th>Amount</th>
            <th>Share</th>
          </tr>
        </thead>
        <tbody>
          {buckets.map((b) => (
            <tr key={b.key}>
              <td>{b.label}</td>
              <td>{b.uncertain || b.amount === null ? 'Uncertain' : formatAmount(centsText(b.amount), 'display')}</td>
              <td>{(() => {
                const share = bucketShare(b.amount, total);
                return share === null ? '—' : `${share}%`;
              })()}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {straddle !== '' && <p>{straddle}</p>}
      {uncertain !== null && <p>{uncertain.detail}</p>}
      <section aria-label="Recast">
        <h3>Recast</h3>
        <p>{recast.headline}</p>
        <p>{`Each row's buckets add to its Total: ${yes(recast.rowsAddUp)}`}</p>
        <p>{`The column totals add to the grand total: ${yes(recast.columnsAddUp)}`}</p>
        <p>{`The grand total agrees to the file's Total row: ${yes(recast.totalRowAgrees)}`}</p>
        {recast.breaks.length > 0 && (
          <table className="wp-table">
            <thead>
              <tr>
                <th>Where</th>
                <th>Difference</th>
              </tr>
            </thead>
            <tbody>
              {recast.breaks.map((b, i) => (
                <tr key={i}>
                  <td>{b.where}</td>
                  <td>{b.detail}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      <p>{sampled === 0 ? 'Nothing is left for the random sample.' : `${sampled} remaining ${sampled === 1 ? 'balance goes' : 'balances go'} through the random sample.`}</p>
    </section>
  );
}

function ImportCard({ paper, ops }: Props) {
  const [options, setOptionsState] = useState<AgeingImportOptions>(noImportOptions);
  // Changing a confirmation clears the reconfirmation tick; the sheet is not a confirmation.
  const setOption = (patch: Partial<AgeingImportOptions>) =>
    setOptionsState((o) => ({ ...o, ...patch, reconfirmed: 'reconfirmed' in patch ? !!patch.reconfirmed : 'sheet' in patch ? o.reconfirmed : false }));
  const source = paper.source;
  const report = source?.report;

  const importAgeing = () => {
    const request = readerOptions(options, paper.longDays);
    if (!request.ok) {
      ops.setError(request.message);
      return;
    }
    ops.run('Reading the age analysis…', async () => {
      const read = await ops.api.importAgeing(ops.paper(), request.value);
      if (read === null) return;
      const replaced = replaceTradeSource(ops.paper(), read);
      if (!replaced.ok) throw new Error(replaced.message);
      const hadCurrency = isCurrencyCode(ops.paper().scope.currency.trim().toUpperCase());
      ops.edit(replaced.paper);
      ops.afterImport(read);
      ops.setMessage(hadCurrency ? "This year's analysis is in. The currency stays. Check the tie." : "This year's analysis is in.");
    });
  };

  const findings = report === undefined ? [] : [...report.issues, ...((report.review_reasons as unknown[] | undefined) ?? []), ...report.warnings];
  const rows = report?.records.length ?? 0;
  return (
    <section className="tp-card" aria-label="This year's analysis">
      <h2>This year's analysis</h2>
      <p>XLSX, XLS, CSV, TSV, delimited TXT and ruled TXT/PRN. PDF, scans and unruled print reports are unsupported. One sheet per import; no silent combination.</p>
      <TextField label="Sheet (blank for single supported sheet)" value={options.sheet} onChange={(sheet) => setOption({ sheet })} />
      <CheckedField
        className="tp-field"
        label="Long-outstanding threshold in days"
        value={String(paper.longDays)}
        check={dayCountEntry}
        onChange={(days) => ops.edit({ ...ops.paper(), longDays: days === '' ? 0 : Number(days) })}
      />
      <details>
        <summary>Optional source confirmations — supply only facts you have reviewed</summary>
        <p>These confirmations are retained with the reading. Conflicting source evidence still stops for review. Blank fields leave the reader’s uncertainty unchanged.</p>
        <TextField label="Confirmed as-at date" type="date" value={options.asOf} onChange={(asOf) => setOption({ asOf })} />
        <Choice label="Confirmed currency" value={options.currency} options={[['', 'Leave unset'], ...currencyChoices()]} onChange={(currency) => setOption({ currency })} />
        <Choice
          label="Confirmed report side"
          value={options.side}
          options={[
            ['', 'Not confirmed'],
            ['receivables', 'Trade debtors'],
            ['payables', 'Trade creditors'],
          ]}
          onChange={(side) => setOption({ side })}
        />
        <Choice
          label="Confirmed ageing basis"
          value={options.basis}
          options={[
            ['', 'Not confirmed'],
            ['due_date', 'Due date'],
            ['invoice_date', 'Invoice date'],
          ]}
          onChange={(basis) => setOption({ basis })}
        />
        <Choice
          label="Confirmed printed scale"
          value={options.scale}
          options={[
            ['', 'Not confirmed'],
            ['1', 'Units'],
            ['1000', 'Thousands'],
            ['1000000', 'Millions'],
          ]}
          onChange={(scale) => setOption({ scale })}
        />
        <Choice
          label="Date order review"
          value={options.dateOrder}
          options={[
            ['strict', 'Require source proof'],
            ['DMY', 'Confirmed day / month / year'],
            ['MDY', 'Confirmed month / day / year'],
          ]}
          onChange={(dateOrder) => setOption({ dateOrder })}
        />
        {needsReconfirmation(options) && (
          <Tick label="I reconfirm these date and scale overrides for the next source I choose." checked={options.reconfirmed} onChange={(reconfirmed) => setOption({ reconfirmed })} />
        )}
      </details>
      <p>These confirmations stay with the next file. The scope tick is cleared because the tie has changed, so check it again.</p>
      <p>Re-importing archives the earlier source, grouping inputs and procedure responses. Active balance testing starts blank.</p>
      <button type="button" onClick={importAgeing}>
        Import the age analysis
      </button>
      {source !== null && report !== undefined && (
        <>
          <p className="tp-source-line">
            {`${source.name} · ${statusWords(report.status)} · ${rows === 1 ? '1 row' : `${rows} rows`} · ${isCurrencyCode(report.currency) ? report.currency : 'No currency named'} · ${typeof report.as_of === 'string' ? displayDate(report.as_of) : 'No date'}`}
          </p>
          <details>
            <summary>File check and reader findings</summary>
            <p>{`File check: ${source.sha256}`}</p>
            {findings.length === 0 ? (
              <p>No reader findings.</p>
            ) : (
              <ul>
                {findings.map((f, i) => (
                  <li key={i}>{words(f)}</li>
                ))}
              </ul>
            )}
          </details>
        </>
      )}
      {paper.history.length > 0 && <p>{`${paper.history.length} archived imports and their procedure responses`}</p>}
    </section>
  );
}

function TieCard({ paper, ops }: Props) {
  const tie = ageingTie(paper);
  const note = reconcilingNote(paper);
  const ageing = ageingTotal(paper);
  const withLead = paper.tbLead !== undefined;
  const currency = displayCurrency(paper);
  const scope = paper.scope;
  const setScope = (patch: Partial<TradePaper['scope']>) => ops.edit({ ...ops.paper(), scope: { ...ops.paper().scope, ...patch, confirmed: false } });
  return (
    <section className="tp-card" aria-label="Reconcile the age analysis to the control">
      <h2>Reconcile the age analysis to the control</h2>
      <div className="tp-formula">
        <span>{`Ageing ${ageing === null ? '—' : formatAmount(centsText(ageing), 'display')}`}</span>
        <span>+</span>
        <AmountInput label="Reconciling items" value={scope.reconciling} onChange={(reconciling) => setScope({ reconciling })} />
        <span>−</span>
        {withLead ? (
          <span aria-label="Control">{`Control ${controlAmount(paper) === '' ? '—' : formatAmount(controlAmount(paper), 'display')}`}</span>
        ) : (
          <AmountInput label="Control" value={scope.control} onChange={(control) => setScope({ control })} />
        )}
        <span>=</span>
        <span>{`Difference ${tie.difference === null ? '—' : formatAmount(tie.difference, 'display')}`}</span>
        {tie.label === 'Reconciled' && <strong>Reconciled</strong>}
      </div>
      {note !== null && <p className="wp-hint">{note}</p>}
      {tie.label === 'Reconciled' && !tie.reconcilingRecorded ? (
        <button type="button" onClick={() => setScope({ reconciling: '0' })}>
          Record that nothing else is outstanding
        </button>
      ) : (
        <p>{tie.label}</p>
      )}
      <p>
        {`${currency === null ? 'No currency was named for these amounts. ' : `Amounts in ${currency}. `}The ageing plus the reconciling items should equal the control. Nothing is added to force them to agree.`}
      </p>
      <TextArea label="Control accounts and ageing scope" value={scope.description} onChange={(description) => setScope({ description })} />
      <Choice label="Currency" value={scope.currency} options={[['', 'Choose'], ...currencyChoices(scope.currency)]} onChange={(currency) => setScope({ currency })} />
      <Tick label="This age analysis shows amounts owing as negative" checked={scope.ageingSign === '-1'} onChange={(v) => setScope({ ageingSign: v ? '-1' : '1' })} />
      <TextArea label="Reconciliation explanation" value={scope.explanation} onChange={(explanation) => setScope({ explanation })} />
      <TextField label="Control and scope evidence reference" value={scope.evidence} onChange={(evidence) => setScope({ evidence })} />
      <Tick
        label="I reviewed and confirmed this scope and reconciliation."
        checked={scope.confirmed}
        onChange={(confirmed) => ops.edit({ ...ops.paper(), scope: { ...ops.paper().scope, confirmed } })}
      />
      <p>{scope.confirmed ? 'Scope is confirmed.' : 'Scope is not confirmed yet.'}</p>
    </section>
  );
}

export function AgeingStage({ paper, ops }: Props) {
  return (
    <section aria-label="Ageing & scope">
      {paper.source !== null && <Balances paper={paper} />}
      <ImportCard paper={paper} ops={ops} />
      <TieCard paper={paper} ops={ops} />
    </section>
  );
}
