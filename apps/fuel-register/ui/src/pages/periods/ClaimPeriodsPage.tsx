// The claim periods screen: the register with selection, status and
// deletion, the selected period's details, the coverage warnings, the weeks
// still without sheets and the form that generates or adds a period.

import { DateRefusalScope, useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { useState } from 'react';
import { startNextPeriodThrough } from '../../pieces/dialogs/WeekDoneDialog';
import { FuelDateField } from '../../pieces/controls/FuelDateField';
import { selectedPeriod, type ClaimPeriod, type DieselDocument } from '../../document/claimDocument';
import { generatePeriodSheets, periodSheetsMessage } from '../../rules/sheets/sheetsScreen';
import { ClaimPeriodHelp } from '../../pieces/help/ClaimPeriodHelp';
import type { PageId } from '../../pieces/navigation/pages';
import {
  addCustomPeriod,
  CHOOSABLE_STATUSES,
  deletePeriod,
  editPeriod,
  generatedPreview,
  generatePeriod,
  missingWeeksText,
  periodCoverageWarnings,
  periodName,
  selectPeriod,
  setPeriodStatus,
  shortDate,
  shortRange,
  type PeriodChange,
} from '../../rules/periods/claimPeriods';
import { stampText } from '../../rules/dates/stamps';
import { displayDate } from '@ledvik/ui-shared/display';
import './periods.css';

export interface ClaimPeriodsPageProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  onNavigate?: (page: PageId) => void;
  today?: () => string;
}

const STATUS_NAMES: Record<string, string> = { Draft: 'Draft', InReview: 'In review', Exported: 'Exported', Locked: 'Locked' };
const TYPE_NAMES: Record<string, string> = { Monthly: 'Monthly', 'Bi-monthly': 'Bi-monthly', Other: 'Custom / Other' };

type FormType = 'Monthly' | 'Bi-monthly' | 'Other';

const todayText = () => new Date().toISOString().slice(0, 10);

function lockLine(period: ClaimPeriod): string {
  const at = period.lockMetadata?.lockedAt;
  const by = typeof period.lockMetadata?.lockedBy === 'string' && period.lockMetadata.lockedBy.trim() !== '' ? period.lockMetadata.lockedBy : 'unknown reviewer';
  if (typeof at !== 'string' || at === '') return 'Lock attribution was not recorded.';
  return `At ${stampText(at)} by ${by}`;
}

function SelectedDetails({ period, apply }: { period: ClaimPeriod; apply: (op: (d: DieselDocument) => PeriodChange) => boolean }) {
  const [start, setStart] = useState(period.startDate);
  const [end, setEnd] = useState(period.endDate);
  const [notes, setNotes] = useState(period.reviewerNotes ?? '');
  // A date the fields refused holds the save: they keep the dates they had.
  const refusals = useDateRefusals();
  if (period.status === 'Locked') {
    const at = typeof period.lockMetadata?.lockedAt === 'string' && period.lockMetadata.lockedAt !== '' ? stampText(period.lockMetadata.lockedAt) : 'an unrecorded time';
    const by = typeof period.lockMetadata?.lockedBy === 'string' && period.lockMetadata.lockedBy !== '' ? period.lockMetadata.lockedBy : 'an unknown reviewer';
    return (
      <div className="period-locked-details">
        <h3>Locked period details</h3>
        <p>Dates, notes, status, and deletion are protected.</p>
        <p>
          Locked at {at} by {by}.
        </p>
        <p>To make a correction, use the controlled unlock workflow. It records your initials, timestamp, and required reason before returning the period to In review.</p>
      </div>
    );
  }
  return (
    <form
      className="period-details"
      data-start-date={start}
      onSubmit={(e) => {
        e.preventDefault();
        if (refusals.hold !== null) return;
        apply((d) => editPeriod(d, period.id, { startDate: start, endDate: end, reviewerNotes: notes }));
      }}
    >
      <DateRefusalScope refusals={refusals}>
        <FuelDateField label="Start date" value={start} onChange={setStart} max={end || undefined} />
        <FuelDateField label="End date" value={end} onChange={setEnd} min={start || undefined} />
      </DateRefusalScope>
      <label>
        Reviewer notes
        <textarea value={notes} onChange={(e) => setNotes(e.target.value)} />
      </label>
      {refusals.hold !== null && <p className="field-hold">{refusals.hold}</p>}
      <button type="submit" disabled={refusals.hold !== null}>
        Save period details
      </button>
    </form>
  );
}

export function ClaimPeriodsPage({ doc, updateDoc, onNavigate, today = todayText }: ClaimPeriodsPageProps) {
  const defaultType: FormType = doc.defaultVatPeriodType === 'Bi-monthly' ? 'Bi-monthly' : 'Monthly';
  const [formType, setFormType] = useState<FormType>(defaultType);
  const [from, setFrom] = useState('');
  const [customFrom, setCustomFrom] = useState('');
  const [customTo, setCustomTo] = useState('');
  const [refusal, setRefusal] = useState<string | null>(null);
  // A date the new period's fields refused holds its button.
  const newDates = useDateRefusals();
  const [deleting, setDeleting] = useState<string | null>(null);
  const [sheetsMade, setSheetsMade] = useState<string | null>(null);
  const [nextStarted, setNextStarted] = useState<string | null>(null);
  const [dated, setDated] = useState<string[]>([]);
  const chosen = selectedPeriod(doc);
  const warnings = periodCoverageWarnings(doc.periods);

  // The change is worked out on the document shown for its message, and again on the latest one when written.
  const apply = (op: (d: DieselDocument) => PeriodChange): boolean => {
    const outcome = op(doc);
    if (!outcome.ok) {
      setRefusal(outcome.message);
      return false;
    }
    setRefusal(null);
    setDated(outcome.notes ?? []);
    updateDoc((latest) => {
      const again = op(latest);
      return again.ok ? again.doc : latest;
    });
    return true;
  };

  const typeChoices: FormType[] = defaultType === 'Bi-monthly' ? ['Bi-monthly', 'Monthly', 'Other'] : ['Monthly', 'Bi-monthly', 'Other'];
  const preview = formType === 'Other' ? {} : generatedPreview(doc, formType, from, today());
  const missing = chosen ? missingWeeksText(doc, chosen) : null;

  return (
    <section className="claim-periods" aria-label="Claim periods">
      <ClaimPeriodHelp />
      {dated.map((note) => (
        <p key={note} className="period-dated" role="status">
          {note}
        </p>
      ))}
      {refusal && (
        <p className="period-refusal" role="alert">
          {refusal}
        </p>
      )}
      {!chosen && <p>Create the VAT claim period you are preparing.</p>}
      {chosen && (
        <div className="period-selected">
          <p>
            You are on {periodName(chosen)} ({shortRange(chosen.startDate, chosen.endDate)}).
          </p>
          <p>
            Every figure on the Dashboard, eligibility review, VAT201 summary and exports is for this period alone. Purchases and litres can still be captured for any date. Come back when the next period starts; until then there is nothing to do here.
          </p>
          <SelectedDetails key={`${chosen.id}|${chosen.startDate}|${chosen.endDate}|${chosen.status}`} period={chosen} apply={apply} />
          {missing && <p className="period-missing-weeks">{missing}</p>}
          {missing && (
            <button
              type="button"
              onClick={() => {
                const at = new Date();
                const made = generatePeriodSheets(doc, chosen.startDate, chosen.endDate, { now: at });
                updateDoc((latest) => generatePeriodSheets(latest, chosen.startDate, chosen.endDate, { now: at }).document);
                setSheetsMade(made.sheetsCreated > 0 ? periodSheetsMessage(made.sheetsCreated, periodName(chosen)) : null);
              }}
            >
              Generate remaining weeks
            </button>
          )}
          {sheetsMade && <p role="status">{sheetsMade}</p>}
          <button
            type="button"
            onClick={() => {
              const started = startNextPeriodThrough(doc, updateDoc, new Date());
              if (!started.ok) {
                setRefusal(started.message);
                return;
              }
              setRefusal(null);
              setSheetsMade(null);
              setNextStarted(started.message);
            }}
          >
            Start next period
          </button>
          <p className="fuel-hint">{`Creates the next ${defaultType === 'Bi-monthly' ? 'bi-monthly' : 'monthly'} period after ${periodName(chosen)}, carries the refund rate, and generates weekly sheets for active tanks.`}</p>
          {nextStarted && (
            <p role="status">
              {nextStarted}{' '}
              <button type="button" onClick={() => onNavigate?.('sheets')}>
                Weekly sheets / print
              </button>
            </p>
          )}
        </div>
      )}

      <h3>Claim periods</h3>
      {doc.periods.length === 0 ? (
        <p>No periods yet. Generate a monthly or bi-monthly period, or add custom dates.</p>
      ) : (
        <table className="period-register">
          <thead>
            <tr>
              <th>Period</th>
              <th>Key and dates</th>
              <th>Type</th>
              <th>Status</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {doc.periods.map((p) => {
              const isSelected = chosen?.id === p.id;
              const locked = p.status === 'Locked';
              return (
                <tr key={p.id} data-period={p.id}>
                  <td>
                    {periodName(p)}
                    {isSelected && <span className="period-selected-mark"> selected</span>}
                  </td>
                  <td>
                    {shortDate(p.startDate)} to {shortDate(p.endDate)}
                  </td>
                  <td>{TYPE_NAMES[p.periodType] ?? p.periodType}</td>
                  <td>
                    {locked ? (
                      <>
                        <span>Locked</span>
                        <br />
                        <small>{lockLine(p)}</small>
                        <br />
                        <small>Unlock under Period close / exceptions with initials and a reason.</small>
                      </>
                    ) : (
                      <>
                        <select
                          aria-label={`Status of ${periodName(p)}`}
                          value={CHOOSABLE_STATUSES.includes(p.status as never) ? p.status : 'Draft'}
                          onChange={(e) => apply((d) => setPeriodStatus(d, p.id, e.target.value as (typeof CHOOSABLE_STATUSES)[number]))}
                        >
                          {CHOOSABLE_STATUSES.map((s) => (
                            <option key={s} value={s}>
                              {STATUS_NAMES[s]}
                            </option>
                          ))}
                        </select>
                        <br />
                        <small>Lock after review from Exports.</small>
                        {typeof p.lockMetadata?.unlockReason === 'string' && p.lockMetadata.unlockReason !== '' && (
                          <>
                            <br />
                            <small>Last unlock: {p.lockMetadata.unlockReason}</small>
                          </>
                        )}
                      </>
                    )}
                  </td>
                  <td>
                    {!isSelected && (
                      <button type="button" onClick={() => apply((d) => selectPeriod(d, p.id))}>
                        Select
                      </button>
                    )}
                    <button
                      type="button"
                      title={locked ? 'Unlock with a recorded reason before deleting this period.' : undefined}
                      onClick={() => {
                        if (locked) apply((d) => deletePeriod(d, p.id));
                        else setDeleting(p.id);
                      }}
                    >
                      Delete
                    </button>
                    {deleting === p.id && (
                      <div className="period-delete-question" role="group" aria-label={`Delete period ${periodName(p)}?`}>
                        <p>Delete period {periodName(p)}?</p>
                        <button
                          type="button"
                          onClick={() => {
                            setDeleting(null);
                            apply((d) => deletePeriod(d, p.id));
                          }}
                        >
                          Yes, delete
                        </button>
                        <button type="button" onClick={() => setDeleting(null)}>
                          Keep it
                        </button>
                      </div>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}

      {warnings.length > 0 && (
        <div className="period-warnings">
          <h4>Period coverage warnings</h4>
          <ul>
            {warnings.map((w) => (
              <li key={`${w.type}-${w.periodIds.join('-')}`} data-warning={w.type}>
                {w.text}
              </li>
            ))}
          </ul>
        </div>
      )}

      <h3>Add a period with other dates</h3>
      <label>
        Period type
        <select value={formType} onChange={(e) => setFormType(e.target.value as FormType)}>
          {typeChoices.map((t) => (
            <option key={t} value={t}>
              {TYPE_NAMES[t]}
            </option>
          ))}
        </select>
      </label>
      {newDates.hold !== null && <p className="field-hold">{newDates.hold}</p>}
      {formType !== 'Other' ? (
        <div className="period-generate">
          <FuelDateField label="Generate from" value={from} onChange={setFrom} onProblemChange={newDates.report('Generate from')} />
          {preview.period && (
            <p>
              This covers {shortDate(preview.period.startDate)} to {shortDate(preview.period.endDate)} ({periodName(preview.period)}).
            </p>
          )}
          {preview.covering && (
            <p className="period-covered">
              {periodName(preview.covering)} already covers those days. Select it in the register above, or pick a start date after {displayDate(preview.covering.endDate)}.
            </p>
          )}
          <button
            type="button"
            disabled={!!preview.covering || newDates.hold !== null}
            title={preview.covering ? `${periodName(preview.covering)} already covers those days.` : undefined}
            onClick={() => {
              if (newDates.hold !== null) return;
              if (apply((d) => generatePeriod(d, formType, from, today()))) setFrom('');
            }}
          >
            {formType === 'Monthly' ? 'Generate monthly period' : 'Generate bi-monthly period'}
          </button>
        </div>
      ) : (
        <div className="period-custom">
          <FuelDateField label="Custom from" value={customFrom} onChange={setCustomFrom} onProblemChange={newDates.report('Custom from')} />
          <FuelDateField label="Custom to" value={customTo} onChange={setCustomTo} onProblemChange={newDates.report('Custom to')} />
          <button
            type="button"
            disabled={newDates.hold !== null}
            onClick={() => {
              if (newDates.hold !== null) return;
              if (apply((d) => addCustomPeriod(d, customFrom, customTo))) {
                setCustomFrom('');
                setCustomTo('');
              }
            }}
          >
            Add custom dates
          </button>
        </div>
      )}
    </section>
  );
}
