// The hand layout of a ledger sheet: the reader's proposal, the mapping form
// that starts from it, a preview of the chosen sheet and the row decisions.
// It only shows and edits; the panel runs the commands.

import { useRef, type FormEvent, type ReactNode } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { countText } from '@ledvik/ui-shared/display';
import type { JsonObject } from '../records';
import {
  decisionLine,
  decisionSummary,
  isObject,
  recordedDecisions,
  type DecisionForm,
  type DecisionLedger,
  type LayoutForm,
} from '../model/ledger/layoutForm';

const objects = (value: unknown): JsonObject[] => (Array.isArray(value) ? value.filter(isObject) : []);
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.map((v) => String(v)) : []);

/** "very_hidden" as "Very hidden". */
export function visibilityText(value: unknown): string {
  const words = String(value ?? '').replace(/_/g, ' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}

type TextMember = { [K in keyof LayoutForm]: LayoutForm[K] extends string ? K : never }[keyof LayoutForm];

interface Props {
  scan: JsonObject | null;
  proposal: JsonObject | null;
  form: LayoutForm;
  decisions: DecisionLedger;
  decisionForm: DecisionForm;
  canImport: boolean;
  busy: boolean;
  onChange(form: LayoutForm): void;
  onChooseSheet(name: string): void;
  onImport(): void;
  onCancel(): void;
  onDecisionFormChange(form: DecisionForm): void;
  onAddDecision(): void;
}

export function LayoutScreen(props: Props) {
  const { scan, proposal, form, decisions, decisionForm, busy, onChange } = props;
  const scanned = scan && isObject(scan.scan) ? scan.scan : null;
  const sheets = objects(scanned?.sheets);
  const warnings = objects(scanned?.warnings);
  const unresolved = texts(proposal?.unresolved);
  const sectioned = form.accountAssignment === 'section_headers';
  const proposalSectioned = isObject(proposal?.accountAssignment) && proposal.accountAssignment.mode === 'section_headers';
  const shownSheet = sheets.find((sheet) => sheet.name === form.sheetName) ?? null;
  // A required field left blank inside the folded mapping: unfold it so the
  // browser can point at the field.
  const mapping = useRef<HTMLDetailsElement>(null);
  const set = <K extends keyof LayoutForm>(member: K, value: LayoutForm[K]) => onChange({ ...form, [member]: value });

  const textField = (member: TextMember, label: string, options: { required?: boolean; placeholder?: string } = {}) => (
    <label className="ledger-field">
      <span>{label}</span>
      <input
        type="text"
        aria-label={label}
        inputMode={options.placeholder ? undefined : 'numeric'}
        value={form[member]}
        required={options.required}
        placeholder={options.placeholder}
        disabled={busy}
        onChange={(event) => set(member, event.target.value as never)}
      />
    </label>
  );
  const choice = <K extends keyof LayoutForm>(member: K, label: string, choices: [LayoutForm[K], string][]): ReactNode => (
    <label className="ledger-field">
      <span>{label}</span>
      <select aria-label={label} value={String(form[member])} disabled={busy} onChange={(event) => set(member, event.target.value as LayoutForm[K])}>
        {choices.map(([value, text]) => (
          <option key={String(value)} value={String(value)}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );

  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onImport();
  };

  return (
    <section className="ledger-layout" aria-labelledby="ledger-layout-title">
      <p className="planner-eyebrow">Adjust how this file is read</p>
      <h3 id="ledger-layout-title">Describe the layout by hand</h3>
      <p>Column numbers below are the visible Excel column positions: A = 1, B = 2. The form starts from the reader’s best effort.</p>
      {warnings.map((warning, i) => (
        <p key={i} className="ledger-scan-warning" role="note">
          {String(warning.message ?? '')}
        </p>
      ))}

      {proposal && (
        <div className={unresolved.length > 0 ? 'planner-warning ledger-proposal' : 'ledger-proposal'} aria-label="Reader's proposal">
          <p className="planner-warning__title">
            Read as {String(proposal.confidence ?? '')} confidence
            {proposalSectioned ? ' — a sectioned ledger, account taken from each section heading' : ' — a flat ledger, account read from a column'}
          </p>
          <ul>
            {texts(proposal.observations).map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
          {unresolved.length > 0 && (
            <>
              <p>
                Decide these before importing. The engine will not guess them, because a wrong guess here produces a plausible
                population that is quietly the wrong one.
              </p>
              <ul aria-label="Unresolved points">
                {unresolved.map((line, i) => (
                  <li key={i}>{line}</li>
                ))}
              </ul>
            </>
          )}
        </div>
      )}

      <form
        className="ledger-form"
        onSubmit={submit}
        onInvalidCapture={() => {
          if (mapping.current) mapping.current.open = true;
        }}
        aria-label="Ledger layout"
      >
        <details ref={mapping} open={!proposal || unresolved.length > 0}>
          <summary>
            {proposal
              ? `${form.sheetName} · heading row ${form.headerRow} · ${sectioned ? 'account from section headings' : 'account from a column'} — adjust mapping`
              : 'Mapping'}
          </summary>
          <div className="ledger-form__grid">
            <label className="ledger-field">
              <span>Sheet</span>
              <select aria-label="Sheet" value={form.sheetName} disabled={busy} onChange={(event) => props.onChooseSheet(event.target.value)}>
                {!shownSheet && <option value={form.sheetName}>{form.sheetName}</option>}
                {sheets.map((sheet) => (
                  <option key={String(sheet.name)} value={String(sheet.name)}>
                    {`${String(sheet.name)} · ${visibilityText(sheet.visibility)}`}
                  </option>
                ))}
              </select>
            </label>
            <label className="ledger-field">
              <span>Heading row</span>
              <input aria-label="Heading row" type="number" min={1} required value={form.headerRow} disabled={busy} onChange={(event) => set('headerRow', event.target.value)} />
            </label>
            {choice('accountAssignment', 'Account layout', [
              ['columns', 'Account in a column on every row'],
              ['section_headers', 'Account from section headings'],
            ])}
            {textField('runningBalanceColumn', 'Running balance column')}
            {choice('samplingUnit', 'Sampling unit', [
              ['line', 'Individual GL line'],
              ['journal', 'Whole journal'],
              ['document', 'Whole document'],
              ['custom', 'Custom group key'],
            ])}
            {choice('amountMode', 'Amount layout', [
              ['debit_credit', 'Separate debit and credit'],
              ['signed', 'One signed amount'],
              ['amount_and_indicator', 'Amount plus D/C indicator'],
            ])}
            {choice('sign', 'Positive sign means', [
              ['debit_positive', 'Debit positive'],
              ['credit_positive', 'Credit positive'],
            ])}
            {form.amountMode === 'debit_credit' && (
              <>
                {textField('debitColumn', 'Debit column', { required: true })}
                {textField('creditColumn', 'Credit column', { required: true })}
              </>
            )}
            {form.amountMode !== 'debit_credit' && textField('amountColumn', 'Amount column', { required: true })}
            {form.amountMode === 'amount_and_indicator' && (
              <>
                {textField('indicatorColumn', 'Indicator column', { required: true })}
                {textField('debitIndicators', 'Debit indicators', { required: true, placeholder: 'D,Debit' })}
                {textField('creditIndicators', 'Credit indicators', { required: true, placeholder: 'C,Credit' })}
              </>
            )}
            {textField('transactionDateColumn', 'Transaction date column')}
            {textField('postingDateColumn', 'Posting date column')}
            {textField('documentDateColumn', 'Document date column')}
            {textField('journalColumn', 'Journal number column')}
            {textField('documentColumn', 'Document number column')}
            {textField('descriptionColumn', 'Description column')}
            {textField('accountColumn', 'Account code column')}
            {textField('accountNameColumn', 'Account description column')}
            {textField('counterpartyColumn', 'Counterparty name column')}
            {textField('counterpartyCodeColumn', 'Counterparty code column')}
            {textField('preparerColumn', 'Preparer/user column')}
            {textField('sourceTypeColumn', 'Source/type column')}
            {form.samplingUnit === 'custom' && textField('customGroupColumn', 'Custom group-key column', { required: true })}
            {textField('customRiskColumns', 'Custom risk columns', { placeholder: 'approval:11, channel:12' })}
            {choice('dateConvention', 'Date interpretation', [
              ['auto_safe', 'Auto-safe; block ambiguity'],
              ['day_month_year', 'Day-month-year'],
              ['month_day_year', 'Month-day-year'],
              ['iso_only', 'ISO only'],
            ])}
            {choice('requiredDateField', 'Required date field', [
              ['', 'None'],
              ['transaction', 'Transaction date'],
              ['posting', 'Posting date'],
              ['document', 'Document date'],
            ])}
            <div className="ledger-field">
              <DateField label="Expected from" value={form.dateFrom} disabled={busy} onChange={(iso) => set('dateFrom', iso)} />
            </div>
            <div className="ledger-field">
              <DateField label="Expected to" value={form.dateTo} disabled={busy} onChange={(iso) => set('dateTo', iso)} />
            </div>
            {choice('outsideDateRangeAction', 'Outside range', [
              ['review', 'Review required'],
              ['structural_exclude', 'Set the row aside'],
            ])}
            {choice('decimalSeparator', 'Decimal separator', [
              ['.', 'Point (.)'],
              [',', 'Comma (,)'],
            ])}
            <label className="ledger-field">
              <span>Thousands separator</span>
              <input aria-label="Thousands separator" type="text" maxLength={1} value={form.thousandsSeparator} disabled={busy} onChange={(event) => set('thousandsSeparator', event.target.value)} />
            </label>
            <label className="ledger-field">
              <span>Accepted currency tokens</span>
              <input aria-label="Accepted currency tokens" type="text" value={form.currencies} disabled={busy} onChange={(event) => set('currencies', event.target.value)} />
            </label>
            <label className="ledger-field ledger-field--check">
              <input
                type="checkbox"
                checked={form.requireDescriptionOrReference}
                disabled={busy}
                onChange={(event) => set('requireDescriptionOrReference', event.target.checked)}
              />
              <span>Require a description or stable reference</span>
            </label>
          </div>
        </details>

        {shownSheet && <SheetPreview sheet={shownSheet} />}

        <div className="planner-actions">
          <button type="submit" className="planner-button planner-button--primary" disabled={!props.canImport || busy}>
            Import with this mapping
          </button>
          <button type="button" className="planner-button" disabled={busy} onClick={props.onCancel}>
            Cancel
          </button>
        </div>
      </form>

      <details className="ledger-decisions">
        <summary>{decisionSummary(decisions)}</summary>
        <div className="ledger-form__grid">
          <label className="ledger-field">
            <span>Decision</span>
            <select
              aria-label="Decision"
              value={decisionForm.kind}
              onChange={(event) => props.onDecisionFormChange({ ...decisionForm, kind: event.target.value === 'restore' ? 'restore' : 'exclude' })}
            >
              <option value="exclude">Exclude by user decision</option>
              <option value="restore">Restore a set-aside row for review</option>
            </select>
          </label>
          <label className="ledger-field">
            <span>Source row</span>
            <input
              aria-label="Source row"
              type="text"
              inputMode="numeric"
              value={decisionForm.rowNumber}
              onChange={(event) => props.onDecisionFormChange({ ...decisionForm, rowNumber: event.target.value })}
            />
          </label>
          <label className="ledger-field">
            <span>Reason</span>
            <input aria-label="Reason" type="text" value={decisionForm.reason} onChange={(event) => props.onDecisionFormChange({ ...decisionForm, reason: event.target.value })} />
          </label>
        </div>
        <button type="button" className="planner-button" disabled={busy} onClick={props.onAddDecision}>
          Add decision
        </button>
        {recordedDecisions(decisions).length > 0 && (
          <ul aria-label="Recorded decisions">
            {recordedDecisions(decisions).map((decision, i) => (
              <li key={i}>{decisionLine(decision)}</li>
            ))}
          </ul>
        )}
      </details>
    </section>
  );
}

function SheetPreview({ sheet }: { sheet: JsonObject }) {
  const rows = objects(sheet.preview);
  const count = (value: unknown) => countText(typeof value === 'number' ? value : 0);
  return (
    <figure className="ledger-preview" aria-label="Sheet preview">
      <figcaption>
        {`${String(sheet.name)} preview · ${count(sheet.rowCount)} rows × ${count(sheet.columnCount)} columns`}
      </figcaption>
      <ol>
        {rows.map((row, i) => (
          <li key={i}>
            <span className="ledger-preview__row">Row {String(row.originalRowNumber ?? '')}</span>
            {(Array.isArray(row.values) ? row.values : [])
              .slice(0, 8)
              .map((value) => (value === null || value === undefined ? '' : String(value)))
              .map((value, j) => (
                <span key={j} className="ledger-preview__cell">
                  {value === '' ? '·' : value}
                </span>
              ))}
          </li>
        ))}
      </ol>
    </figure>
  );
}
