// The page's source chips (what each accepted source is and where it came
// from) and the exact source comparison panel shown while a source keeps
// its original decimal places.

import { formatExactAmount, parseExactAmount, readAmount, readExactAmount, sumExactAmounts } from '@ledvik/ui-shared/opening-balance';
import { chipDate, type Side, type StoredSource } from '../paper/paperParts';

/** The basis line of a chip: the audited position, or what the client measure is. */
/** A source's role as a person reads it. */
const roleWords: Record<string, string> = {
  priorAuditedClosing: 'prior audited closing',
  clientOpeningComparative: 'client opening comparative',
};

export function basisLabel(side: Side, source: StoredSource): string {
  if (side === 'prior') return 'Audited prior closing position';
  const role = source.selection.measureEvidence?.role;
  if (role === 'opening') return 'Actual opening ledger';
  if (role === 'comparative') return 'Prior closing comparative';
  return 'Reviewed comparative balance basis';
}

function columnText(source: StoredSource): string {
  const s = source.selection;
  if (s.signedBalanceColumn !== undefined && s.signedBalanceColumn !== null) return String(s.signedBalanceColumn);
  return `${s.debitColumn ?? ''} / ${s.creditColumn ?? ''}`;
}

export function SourceChip({ label, side, source }: { label: string; side: Side; source: StoredSource | null }) {
  return (
    <details className="source-chip">
      <summary>
        <span className="source-chip__label">{label}</span> <span>{source ? source.basename : 'No source selected'}</span>
      </summary>
      {source ? (
        <>
          <p>
            {source.selection.sheetName} · Selected column {columnText(source)}
          </p>
          <p>
            {basisLabel(side, source)} · {chipDate(source.selection.balanceDate)}
          </p>
          <p>
            Source role: {roleWords[source.role] ?? source.role} · {source.auditStatus} · source revision {source.sourceRevision}
          </p>
        </>
      ) : (
        <p>Select the source from its balance column below.</p>
      )}
    </details>
  );
}

/** The exact sum of the balance column's displayed amounts of the accepted rows, or null when one does not read. */
export function displayedTotal(source: StoredSource): string | null {
  const column = source.selection.signedBalanceColumn;
  if (column === undefined || column === null) return null;
  const accepted = source.rows.filter((row) => row.disposition === 'accepted');
  if (accepted.some((row) => (row.corrections?.length ?? 0) > 0)) return null;
  const options = source.selection as { blankAsZero?: boolean; dashAsZero?: boolean };
  const amounts: string[] = [];
  for (const row of accepted) {
    const cell = row.cells?.find((c) => c.columnNumber === column);
    if (cell && cell.raw === 0) {
      amounts.push('0');
      continue;
    }
    const shown = cell?.formatted;
    const standard = readAmount(shown, { blankAsZero: options.blankAsZero, dashAsZero: options.dashAsZero });
    const amount = standard.amount ?? (shown === undefined ? undefined : readExactAmount(shown));
    if (amount === undefined) return null;
    amounts.push(amount);
  }
  return sumExactAmounts(amounts);
}

function sourceLine(name: string, source: StoredSource) {
  const count = source.rows.filter((row) => row.disposition === 'accepted').length;
  let control = 'A complete two-decimal workbook display control is unavailable; original precision remains authoritative.';
  try {
    const displayed = displayedTotal(source);
    if (displayed !== null) {
      const difference = formatExactAmount(parseExactAmount(displayed) - parseExactAmount(source.acceptedTotal));
      control = `Workbook displayed account amounts total ${displayed}; display less exact ${difference}. This is observed presentation, not a journal adjustment.`;
    }
  } catch {
    // An amount outside the exact grammar leaves the control unavailable.
  }
  return (
    <li key={name}>
      <p>
        {name}: {count} accounts; exact total {source.acceptedTotal}.
      </p>
      <p>{control}</p>
    </li>
  );
}

interface ExactProps {
  prior: StoredSource | null;
  client: StoredSource | null;
  saving: boolean;
  available: boolean;
  openImport(side: Side): void;
  /** Saves the paper and exports the exact comparison; absent outside the desktop app. */
  onExport?: () => void;
}

export function ExactComparisonPanel({ prior, client, saving, available, openImport, onExport }: ExactProps) {
  if (prior?.precisionVersion === undefined && client?.precisionVersion === undefined) return null;
  const importReason = saving
    ? 'This engagement is saving. Import again when the save finishes.'
    : !available
      ? 'Import needs the desktop app. Open Opening balances from the engagement setup on this computer, then choose the file.'
      : '';
  const exportReason = saving
    ? 'This engagement is saving. Export when the save finishes.'
    : !available || !onExport
      ? 'Export needs the desktop app. Open Opening balances from the engagement setup on this computer.'
      : '';
  return (
    <section className="opening-panel" aria-label="Comparison at original precision">
      <h3>Comparison at original precision</h3>
      <p>
        Original decimal places are retained through matching, explanations and retained earnings. Proposed journals with fractions of a cent require a rounding review.
        Existing evidence and conclusion checks still apply; no balancing entry is inferred.
      </p>
      <ul>
        {prior ? sourceLine('Audited source', prior) : null}
        {client ? sourceLine('Client source', client) : null}
      </ul>
      <div className="form-buttons">
        <button type="button" disabled={importReason !== ''} onClick={() => openImport('prior')}>
          Import audited source
        </button>
        <button type="button" disabled={importReason !== ''} onClick={() => openImport('client')}>
          Import client source
        </button>
        <button type="button" disabled={exportReason !== ''} onClick={onExport}>
          Export exact source comparison
        </button>
      </div>
      {importReason ? <p className="opening-panel__reason">{importReason}</p> : null}
      {exportReason ? <p className="opening-panel__reason">{exportReason}</p> : null}
    </section>
  );
}
