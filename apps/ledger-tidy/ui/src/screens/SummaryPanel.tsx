// The totals and source controls of a reading, shared by Review and Export.

import { countText, moneyText } from '@ledvik/ui-shared/display';
import type { LedgerImportSummary } from '../records';
import { controlsNotSupplied, imbalanceLine, notSuppliedNote, notSuppliedParts, uncheckedControlsNote } from './reviewRules';

export function SummaryPanel({
  summary,
  countLabel,
  accountsWithoutControls,
}: {
  summary: LedgerImportSummary;
  countLabel: string;
  accountsWithoutControls?: number;
}) {
  const notSupplied = controlsNotSupplied(summary);
  const parts = notSuppliedParts(summary, accountsWithoutControls);
  const imbalance = imbalanceLine(summary);
  const note = notSuppliedNote(parts.printsNone);
  const unchecked = uncheckedControlsNote(parts.unchecked);
  return (
    <div className="summary-panel">
      <dl className="figures">
        <div className="figure">
          <dt>{countLabel}</dt>
          <dd className="figure-value">{countText(summary.transactions)}</dd>
        </div>
        <div className="figure">
          <dt>Debits</dt>
          <dd className="figure-value">{moneyText(summary.debitTotal)}</dd>
        </div>
        <div className="figure">
          <dt>Credits</dt>
          <dd className="figure-value">{moneyText(summary.creditTotal)}</dd>
        </div>
        <div className="figure">
          <dt>Balance</dt>
          <dd className={`figure-value ${summary.balanced ? '' : 'warning-text'}`}>
            {summary.balanced ? 'Balanced' : 'Not balanced'}
            {imbalance && <span className="figure-note">{imbalance}</span>}
          </dd>
        </div>
        <div className="figure">
          <dt>Source controls</dt>
          <dd className="figure-lines">
            <span>{countText(summary.accountsReconciled)} agree</span>
            <span className={summary.accountsDiverged > 0 ? 'warning-text' : undefined}>
              {countText(summary.accountsDiverged)} differ
            </span>
            <span>{countText(notSupplied)} not supplied</span>
          </dd>
        </div>
      </dl>
      {note && <p className="hint">{note}</p>}
      {unchecked && <p className="hint">{unchecked}</p>}
    </div>
  );
}
