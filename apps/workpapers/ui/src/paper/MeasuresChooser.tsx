// The panel in which the user checks the proposed trial-balance measures,
// confirms what the amounts mean and at which dates, and hands the selection
// on to the import. The rules are the shared chooser's under the paper's
// options (measureChoice.ts); this panel only shows them.

import { useEffect, useMemo, useState } from 'react';

import {
  chooseComparative,
  chooseCurrent,
  chooseSheet,
  headingLine,
  initialChoice,
  measureLabel,
  measureOf,
  selectionOf,
  type Inspection,
  type Meaning,
  type Selection,
} from '@ledvik/ui-shared/measures';
import {
  cancelLabel,
  chooserHeading,
  chooserIntro,
  chooserOptionsFor,
  chooserSheets,
  confirmLabel,
  conflictNote,
  currentDateText,
  identityNotes,
  interpretationNote,
  isUnusableSheet,
  paperChoiceFacts,
  parentScopeNote,
  proposalNote,
  refusedComparativeText,
  reviewMeanings,
  scopeConfirmation,
  severalSheetsNote,
  snapshotsNote,
  suggestedComparativeText,
  suggestedCurrentText,
  tradeClosingNote,
  unusableSheetNote,
  type ChooserPurpose,
} from './measureChoice';
import { DateField } from '@ledvik/ui-shared/dates/field';

export interface MeasuresChooserProps {
  inspection: Inspection;
  yearEnd: string;
  purpose: ChooserPurpose;
  onConfirm: (selection: Selection) => void;
  onCancel: () => void;
}

export function MeasuresChooser({ inspection, yearEnd, purpose, onConfirm, onCancel }: MeasuresChooserProps) {
  const options = useMemo(() => chooserOptionsFor(purpose), [purpose]);
  const [choice, setChoice] = useState(() => initialChoice(inspection, yearEnd, options));
  const [boxTicked, setBoxTicked] = useState(false);
  useEffect(() => {
    setChoice(initialChoice(inspection, yearEnd, options));
    setBoxTicked(false);
  }, [inspection, yearEnd, options]);
  const sheets = useMemo(() => chooserSheets(inspection), [inspection]);
  const facts = paperChoiceFacts(inspection, choice, yearEnd, options, boxTicked);
  const { sheet, current, prior } = facts;
  const refused = refusedComparativeText(choice, yearEnd, options);
  const unknownRole = current !== null && current.role === 'unknown';
  const setMeaning = (meaning: Meaning) => setChoice({ ...choice, meaning });

  return (
    <div className="tb-chooser" role="dialog" aria-modal="true" aria-labelledby="tb-chooser-title">
      <h2 id="tb-chooser-title">{chooserHeading}</h2>
      <p>{chooserIntro(options)}</p>
      {inspection.proposal && <p>{proposalNote}</p>}
      {inspection.sheets.length > 1 && <p>{severalSheetsNote}</p>}
      <label>
        <span>Source sheet</span>
        <select value={choice.sheetName} onChange={(e) => setChoice(chooseSheet(e.target.value))}>
          <option value="">Choose a source sheet</option>
          {sheets.map((s) => (
            <option key={s.sheetName} value={s.sheetName}>
              {s.sheetName}
            </option>
          ))}
        </select>
      </label>
      {sheet && isUnusableSheet(sheet) && <p role="alert">{unusableSheetNote}</p>}
      {sheet && identityNotes(sheet).map((note) => <p key={note}>{note}</p>)}
      {sheet && (
        <label>
          <span>Current measure</span>
          <select
            value={choice.currentMeasureId}
            onChange={(e) => {
              setChoice(chooseCurrent(choice, measureOf(sheet, e.target.value), options));
              setBoxTicked(false);
            }}
          >
            <option value="">Choose a measure</option>
            {sheet.measures.map((m) => (
              <option key={m.id} value={m.id}>
                {measureLabel(m)}
              </option>
            ))}
          </select>
        </label>
      )}
      {current && (
        <ul>
          {current.headings.map((h) => (
            <li key={`${h.row}:${h.column}`}>{headingLine(h)}</li>
          ))}
        </ul>
      )}
      {current?.inferredParentScope && <p>{parentScopeNote}</p>}
      {current && interpretationNote(current) && <p>{interpretationNote(current)}</p>}
      {options.suggestedRole === 'closing' && <p>{tradeClosingNote}</p>}
      {current && options.review === 'balance-sheet' && unknownRole && (
        <fieldset>
          {reviewMeanings(yearEnd).map((label, i) => {
            const meaning: Meaning = i === 0 ? 'closing' : 'movement';
            return (
              <label key={label}>
                <input type="radio" checked={choice.meaning === meaning} onChange={() => setMeaning(meaning)} />
                {label}
              </label>
            );
          })}
        </fieldset>
      )}
      {current && !(options.review === 'balance-sheet' && unknownRole) && (
        <label>
          <span>What do these amounts represent?</span>
          <select value={choice.meaning} disabled={!unknownRole} onChange={(e) => setMeaning(e.target.value as Meaning)}>
            <option value="">Choose the accounting meaning</option>
            <option value="movement">Movement for a period</option>
            <option value="closing">Closing balances at a date</option>
          </select>
        </label>
      )}
      {current && <p>{currentDateText(yearEnd)}</p>}
      {current?.asOfBasis && <p>{suggestedCurrentText(current.asOfBasis)}</p>}
      {current && choice.meaning === 'movement' && (
        <DateField label="Movement period starts" value={choice.periodStart} onChange={(periodStart) => setChoice({ ...choice, periodStart })} />
      )}
      {sheet && current && (
        <label>
          <span>Comparative measure</span>
          <select value={choice.priorMeasureId} onChange={(e) => setChoice(chooseComparative(choice, measureOf(sheet, e.target.value)))}>
            <option value="">No comparative imported</option>
            {sheet.measures
              .filter((m) => m.id !== current.id)
              .map((m) => (
                <option key={m.id} value={m.id}>
                  {measureLabel(m)}
                </option>
              ))}
          </select>
        </label>
      )}
      {prior?.asOfBasis && <p>{suggestedComparativeText(prior.asOfBasis)}</p>}
      {prior && (
        <DateField
          label={prior.role === 'opening' ? 'Opening balance date' : 'Comparative closing date'}
          value={choice.priorDate}
          onChange={(priorDate) => setChoice({ ...choice, priorDate })}
        />
      )}
      {options.allowClosing && choice.meaning === 'closing' && <p>{snapshotsNote}</p>}
      {refused && <p role="alert">{refused}</p>}
      {facts.conflict && <p role="alert">{conflictNote}</p>}
      {options.review === null && (
        <label>
          <input type="checkbox" checked={boxTicked} onChange={(e) => setBoxTicked(e.target.checked)} />
          {scopeConfirmation}
        </label>
      )}
      <div>
        <button type="button" disabled={!facts.ready} onClick={() => onConfirm(selectionOf(inspection, choice, yearEnd))}>
          {confirmLabel(options)}
        </button>
        <button type="button" onClick={onCancel}>
          {cancelLabel}
        </button>
      </div>
    </div>
  );
}
