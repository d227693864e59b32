// The reconciliation page: the analytical review of the trial balance with
// its significance thresholds, the account comparison, the population's
// reconciliation to the lead schedule with its reconciling items, and the
// page's procedures with the population-completeness panel.

import { useEffect, useMemo, useState } from 'react';

import {
  agreeTbId,
  agreeTbShownDone,
  analyticalReview,
  clickAgreeTb,
  comparisonRows,
  comparisonTotals,
  displayFigure,
  freshAgreeTbMemory,
  isMaterialRow,
  amountCents,
  newReconcilingItem,
  openingReadAsNilNote,
  outcomeLabel,
  reconciliationFigures,
  reconProcedures,
  reconWithEvidenceTotals,
  rememberAgreement,
  withThresholds,
  type ComparisonRow,
} from '../amounts';
import {
  canConfirm,
  comparisonSummary,
  completenessStatement,
  confirmationLabels,
  confirmationState,
  confirmationText,
  panelHeading,
  populationProcedureId,
  setConfirmation,
  staleNotice,
  systemComparisonNote,
  writeResponseFirst,
} from '../completeness';
import { blockedByPendingEdits } from '../ppe';
import type { Paper, PaperProcedure, ReconState } from '../records';
import { accountText } from '../trialBalanceLines';
import { PaperAmountField } from './PaperAmountField';
import { TickMark } from './TickMark';
import { usePendingEdits, type PageProps } from './pageProps';

const populationFields: readonly { key: keyof Pick<ReconState, 'materialDebits' | 'materialCredits' | 'nonMaterialDebits' | 'nonMaterialCredits' | 'leadSheetTotal'>; label: string }[] = [
  { key: 'materialDebits', label: 'Material debits' },
  { key: 'materialCredits', label: 'Material credits' },
  { key: 'nonMaterialDebits', label: 'Non-material debits' },
  { key: 'nonMaterialCredits', label: 'Non-material credits' },
  { key: 'leadSheetTotal', label: 'Lead-schedule total' },
];

function ComparisonTable({ rows, basis, caption }: { rows: readonly ComparisonRow[]; basis: 'movement' | 'opening_plus_movement'; caption: string }) {
  const totals = comparisonTotals(rows, basis);
  const opp = basis === 'opening_plus_movement';
  return (
    <table className="wp-table">
      <caption>{caption}</caption>
      <thead>
        <tr>
          <th>Account</th>
          <th>Trial balance</th>
          {opp && <th>Opening</th>}
          <th>Ledger moved</th>
          {opp && <th>Expected closing</th>}
          <th>Difference</th>
          <th>Outcome</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((r) => (
          <tr key={r.key} data-outcome={r.outcome}>
            <td>{accountText(r.accountCode, r.accountName)}</td>
            <td>{displayFigure(r.trialBalance, '—')}</td>
            {opp && <td>{displayFigure(r.opening ?? null, '—')}</td>}
            <td>{displayFigure(r.ledgerMoved, '—')}</td>
            {opp && <td>{displayFigure(r.expectedClosing ?? null, '—')}</td>}
            <td>{displayFigure(r.difference, '—')}</td>
            <td>
              {outcomeLabel(r.outcome)}
              {r.openingBlankReadAsNil && <small className="wp-note"> {openingReadAsNilNote}</small>}
            </td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr>
          <th>Total</th>
          <td>{displayFigure(totals.trialBalance, '—')}</td>
          {opp && <td>{displayFigure(totals.opening ?? null, '—')}</td>}
          <td>{displayFigure(totals.ledgerMoved, '—')}</td>
          {opp && <td>{displayFigure(totals.expectedClosing ?? null, '—')}</td>}
          <td>{displayFigure(totals.difference, '—')}</td>
          <td />
        </tr>
      </tfoot>
    </table>
  );
}

function replaceProcedure(paper: Paper, next: PaperProcedure): Paper {
  return { ...paper, procedures: paper.procedures.map((p) => (p.id === next.id ? next : p)) };
}

interface Props extends PageProps {
  /** Told whenever one of the page's amount edits starts or stops being pending. */
  onPending?: (field: string, pending: boolean) => void;
}

export function ReconciliationPage({ paper, engagement, kind, onChange, onPending }: Props) {
  const basis = kind.reconciliationBasis;
  const rows = useMemo(() => comparisonRows({ paper, basis }), [paper, basis]);
  const figures = reconciliationFigures(paper, rows, basis);
  const statement = useMemo(() => completenessStatement(paper, rows), [paper, rows]);
  const [search, setSearch] = useState('');
  const [memory, setMemory] = useState(freshAgreeTbMemory);
  const [notice, setNotice] = useState<string | null>(null);
  const { pending, report } = usePendingEdits();
  const pmCents = amountCents(engagement.performanceMateriality.trim()) ?? 0n;

  useEffect(() => setMemory((m) => rememberAgreement(m, figures.agrees)), [figures.agrees]);
  useEffect(() => {
    // The evidence totals stand in for four zero amounts once, and are then kept.
    const stored = reconWithEvidenceTotals(paper);
    if (stored !== null) onChange({ ...paper, recon: stored });
  }, [paper.accountEvidence, paper.ledgerSource]);

  const review = analyticalReview(paper, search);
  const setRecon = (recon: ReconState) => onChange({ ...paper, recon });
  const procedures = reconProcedures(paper);

  return (
    <section className="wp-page" aria-label={kind.reconHeading}>
      <h2>{kind.reconHeading}</h2>

      <section aria-label="Analytical review">
        <h3>Analytical review</h3>
        <div className="wp-thresholds">
          <label>
            Movement over prior year (%)
            <input
              defaultValue={paper.movementPercent}
              key={`m-${paper.movementPercent}`}
              onBlur={(e) => onChange(withThresholds(paper, e.target.value, paper.movementOfPmPercent, engagement.performanceMateriality))}
            />
          </label>
          <label>
            Movement of performance materiality (%)
            <input
              defaultValue={paper.movementOfPmPercent}
              key={`p-${paper.movementOfPmPercent}`}
              onBlur={(e) => onChange(withThresholds(paper, paper.movementPercent, e.target.value, engagement.performanceMateriality))}
            />
          </label>
          <label>
            Search
            <input type="search" value={search} onChange={(e) => setSearch(e.target.value)} />
          </label>
        </div>
        <table className="wp-table">
          <thead>
            <tr>
              <th>Account</th>
              <th>Current</th>
              <th>Prior</th>
              <th>Query</th>
            </tr>
          </thead>
          <tbody>
            {review.lines.map(({ line, index, current, prior, state }) => (
              <tr key={index}>
                <td>{accountText(line.accountCode, line.accountName)}</td>
                <td>{current}</td>
                <td>{prior}</td>
                <td>
                  {state === 'query' ? (
                    <>
                      <TickMark name="query" />
                      <textarea
                        aria-label={`Comment on ${line.accountCode}`}
                        defaultValue={line.comment}
                        onBlur={(e) =>
                          e.target.value !== line.comment &&
                          onChange({ ...paper, trialBalance: paper.trialBalance.map((l, i) => (i === index ? { ...l, comment: e.target.value } : l)) })
                        }
                      />
                    </>
                  ) : (
                    state
                  )}
                </td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th>Total</th>
              <td>{review.currentTotal}</td>
              <td>{review.priorTotal}</td>
              <td />
            </tr>
          </tfoot>
        </table>
      </section>

      <section aria-label="Account comparison">
        <h3>Account comparison</h3>
        <ComparisonTable rows={rows.filter((r) => isMaterialRow(r, pmCents))} basis={basis} caption="Material accounts" />
        <ComparisonTable rows={rows.filter((r) => !isMaterialRow(r, pmCents))} basis={basis} caption="Non-material accounts" />
      </section>

      <section aria-label="Population reconciliation">
        <h3>Population reconciliation</h3>
        {populationFields.map((f) => (
          // A text that is no amount is refused at the field and held there, never stored.
          <PaperAmountField
            key={f.key}
            label={f.label}
            value={paper.recon[f.key]}
            onPending={(now) => {
              report(f.key, now);
              onPending?.(`recon-${f.key}`, now);
            }}
            onStore={(text) => setRecon({ ...paper.recon, [f.key]: text })}
          />
        ))}
        {paper.recon.items.map((item, i) => (
          <div key={item.id} className="wp-recon-item">
            <input
              aria-label={`Reconciling item ${i + 1} description`}
              defaultValue={item.description}
              onBlur={(e) => setRecon({ ...paper.recon, items: paper.recon.items.map((x) => (x.id === item.id ? { ...x, description: e.target.value } : x)) })}
            />
            <PaperAmountField
              label={`Reconciling item ${i + 1}`}
              value={item.amount}
              onPending={(now) => {
                report(item.id, now);
                onPending?.(`recon-${item.id}`, now);
              }}
              onStore={(amount) => setRecon({ ...paper.recon, items: paper.recon.items.map((x) => (x.id === item.id ? { ...x, amount } : x)) })}
            />
            <button
              type="button"
              onClick={() => {
                const blocked = blockedByPendingEdits(pending, 'removeRow');
                if (blocked !== null) setNotice(blocked);
                else setRecon({ ...paper.recon, items: paper.recon.items.filter((x) => x.id !== item.id) });
              }}
            >
              Remove
            </button>
          </div>
        ))}
        <button type="button" onClick={() => setRecon({ ...paper.recon, items: [...paper.recon.items, newReconcilingItem(paper.recon.items)] })}>
          Add a reconciling item
        </button>
        {notice !== null && <p role="status">{notice}</p>}
        <p className="wp-recon-difference" data-agrees={figures.agrees}>
          Difference {displayFigure(figures.difference, 'Check amounts')}. {figures.agrees ? 'The population reconciles.' : 'The population does not reconcile yet.'}
        </p>
      </section>

      <section aria-label="Procedures">
        {procedures.map((p) =>
          p.id === populationProcedureId ? (
            <div key={p.id} className="wp-population-panel">
              <h3>{panelHeading(p.number)}</h3>
              <p>{p.wording}</p>
              <textarea aria-label={`Response to procedure ${p.number}`} defaultValue={p.response} onBlur={(e) => onChange(replaceProcedure(paper, { ...p, response: e.target.value }))} />
              <p>
                <strong>{statement.label}</strong> {statement.text}
              </p>
              {comparisonSummary(statement) !== null && <p>{comparisonSummary(statement)}</p>}
              <ul>
                {statement.references.map((r) => (
                  <li key={r}>{r}</li>
                ))}
              </ul>
              <p className="wp-note">{systemComparisonNote}</p>
              {confirmationState(p, statement.fingerprint) === 'stale' && <p role="status">{staleNotice}</p>}
              <label>
                <input
                  type="checkbox"
                  checked={p.ticked}
                  disabled={!p.ticked && !canConfirm(p, statement.fingerprint)}
                  onChange={(e) => {
                    const next = setConfirmation(p, statement.fingerprint, e.target.checked);
                    if (next !== null) onChange(replaceProcedure(paper, next));
                  }}
                />
                {confirmationText(p.number)}
              </label>
              <p>{confirmationLabels[confirmationState(p, statement.fingerprint)]}</p>
              {p.response.trim() === '' && !p.ticked && <p className="wp-hint">{writeResponseFirst}</p>}
            </div>
          ) : p.answerMode === 'checkbox' ? (
            <label key={p.id} className="wp-procedure">
              <input
                type="checkbox"
                checked={p.id === agreeTbId ? agreeTbShownDone(p, memory, figures.agrees, false) : p.ticked}
                onChange={(e) => {
                  if (p.id === agreeTbId) {
                    const clicked = clickAgreeTb(p, memory, e.target.checked);
                    setMemory(clicked.memory);
                    onChange(replaceProcedure(paper, clicked.procedure));
                  } else {
                    onChange(replaceProcedure(paper, { ...p, ticked: e.target.checked }));
                  }
                }}
              />
              {p.number}. {p.wording}
            </label>
          ) : (
            <label key={p.id} className="wp-procedure">
              {p.number}. {p.wording}
              <textarea defaultValue={p.response} onBlur={(e) => onChange(replaceProcedure(paper, { ...p, response: e.target.value }))} />
            </label>
          ),
        )}
      </section>
    </section>
  );
}
