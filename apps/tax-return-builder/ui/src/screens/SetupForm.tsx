// The setup form: the company, the responsible person, the year end and the
// rate that identify a workbook. Completing it opens the workbook and
// stores it (a new workbook, or the same one when its setup was edited).

import { useId, useState } from 'react';
import { cutText } from '@ledvik/ui-shared/fields/cut-text';
import { DateField } from '@ledvik/ui-shared/dates/field';
import type { TaxWorkbookDocument } from '../document';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { canOpenWorkbook, carryQuestion, initialDraft, rateProblem, responsiblePersonKey, setUpDocument, type SetupDraft } from './entryRules';
import { ask, readStored, writeStored } from './storage';

/** The longest company name and responsible person the workbook keeps. */
export const setupTextLimit = 50;

export const dateShapeMessage = 'Enter a valid date as DD/MM/YYYY or YYYY-MM-DD. The previous date was kept.';

export interface SetupFormProps {
  draft: SetupDraft | null;
  onDraft: (draft: SetupDraft) => void;
  onGuide?: () => void;
  onOpened: () => void;
}

export function SetupForm({ draft: given, onDraft, onGuide, onOpened }: SetupFormProps) {
  const { currentWorkbook, updateWorkbook, saveWorkbook } = useTaxWorkbook();
  const [draft, setDraft] = useState(() => initialDraft(currentWorkbook, given, readStored(responsiblePersonKey)));
  const change = (patch: Partial<SetupDraft>) => {
    const next = { ...draft, ...patch };
    setDraft(next);
    onDraft(next);
  };
  const problem = rateProblem(draft.taxRate);
  const id = useId();
  // A typed text past the limit is cut there, and the field says so.
  const [cut, setCut] = useState<{ companyName?: string; responsiblePerson?: string }>({});
  const typed = (field: 'companyName' | 'responsiblePerson', text: string) => {
    const { kept, notice } = cutText(setupTextLimit, text);
    setCut((c) => ({ ...c, [field]: notice ?? undefined }));
    change({ [field]: kept });
  };

  const open = async () => {
    const person = draft.responsiblePerson.trim();
    if (person) writeStored(responsiblePersonKey, person);
    const question = carryQuestion(currentWorkbook, draft);
    const carry = question === undefined ? true : await ask(question);
    const document: TaxWorkbookDocument = setUpDocument(currentWorkbook, draft, carry);
    updateWorkbook(() => document);
    onOpened();
    try {
      await saveWorkbook(document);
    } catch (error) {
      console.error('Auto-save after setup completion failed', error);
    }
  };

  return (
    <section className="tax-panel" data-guide-target="tax-setup" aria-labelledby="tax-setup-title">
      <div className="tax-panel__heading">
        <h2 id="tax-setup-title">Set up the workbook</h2>
        {onGuide && (
          <button type="button" data-guide-target="tax-guide-entry-setup" onClick={onGuide}>
            Guide
          </button>
        )}
      </div>
      <p className="tax-lead">Company details first — then the tax pages open for this year&apos;s return.</p>
      <div className="tax-fields" data-guide-target="tax-setup-fields">
        <label data-guide-target="tax-setup-company">
          Company name
          <input type="text" value={draft.companyName} aria-describedby={cut.companyName ? `${id}-company-cut` : undefined} onChange={(event) => typed('companyName', event.target.value)} />
        </label>
        {cut.companyName ? (
          <p id={`${id}-company-cut`} className="tax-meta" role="status">
            {cut.companyName}
          </p>
        ) : null}
        <label>
          Responsible person
          <input type="text" value={draft.responsiblePerson} aria-describedby={cut.responsiblePerson ? `${id}-person-cut` : undefined} onChange={(event) => typed('responsiblePerson', event.target.value)} />
          <span className="tax-meta">Required before the workbook opens; prefilled with the last saved name.</span>
        </label>
        {cut.responsiblePerson ? (
          <p id={`${id}-person-cut`} className="tax-meta" role="status">
            {cut.responsiblePerson}
          </p>
        ) : null}
        <DateField
          label="Financial year end"
          value={draft.financialYearEnd}
          onChange={(iso) => change({ financialYearEnd: iso })}
          shortDayMonth
          revertUnreadable
          shapeMessage={dateShapeMessage}
        />
        <label>
          Tax rate (%)
          <input
            type="number"
            step="0.01"
            min="0"
            max="100"
            value={draft.taxRate}
            aria-invalid={problem ? true : undefined}
            aria-describedby={problem ? `${id}-rate-problem` : undefined}
            onChange={(event) => change({ taxRate: event.target.value })}
          />
        </label>
        {problem && (
          <p id={`${id}-rate-problem`} className="tax-field-error">
            {problem}
          </p>
        )}
      </div>
      <button type="button" className="tax-button--primary" disabled={!canOpenWorkbook(draft)} onClick={() => void open()}>
        Open workbook
      </button>
    </section>
  );
}
