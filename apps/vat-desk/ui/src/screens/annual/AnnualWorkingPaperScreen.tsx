// The annual VAT working paper of the active client as four steps: the
// monthly returns of the year, the yearly figures, the comparisons with
// their reconciling items, and the preparation — with the blank boxes, the
// open monthly warnings and a status strip. The evaluation is the annual
// engine's; every change goes to the window as a change of the record.

import { useEffect, useRef, useState } from 'react';
import {
  annualItemGroups,
  annualRecordOf,
  groupAnnualReconcilingItems,
  newAnnualReconcilingItem,
  suggestClearingAmount,
  summariseBlankBoxBlockers,
  validateBlankBoxConfirmation,
  type AnnualEvaluation,
} from '../../reconciliation/annual';
import { isMaterial } from '../../reconciliation/period';
import { localStamp } from '../../workspace/shellRules';
import { formatMoney } from '../../vat201/amounts';
import { boxLabel } from '../../vat201/boxes';
import type { ReviewItem } from '../../period_import/periodImport';
import { annualItemCategories, annualItemComponents, annualItemSides, type AnnualReconciliation, type FinancialStatementInputs, type VatClient, type WorkingMode } from '../../document/document';
import { periodLabel } from '../../periods/periods';
import { CommitField, plainNumber } from '../CommitField';
import { TextLine } from '../monthly/MonthlyWorkingPaperScreen';
import {
  addItem,
  annualSteps,
  categoryLabels,
  componentLabels,
  sideLabels,
  totalFormula,
  totalLabels,
  unavailableText,
  annualSubtitle,
  blankBoxCountText,
  confirmBlankBoxes,
  editItem,
  evidenceEdit,
  inputEdit,
  itemAmountEdit,
  markPrepared,
  openMonthlyWarnings,
  openWarningsHeading,
  periodsTableOpen,
  periodTableRows,
  removeItem,
  scopeBoxShown,
  setItemAccepted,
  strip,
  withdrawBlankBoxes,
  type AnnualAction,
} from './annualRules';
import '../screens.css';

export interface AnnualWorkingPaperProps {
  client: VatClient;
  evaluation: AnnualEvaluation;
  onBack: () => void;
  onSave: () => Promise<boolean>;
  onOpenMonthly: (periodId: string) => void;
  onUpdateAnnual: (change: (record: AnnualReconciliation) => AnnualReconciliation) => void;
  onSetWorkingMode: (mode: WorkingMode) => void;
  onAcceptReviewItem: (periodId: string, item: ReviewItem) => void;
}

const money = (v: number | null) => (v === null ? 'Unavailable' : formatMoney(v));
const statusTone: Record<string, string> = { 'In progress': 'grey', 'Review required': 'amber', Complete: 'green' };

const needed: { field: keyof FinancialStatementInputs; label: string; hint: string }[] = [
  { field: 'revenueOrSales', label: 'Financial-statement revenue or sales', hint: 'Overall revenue or sales comparator for the selected year.' },
  { field: 'standardRatedSales', label: 'Standard-rated sales per financial statements', hint: 'Enter the amount comparable with the standard-rated VAT201 sales line below.' },
  { field: 'outputVatPerBooks', label: 'Output VAT activity per books', hint: 'Annual activity comparable with directly imported VAT201 Box 13 totals.' },
  { field: 'inputVatPerBooks', label: 'Input VAT activity per books', hint: 'Annual activity comparable with directly imported VAT201 Box 19 totals.' },
];
const optional: { field: keyof FinancialStatementInputs; label: string; hint: string }[] = [
  { field: 'zeroRatedSales', label: 'Zero-rated sales', hint: 'Keep zero-rated activity separate from standard-rated sales.' },
  { field: 'exemptIncome', label: 'Exempt income', hint: 'Use the financial-statement classification; VAT201 Box 3 also includes non-supplies.' },
  { field: 'otherIncomeOrNonSupplies', label: 'Other income or non-supplies', hint: 'Optional supporting category. Do not duplicate amounts entered above.' },
  { field: 'capitalExpenditureInputBasis', label: 'Capital expenditure input basis', hint: 'Supporting financial-statement basis only; it is not assumed to equal input VAT.' },
  {
    field: 'nonCapitalPurchasesInputBasis',
    label: 'Non-capital purchases input basis',
    hint: 'Supporting financial-statement basis only; use reconciling items for VAT eligibility and timing differences.',
  },
];
const controls: { field: keyof FinancialStatementInputs; label: string; hint: string }[] = [
  { field: 'outputVatControlBalance', label: 'Output VAT control balance', hint: 'Reference-only closing balance. It is not an annual activity comparison.' },
  { field: 'inputVatControlBalance', label: 'Input VAT control balance', hint: 'Reference-only closing balance. It is not an annual activity comparison.' },
];

const cards = [
  { key: 'revenueOrSalesComparison', title: 'Overall revenue or sales', source: 'Declared sales and non-supplies: (Box 1 − Box 4) + (Box 1A − Box 4A) + Box 2 + Box 2A + Box 3.', comparator: 'Financial-statement revenue or sales' },
  { key: 'standardRatedSalesComparison', title: 'Standard-rated sales', source: 'VAT-exclusive standard-rated sales: (Box 1 − Box 4) + (Box 1A − Box 4A).', comparator: 'Standard-rated sales per financial statements' },
  { key: 'outputVatComparison', title: 'Output VAT', source: 'Direct Box 13 annual total', comparator: 'Output VAT activity per books' },
  { key: 'inputVatComparison', title: 'Input VAT', source: 'Direct Box 19 annual total', comparator: 'Input VAT activity per books' },
] as const;

export function AnnualWorkingPaperScreen({ client, evaluation, onBack, onSave, onOpenMonthly, onUpdateAnnual, onSetWorkingMode, onAcceptReviewItem }: AnnualWorkingPaperProps) {
  const record = annualRecordOf(client);
  const [message, setMessage] = useState('');
  const [fieldMessages, setFieldMessages] = useState<Record<string, string>>({});
  const [confirmedBy, setConfirmedBy] = useState('');
  const [checked, setChecked] = useState('');
  const [alerts, setAlerts] = useState(false);
  const page = useRef<HTMLElement>(null);
  useEffect(() => page.current?.focus(), []);

  const act = (action: AnnualAction, fieldKey?: string) => {
    if (fieldKey !== undefined) setFieldMessages((m) => ({ ...m, [fieldKey]: action.kind === 'refused' ? action.message : '' }));
    if (action.kind === 'none') return;
    if (action.kind === 'refused' && fieldKey !== undefined) return;
    setMessage(action.message);
    if (action.kind === 'change') onUpdateAnnual(action.change);
  };

  const steps = annualSteps(client, record, evaluation);
  const next = steps.find((s) => !s.complete) ?? null;
  const c = evaluation.coverage;
  const annualOnly = client.workingMode === 'annual_only';
  const blank = summariseBlankBoxBlockers(client, evaluation.totals);
  const warnings = openMonthlyWarnings(client);
  const rows = periodTableRows(client, evaluation);
  const shownStrip = strip(evaluation);
  const blankAlerts = alerts ? validateBlankBoxConfirmation(confirmedBy, checked) : [];
  const chip = (status: string) => <span className={`vat-badge tone-${statusTone[status]}`}>{status}</span>;
  const amountField = (f: { field: keyof FinancialStatementInputs; label: string; hint: string }, badge: string, placeholder: string) => {
    const value = record.financialStatementInputs[f.field];
    return (
      <CommitField
        key={f.field}
        label={
          <>
            {f.label} <span className="vat-kind">{badge}</span>
          </>
        }
        shown={value === null ? '' : formatMoney(value)}
        plain={plainNumber(value)}
        placeholder={placeholder}
        hint={f.hint}
        message={fieldMessages[f.field]}
        onCommit={(typed) => act(inputEdit(record, f.field, f.label, typed), f.field)}
      />
    );
  };

  return (
    <section ref={page} tabIndex={-1} className="vat-paper vat-annual" aria-labelledby="annual-title">
      <header className="vat-card vat-paper-head">
        <button type="button" className="link" onClick={onBack}>
          ← Back to VAT Desk overview
        </button>
        <p className="eyebrow">Annual VAT working paper</p>
        <h2 id="annual-title">
          Annual reconciliation {chip(evaluation.status)}
        </h2>
        <p>{annualSubtitle(client)}</p>
        <button type="button" onClick={() => void onSave()}>
          Save annual working paper
        </button>
        <p className="vat-message" aria-live="polite">
          {message}
        </p>
      </header>

      <section className="vat-card" aria-labelledby="annual-start">
        <p className="eyebrow">Start here</p>
        <h3 id="annual-start">This page does one simple job</h3>
        <p>It adds up the monthly VAT201 returns, compares them with the annual financial records, and shows what is still different. It never changes an imported return.</p>
        <div className="vat-panel vat-next">
          {next === null ? (
            <>
              <p className="eyebrow">All steps complete</p>
              <h4>The annual reconciliation is complete</h4>
              <p>Review the final status, save, and export the working paper when ready.</p>
            </>
          ) : (
            <>
              <p className="eyebrow">Do this next</p>
              <h4>{next.title}</h4>
              <p>{next.detail}</p>
              <button type="button" className="link" onClick={() => document.getElementById(`annual-step-${next.number}`)?.scrollIntoView({ behavior: 'smooth' })}>
                Go to step {next.number}
              </button>
            </>
          )}
        </div>
        <ol className="vat-steps" aria-label="Annual steps">
          {steps.map((s) => (
            <li key={s.number}>
              {s.complete ? '✓' : s.number} {s.title} — {s.complete ? 'Done' : s === next ? 'Next' : 'Waiting'}
            </li>
          ))}
        </ol>
        <p className="vat-sr">Current annual status: {evaluation.status}</p>
      </section>

      <section className="vat-card" aria-labelledby="annual-step-0">
        <h3 id="annual-step-0">Step 0 · How you work this client</h3>
        {(
          [
            ['monthly_and_annual', 'Monthly and annual', "Work each month's books against its VAT201, then reconcile the year."],
            ['annual_only', 'Annual only', 'Import the VAT201s and reconcile the year to the financial statements.'],
          ] as const
        ).map(([mode, label, text]) => (
          <label key={mode} className="vat-check">
            <input type="radio" name="annual-mode" checked={client.workingMode === mode} onChange={() => onSetWorkingMode(mode)} />
            <span>
              <strong>{label}</strong> {text}
            </span>
          </label>
        ))}
      </section>

      <section id="annual-step-1" className="vat-card" aria-labelledby="annual-step-1-title">
        <p className="eyebrow">{annualOnly ? 'Step 1 of 4 · The year' : 'Step 1 of 4 · Monthly returns'}</p>
        <h3 id="annual-step-1-title">{annualOnly ? 'Confirm the year is complete' : 'Check the monthly returns'}</h3>
        <p>
          {annualOnly
            ? 'Ledvik adds up the VAT201 returns it holds. Check that Imported reads twelve and Missing reads nought. You do not need to capture monthly books to finish this paper.'
            : 'Start here. Ledvik adds up the active VAT201 returns shown below. Check that the right months are present and open any month that says Missing, Incomplete or Review required.'}
        </p>
        <dl className="vat-figures annual-counters">
          {(
            [
              [c.customScope ? 'In scope' : 'Expected', c.expectedPeriods, false],
              ['Imported', c.importedPeriods, false],
              ['Missing', c.missingPeriodCodes.length, c.missingPeriodCodes.length > 0],
              ['Review', c.periodsWithReviewItems.length, c.periodsWithReviewItems.length > 0],
              ['Reconciled', c.reconciledPeriodCodes.length, false],
              ['Incomplete', c.incompletePeriodCodes.length, c.incompletePeriodCodes.length > 0],
            ] as const
          ).map(([label, n, warn]) => (
            <div key={label} className={warn ? 'vat-figure material' : 'vat-figure'}>
              <dt>{label}</dt>
              <dd>{n}</dd>
            </div>
          ))}
        </dl>
        {client.legacyMigrationEvidence?.scopeReviewRequired ? (
          <div className="vat-panel">
            <h4>Legacy V1 migration scope needs confirmation</h4>
            <p>{`V1 did not store a client financial-year configuration or source-PDF provenance. Current periods remain reviewable, and ${client.legacyMigrationEvidence.quarantinedPeriods.length} invalid or ambiguous legacy period(s) remain preserved in migration evidence. Confirm the supported current scope below.`}</p>
          </div>
        ) : null}
        {c.missingPeriodCodes.length > 0 ? <Notice title="Missing VAT201 periods" text={c.missingPeriodCodes.join(', ')} /> : null}
        {c.duplicatePeriodCodes.length > 0 ? <Notice title="Duplicate period records require review" text={c.duplicatePeriodCodes.join(', ')} /> : null}
        {c.unexpectedPeriodCodes.length > 0 ? (
          <Notice
            title="In-year periods outside the configured cycle"
            text={`These active periods remain included in annual totals so they are not silently omitted, but their cycle needs review: ${c.unexpectedPeriodCodes.join(', ')}.`}
          />
        ) : null}
        {c.excludedPeriodCodes.length > 0 ? (
          <Notice title="Stored periods outside this financial year" text={`These periods are excluded from annual totals: ${c.excludedPeriodCodes.join(', ')}.`} />
        ) : null}
        {warnings.length > 0 ? (
          <div className="vat-panel" role="group" aria-label="Open monthly warnings">
            <h4>{openWarningsHeading(warnings.length)}</h4>
            <p>
              Each one is a figure the return did not give up. Correct it on the month, or accept it here — accepting records who decided and when, and leaves the box unread rather than
              guessing at it.
            </p>
            {warnings.map((w) => (
              <div key={`${w.periodId}:${w.item.id}`} className="vat-review-card">
                <p className="vat-item-title">{w.line}</p>
                <p>{w.item.warning}</p>
                <button type="button" onClick={() => onAcceptReviewItem(w.periodId, w.item)}>
                  {w.accept}
                </button>
                <button type="button" className="secondary" onClick={() => onOpenMonthly(w.periodId)}>
                  Open {w.periodCode}
                </button>
              </div>
            ))}
          </div>
        ) : null}
        <details open={periodsTableOpen(client, evaluation)} className="vat-periods-detail">
          <summary>View all monthly periods and open a month</summary>
          {rows.length === 0 ? (
            <p>No periods are currently in the selected custom scope.</p>
          ) : (
            <table className="vat-table" aria-label="Annual periods">
              <thead>
                <tr>
                  <th>Period</th>
                  <th>Annual scope</th>
                  <th>Current monthly state</th>
                  <th>Action</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.code}>
                    <td>
                      {periodLabel(r.code)} <span className="vat-kind">{r.code}</span>
                    </td>
                    <td>{r.scope}</td>
                    <td className={r.state.includes('Review') || r.state.includes('Missing') || r.state === 'Incomplete' ? 'material' : undefined}>{r.state}</td>
                    <td>
                      {r.periodIds.length === 0
                        ? 'Not available'
                        : r.periodIds.map((id, i) => (
                            <button key={id} type="button" className="secondary" aria-label={`${r.periodIds.length > 1 ? `Open monthly ${i + 1}` : 'Open monthly'} ${r.code}`} onClick={() => onOpenMonthly(id)}>
                              {r.periodIds.length > 1 ? `Open monthly ${i + 1}` : 'Open monthly'}
                            </button>
                          ))}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </details>
        {scopeBoxShown(client, evaluation) ? (
          <div className="vat-panel" role="group" aria-label="Is this meant to be a partial or custom year?">
            <h4>Is this meant to be a partial or custom year?</h4>
            <p>If the missing months are intentional, explain why and confirm the shorter period list. Otherwise, go back and import the missing VAT201s.</p>
            <label className="vat-text-note">
              Why is the year partial or custom?
              <textarea
                placeholder="Example: VAT registration started in September 2025."
                value={record.periodScopeNote}
                onChange={(e) => act(evidenceEdit(record, 'periodScopeNote', e.target.value))}
              />
            </label>
            <label className="vat-check">
              <input type="checkbox" checked={record.periodScopeConfirmed} onChange={(e) => act(evidenceEdit(record, 'periodScopeConfirmed', e.target.checked))} />
              Confirm this annual period list
            </label>
            <p className="vat-hint">I checked the missing and excluded months, and the note explains why this is the right list for the year.</p>
          </div>
        ) : null}
      </section>

      {blank.blockers.length > 0 || record.blankBoxConfirmations.length > 0 ? (
        <section className="vat-card" aria-labelledby="annual-blank">
          <p className="eyebrow">Blank boxes</p>
          <h3 id="annual-blank">Boxes left blank on the returns</h3>
          <p>
            A blank box on a VAT201 usually means nil, but the parser cannot tell a box the vendor left empty from one it failed to read. Until someone who has the return says which it
            is, any total that needs the box stays unavailable rather than quietly counting it as zero. Confirming does not change a single declared value — the boxes stay blank, and the
            annual totals read them as nil.
          </p>
          {blank.blockers.length > 0 ? (
            <>
              <p>{blankBoxCountText(blank.blockers)}</p>
              {blank.unavailableTotals > 0 ? (
                <p>
                  {`While they stand, ${blank.unavailableTotals} of the annual VAT201 totals cannot be calculated`}
                  {blank.blocksRevenueComparison
                    ? ', including the declared sales and non-supplies basis. That is the figure the Overall revenue or sales comparison needs, so the working paper cannot be completed until these are settled.'
                    : '.'}
                </p>
              ) : null}
              <ul>
                {[...new Set(blank.blockers.flatMap((b) => b.boxCodes))].map((code) => (
                  <li key={code}>{`Box ${code} — ${boxLabel(code)}`}</li>
                ))}
              </ul>
              <table className="vat-table" aria-label="Blank boxes">
                <thead>
                  <tr>
                    <th>Period</th>
                    <th>Blank on that return</th>
                  </tr>
                </thead>
                <tbody>
                  {blank.blockers.map((b) => (
                    <tr key={b.periodCode}>
                      <td>{b.periodCode}</td>
                      <td>{b.boxCodes.map((x) => `Box ${x}`).join(', ')}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
              <label>
                Confirmed by
                <input type="text" placeholder="Who checked the returns" value={confirmedBy} onChange={(e) => setConfirmedBy(e.target.value)} />
              </label>
              <label>
                What did you check?
                <input type="text" placeholder="e.g. the original SARS VAT201 PDFs" value={checked} onChange={(e) => setChecked(e.target.value)} />
              </label>
              <button
                type="button"
                onClick={() => {
                  if (validateBlankBoxConfirmation(confirmedBy, checked).length > 0) {
                    setAlerts(true);
                    return;
                  }
                  act(confirmBlankBoxes(blank.blockers, confirmedBy, checked));
                  setConfirmedBy('');
                  setChecked('');
                  setAlerts(false);
                }}
              >
                Confirm these boxes are blank
              </button>
              {blankAlerts.length > 0 ? (
                <ul role="alert">
                  {blankAlerts.map((a) => (
                    <li key={a}>{a}</li>
                  ))}
                </ul>
              ) : null}
            </>
          ) : null}
          {record.blankBoxConfirmations.length > 0 ? (
            <div>
              <h4>Confirmed blank ({record.blankBoxConfirmations.length})</h4>
              {record.blankBoxConfirmations.map((b) => (
                <div key={b.id} className="vat-review-card">
                  <p>{`${b.periodCode} — ${b.boxCodes.map((x) => `Box ${x}`).join(', ')}`}</p>
                  <p className="vat-hint">{`${b.confirmedBy} · ${b.evidenceReference}`}</p>
                  <button type="button" className="secondary" onClick={() => act(withdrawBlankBoxes(b.id))}>
                    Withdraw
                  </button>
                </div>
              ))}
            </div>
          ) : null}
        </section>
      ) : null}

      <details className="vat-card">
        <summary>See how Ledvik added the VAT201 boxes</summary>
        <p className="eyebrow">Calculation detail</p>
        <h3>VAT201 totals used on this page</h3>
        <p>Ledvik adds the active monthly VAT201 values. A blank box stays unavailable and is never guessed as zero. Replacing a monthly source automatically recalculates these totals.</p>
        {(
          [
            ['Sales and supplies', 'Direct declaration values and transparent combinations; no VAT rate is assumed.', totalLabels.slice(0, 11)],
            ['Output, input and net VAT', 'Direct Boxes 13, 19, 20, 25 and 38 remain visibly distinct from category calculations.', totalLabels.slice(11)],
          ] as const
        ).map(([title, text, list]) => (
          <table key={title} className="vat-table" aria-label={title}>
            <caption>
              {title} <span className="vat-kind">{text}</span>
            </caption>
            <thead>
              <tr>
                <th>Annual VAT201 amount</th>
                <th>Source</th>
                <th>Amount</th>
              </tr>
            </thead>
            <tbody>
              {list.map((t) => {
                const total = evaluation.totals[t.key];
                return (
                  <tr key={t.key}>
                    <td>
                      {t.label} <span className="vat-kind">{t.detail}</span>
                    </td>
                    <td>
                      <span className="vat-badge tone-grey">{total.source === 'direct' ? 'Directly imported' : 'Calculated'}</span> <span className="vat-kind">{totalFormula(t.key)}</span>
                    </td>
                    <td>
                      {total.value === null ? (
                        <>
                          <span className="material">Unavailable</span> <span className="vat-hint">{unavailableText(total)}</span>
                        </>
                      ) : (
                        formatMoney(total.value)
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        ))}
      </details>

      <section id="annual-step-2" className="vat-card" aria-labelledby="annual-step-2-title">
        <p className="eyebrow">Step 2 of 4 · Annual figures</p>
        <h3 id="annual-step-2-title">Enter four yearly figures</h3>
        <p>Copy the four totals marked Needed from the annual financial statements or books. They are only used for comparison here and never overwrite a monthly VAT201 return.</p>
        {needed.map((f) => amountField(f, 'Needed', 'Enter amount'))}
        <details>
          <summary>Add optional supporting figures</summary>
          <p>Use these only when they help document the file. Input VAT is not assumed to equal total expenses; use a reconciling item for eligibility, classification or timing.</p>
          {optional.map((f) => amountField(f, 'Optional', 'Leave blank if not applicable'))}
          <h4>Closing VAT controls — reference only</h4>
          <p>These are point-in-time balances. They are shown for reference and are not compared with annual VAT activity.</p>
          {controls.map((f) => amountField(f, 'Optional', 'Leave blank if not applicable'))}
        </details>
      </section>

      <section id="annual-step-3" className="vat-card" aria-labelledby="annual-step-3-title">
        <p className="eyebrow">Step 3 of 4 · Compare and explain</p>
        <h3 id="annual-step-3-title">Compare the two sides</h3>
        <p>
          Each card compares the VAT201 total with the matching annual figure. Anything left in “Still to explain” needs a supported reconciling item. A blank amount stays unavailable; it
          is never zero.
        </p>
        <div className="vat-columns three">
          {cards.map((card) => {
            const cmp = evaluation[card.key];
            const chipText = cmp.unexplained === null ? 'Waiting for figures' : isMaterial(cmp.unexplained) ? 'Needs a reconciling item' : 'Agrees';
            return (
              <article key={card.key} className="vat-panel" aria-label={card.title}>
                <h4>
                  {card.title} <span className="vat-badge tone-grey">{chipText}</span>
                </h4>
                <p className="vat-hint">{card.source}</p>
                <dl className="vat-facts">
                  <dt>VAT201 total</dt>
                  <dd>{money(cmp.vat201Amount)}</dd>
                  <dt>
                    Annual records <span className="vat-kind">{card.comparator}</span>
                  </dt>
                  <dd>{money(cmp.financialStatementAmount)}</dd>
                  <dt>Already explained</dt>
                  <dd>{money(cmp.reconcilingItemsTotal)}</dd>
                  <dt>Still to explain</dt>
                  <dd className={isMaterial(cmp.unexplained) ? 'material' : undefined}>{money(cmp.unexplained)}</dd>
                </dl>
              </article>
            );
          })}
        </div>
        <p>
          Annual VAT payable / (receivable) <span className="vat-kind">Direct signed Box 20 total before diesel; refunds keep their imported sign.</span>{' '}
          <strong>{money(evaluation.totals.payableRefundableBeforeDiesel.value)}</strong>
        </p>
      </section>

      <section className="vat-card" aria-labelledby="annual-items">
        <p className="eyebrow">Step 3 continued</p>
        <h3 id="annual-items">Reconciling items</h3>
        <p>
          Add one reconciling item for each amount that does not agree — a clear explanation with a signed amount. It never rewrites the imported monthly data. This is the same
          reconciling item you record on a monthly working paper.
        </p>
        <button type="button" onClick={() => act(addItem(newAnnualReconcilingItem({ component: 'other' })))}>
          Add reconciling item
        </button>
        {groupAnnualReconcilingItems(record.reconcilingItems).map((group) => {
          const g = annualItemGroups.find((x) => x.key === group.key)!;
          return (
            <div key={group.key} className="vat-panel" role="group" aria-label={group.label}>
              <h4>
                {group.label} <span className="vat-kind">{group.detail}</span> {formatMoney(group.total)} · {group.items.length} {group.items.length === 1 ? 'item' : 'items'}
              </h4>
              {group.items.length === 0 ? <p>Nothing here yet. Add one when a comparison card above still shows an amount to explain.</p> : null}
              {group.items.map((item) => {
                const k = record.reconcilingItems.indexOf(item) + 1;
                const suggestion = suggestClearingAmount(item, evaluation);
                return (
                  <article key={item.id} className="vat-item-card" aria-label={`Reconciling item ${k}`}>
                    <h5>
                      Reconciling item {k} · {item.description.trim() === '' ? 'New reconciling item' : item.description}
                    </h5>
                    <button type="button" className="secondary" onClick={() => act(removeItem(item.id))}>
                      Remove item
                    </button>
                    <label>
                      Why is it different?
                      <select value={item.category} onChange={(e) => act(editItem(item, { category: e.target.value as typeof item.category }))}>
                        {annualItemCategories.map((x) => (
                          <option key={x} value={x}>
                            {categoryLabels[x]}
                          </option>
                        ))}
                      </select>
                    </label>
                    <label>
                      Which total does this explain?
                      <select value={item.component} onChange={(e) => act(editItem(item, { component: e.target.value as typeof item.component }))}>
                        {annualItemComponents.map((x) => (
                          <option key={x} value={x}>
                            {componentLabels[x]}
                          </option>
                        ))}
                      </select>
                    </label>
                    <label>
                      Where does the evidence come from?
                      <select value={item.side} onChange={(e) => act(editItem(item, { side: e.target.value as typeof item.side }))}>
                        {annualItemSides.map((x) => (
                          <option key={x} value={x}>
                            {sideLabels[x]}
                          </option>
                        ))}
                      </select>
                    </label>
                    <CommitField
                      label="Signed amount"
                      shown={item.amount === 0 ? '' : formatMoney(item.amount)}
                      plain={item.amount === 0 ? '' : String(item.amount)}
                      placeholder="0.00"
                      message={fieldMessages[`item-${item.id}`]}
                      onCommit={(typed) => act(itemAmountEdit(item, typed), `item-${item.id}`)}
                    />
                    {suggestion !== null ? (
                      <button type="button" className="secondary" onClick={() => act(editItem(item, { amount: suggestion }))}>
                        Use {formatMoney(suggestion)} to clear it
                      </button>
                    ) : null}
                    <p className="vat-hint">
                      Match the sign shown under “Still to explain”. For example, explain a positive R100 difference with R100, and a negative R100 difference with -R100. The evidence
                      choice records where it came from; it does not change the number.
                    </p>
                    <TextLine label="Description" placeholder="What caused the difference?" value={item.description} onCommit={(v) => act(editItem(item, { description: v }))} />
                    <TextLine label="Why did it happen?" placeholder="Why is this treatment appropriate?" value={item.reason} onCommit={(v) => act(editItem(item, { reason: v }))} />
                    <TextLine
                      label="Evidence reference"
                      placeholder="Ledger, journal, schedule or file reference"
                      value={item.evidenceReference}
                      onCommit={(v) => act(editItem(item, { evidenceReference: v }))}
                    />
                    <TextLine label="Prepared by" placeholder="Preparer name" value={item.actionBy} onCommit={(v) => act(editItem(item, { actionBy: v }))} />
                    <TextLine label="Supporting note" placeholder="Optional detail for the reviewer" value={item.note} onCommit={(v) => act(editItem(item, { note: v }))} />
                    <label className="vat-check">
                      <input type="checkbox" checked={item.resolved} onChange={(e) => act(setItemAccepted(item, e.target.checked))} />
                      This reconciling item is complete and supported
                    </label>
                    <p className="vat-hint">Tick this only after the description, amount, reason, evidence and preparer are complete. An unticked reconciling item keeps the annual paper open.</p>
                    {item.resolved ? <p>{`Accepted ${localStamp(item.resolvedAt)}${item.actionBy.trim() === '' ? '' : ` by ${item.actionBy}`}.`}</p> : null}
                  </article>
                );
              })}
              <button type="button" className="secondary" onClick={() => act(addItem(newAnnualReconcilingItem({ component: g.newComponent })))}>
                Add to {group.label}
              </button>
            </div>
          );
        })}
      </section>

      <section id="annual-step-4" className="vat-card" aria-labelledby="annual-step-4-title">
        <p className="eyebrow">Step 4 of 4 · Finish</p>
        <h3 id="annual-step-4-title">Review, add your name, and finish</h3>
        <div className="vat-columns">
          <div>
            <label className="vat-text-note">
              Annual working-paper notes
              <textarea placeholder="Document conclusions, review context and follow-up matters." value={record.notes} onChange={(e) => act(evidenceEdit(record, 'notes', e.target.value))} />
            </label>
            <label className="vat-text-line">
              Prepared by
              <input type="text" placeholder="Preparer name" value={record.preparedBy} onChange={(e) => act(evidenceEdit(record, 'preparedBy', e.target.value))} />
            </label>
            <label className="vat-check">
              <input type="checkbox" checked={record.preparationComplete} onChange={(e) => act(markPrepared(record, e.target.checked))} />
              Mark annual working paper as prepared
            </label>
            <p className="vat-hint">
              This flag records preparation only. The annual status is still derived from current coverage, monthly review items, inputs and unexplained differences.
            </p>
            {record.preparedAt ? (
              <p>{`Preparation recorded ${Number.isNaN(Date.parse(record.preparedAt)) ? 'date unavailable' : localStamp(record.preparedAt)}${record.preparedBy.trim() === '' ? '' : ` by ${record.preparedBy}`}.`}</p>
            ) : null}
          </div>
          <div className="vat-panel" aria-label="Current annual status">
            <h4>Current annual status {chip(evaluation.status)}</h4>
            <h5>Why this status applies</h5>
            <ul>
              {evaluation.statusReasons.map((r) => (
                <li key={r}>{r}</li>
              ))}
            </ul>
            <h5>What still needs attention</h5>
            {evaluation.remainingSteps.length === 0 ? (
              <p>Nothing else is needed. This annual reconciliation is complete.</p>
            ) : (
              <ol>
                {evaluation.remainingSteps.map((r) => (
                  <li key={r}>{r}</li>
                ))}
              </ol>
            )}
          </div>
        </div>
      </section>

      <footer className="vat-card vat-paper-foot">
        <button type="button" className="secondary" onClick={onBack}>
          Back to overview
        </button>
        <button type="button" onClick={() => void onSave()}>
          Save annual working paper
        </button>
      </footer>

      <div className="vat-status-strip" role="status" aria-label="Annual status strip">
        <span>{annualOnly ? 'Annual only' : 'Monthly and annual'}</span>
        <span>{shownStrip.coverage}</span>
        <span>{shownStrip.explain}</span>
        {chip(evaluation.status)}
        <button type="button" onClick={() => void onSave()}>
          Save annual working paper
        </button>
      </div>
    </section>
  );
}

function Notice({ title, text }: { title: string; text: string }) {
  return (
    <div className="vat-panel">
      <h4>{title}</h4>
      <p>{text}</p>
    </div>
  );
}
