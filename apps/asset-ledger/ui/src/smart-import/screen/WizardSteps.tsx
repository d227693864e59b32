// The Smart Import guide's steps as the user sees them: each step's eyebrow,
// title and subtitle, the program's guess, the answers, and Back and
// Continue. The steps themselves move through the wizard's transitions.

import { useId, useState } from 'react';
import { DateInput } from '../../inputs/DateInput';
import {
  back,
  backLabel,
  classStructureText,
  columnLayoutText,
  confirmTakeOnDate,
  continueFromWorkbookStructure,
  next,
  readTakeOnDate,
  setClassStructure,
  setSelectedAssetSheets,
  setSharedColumnLayout,
  setTakeOnDate,
  setWorkbookStructure,
  showTakeOnDate,
  stepLabel,
  workbookStructureText,
  type ClassStructure,
  type SheetChoice,
  type SmartImportWizardState,
  type Suggestion,
  type WorkbookStructure,
} from '../wizard';

interface Props {
  wizard: SmartImportWizardState;
  fileName: string;
  workbookSuggestion: Suggestion<WorkbookStructure>;
  classSuggestion: Suggestion<ClassStructure>;
  choices: readonly SheetChoice[];
  onChange: (wizard: SmartImportWizardState) => void;
  /** Back on the intro: the Smart Import is abandoned. */
  onCancel: () => void;
}

const eyebrow = 'Smart Import Assistant';

function Guess<T extends string>({ suggestion, text }: { suggestion: Suggestion<T>; text: Record<T, string> }) {
  return (
    <div className="wizard-guess">
      <p>
        <strong>Ledvik's guess: </strong>
        {text[suggestion.suggested]}
      </p>
      {suggestion.likelyAssetSheetNames && suggestion.likelyAssetSheetNames.length > 0 && <p>Likely asset sheets: {suggestion.likelyAssetSheetNames.join(', ')}</p>}
      <ul>
        {suggestion.reasons.map((r) => (
          <li key={r}>{r}</li>
        ))}
      </ul>
    </div>
  );
}

function Choices<T extends string>({ legend, name, options, value, onPick }: { legend: string; name: string; options: Record<T, string>; value: string; onPick: (v: T) => void }) {
  return (
    <fieldset>
      <legend>{legend}</legend>
      {(Object.keys(options) as T[]).map((k) => (
        <label key={k}>
          <input type="radio" name={name} checked={value === k} onChange={() => onPick(k)} /> {options[k]}
        </label>
      ))}
    </fieldset>
  );
}

export function WizardSteps({ wizard, fileName, workbookSuggestion, classSuggestion, choices, onChange, onCancel }: Props) {
  const id = useId();
  // A take-on date the field refused holds its confirmation and the step.
  const [takeOnRefused, setTakeOnRefused] = useState(false);
  const step = wizard.step;
  let title = '';
  let subtitle = '';
  let body: React.ReactNode = null;
  let onContinue: () => void = () => onChange(next(wizard));
  let continueLabel = 'Continue';
  let continueEnabled = true;

  if (step === 'intro') {
    title = 'Every asset ledger is different — Ledvik will guide you through yours.';
    subtitle = 'A few simple questions, then Ledvik prepares a clean import for you.';
    body = (
      <>
        <p className="wizard-file">{fileName}</p>
        <p>Old registers are rarely perfect. Some have many sheets, some use asset class headings, and some have years of movement history mixed into one file.</p>
        <p>Ledvik will not ask you to clean the Excel file manually. We'll ask a few simple questions, then use your answers to prepare a clean import.</p>
        <h4>How it works</h4>
        <ol>
          <li>
            <strong>We look at the workbook</strong> Ledvik checks the sheets, columns and obvious asset rows.
          </li>
          <li>
            <strong>You guide the tricky parts</strong> You confirm things like which sheets matter and how classes are shown.
          </li>
          <li>
            <strong>Ledvik prepares the clean import</strong> Safe rows go into the import template. Risky items stay for review.
          </li>
        </ol>
        <p>You stay in control. Smart Import never posts assets directly to the live register.</p>
        <p>Usually takes 2–5 minutes.</p>
      </>
    );
  } else if (step === 'workbook_structure') {
    title = 'How is this asset register structured?';
    subtitle = 'Tell Ledvik how the workbook is laid out. This helps the Smart Import read the right sheets and classes.';
    const defaults = choices.filter((c) => c.selected).map((c) => c.sheetName);
    onContinue = () => onChange(continueFromWorkbookStructure(wizard, workbookSuggestion, defaults));
    body = (
      <>
        <Guess suggestion={workbookSuggestion} text={workbookStructureText} />
        <Choices legend="Choose the layout that looks right" name={`${id}-structure`} options={workbookStructureText} value={wizard.workbookStructure} onPick={(v) => onChange(setWorkbookStructure(wizard, v))} />
        <button type="button" onClick={() => onChange(setWorkbookStructure(wizard, 'use_ledvik_suggestion'))}>
          Use Ledvik's suggestion
        </button>
        <div className="wizard-examples">
          <p>One sheet with a class column</p>
          <p>Multiple sheets by class — Each sheet already represents an asset class.</p>
          <p>One sheet with section headings</p>
        </div>
      </>
    );
  } else if (step === 'class_structure') {
    title = 'How does this sheet show asset classes?';
    subtitle = 'This helps Ledvik know whether classes come from a column, section headings, or one class for the whole sheet.';
    body = (
      <>
        <Guess suggestion={classSuggestion} text={classStructureText} />
        <Choices legend="Choose what looks right" name={`${id}-class`} options={classStructureText} value={wizard.classStructure} onPick={(v) => onChange(setClassStructure(wizard, v))} />
        <button type="button" onClick={() => onChange(setClassStructure(wizard, 'use_ledvik_suggestion'))}>
          Use Ledvik's suggestion
        </button>
        <div className="wizard-examples">
          <p>Class/category column</p>
          <p>Section heading rows</p>
        </div>
      </>
    );
  } else if (step === 'sheet_selection') {
    title = 'Which sheets contain assets?';
    subtitle = 'Uncheck sheets that are only depreciation schedules, summaries, notes, or reconciliations.';
    const selected = new Set(wizard.selectedAssetSheets);
    body = (
      <>
        <p>
          {choices.length > 0
            ? 'Ledvik has pre-selected sheets that look like asset listings. You can include or exclude any sheet before the column review step.'
            : 'Ledvik could not list workbook sheets yet. You can continue to the column review step.'}
        </p>
        {choices.map((c) => (
          <label key={c.sheetName}>
            <input
              type="checkbox"
              checked={selected.has(c.sheetName)}
              onChange={(e) =>
                onChange(setSelectedAssetSheets(wizard, e.target.checked ? [...wizard.selectedAssetSheets, c.sheetName] : wizard.selectedAssetSheets.filter((s) => s !== c.sheetName)))
              }
            />{' '}
            {c.sheetName} — {c.label}
          </label>
        ))}
      </>
    );
  } else if (step === 'layout_consistency') {
    title = 'Do the selected sheets use the same column layout?';
    subtitle = 'Ledvik needs to know whether the important columns, such as cost, accumulated depreciation and carrying amount, are in the same place on each selected sheet.';
    continueEnabled = wizard.sharedColumnLayout !== 'unset';
    body = (
      <>
        <Choices legend="Column layout across selected sheets" name={`${id}-layout`} options={columnLayoutText} value={wizard.sharedColumnLayout} onPick={(v) => onChange(setSharedColumnLayout(wizard, v))} />
        <div className="wizard-examples">
          <p>Same columns on every sheet — Cost, accumulated depreciation and carrying amount sit in the same place on each selected tab.</p>
          <p>Different columns on some sheets — One tab may keep cost and NBV together, while another uses a different set of columns.</p>
        </div>
      </>
    );
  } else if (step === 'take_on_date') {
    title = 'Confirm the take-on date';
    subtitle = 'This is the date at which the imported cost, accumulated depreciation and carrying amounts apply. Ledvik will put the confirmed date on every exported active asset.';
    const readable = readTakeOnDate(wizard.confirmedTakeOnDate) !== undefined;
    continueLabel = 'Continue to mapping review';
    continueEnabled = wizard.takeOnDateConfirmed && readable && !takeOnRefused;
    body = (
      <>
        {wizard.detectedTakeOnDate !== '' && <p>Ledvik found {showTakeOnDate(wizard.detectedTakeOnDate)} in the mapped financial headers. Check it before confirming.</p>}
        <DateInput
          label="Take-on date"
          value={readTakeOnDate(wizard.confirmedTakeOnDate) ?? ''}
          onChange={(iso) => onChange(setTakeOnDate(wizard, iso))}
          onProblemChange={(problem) => setTakeOnRefused(problem !== null)}
        />
        <p>Confirm that the opening cost, accumulated depreciation and carrying values all apply at this date. You see the date as dd/mm/yyyy. The Excel file stores it as YYYY-MM-DD.</p>
        <button type="button" disabled={!readable || takeOnRefused} onClick={() => onChange(confirmTakeOnDate(wizard))}>
          Confirm take-on date
        </button>
        <p role="status">{wizard.takeOnDateConfirmed ? `Confirmed: ${showTakeOnDate(wizard.confirmedTakeOnDate)}` : 'Confirmation required'}</p>
      </>
    );
  }

  return (
    <div className="modal smart-wizard" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
      <p className="eyebrow">
        {eyebrow} · {stepLabel(wizard)}
      </p>
      <h3 id={`${id}-title`}>{title}</h3>
      <p className="subtitle">{subtitle}</p>
      {body}
      <footer>
        <button type="button" onClick={() => (step === 'intro' ? onCancel() : onChange(back(wizard)))}>
          {backLabel(wizard)}
        </button>
        <button type="button" className="primary" disabled={!continueEnabled} onClick={onContinue}>
          {continueLabel}
        </button>
      </footer>
    </div>
  );
}
