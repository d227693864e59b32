// The measure chooser: over the whole window while a trial-balance reading
// waits on the auditor's sheet, measures, meaning and dates.

import { useEffect, useMemo, useRef, useState } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { displayDate } from '@ledvik/ui-shared/display';
import { usePlanner } from '../planner/plannerContext';
import {
  conflictAdvice,
  chooseComparative,
  chooseCurrent,
  chooseSheet,
  choiceFacts,
  columnLetters,
  headingLine,
  initialChoice,
  measureLabel,
  measureOf,
  meaningOfRole,
  measureRefusalText,
  readingReviewFor,
  selectionOf,
  sortedSheets,
  type Meaning,
  type Measure,
  type Selection,
} from '@ledvik/ui-shared/measures';
import { errorLines } from '../model/workflow/errorLines';
import { useTrialBalanceState, type PendingReading } from '../model/trialbalance/trialBalanceState';
import { useTrialBalanceFlow, yearEndOf } from './useTrialBalanceFlow';
import './trialBalance.css';

const meaningLabels: Record<Meaning, string> = {
  '': 'Choose the accounting meaning',
  movement: 'Movement for a period',
  closing: 'Closing balances at a date',
};

function MeasureSelect(props: {
  label: string;
  none: string;
  value: string;
  measures: readonly Measure[];
  disabled: boolean;
  onChoose: (id: string) => void;
}) {
  return (
    <label className="planner-tb-field">
      <span>{props.label}</span>
      <select value={props.value} disabled={props.disabled} onChange={(e) => props.onChoose(e.target.value)}>
        <option value="">{props.none}</option>
        {props.measures.map((m) => (
          <option key={m.id} value={m.id}>
            {measureLabel(m)}
          </option>
        ))}
      </select>
    </label>
  );
}

/** The reading's own measure check on one choice: accepted, or its sentence. */
interface Verdict {
  key: string;
  accepted: boolean;
  message: string;
}

/**
 * Asks the native measure check, the first step of the reading itself,
 * about the choice once the screen's own conditions hold, so the screen never
 * offers as ready a choice the reading would refuse; the answer for an older
 * choice is ignored.
 */
function useMeasureCheck(path: string, selection: Selection | null, yearEnd: string): Verdict | null {
  const { api } = usePlanner();
  const key = selection ? JSON.stringify([path, selection, yearEnd]) : '';
  const [verdict, setVerdict] = useState<Verdict | null>(null);
  useEffect(() => {
    if (!selection) return;
    let current = true;
    api.checkTrialBalanceMeasures(path, selection as unknown as Record<string, unknown>, yearEnd).then(
      (answer) => {
        if (!current) return;
        const a = typeof answer === 'object' && answer !== null ? (answer as { accepted?: unknown; message?: unknown }) : {};
        setVerdict({ key, accepted: a.accepted === true, message: typeof a.message === 'string' ? a.message : '' });
      },
      (failure: unknown) => {
        if (current) setVerdict({ key, accepted: false, message: errorLines(failure).join(' ') });
      },
    );
    return () => {
      current = false;
    };
    // The key stands for the path, the selection and the year end.
  }, [key]);
  return verdict && verdict.key === key ? verdict : null;
}

export function MeasureChooser({ pending }: { pending: PendingReading }) {
  const { busy, engagement, purpose } = usePlanner();
  const { errors } = useTrialBalanceState();
  const flow = useTrialBalanceFlow();
  const yearEnd = yearEndOf(engagement);
  const review = readingReviewFor(purpose);
  const { inspection } = pending;
  const [choice, setChoice] = useState(() => initialChoice(inspection, yearEnd));
  useEffect(() => setChoice(initialChoice(inspection, yearEnd)), [inspection, yearEnd, review]);
  const sheets = useMemo(() => sortedSheets(inspection), [inspection]);
  const facts = choiceFacts(inspection, choice, yearEnd, review);
  const { sheet, current, prior } = facts;
  const unusable = sheet !== null && (sheet.headerRow == null || sheet.codeColumn == null || sheet.measures.length === 0);
  const candidate = facts.ready ? selectionOf(inspection, choice, yearEnd) : null;
  const verdict = useMeasureCheck(pending.path, candidate, yearEnd);
  const ready = candidate !== null && verdict?.accepted === true;

  // Escape cancels the import, as the Cancel button does; in a text box (a
  // date being typed) Escape belongs to the box.
  const cancelOnEscape = useRef(() => {});
  cancelOnEscape.current = () => {
    if (!busy) flow.cancelSelection();
  };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !(event.target instanceof HTMLInputElement && event.target.type === 'text')) cancelOnEscape.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  return (
    <div className="planner-tb-chooser" role="dialog" aria-modal="true" aria-labelledby="planner-tb-chooser-title">
      <div className="planner-tb-chooser__body">
        {errors.length > 0 && (
          <div className="planner-errors" role="alert">
            <p className="planner-errors__title">Please check</p>
            <p className="planner-errors__title">The trial balance was not imported</p>
            {errors.map((line, i) => (
              <p key={i}>{line}</p>
            ))}
          </div>
        )}
        <h2 id="planner-tb-chooser-title">Choose the trial-balance measures</h2>
        <p className="planner-lede">
          Check the suggested or selected current and comparative balances, their dates and the intended report scope.
        </p>
        {inspection.proposal && (
          <p>Suggested columns and dates are prefilled. Check the reading and confirm the scope before continuing.</p>
        )}
        {inspection.sheets.length > 1 && (
          <p>
            This workbook contains several source sheets. Choose the intended sheet and confirm its scope; sheet order and names
            do not establish the accounts, entity, book, currency, units or posting basis.
          </p>
        )}
        <label className="planner-tb-field">
          <span>Source sheet</span>
          <select
            value={choice.sheetName}
            disabled={busy}
            onChange={(e) => setChoice(chooseSheet(e.target.value))}
          >
            <option value="">Choose a source sheet</option>
            {sheets.map((s) => (
              <option key={s.sheetName} value={s.sheetName}>
                {s.sheetName}
              </option>
            ))}
          </select>
        </label>
        {unusable && (
          <p className="planner-tb-alert" role="alert">
            A unique account-code column and amount headings could not be established on this sheet. Choose another sheet or
            re-export with explicit headings.
          </p>
        )}
        {sheet && sheet.nameColumnInferred && sheet.nameColumn != null && (
          <p>
            Column {columnLetters(sheet.nameColumn)} appears to contain account descriptions below a blank heading. Check this
            against the source when confirming.
          </p>
        )}
        {sheet && sheet.identityLayout === 'combined' && sheet.codeColumn != null && (
          <p>
            Account codes and descriptions share column {columnLetters(sheet.codeColumn)}. They will be separated only where the
            source identifies a clear boundary; unclear accounts require review.
          </p>
        )}
        {sheet && (
          <>
            <MeasureSelect
              label="Current measure"
              none="Choose a measure"
              value={choice.currentMeasureId}
              measures={sheet.measures}
              disabled={busy}
              onChoose={(id) => setChoice(chooseCurrent(choice, measureOf(sheet, id)))}
            />
            {current && (
              <div className="planner-tb-headings">
                {current.headings.map((h, i) => (
                  <p key={i}>{headingLine(h)}</p>
                ))}
                {current.inferredParentScope && (
                  <p>The parent heading appears above the adjacent debit/credit pair. Confirm that it applies to both columns.</p>
                )}
                {current.interpretation === 'signedDebit' && (
                  <p>
                    Confirm that the debit column already contains signed balances and the credit column repeats them. Only the
                    signed debit column will be used.
                  </p>
                )}
                {current.interpretation === 'originalSides' && (
                  <p>
                    Confirm that debit and credit are the original separate sides, including negative reversals. Both sides will
                    be used.
                  </p>
                )}
              </div>
            )}
            {current &&
              (current.role === 'unknown' ? (
                <div role="group" aria-label="What do these amounts represent?" className="planner-tb-toggles">
                  <p>What do these amounts represent?</p>
                  <button
                    type="button"
                    className="planner-button"
                    aria-pressed={choice.meaning === 'closing'}
                    disabled={busy}
                    onClick={() => setChoice({ ...choice, meaning: 'closing' })}
                  >
                    Closing balances at {displayDate(yearEnd)}
                  </button>
                  <button
                    type="button"
                    className="planner-button"
                    aria-pressed={choice.meaning === 'movement'}
                    disabled={busy}
                    onClick={() => setChoice({ ...choice, meaning: 'movement' })}
                  >
                    Movement for a period
                  </button>
                </div>
              ) : (
                <p className="planner-tb-field">
                  What do these amounts represent? <strong>{meaningLabels[choice.meaning || meaningOfRole(current.role)]}</strong>, as the column’s headings say.
                </p>
              ))}
            <p>Current reporting date: {displayDate(yearEnd)}</p>
            {current?.asOfBasis && <p>Suggested current date from {current.asOfBasis}. Confirm against the source.</p>}
            {choice.meaning === 'movement' && (
              <div className="planner-tb-field">
                <DateField
                  label="Movement period starts"
                  value={choice.periodStart}
                  disabled={busy}
                  onChange={(iso) => setChoice({ ...choice, periodStart: iso })}
                />
              </div>
            )}
            <MeasureSelect
              label="Comparative measure"
              none="No comparative imported"
              value={choice.priorMeasureId}
              measures={sheet.measures.filter((m) => m.id !== choice.currentMeasureId)}
              disabled={busy}
              onChoose={(id) => setChoice(chooseComparative(choice, measureOf(sheet, id)))}
            />
            {prior && (
              <>
                {prior.asOfBasis && <p>Suggested comparative date from {prior.asOfBasis}. Confirm against the source.</p>}
                <div className="planner-tb-field">
                  <DateField
                    label={prior.role === 'opening' ? 'Opening balance date' : 'Comparative closing date'}
                    value={choice.priorDate}
                    disabled={busy}
                    onChange={(iso) => setChoice({ ...choice, priorDate: iso })}
                  />
                </div>
              </>
            )}
            {review === 'income' && prior && (
              <p>
                This prior-year figure stays a snapshot. Income and expense sections, including Cost of Sales, compare the
                current-year amounts with ledger movement. The comparative is not subtracted.
              </p>
            )}
            {choice.meaning === 'closing' && review !== 'income' && (
              <p>
                Closing and comparative balances remain snapshots. The working paper’s existing reconciliation rules determine how
                they compare with the ledger.
              </p>
            )}
            {facts.wrongOpening && (
              <p className="planner-tb-alert" role="alert">
                This comparative is dated {displayDate(choice.priorDate)}. The opening for this reporting period is {displayDate(facts.expectedOpening)}.
                Choose that date, or another column. This date is not used as the opening to remove a difference.
              </p>
            )}
            {facts.conflict && (
              <p className="planner-tb-alert" role="alert">
                {conflictAdvice(facts, yearEnd)}
              </p>
            )}
            {candidate && !verdict && <p className="planner-status">Checking this reading against the sheet…</p>}
            {candidate && verdict && !verdict.accepted && (
              <p className="planner-tb-alert" role="alert">
                {measureRefusalText(verdict.message, current, yearEnd)}
              </p>
            )}
          </>
        )}
        <div className="planner-actions">
          <button
            type="button"
            className="planner-button planner-button--primary"
            disabled={busy || !ready}
            onClick={() => candidate && flow.confirmSelection(candidate)}
          >
            Use this reading
          </button>
          <button type="button" className="planner-button" disabled={busy} onClick={flow.cancelSelection}>
            Cancel trial-balance import
          </button>
        </div>
      </div>
    </div>
  );
}
