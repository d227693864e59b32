// The monthly working paper of one VAT period: the declared VAT201 with its
// source history and corrections (A), the books (B), the component
// comparison and income test (C), review items (D), reconciling items (E)
// and what is left before the period is complete (F). The screen keeps no
// copy of the period: each change goes to the window as a change function
// and the page draws the period it is given, with its fresh reconciliation.

import { useEffect, useRef, useState } from 'react';
import { isMaterial, newReconcilingItem, testIncomeAgainstControl, validateBooks, deriveBooksVat, type PeriodReconciliation } from '../../reconciliation/period';
import { displayDate } from '@ledvik/ui-shared/display';
import { localStamp, shownMoney } from '../../workspace/shellRules';
import { reviewStatusWords } from '../../statements/store';
import { boxDefinition, boxValue, measureCaption, totalBoxes, vat201Sections, type Vat201BoxField } from '../../vat201/boxes';
import { acceptReviewItem, acceptReviewNotes, activeVat201SourceId, resolvingOverride, vat201ReviewItems, type ReviewItem } from '../../period_import/periodImport';
import { checkBoxRelationships } from '../../vat201/relationships';
import { localUser, nowStamp, type VatClient, type VatPeriod } from '../../document/document';
import { periodLabel } from '../../periods/periods';
import { CommitField, plainNumber } from '../CommitField';
import {
  acceptedMessage,
  acceptedNotesMessage,
  adjustmentFromForm,
  booksLineEdit,
  booksLines,
  boxEdit,
  boxMessages,
  classificationsFor,
  clearingOffer,
  componentChoice,
  completionChecklist,
  controlFieldEdit,
  controlFields,
  editItem,
  emptyAdjustmentForm,
  engineWarningFacts,
  engineWarnings,
  itemAmountEdit,
  itemEffectLine,
  itemScreenMessages,
  misreadNotice,
  openMisreadWarnings,
  openNotes,
  periodDateRange,
  recordBox,
  setItemAccepted,
  withBooksFigure,
  type AdjustmentForm,
  type FigureEdit,
} from './monthlyRules';
import '../screens.css';

export interface MonthlyWorkingPaperProps {
  client: VatClient;
  period: VatPeriod;
  computed: PeriodReconciliation;
  saveMessage: string;
  onBack: () => void;
  onSave: () => Promise<boolean>;
  onUpdatePeriod: (periodId: string, change: (period: VatPeriod) => VatPeriod) => void;
}

const outcomeTone: Record<string, string> = { 'Not imported': 'grey', 'Imported successfully': 'green', 'Imported with review items': 'amber' };
const statusTone: Record<string, string> = {
  Incomplete: 'grey',
  Reconciled: 'green',
  'Reconciled with accepted items': 'green',
  'Component mismatch': 'amber',
  'Review required': 'amber',
  'Unexplained difference': 'light-amber',
};

function Badge({ tone, children }: { tone: string; children: string }) {
  return <span className={`vat-badge tone-${tone}`}>{children}</span>;
}

/** A box value as the review texts write it: "Blank" when missing, litres with two decimals. */
function boxValueText(code: string, value: unknown): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 'Blank';
  if (boxDefinition(code)?.measure === 'litres') {
    return `${value.toLocaleString('en-ZA', { minimumFractionDigits: 2, maximumFractionDigits: 2 })} litres`;
  }
  return shownMoney(value);
}

function boxTitle(code: string | null): string | null {
  if (code === null) return null;
  const box = boxDefinition(code);
  return box === undefined ? null : `Box ${box.code} — ${box.label}`;
}

function fieldCode(field: string): string | null {
  for (const section of vat201Sections) for (const code of section.boxes) if (boxDefinition(code)?.field === field) return code;
  return null;
}

export function MonthlyWorkingPaperScreen({ client, period, computed, saveMessage, onBack, onSave, onUpdatePeriod }: MonthlyWorkingPaperProps) {
  const [message, setMessage] = useState('');
  const [form, setForm] = useState<AdjustmentForm>(emptyAdjustmentForm);
  const [fieldMessages, setFieldMessages] = useState<Record<string, string>>({});
  const [pendingBox, setPendingBox] = useState<{ code: string; value: number; reason: string } | null>(null);
  const page = useRef<HTMLElement>(null);
  useEffect(() => page.current?.focus(), []);

  const update = (change: (p: VatPeriod) => VatPeriod) => onUpdatePeriod(period.id, change);
  const fieldMessage = (key: string, text: string) => setFieldMessages((m) => ({ ...m, [key]: text }));
  const reviewItems = vat201ReviewItems(period);
  const checklist = completionChecklist(period, computed);
  const sourceName = period.vat201Sources.find((s) => s.id === activeVat201SourceId(period))?.sourceFileName ?? period.vat201SourceFileName;

  const applyFigure = (key: string, edit: FigureEdit, field: Parameters<typeof withBooksFigure>[0]) => {
    if (edit.kind === 'refused') return fieldMessage(key, edit.message);
    fieldMessage(key, '');
    if (edit.kind === 'set') update(withBooksFigure(field, edit.value));
  };

  const commitBox = (code: string, typed: string) => {
    const edit = boxEdit(period, code, typed);
    fieldMessage(`box-${code}`, edit.kind === 'invalid' ? edit.message : '');
    if (edit.kind === 'refused') setMessage(edit.message);
    if (edit.kind === 'ask-reason') setPendingBox({ code, value: edit.value, reason: '' });
    if (edit.kind === 'record') record(code, edit.value, edit.reason);
  };
  const record = (code: string, value: number, reason: string) => {
    const outcome = recordBox(period, code, value, reason);
    setMessage(outcome.message);
    if (outcome.kind === 'recorded') update(outcome.change);
  };

  const accept = (item: ReviewItem) => {
    update((p) => acceptReviewItem(p, item, { acceptedAt: nowStamp(), acceptedBy: localUser }));
    setMessage(acceptedMessage);
  };
  const notes = openNotes(reviewItems);
  const warnings = engineWarnings(period, computed);
  const income = testIncomeAgainstControl(period.books);
  const derived = deriveBooksVat(period.books);
  const incomeAccepted = period.reviewAcceptances.some((a) => a.itemId === 'income-test');
  const relationships = checkBoxRelationships(period.vat201);
  const misread = openMisreadWarnings(period, reviewItems);

  const header = [message, saveMessage].filter((t) => t !== '').join(' · ');
  const goTo = (letter: string) => document.getElementById(`monthly-section-${letter}`)?.scrollIntoView({ behavior: 'smooth' });

  return (
    <section ref={page} tabIndex={-1} className="vat-paper vat-monthly" aria-labelledby="monthly-title">
      <header className="vat-card vat-paper-head">
        <button type="button" className="link" onClick={onBack}>
          ← Back to VAT Desk overview
        </button>
        <p className="eyebrow">Monthly VAT reconciliation working paper</p>
        <h2 id="monthly-title">{client.clientName.trim() === '' ? 'Unnamed VAT client' : client.clientName}</h2>
        <p className="vat-period-title">
          {periodLabel(period.periodCode)} ({period.periodCode})
        </p>
        <p>
          {displayDate(period.periodStart)} → {displayDate(period.periodEnd)}
        </p>
        <p>Source VAT201: {period.vat201Imported ? (sourceName ?? 'Not imported') : 'Not imported'}</p>
        <div className="vat-badges">
          <span className="vat-labelled">
            VAT201 import <Badge tone={outcomeTone[computed.vat201ImportOutcome]!}>{computed.vat201ImportOutcome}</Badge>
          </span>
          <span className="vat-labelled">
            Monthly reconciliation <Badge tone={statusTone[computed.derivedStatus]!}>{computed.derivedStatus}</Badge>
          </span>
        </div>
        <button type="button" onClick={() => void onSave()}>
          Save working paper
        </button>
        <p className="vat-message" aria-live="polite">
          {header}
        </p>
      </header>

      {/* ---- A ---- */}
      <section id="monthly-section-A" className="vat-card" aria-labelledby="monthly-a">
        <h3 id="monthly-a">A · VAT201 submitted</h3>
        <p>Review the active declaration values, source history and every manual correction without replacing the original source evidence.</p>
        {!period.vat201Imported ? (
          <p className="vat-empty">No VAT201 has been imported for this period. Return to the overview to upload the SARS-generated VAT201 PDF.</p>
        ) : (
          <div className="vat-columns">
            <div className="vat-return-panel">
              {misread.length > 0 ? (
                <div className="vat-consistency breaks">
                  <p>{misreadNotice}</p>
                  {misread.map((warning) => (
                    <p key={warning}>{warning}</p>
                  ))}
                </div>
              ) : relationships.relationships.some((r) => r.status !== 'indeterminate') && !relationships.relationships.some((r) => r.status === 'breaks') ? (
                <div className="vat-consistency">
                  <p>This return is internally consistent.</p>
                  <p>The boxes that were read add up to the totals the return states.</p>
                </div>
              ) : null}
              {relationships.relationships
                .filter((r) => r.status === 'breaks')
                .map((r) => (
                  <div key={r.id} className="vat-consistency breaks">
                    <p>{`${r.description.replace(/\.$/, '')} — but they do not.`}</p>
                    <p>{`The difference is ${shownMoney(r.difference)}. Correct whichever figure is wrong below; this clears itself once they agree.`}</p>
                  </div>
                ))}
              {relationships.findings.map((f) => (
                <p key={f.id} className="vat-consistency finding">{`${f.message} Including VAT, Box 1 would be ${shownMoney(f.suggestedBox1)}.`}</p>
              ))}
              <h4>Vendor / declaration details</h4>
              <dl className="vat-facts">
                <dt>Trading name</dt>
                <dd>{period.vat201.tradingName?.trim() ? period.vat201.tradingName : '(not on the return)'}</dd>
                <dt>VAT number</dt>
                <dd>{period.vat201.vatNumber ?? '—'}</dd>
                <dt>Tax period</dt>
                <dd>{period.vat201.taxPeriod ?? '—'}</dd>
                <dt>Declaration date</dt>
                <dd>{period.vat201.declarationDate ? displayDate(period.vat201.declarationDate) : '—'}</dd>
                <dt>Payment reference</dt>
                <dd>{period.vat201.paymentReference ?? '—'}</dd>
                <dt>Source file</dt>
                <dd>{sourceName?.trim() ? sourceName : '—'}</dd>
              </dl>
              {period.vat201ManualOverrides.length > 0 ? <p>{boxMessages.manualAdjustment}</p> : null}
              {vat201Sections.map((section) => (
                <table key={section.id} className="vat-boxes" aria-label={section.title}>
                  <caption>{section.title}</caption>
                  <tbody>
                    {section.boxes.map((code) => {
                      const box = boxDefinition(code)!;
                      const value = boxValue(period.vat201, code);
                      const derivedValue = value === null ? relationships.derived.find((d) => d.code === code) : undefined;
                      return (
                        <tr key={code} className={totalBoxes.includes(code) ? 'total' : undefined}>
                          <th scope="row">
                            Box {code} — {box.label} <span className="vat-kind">{measureCaption(box.measure)}</span>
                          </th>
                          <td>
                            <CommitField
                              label={<span className="vat-sr">Box {code}</span>}
                              shown={value === null ? '' : box.measure === 'litres' ? String(value) : shownMoney(value)}
                              plain={plainNumber(value)}
                              placeholder="—"
                              message={fieldMessages[`box-${code}`]}
                              onCommit={(typed) => commitBox(code, typed)}
                            />
                            {derivedValue ? (
                              <p className="vat-derived">
                                {derivedValue.value === 0 ? 'nil' : shownMoney(derivedValue.value)} — {derivedValue.evidence}
                              </p>
                            ) : null}
                            {pendingBox?.code === code ? (
                              <div className="vat-reason">
                                <label>
                                  Why is this changing?
                                  <input type="text" value={pendingBox.reason} onChange={(e) => setPendingBox({ ...pendingBox, reason: e.target.value })} />
                                </label>
                                <button
                                  type="button"
                                  disabled={pendingBox.reason.trim() === ''}
                                  onClick={() => {
                                    record(code, pendingBox.value, pendingBox.reason);
                                    setPendingBox(null);
                                  }}
                                >
                                  Record
                                </button>
                              </div>
                            ) : null}
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              ))}
              <p className="vat-hint">
                Blank SARS fields show as — and remain incomplete. Explicit source zeros show as 0,00. Ledvik does not convert unknown source values to zero. A value shown in green
                was worked out from the totals the return itself states, and is not stored against the source.
              </p>
            </div>
            <div className="vat-return-side">
              {reviewItems.length > 0 ? (
                <div className="vat-panel">
                  <h4>VAT201 import review</h4>
                  <p>These items concern source extraction. They do not discard VAT figures that were read successfully.</p>
                  {reviewItems.map((item) => (
                    <div key={item.id} className="vat-review-item">
                      <p className="vat-item-title">
                        {boxTitle(item.boxCode) ?? 'VAT201 import review item'} <Badge tone={item.resolved ? 'green' : 'amber'}>{item.resolved ? 'Resolved' : 'Review required'}</Badge>
                      </p>
                      {item.boxCode !== null && item.resolved && item.resolution ? (
                        <p>{`Reviewed. A manual value of ${boxValueText(item.boxCode, item.resolution.currentValue)} was recorded by ${item.resolution.actionBy ?? localUser} on ${localStamp(item.resolution.changedAt)}. The original blank or unreadable source evidence remains in source history.`}</p>
                      ) : item.boxCode !== null ? (
                        <>
                          <p>{`Ledvik could not read a value for ${boxDefinition(item.boxCode)!.label}. The source may be blank, or its extracted text may be unreadable. Other VAT201 values remain available where they were read successfully.`}</p>
                          {item.boxCode === '14' ? <p>Total input tax (Box 19) and VAT payable or refundable (Box 20) are imported independently and remain usable where present.</p> : null}
                          <p>Check the source VAT201, then type the value shown straight into the box in Section A. A valid correction resolves this item without replacing the original source evidence.</p>
                          <p>Do not enter zero unless the source VAT201 shows zero. If the return&apos;s own totals already settle this box, Section A shows the answer and there is nothing to do here.</p>
                        </>
                      ) : (
                        <p>The VAT201 was imported, but this source item still needs review. Other extracted values remain available unless their own field is shown as blank.</p>
                      )}
                      <p className="vat-hint">Source evidence: {item.warning}</p>
                    </div>
                  ))}
                </div>
              ) : null}
              <div className="vat-panel">
                <h4>Source history</h4>
                <p>Active and superseded source records remain visible. A replacement never applies an older source&apos;s override to the new active return.</p>
                {period.vat201Sources.length === 0 ? <p>Legacy imported values have no detailed source-history record.</p> : null}
                {[...period.vat201Sources]
                  .sort((a, b) => a.importedAt.localeCompare(b.importedAt))
                  .map((source) => {
                    const active = source.id === activeVat201SourceId(period);
                    return (
                      <div key={source.id} className="vat-source">
                        <p className="vat-item-title">
                          {source.sourceFileName} <Badge tone={active ? 'green' : 'grey'}>{active ? 'Active source' : 'Superseded'}</Badge>
                        </p>
                        <p>{`Imported ${localStamp(source.importedAt)} · confidence ${source.parserConfidence}${source.actionBy ? ` · ${source.actionBy}` : ''}`}</p>
                        {source.replacementReason ? <p>Replacement reason: {source.replacementReason}</p> : null}
                        {source.parserWarnings.map((warning, i) => {
                          const code = boxDefinition(warning.match(/Box (\w+)/)?.[1] ?? '')?.field ?? null;
                          const resolution = resolvingOverride(period, source.id, code as Vat201BoxField | null);
                          return (
                            <p key={i} className="vat-hint">
                              {warning} —{' '}
                              {resolution
                                ? `Resolved by ${resolution.actionBy ?? localUser} on ${localStamp(resolution.changedAt)}: ${resolution.reason}`
                                : active
                                  ? 'Current review evidence'
                                  : 'Historical source evidence'}
                            </p>
                          );
                        })}
                      </div>
                    );
                  })}
              </div>
              <div className="vat-panel">
                <h4>Manual correction evidence</h4>
                <p>Every value in the summary is edited where it sits. Each correction is recorded here against the source it belongs to, and the original source evidence is never replaced.</p>
                {period.vat201ManualOverrides.length === 0 ? (
                  <p>No manual correction has been recorded for this period.</p>
                ) : (
                  <>
                    <h5>Manual override evidence</h5>
                    {period.vat201ManualOverrides.map((o) => {
                      const code = fieldCode(o.field);
                      const source = period.vat201Sources.find((s) => s.id === o.sourceId);
                      return (
                        <div key={o.id} className="vat-override">
                          <p className="vat-item-title">{boxTitle(code) ?? o.field}</p>
                          <p>{`Original ${code === null ? String(o.originalValue ?? 'Blank') : boxValueText(code, o.originalValue)} → current ${code === null ? String(o.currentValue ?? 'Blank') : boxValueText(code, o.currentValue)}`}</p>
                          <p className="vat-hint">{`${o.reason} · ${o.actionBy ?? localUser} · ${localStamp(o.changedAt)} · source ${source?.sourceFileName ?? o.sourceId ?? 'legacy source'}`}</p>
                        </div>
                      );
                    })}
                  </>
                )}
              </div>
            </div>
          </div>
        )}
      </section>

      {/* ---- B ---- */}
      <section id="monthly-section-B" className="vat-card" aria-labelledby="monthly-b">
        <h3 id="monthly-b">B · Books / management accounts</h3>
        <p>Capture the period figures the reconciliation is built from. These are management-account values, not final signed financial statements.</p>
        <p>
          Enter the financials as per the client&apos;s books for <strong>{periodDateRange(period.periodStart, period.periodEnd)}</strong>. These are management-account values, not
          final signed financial statements.
        </p>
        <div className="vat-columns three">
          {(['Income', 'Capital', 'Expenses'] as const).map((panel) => (
            <div key={panel} className="vat-panel" role="group" aria-label={panel}>
              <h4>{panel}</h4>
              {panel === 'Income' ? <p>These lines are the output side of the reconciliation. Ledvik works out the VAT they imply and compares it with the VAT201.</p> : null}
              {panel === 'Expenses' ? (
                <p>
                  The first two lines are for the working paper and carry no VAT of their own — most of what a business spends carries none, so a rate applied to a total would mean
                  nothing. The third line is the part that does carry input VAT, and it is what the reconciliation uses.
                </p>
              ) : null}
              {booksLines
                .filter((l) => l.panel === panel)
                .map((line) => {
                  const value = period.books[line.field];
                  return (
                    <div key={line.field} className="vat-books-line">
                      <CommitField
                        label={
                          <>
                            {line.label} <span className="vat-kind">excluding VAT</span>
                          </>
                        }
                        shown={value === null ? '' : shownMoney(value)}
                        plain={plainNumber(value)}
                        hint={line.helper}
                        message={fieldMessages[line.field]}
                        onCommit={(typed) => applyFigure(line.field, booksLineEdit(line.label, value, typed), line.field)}
                      />
                      {line.carries !== null && value !== null ? <p className="vat-derived">{shownMoney(Math.round(value * 15) / 100)}</p> : null}
                    </div>
                  );
                })}
              {panel === 'Income' ? (
                <p className="vat-total">
                  These income lines imply output VAT of {derived.outputVat !== null && derived.outputVat > 0 ? shownMoney(derived.outputVat) : '—'}
                </p>
              ) : null}
              {panel === 'Expenses' ? (
                <p className="vat-total">This line implies input VAT of {derived.inputVat !== null && derived.inputVat > 0 ? shownMoney(derived.inputVat) : '—'}</p>
              ) : null}
            </div>
          ))}
        </div>
        <div className="vat-panel" role="group" aria-label="Per your VAT control account">
          <h4>Per your VAT control account</h4>
          <p>
            A second check, not the reconciliation. Section C compares the VAT201 with the VAT your revenue and VAT-bearing spend for this period imply. A control account carries
            whatever has ever been posted to it, so it is checked separately and a difference here never holds the period back.
          </p>
          <p>Leave these blank and the reconciliation still runs. Enter them and Ledvik reports the gap against the same VAT201 boxes.</p>
          <p>Ordinary output and input VAT fields are non-negative. Use the classified adjustment form below for signed reversals.</p>
          {controlFields.map(({ label, field }) => (
            <CommitField
              key={field}
              label={label}
              shown={period.books[field] === null ? '' : shownMoney(period.books[field])}
              plain={plainNumber(period.books[field])}
              message={fieldMessages[field]}
              onCommit={(typed) => applyFigure(field, controlFieldEdit(label, period.books[field], typed), field)}
            />
          ))}
          {computed.controlOutputDifference !== null || computed.controlInputDifference !== null ? (
            <div>
              <h5>Control account against the VAT201</h5>
              <dl className="vat-facts">
                <dt>Output VAT, Box 13</dt>
                <dd className={isMaterial(computed.controlOutputDifference) ? 'material' : undefined}>{shownMoney(computed.controlOutputDifference)}</dd>
                <dt>Input VAT, Box 19</dt>
                <dd className={isMaterial(computed.controlInputDifference) ? 'material' : undefined}>{shownMoney(computed.controlInputDifference)}</dd>
              </dl>
              <p>A difference here is worth understanding — an old balance, a prior-period correction, a journal on the wrong side — but it does not change this period’s status.</p>
            </div>
          ) : null}
          <p className="vat-total">
            Adjusted books net VAT <strong>{shownMoney(computed.booksNet)}</strong>
          </p>
          <p className="vat-hint">Output VAT less input VAT, after classified books adjustments.</p>
        </div>
        {period.legacyMigrationEvidence ? (
          <aside className="vat-panel" aria-label="Migration evidence">
            <p className="eyebrow">Migration evidence</p>
            <h4>Legacy V1 values — reference only</h4>
            <p>
              These fields preserve the original manual workbook record. They do not replace the current Box 13, Box 19, Box 20 or component-based books calculations. Verify them
              against the source before relying on the migrated period.
            </p>
            <dl className="vat-facts">
              <dt>Original period label</dt>
              <dd>{period.legacyMigrationEvidence.originalPeriodLabel || '—'}</dd>
              <dt>Original period type</dt>
              <dd>{period.legacyMigrationEvidence.originalPeriodType || '—'}</dd>
              <dt>Original status</dt>
              <dd>{period.legacyMigrationEvidence.originalStatus || '—'}</dd>
              <dt>Explicit legacy books net</dt>
              <dd>{shownMoney(period.books.booksNetVat)}</dd>
              <dt>Payments / refunds control</dt>
              <dd>{shownMoney(period.legacyMigrationEvidence.paymentsRefunds)}</dd>
              <dt>Legacy explanation</dt>
              <dd>{period.legacyMigrationEvidence.explanation || '—'}</dd>
              <dt>Legacy reviewer note</dt>
              <dd>{period.legacyMigrationEvidence.reviewerNote || '—'}</dd>
            </dl>
          </aside>
        ) : null}
        <div className="vat-panel" role="group" aria-label="Books reversals / adjustments">
          <h4>Books reversals / adjustments</h4>
          <p>Record signed reversals here with a component, classification and reason. The existing books and VAT calculations remain unchanged.</p>
          <div className="vat-form-row">
            <label>
              Component
              <select
                value={form.component}
                onChange={(e) => {
                  const component = e.target.value === 'input' ? 'input' : 'output';
                  setForm({ ...form, component, classification: `${component}_reversal` });
                }}
              >
                <option value="output">Output VAT</option>
                <option value="input">Input VAT</option>
              </select>
            </label>
            <label>
              Classification
              <select value={form.classification} onChange={(e) => setForm({ ...form, classification: e.target.value })}>
                {classificationsFor(form.component).map((c) => (
                  <option key={c.value} value={c.value}>
                    {c.label}
                  </option>
                ))}
              </select>
            </label>
            <label>
              Signed amount
              <input type="text" placeholder="For example: -500.00" value={form.amount} onChange={(e) => setForm({ ...form, amount: e.target.value })} />
            </label>
            <label>
              Reason
              <input type="text" value={form.reason} onChange={(e) => setForm({ ...form, reason: e.target.value })} />
            </label>
            <button
              type="button"
              onClick={() => {
                const outcome = adjustmentFromForm(form);
                setMessage(outcome.message);
                if (outcome.kind === 'recorded') {
                  update((p) => ({ ...p, books: { ...p.books, adjustments: [...p.books.adjustments, outcome.adjustment] } }));
                  setForm({ ...form, amount: '', reason: '' });
                }
              }}
            >
              Record adjustment
            </button>
          </div>
          {period.books.adjustments.length > 0 ? (
            <table className="vat-table" aria-label="Books adjustments">
              <thead>
                <tr>
                  <th>Component</th>
                  <th>Classification</th>
                  <th>Signed amount</th>
                  <th>Reason</th>
                  <th>Action</th>
                </tr>
              </thead>
              <tbody>
                {period.books.adjustments.map((a) => (
                  <tr key={a.id}>
                    <td>{reviewStatusWords(a.component)}</td>
                    <td>{reviewStatusWords(a.classification)}</td>
                    <td>{shownMoney(a.amount)}</td>
                    <td>{a.reason}</td>
                    <td>
                      <button
                        type="button"
                        className="secondary"
                        onClick={() => update((p) => ({ ...p, books: { ...p.books, adjustments: p.books.adjustments.filter((x) => x.id !== a.id) } }))}
                      >
                        Remove
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          ) : null}
          {validateBooks(period.books).map((m) => (
            <p key={m} className="vat-field-message">
              {m}
            </p>
          ))}
        </div>
        <TextNote label="Books notes" value={period.books.notes} onCommit={(notes) => update((p) => ({ ...p, books: { ...p.books, notes } }))} />
      </section>

      {/* ---- C ---- */}
      <section id="monthly-section-C" className="vat-card" aria-labelledby="monthly-c">
        <h3 id="monthly-c">C · VAT control comparison</h3>
        <p>Compare declared VAT to the books by output, input and net components. Blank source or books values remain blank and are never converted to zero.</p>
        <table className="vat-table" aria-label="VAT control comparison">
          <thead>
            <tr>
              <th>Component</th>
              <th>VAT201</th>
              <th>
                Books{' '}
                <span className="vat-kind">
                  {computed.outputBasis === 'control' && computed.inputBasis === 'control' ? 'Per your VAT control account' : "From this period's revenue and VAT-bearing spend"}
                </span>
              </th>
              <th>Difference</th>
              <th>Reconciling items</th>
              <th>Unexplained</th>
            </tr>
          </thead>
          <tbody>
            {(
              [
                ['Output VAT', 'VAT201 Box 13', computed.vat201OutputVat, computed.booksOutputVat, computed.outputDifference, itemsTotal(period, 'output'), computed.outputUnexplained],
                ['Input VAT', 'VAT201 Box 19', computed.vat201InputVat, computed.booksInputVat, computed.inputDifference, itemsTotal(period, 'input'), computed.inputUnexplained],
                ['Net VAT', 'VAT201 Box 20', computed.vat201Net, computed.booksNet, computed.difference, computed.reconItemsTotal, computed.unexplained],
              ] as const
            ).map(([name, box, declared, books, difference, items, unexplained]) => (
              <tr key={name}>
                <th scope="row">
                  {name} <span className="vat-kind">{box}</span>
                </th>
                <td>{shownMoney(declared)}</td>
                <td>{shownMoney(books)}</td>
                <td>{shownMoney(difference)}</td>
                <td>{shownMoney(items)}</td>
                <td className={isMaterial(unexplained) ? 'material' : undefined}>{shownMoney(unexplained)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {income.status !== 'not-testable' ? (
          <div className="vat-panel vat-income-test" aria-label="Income test">
            <h4>
              Income statement implies {shownMoney(income.expectedOutputVat)}
              {income.controlAccountOutputVat !== null ? ` against ${shownMoney(income.controlAccountOutputVat)} per the control account` : ''}
            </h4>
            {income.status === 'awaiting-control-account' ? (
              <p>
                Your income lines total {shownMoney(income.standardRatedBase)} excluding VAT, which implies {shownMoney(income.expectedOutputVat)} of output VAT. That is the figure the
                comparison above is already using. Entering <strong>Output VAT per books</strong> in Section B adds the control account as a second, separate check; it does not change this
                comparison.
              </p>
            ) : income.status === 'agrees' ? (
              <p>The income lines and your VAT control account agree.</p>
            ) : (
              <>
                <p>{`A difference of ${shownMoney(income.difference)}. This is a test rather than a source, and a difference here is often perfectly ordinary. The usual reasons:`}</p>
                <ul>
                  {income.ordinaryExplanations.map((e) => (
                    <li key={e}>{e}</li>
                  ))}
                </ul>
                {incomeAccepted ? (
                  <p>Accepted. It stays on the working paper as a recorded decision.</p>
                ) : (
                  <button type="button" onClick={() => accept({ id: 'income-test', sourceId: activeVat201SourceId(period) } as ReviewItem)}>
                    Accept this difference
                  </button>
                )}
              </>
            )}
          </div>
        ) : null}
        <ul className="vat-hint">
          <li>Output unexplained = output difference − output reconciling items.</li>
          <li>Input unexplained = input difference + input reconciling items.</li>
          <li>Net unexplained = Box 20 − books net − all reconciling items.</li>
        </ul>
      </section>

      {/* ---- D ---- */}
      <section id="monthly-section-D" className="vat-card" aria-labelledby="monthly-d">
        <h3 id="monthly-d">D · Review items</h3>
        <p>Work through source-quality and reconciliation matters in plain language. Technical parser text remains supporting evidence rather than the main explanation.</p>
        {reviewItems.length === 0 && warnings.length === 0 ? <p>No current review items. This does not replace the separate completion checks in Section F.</p> : null}
        {notes.length > 1 ? (
          <div className="vat-panel">
            <p>Several of these are notes about boxes that change no figure in this comparison.</p>
            <button
              type="button"
              onClick={() => {
                update((p) => acceptReviewNotes(p, notes, nowStamp()));
                setMessage(acceptedNotesMessage(notes.length));
              }}
            >
              Accept all notes
            </button>
          </div>
        ) : null}
        {reviewItems.map((item) => {
          const acceptance = period.reviewAcceptances.find((a) => a.itemId === item.id);
          const source = period.vat201Sources.find((s) => s.id === item.sourceId);
          const badge = item.resolved ? 'Resolved' : item.accepted ? 'Accepted' : item.severity === 'gating' ? 'Needs a look' : 'For your information';
          return (
            <article key={item.id} className="vat-review-card" aria-label={boxTitle(item.boxCode) ?? 'VAT201 source review'}>
              <h4>
                {boxTitle(item.boxCode) ?? 'VAT201 source review'} <Badge tone={item.resolved || item.accepted ? 'green' : 'amber'}>{badge}</Badge>
              </h4>
              <p>
                {item.boxCode !== null
                  ? `Ledvik could not reliably identify a value for ${boxDefinition(item.boxCode)!.label}. The source may be blank or its extracted text may be unreadable. Values that were read successfully remain usable.`
                  : 'The active VAT201 contains a source-quality matter that needs an accountant to review the source evidence.'}
              </p>
              {!item.resolved && !item.accepted ? (
                <div>
                  <button type="button" onClick={() => accept(item)}>
                    Accept and move on
                  </button>
                  <p className="vat-hint">
                    {item.severity === 'gating'
                      ? 'Accepting records your judgement and closes the period as reconciled with accepted items.'
                      : 'This box changes no figure in the comparison. Accepting simply clears it from view.'}
                  </p>
                </div>
              ) : item.accepted && !item.resolved ? (
                <p>Accepted and recorded on the working paper.</p>
              ) : null}
              <dl className="vat-facts">
                <dt>Affected VAT201 field</dt>
                <dd>{boxTitle(item.boxCode) ?? 'VAT201 source evidence'}</dd>
                <dt>Original source value</dt>
                <dd>{item.boxCode === null || item.field === null ? '—' : boxValueText(item.boxCode, source?.parsedValues[item.field])}</dd>
                <dt>Current effective value</dt>
                <dd>{item.boxCode === null || item.field === null ? '—' : boxValueText(item.boxCode, period.vat201[item.field])}</dd>
                <dt>Why review is required</dt>
                <dd>
                  {item.resolved
                    ? 'The original warning remains as source evidence, while the current value is supported by a source-linked manual correction.'
                    : 'The imported source did not provide a supported effective value or source classification for this item.'}
                </dd>
                <dt>Corrective action</dt>
                <dd>
                  {item.resolved
                    ? 'No further action for this source item unless the supporting evidence changes.'
                    : item.boxCode !== null
                      ? 'Check the source VAT201 and record the supported numeric value in Section A. Do not invent zero.'
                      : 'Review or replace the active source VAT201 as appropriate.'}
                </dd>
                <dt>Resolution evidence</dt>
                <dd>
                  {item.resolution
                    ? `${item.resolution.reason} · ${item.resolution.actionBy ?? localUser} · ${localStamp(item.resolution.changedAt)}`
                    : 'No resolution evidence recorded yet.'}
                </dd>
                <dt>Note / explanation</dt>
                <dd>{item.resolution?.reason || acceptance?.note || period.notes || 'No working-paper note recorded.'}</dd>
              </dl>
              {!item.resolved && item.boxCode === '14' ? (
                <p>Box 19 total input tax and Box 20 VAT payable or refundable are imported independently and remain usable where present.</p>
              ) : null}
              <details>
                <summary>Technical source evidence</summary>
                <p>{item.warning}</p>
              </details>
            </article>
          );
        })}
        {warnings.map((warning) => {
          const facts = engineWarningFacts(period, computed, client.vatNumber, warning);
          return (
            <article key={warning} className="vat-review-card engine" aria-label={facts.title}>
              <h4>
                {facts.title} <Badge tone="amber">Review required</Badge>
              </h4>
              <p>{facts.text}</p>
              <dl className="vat-facts">
                <dt>Affected field or area</dt>
                <dd>{facts.area}</dd>
                <dt>Corrective action</dt>
                <dd>{facts.action}</dd>
                <dt>Original / source value</dt>
                <dd>{facts.original}</dd>
                <dt>Current working-paper value</dt>
                <dd>{facts.current}</dd>
                <dt>Related accepted-item references</dt>
                <dd>{facts.references}</dd>
                <dt>Note / explanation</dt>
                <dd>{facts.note}</dd>
              </dl>
            </article>
          );
        })}
        <TextNote
          label="Period review note"
          placeholder="Record the preparer explanation or follow-up needed for this period."
          value={period.notes}
          onCommit={(notes) => update((p) => ({ ...p, notes }))}
        />
      </section>

      {/* ---- E ---- */}
      <section id="monthly-section-E" className="vat-card" aria-labelledby="monthly-e">
        <h3 id="monthly-e">E · Reconciling items</h3>
        <p>Record timing, classification, error and other explanations. Every item remains visible after acceptance so the reviewer can follow the audit trail.</p>
        <p>
          Still unexplained right now: {`output ${shownMoney(computed.outputUnexplained)} · input ${shownMoney(computed.inputUnexplained)} · net ${shownMoney(computed.unexplained)}`}
        </p>
        <p>
          Pick the component an item belongs to and Ledvik offers the signed amount that clears it — the sign rules differ by component, and you should not have to memorise them.
        </p>
        <button
          type="button"
          onClick={() => {
            const item = newReconcilingItem(period.periodCode, { area: 'other', type: 'other', amount: 0, actionBy: localUser });
            update((p) => ({ ...p, reconItems: [...p.reconItems, item] }));
            setMessage(itemScreenMessages.added);
          }}
        >
          Add reconciling item
        </button>
        {period.reconItems.length === 0 ? <p>No reconciling items recorded. Add an item only when evidence is needed to explain a VAT201-to-books difference.</p> : null}
        {period.reconItems.map((item, index) => {
          const offer = clearingOffer(computed, item);
          const edit = (fields: Parameters<typeof editItem>[1]) => update(editItem(item.id, fields));
          const text = (label: string, key: 'description' | 'actionBy' | 'sourceReference' | 'notes', placeholder?: string) => (
            <TextLine label={label} value={item[key]} placeholder={placeholder} onCommit={(v) => edit({ [key]: v })} />
          );
          return (
            <article key={item.id} className="vat-item-card" aria-label={`Reconciling item ${index + 1}`}>
              <h4>
                Reconciling item {index + 1} <Badge tone={item.resolved ? 'green' : 'amber'}>{item.resolved ? 'Accepted / resolved' : 'Needs review'}</Badge>
              </h4>
              {item.resolved && item.resolvedAt ? <p>Accepted {localStamp(item.resolvedAt)}</p> : null}
              <label>
                Component / category
                <select value={item.area} onChange={(e) => edit(componentChoice(computed, item, e.target.value))}>
                  <option value="output">Output VAT</option>
                  <option value="input">Input VAT</option>
                  <option value="diesel">Diesel</option>
                  <option value="other">Other</option>
                </select>
              </label>
              <label>
                Type / reason
                <select value={item.type} onChange={(e) => edit({ type: e.target.value })}>
                  <option value="timing">Timing</option>
                  <option value="classification">Classification</option>
                  <option value="error">Error</option>
                  <option value="other">Other</option>
                </select>
              </label>
              <CommitField
                label="Signed amount"
                shown={item.amount === 0 ? '' : shownMoney(item.amount)}
                plain={item.amount === 0 ? '' : String(item.amount)}
                message={fieldMessages[`item-${item.id}`]}
                onCommit={(typed) => {
                  const e = itemAmountEdit(item.amount, typed);
                  fieldMessage(`item-${item.id}`, e.kind === 'refused' ? e.message : '');
                  if (e.kind === 'set') edit({ amount: e.value ?? 0 });
                }}
              />
              {offer ? (
                <p>
                  {offer.line}{' '}
                  <button type="button" className="secondary" onClick={() => edit({ amount: offer.amount })}>
                    {offer.button}
                  </button>
                </p>
              ) : null}
              <p className="vat-hint">{itemEffectLine(item)}</p>
              {text('Description', 'description', 'What caused the difference?')}
              {text('Recorded by', 'actionBy')}
              {text('Source reference / evidence (optional)', 'sourceReference', 'Journal, ledger account or supporting document')}
              {text('Note', 'notes')}
              <label className="vat-check">
                <input
                  type="checkbox"
                  checked={item.resolved}
                  onChange={(e) => {
                    const outcome = setItemAccepted(item, e.target.checked);
                    setMessage(outcome.message);
                    if (outcome.kind === 'changed') update(outcome.change);
                  }}
                />
                {item.resolved ? 'Accepted / resolved' : 'Accept this reconciling item'}
              </label>
              <button type="button" className="secondary" onClick={() => update((p) => ({ ...p, reconItems: p.reconItems.filter((i) => i.id !== item.id) }))}>
                Remove item
              </button>
            </article>
          );
        })}
      </section>

      {/* ---- F ---- */}
      <section id="monthly-section-F" className="vat-card" aria-labelledby="monthly-f">
        <h3 id="monthly-f">F · Completion</h3>
        <p>The current engine determines the monthly reconciliation status. This checklist explains the exact remaining work without storing a competing completion label.</p>
        <div className="vat-panel vat-checklist">
          <h4>
            {checklist.heading} <Badge tone={statusTone[computed.derivedStatus]!}>{computed.derivedStatus}</Badge>
          </h4>
          <p>{checklist.explanation}</p>
          {checklist.complete ? (
            <p>No remaining completion steps.</p>
          ) : (
            <>
              <h5>Remaining steps</h5>
              <ol>
                {checklist.steps.map((step) => (
                  <li key={step.text}>
                    {step.text}{' '}
                    {step.section !== null ? (
                      <button type="button" className="link" onClick={() => goTo(step.section!)}>
                        Go to Section {step.section}
                      </button>
                    ) : null}
                  </li>
                ))}
              </ol>
            </>
          )}
          <p className="vat-hint">
            Ledvik retains the existing two-decimal period calculations and R0.005 comparison tolerance. A period cannot appear complete while an unresolved review item or material
            unexplained balance remains.
          </p>
        </div>
      </section>

      <footer className="vat-card vat-paper-foot">
        <button type="button" className="secondary" onClick={onBack}>
          Back to overview
        </button>
        <button
          type="button"
          onClick={() =>
            void onSave().then((ok) => {
              if (ok) onBack();
            })
          }
        >
          Save and close
        </button>
        <p className="vat-message">{saveMessage}</p>
      </footer>
    </section>
  );
}

function itemsTotal(period: VatPeriod, area: string): number {
  return Math.round(period.reconItems.filter((i) => i.area === area).reduce((s, i) => s + i.amount, 0) * 100) / 100;
}

/** A free-text line committed on leaving it. */
export function TextLine({ label, value, placeholder, onCommit }: { label: string; value: string; placeholder?: string; onCommit: (value: string) => void }) {
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft !== null && draft !== value) onCommit(draft);
    setDraft(null);
  };
  return (
    <label className="vat-text-line">
      {label}
      <input type="text" value={draft ?? value} placeholder={placeholder} onChange={(e) => setDraft(e.target.value)} onBlur={commit} onKeyDown={(e) => e.key === 'Enter' && commit()} />
    </label>
  );
}

/** A free-text note committed on leaving it. */
export function TextNote({ label, value, placeholder, onCommit }: { label: string; value: string; placeholder?: string; onCommit: (value: string) => void }) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <label className="vat-text-note">
      {label}
      <textarea
        value={draft ?? value}
        placeholder={placeholder}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={() => {
          if (draft !== null && draft !== value) onCommit(draft);
          setDraft(null);
        }}
      />
    </label>
  );
}
