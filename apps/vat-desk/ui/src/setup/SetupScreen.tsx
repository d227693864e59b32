// The guided set-up of a new VAT client: who the file is for, when the
// financial year ends and how often the client submits VAT. The shell
// keeps the form; nothing is created until "Create client & periods".

import { useEffect, useId, useState, type KeyboardEvent } from 'react';
import { monthButtons, monthName, vatNumberDigits, type PeriodType } from '../periods/periods';
import { acceptYear, canCreateClient, setupPreview, stepYear, yearTyping, type SetupForm } from './setupForm';
import './setup.css';

const cycles: readonly { type: PeriodType; title: string; line: string; count: string }[] = [
  { type: 'monthly', title: 'Every month', line: 'One VAT return for each month.', count: '12 periods' },
  { type: 'bi-monthly', title: 'Every two months', line: 'One VAT return covers two months.', count: '6 periods' },
  { type: 'custom', title: 'Choose periods myself', line: 'Add the SARS period codes after setup.', count: 'Custom' },
];

export interface SetupScreenProps {
  form: SetupForm;
  onChange: (form: SetupForm) => void;
  /** Back to the start screen, keeping nothing. */
  onBack: () => void;
  onCreate: (form: SetupForm) => void;
}

export function SetupScreen({ form, onChange, onBack, onCreate }: SetupScreenProps) {
  const id = useId();
  const set = (change: Partial<SetupForm>) => onChange({ ...form, ...change });
  return (
    <section className="vat-setup" aria-labelledby={`${id}-title`}>
      <p className="eyebrow">Guided setup · about one minute</p>
      <h2 id={`${id}-title`}>Set up a VAT client</h2>
      <ol className="vat-setup-steps">
        <li>
          <h3>Who is this VAT file for?</h3>
          <label className="vat-setup-field">
            <span>Client name</span>
            <input type="text" value={form.clientName} required onChange={(e) => set({ clientName: e.target.value })} />
            <span className="hint">Required before the client can be created.</span>
          </label>
          <label className="vat-setup-field">
            <span>VAT number</span>
            <input type="text" inputMode="numeric" value={form.vatNumber} onChange={(e) => set({ vatNumber: vatNumberDigits(e.target.value) })} />
            <span className="hint">Optional now. Ledvik compares it with every uploaded VAT201.</span>
          </label>
        </li>
        <li>
          <h3>When does the financial year end?</h3>
          <div className="vat-setup-months" role="group" aria-label="Year-end month">
            {monthButtons.map((label, i) => (
              <button key={label} type="button" aria-pressed={form.financialYearEndMonth === i + 1} onClick={() => set({ financialYearEndMonth: i + 1 })}>
                {label}
              </button>
            ))}
          </div>
          <YearField year={form.financialYear} onYear={(financialYear) => set({ financialYear })} />
          <p>
            Selected: {monthName(form.financialYearEndMonth)} {form.financialYear}
          </p>
        </li>
        <li>
          <h3>How often does the client submit VAT?</h3>
          <div className="vat-setup-cycles" role="radiogroup" aria-label="VAT submission cycle">
            {cycles.map((c) => (
              <button key={c.type} type="button" role="radio" aria-checked={form.periodType === c.type} onClick={() => set({ periodType: c.type })}>
                <strong>{c.title}</strong>
                <span>{c.line}</span>
                <span className="count">{c.count}</span>
              </button>
            ))}
          </div>
        </li>
      </ol>
      <footer className="vat-setup-footer">
        <h3>What Ledvik will create</h3>
        <p>{setupPreview(form)}</p>
        <p className="hint">Nothing is created until you select “Create client &amp; periods”.</p>
        <div className="vat-setup-actions">
          <button type="button" className="secondary" onClick={onBack}>
            Back
          </button>
          <button type="button" disabled={!canCreateClient(form)} onClick={() => onCreate(form)}>
            Create client &amp; periods
          </button>
        </div>
      </footer>
    </section>
  );
}

/** The financial year: typed as up to four digits, accepted on leaving or Enter, else the last year shown again. */
function YearField({ year, onYear }: { year: number; onYear: (year: number) => void }) {
  const id = useId();
  const [text, setText] = useState(String(year));
  useEffect(() => setText(String(year)), [year]);
  const commit = () => {
    const accepted = acceptYear(text, year);
    setText(String(accepted));
    if (accepted !== year) onYear(accepted);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') commit();
  };
  return (
    <div className="vat-setup-year">
      <label htmlFor={id}>Financial year</label>
      <button type="button" aria-label="Previous financial year" onClick={() => onYear(stepYear(year, -1))}>
        −
      </button>
      <input
        id={id}
        type="text"
        inputMode="numeric"
        value={text}
        onChange={(e) => setText(yearTyping(e.target.value))}
        onBlur={commit}
        onKeyDown={onKeyDown}
      />
      <button type="button" aria-label="Next financial year" onClick={() => onYear(stepYear(year, 1))}>
        +
      </button>
    </div>
  );
}
