// The result panel of the lease screen: five tabs over a compiled or saved
// result, the two exports of a saved and verified one, and the compiling,
// stale and empty states.

import { useEffect, useState } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { exportBlockedText } from '../exports/caseExport';
import type { LeaseCalculationResult, LeaseInput } from '../records';
import { exportLeaseCaseCsv, exportLeaseToExcel, type ExportOutcome } from './exportCalls';
import { LeaseSummary } from './LeaseSummary';
import './results.css';
import { exportFailureText } from './outputs';
import { AmortisationTable, DisclosureNoteView, JournalList, VatGuidancePanel } from './panels';

export type OutputTab = 'summary' | 'schedule' | 'journals' | 'disclosure' | 'vat';

export const outputTabs: ReadonlyArray<{ id: OutputTab; label: string; guide?: string }> = [
  { id: 'summary', label: 'Summary' },
  { id: 'schedule', label: 'Amortisation', guide: 'lease-amortisation' },
  { id: 'journals', label: 'Journals', guide: 'lease-journals' },
  { id: 'disclosure', label: 'Disclosure note', guide: 'lease-disclosure' },
  { id: 'vat', label: 'VAT guidance' },
];

export const noReportingEndText = 'This saved result has no reporting-period end to export against.';
export const staleResultText = 'Inputs changed — recompile to refresh these calculations.';

export interface LeaseOutputTabsProps {
  commands: LeaseCommands;
  input: LeaseInput;
  result: LeaseCalculationResult | null;
  currency: string;
  compiling: boolean;
  compileError: string | null;
  activeCompanyId: string | null;
  leaseId: string | null;
  exportBlockedMessage: string | null;
  initialTab?: OutputTab;
  resultStatus?: 'current' | 'missing' | 'stale';
  onUnavailableAction?: () => void;
}

export type PanelMessage = { kind: 'success' | 'error'; text: string } | null;

export interface PanelExportContext {
  commands: LeaseCommands;
  exportBlockedMessage: string | null;
  activeCompanyId: string | null;
  leaseId: string | null;
  result: LeaseCalculationResult | null;
}

/**
 * One export from the panel, start to end: the guard, then (after `begin`)
 * the command; the message the panel shows after it, none when cancelled.
 */
export async function runPanelExport(kind: 'excel' | 'csv', ctx: PanelExportContext, begin: () => void): Promise<PanelMessage> {
  const { exportBlockedMessage, activeCompanyId, leaseId } = ctx;
  if (exportBlockedMessage || !activeCompanyId || !leaseId) return { kind: 'error', text: exportBlockedMessage ?? exportBlockedText };
  let outcome: ExportOutcome;
  if (kind === 'excel') {
    const reportingDate = ctx.result?.disclosureDetail?.reportingDate;
    if (!reportingDate) return { kind: 'error', text: noReportingEndText };
    begin();
    outcome = await exportLeaseToExcel(ctx.commands, activeCompanyId, leaseId, reportingDate);
  } else {
    begin();
    outcome = await exportLeaseCaseCsv(ctx.commands, activeCompanyId, leaseId);
  }
  if (outcome.kind === 'cancelled') return null;
  if (outcome.kind === 'error') return { kind: 'error', text: exportFailureText(outcome) };
  const what = kind === 'excel' ? ['Excel saved to', 'Excel workbook saved.'] : ['Case CSV saved to', 'Case CSV downloaded.'];
  return { kind: 'success', text: outcome.path ? `${what[0]} ${outcome.path}` : what[1]! };
}

export function LeaseOutputTabs(props: LeaseOutputTabsProps) {
  const { commands, input, result, currency, activeCompanyId, leaseId, exportBlockedMessage } = props;
  const status = props.resultStatus ?? (result ? 'current' : 'missing');
  const [tab, setTab] = useState<OutputTab>(props.initialTab ?? 'summary');
  const [exporting, setExporting] = useState<'excel' | 'csv' | null>(null);
  const [message, setMessage] = useState<PanelMessage>(null);
  const capitalised = result?.classification.treatment === 'capitalize';

  useEffect(() => {
    if (result && tab === 'schedule' && !capitalised) setTab('summary');
  }, [result, tab, capitalised]);
  useEffect(() => setMessage(null), [exportBlockedMessage, result]);

  // The schedule of an expensed result is never shown, not even for the render before the switch.
  const shown: OutputTab = result && tab === 'schedule' && !capitalised ? 'summary' : tab;
  const enabled = (id: OutputTab) => !!result && (id !== 'schedule' || capitalised);
  const run = async (kind: 'excel' | 'csv') => {
    const final = await runPanelExport(kind, { commands, exportBlockedMessage, activeCompanyId, leaseId, result }, () => {
      setExporting(kind);
      setMessage(null);
    });
    setExporting(null);
    setMessage(final);
  };
  const exportExcel = () => run('excel');
  const exportCsv = () => run('csv');

  const statusText = exportBlockedMessage ?? message?.text ?? '';
  const statusGood = !exportBlockedMessage && message?.kind === 'success';
  const buttonsOff = exporting !== null || !!exportBlockedMessage || !activeCompanyId;

  let body: React.ReactNode;
  if (props.compiling) body = <p role="status">Calculating…</p>;
  else if (props.compileError) body = <p className="lease-callout lease-callout--error" role="alert">{props.compileError}</p>;
  else if (result) {
    body =
      shown === 'summary' ? (
        <LeaseSummary result={result} input={input} currency={currency} />
      ) : shown === 'schedule' && capitalised ? (
        <AmortisationTable rows={result.amortization} currency={currency} input={input} />
      ) : shown === 'journals' ? (
        <JournalList journals={result.journals} currency={currency} showTaxFootnote={capitalised} />
      ) : shown === 'disclosure' ? (
        <DisclosureNoteView note={result.disclosureNote} detail={result.disclosureDetail} currency={currency} />
      ) : shown === 'vat' ? (
        <VatGuidancePanel text={result.vatGuidance} />
      ) : null;
  } else {
    body = (
      <div className="lease-empty">
        {status === 'stale' ? <p className="lease-callout">{staleResultText}</p> : null}
        <p>Complete the required lease inputs, then compile to view the schedule and journals.</p>
        {props.onUnavailableAction ? (
          <button type="button" onClick={props.onUnavailableAction}>
            {status === 'stale' ? 'Recompile' : 'Check required inputs'}
          </button>
        ) : null}
      </div>
    );
  }

  return (
    <section className="lease-output" aria-label="Lease calculations">
      <div className="lease-output__bar">
        <div role="tablist" aria-label="Calculation views" className="lease-output__tabs" data-guide-target="lease-output-tabs">
          {outputTabs.map(({ id, label, guide }) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={!!result && shown === id}
              aria-disabled={!result || undefined}
              className={result ? undefined : 'lease-tab--unavailable'}
              data-guide-target={guide}
              disabled={!!result && !enabled(id)}
              onClick={() => {
                if (!result) return props.onUnavailableAction?.();
                setTab(id);
              }}
            >
              {label}
            </button>
          ))}
        </div>
        {leaseId ? (
          <div className="lease-output__exports">
            <p className={`lease-export-status ${statusGood ? 'lease-export-status--ok' : 'lease-export-status--error'}`} title={statusText} role="status">
              {statusText}
            </p>
            <button type="button" className="lease-button--primary" data-guide-target="lease-export-excel" disabled={buttonsOff} onClick={() => void exportExcel()}>
              {exporting === 'excel' ? 'Exporting Excel…' : 'Export Excel'}
            </button>
            <button type="button" data-guide-target="lease-export-csv" disabled={buttonsOff} onClick={() => void exportCsv()}>
              {exporting === 'csv' ? 'Exporting CSV…' : 'Export CSV'}
            </button>
          </div>
        ) : null}
      </div>
      <div className="lease-output__body">{body}</div>
    </section>
  );
}
