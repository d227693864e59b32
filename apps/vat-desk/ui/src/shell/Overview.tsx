// The active client's overview: the client with its VAT201 uploads, the
// batch and the preview, the summary strip, the annual card, the periods
// table, the review notice, the export card and the SARS Account card.

import { useEffect, useId, useRef } from 'react';
import { evaluateAnnualReconciliation } from '../reconciliation/annual';
import { reconcilePeriod, summariseYear } from '../reconciliation/period';
import { AddPeriodControl } from '../setup/AddPeriodControl';
import { statementStatusLabel } from '../statements/store';
import { sortedPeriods, type VatClient } from '../document/document';
import { periodLabel } from '../periods/periods';
import { reopenClientAnnualPreparation } from '../reconciliation/annual';
import { BatchPanel, ImportPreview, PdfFailureDialog, Vat201FileField } from '../screens/vat201_import/Vat201ImportViews';
import type { Vat201Import } from '../screens/vat201_import/useVat201Import';
import { clientLine } from './StartScreen';
import { clientName, monthlyReviewItemsText, periodsNeedingYouText, shownMoney } from '../workspace/shellRules';

const needsYou: readonly string[] = ['Review required', 'Component mismatch', 'Unexplained difference'];

interface OverviewProps {
  client: VatClient;
  flow: Vat201Import;
  customPeriodText: string;
  exportMessage: string;
  onCustomPeriodText: (text: string) => void;
  onClientChange: (client: VatClient) => void;
  onImportMessage: (text: string) => void;
  onOpenMonthly: (periodId: string) => void;
  onOpenAnnual: () => void;
  onOpenSarsAccount: () => void;
  onExport: () => void;
}

export function Overview(props: OverviewProps) {
  const { client, flow } = props;
  const id = useId();
  const name = useRef<HTMLHeadingElement | null>(null);
  useEffect(() => {
    name.current?.focus();
  }, [client.id]);

  const periods = sortedPeriods(client.periods);
  const rows = periods.map((period) => ({ period, computed: reconcilePeriod(period, client.vatNumber) }));
  const summary = summariseYear(periods, client.vatNumber);
  const annual = evaluateAnnualReconciliation(client);
  const coverage = annual.coverage;
  const imported = periods.filter((p) => p.vat201Imported).length;
  const needing = rows.filter((r) => needsYou.includes(r.computed.derivedStatus)).map((r) => periodLabel(r.period.periodCode));
  const reviewCount = summary.reviewWarnings.length;
  const evidence = client.sarsAccountEvidence;
  const activeStatement = evidence.statements.find((s) => s.id === evidence.activeStatementId);

  return (
    <div className="vat-overview">
      <section className="vat-card vat-active-client" aria-labelledby={`${id}-client`}>
        <p className="eyebrow">Active client</p>
        <h2 id={`${id}-client`} ref={name} tabIndex={-1}>
          {clientName(client)}
        </h2>
        <p>{clientLine(client)}</p>
        <div className="vat-actions">
          <button type="button" onClick={() => flow.chooseOne(null)}>
            Upload VAT201 PDF
          </button>
          <button type="button" className="secondary" onClick={flow.chooseYear}>
            Import a year of VAT201s
          </button>
        </div>
        <Vat201FileField flow={flow} />
        <AddPeriodControl
          client={client}
          text={props.customPeriodText}
          onTextChange={props.onCustomPeriodText}
          onAdded={props.onClientChange}
          onMessage={props.onImportMessage}
          resetAnnualPreparation={reopenClientAnnualPreparation}
        />
      </section>

      {flow.batch !== null ? <BatchPanel entries={flow.batch} flow={flow} /> : null}
      {flow.pending !== null ? <ImportPreview pending={flow.pending} client={client} flow={flow} /> : null}
      {flow.failure !== null ? <PdfFailureDialog failure={flow.failure} onClose={flow.closeFailure} onChooseAgain={flow.chooseAgain} /> : null}

      <section className="vat-summary" aria-label="Summary">
        <Figure label="Periods prepared" value={String(periods.length)} />
        <Figure label="VAT201s imported" value={`${imported} of ${periods.length}`} />
        <Figure label="Books completed" value={`${summary.periodsWithBooks} of ${periods.length}`} />
        {summary.periodsWithBooks === 0 ? (
          <Figure label="Unexplained balance" value="—" hint="Awaiting books figures" />
        ) : (
          <Figure
            label="Unexplained balance"
            value={shownMoney(summary.unexplainedDifference)}
            highlight={summary.unexplainedDifference !== null && Math.abs(summary.unexplainedDifference) > 0.005}
          />
        )}
        <Figure label="Review items" value={String(reviewCount)} hint={reviewCount > 0 ? 'Needs attention' : 'None open'} />
      </section>

      <section className="vat-card" aria-labelledby={`${id}-annual`}>
        <p className="eyebrow">Annual VAT reconciliation</p>
        <h2 id={`${id}-annual`}>FY {client.financialYear}</h2>
        <p className="vat-status">{annual.status}</p>
        <p>Review the full financial-year VAT201 totals against financial-statement and annual books figures in a separate working paper.</p>
        <button type="button" onClick={props.onOpenAnnual}>
          Open annual reconciliation
        </button>
        <div className="vat-figures">
          <Figure label={coverage.customScope ? 'In scope' : 'Expected'} value={String(coverage.expectedPeriods)} />
          <Figure label="Imported" value={String(coverage.importedPeriods)} />
          <Figure label="Missing" value={String(coverage.missingPeriodCodes.length)} />
          <Figure label="Review" value={String(coverage.periodsWithReviewItems.length)} />
          <Figure label="Reconciled" value={String(coverage.reconciledPeriodCodes.length)} />
        </div>
      </section>

      <section className="vat-card" aria-labelledby={`${id}-periods`}>
        <p className="eyebrow">Workspace</p>
        <h2 id={`${id}-periods`}>Financial-year periods</h2>
        <p>Open a period in its dedicated monthly working paper. Upload or replace each VAT201 with the separate row action.</p>
        {needing.length > 0 ? (
          <p className="notice" role="note">
            {periodsNeedingYouText(needing)}
          </p>
        ) : null}
        {rows.length === 0 ? (
          <p>No periods yet. Use custom period type and Add period, or recreate the client.</p>
        ) : (
          <table className="vat-periods">
            <thead>
              <tr>
                {['Period', 'VAT201', 'Box 20', 'Books net', 'Difference', 'Recon', 'Unexplained', 'Monthly reconciliation', 'Action'].map((h) => (
                  <th key={h} scope="col">
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map(({ period, computed }) => {
                const books = computed.hasBooksEntered;
                return (
                  <tr key={period.id}>
                    <th scope="row">
                      {periodLabel(period.periodCode)} <span className="code">{period.periodCode}</span>
                    </th>
                    <td>{computed.vat201ImportOutcome}</td>
                    <td>{shownMoney(computed.vat201Net)}</td>
                    <td>{books ? shownMoney(computed.booksNet) : '—'}</td>
                    <td>{books ? shownMoney(computed.difference) : '—'}</td>
                    <td>{computed.reconItemsCount > 0 ? computed.reconItemsCount : '—'}</td>
                    <td>{books ? shownMoney(computed.unexplained) : '—'}</td>
                    <td>{computed.derivedStatus}</td>
                    <td className="vat-actions">
                      <button type="button" aria-label={`Open monthly working paper ${period.periodCode}`} onClick={() => props.onOpenMonthly(period.id)}>
                        Open monthly working paper
                      </button>
                      <button
                        type="button"
                        className="secondary"
                        aria-label={`${period.vat201Imported ? 'Replace' : 'Upload'} VAT201 ${period.periodCode}`}
                        onClick={() => flow.chooseOne(period.periodCode)}
                      >
                        {period.vat201Imported ? 'Replace VAT201' : 'Upload VAT201'}
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </section>

      {reviewCount > 0 ? (
        <section className="notice vat-review-notice" role="note">
          <strong>{monthlyReviewItemsText(reviewCount)}</strong>
          <p>Open the affected periods from the table to see the evidence, corrective action and completion steps.</p>
        </section>
      ) : null}

      <section className="vat-card" aria-labelledby={`${id}-export`}>
        <p className="eyebrow">Working paper</p>
        <h2 id={`${id}-export`}>Export Excel workbook</h2>
        <p>
          Export a VAT working paper that includes, where applicable: summary, VAT201 period reconciliation, books figures, reconciling items, imported VAT201 values, and import warnings. Prefer resolving unexplained differences before filing the export in the audit file.
        </p>
        <button type="button" onClick={props.onExport}>
          Export Excel
        </button>
        {props.exportMessage !== '' ? <p className="vat-message">{props.exportMessage}</p> : null}
      </section>

      <section className="vat-card" aria-labelledby={`${id}-sars`}>
        <p className="eyebrow">SARS control evidence</p>
        <h2 id={`${id}-sars`}>SARS Account</h2>
        <p>
          Review VATSA returns, payments, refunds, penalties, interest and balances as a separate control source. The detailed output and input split still comes from VAT201.
        </p>
        <button type="button" onClick={props.onOpenSarsAccount}>
          Open SARS Account
        </button>
        <div className="vat-figures">
          <Figure label="Statements" value={String(evidence.statements.length)} />
          <Figure label="Active statement" value={statementStatusLabel(activeStatement)} />
        </div>
      </section>
    </div>
  );
}

function Figure({ label, value, hint, highlight }: { label: string; value: string; hint?: string; highlight?: boolean }) {
  return (
    <div className={highlight ? 'vat-figure highlight' : 'vat-figure'}>
      <span className="vat-figure-label">{label}</span>
      <strong className="vat-figure-value">{value}</strong>
      {hint !== undefined ? <span className="hint">{hint}</span> : null}
    </div>
  );
}
