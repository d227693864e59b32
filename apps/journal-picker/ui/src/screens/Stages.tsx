// The sections of the page, one per stage: each gets the engagement and the
// page's actions and keeps nothing of its own but what is being typed.

import { useCallback, useId, useRef, useState } from 'react';
import { WindowedList, type WindowedListHandle } from '@ledvik/ui-shared/windowed';
import { ColourKey } from '../components/ColourKey';
import { CompletenessStrip } from '../components/CompletenessStrip';
import { JournalCard, type JournalCardTick } from '../components/JournalCard';
import { cardIdentity } from '../components/messages';
import { KeywordEditor } from '../components/KeywordEditor';
import { FieldProblem, Notice } from '../components/Notice';
import { YearEndField } from '../components/YearEndField';
import { SIGN_BEFORE_EXPORT } from '../export/packet';
import { journalCountText, journalDisplayId, journalsWithoutUser } from '../report/journalValues';
import type { ReceiptV2 } from '../report/evidence/receipt';
import type { ImportEvidence, JournalReportFailure, ReportConfirmation } from '../report/recognition';
import { materialityProblem } from '../selection/materiality';
import { MaterialityField } from '../components/MaterialityField';
import { refusalHold } from '@ledvik/ui-shared/dates/refusals';
import { reasonsText, type BackupSettings, type FlaggedJournal } from '../selection/selection';
import type { Engagement } from './engagement';
import { displayDate } from '@ledvik/ui-shared/display';

// ---------------------------------------------------------------- welcome

export function Welcome({ headline, onNew, onOpen }: { headline: string; onNew: () => void; onOpen: () => void }) {
  return (
    <section className="picker-stage narrow" aria-labelledby="stage-heading">
      <p className="eyebrow">Ledvik Audit Tools · Journal Picker</p>
      <h1 id="stage-heading">{headline}</h1>
      <p className="lead">
        Pull a sample of material, year-end and unusual journals from a journal report, then export a file for the audit folder and a JSON packet for the
        records review working paper.
      </p>
      <div className="button-row">
        <button type="button" className="primary" onClick={onNew}>
          New engagement
        </button>
        <button type="button" onClick={onOpen}>
          Open an existing engagement
        </button>
      </div>
      <p className="footnote">Local files only. Client journal reports are never stored in git. The tool documents how the sample was pulled; it does not conclude.</p>
    </section>
  );
}

// ---------------------------------------------------------------- wizard

const STEP_HEADINGS = [
  'First, the year end. One date, written the South African way.',
  'Now performance materiality. A journal is material if any one line meets this, not the journal total.',
  'Words worth a second look. Weekends light up on their own. Public holidays are left to you.',
  'Routine keywords. Matching journals are proposed for exclusion; you still have to agree.',
];

interface WizardProps {
  e: Engagement;
  onSettings: (settings: BackupSettings) => void;
  onMaterialityText: (text: string) => void;
  onBack: () => void;
  onNext: () => void;
  onOpen: () => void;
}

export function Wizard({ e, onSettings, onMaterialityText, onBack, onNext, onOpen }: WizardProps) {
  // Once the field is left or Next pressed, a text that gives no amount is said why at the field.
  const [materialityLeft, setMaterialityLeft] = useState(false);
  // A year end the field refused holds Next: the field keeps the date it had.
  const [yearEndRefused, setYearEndRefused] = useState(false);
  const s = e.settings;
  const hold = e.step === 1 && yearEndRefused ? refusalHold(['Financial year end']) : null;
  const next = () => {
    if (hold !== null) return;
    if (e.step === 2) setMaterialityLeft(true);
    onNext();
  };
  return (
    <section className="picker-stage narrow" aria-labelledby="stage-heading">
      <p className="eyebrow">Step {e.step} of 4</p>
      <h1 id="stage-heading">{STEP_HEADINGS[e.step - 1]}</h1>
      {e.step === 1 && (
        <div className="fields">
          <div className="open-saved">
            <button type="button" onClick={onOpen}>
              Open a saved engagement
            </button>
            <p className="hint">Opens a Journal Picker file you choose for this client. It does not look through the computer for another engagement.</p>
          </div>
          <label className="field">
            <span>Entity</span>
            <input type="text" placeholder="Client name" value={s.entityName} onChange={(event) => onSettings({ ...s, entityName: event.target.value })} />
          </label>
          <YearEndField value={s.yearEnd} onChange={(yearEnd) => onSettings({ ...s, yearEnd })} onProblemChange={(problem) => setYearEndRefused(problem !== null)} />
          {hold !== null && (
            <p className="field-problem" role="alert">
              {hold}
            </p>
          )}
        </div>
      )}
      {e.step === 2 && (
        <MaterialityField
          text={e.materialityText}
          onText={onMaterialityText}
          onNext={next}
          problem={materialityLeft ? materialityProblem(e.materialityText) : null}
          onLeft={() => setMaterialityLeft(true)}
        />
      )}
      {e.step === 3 && (
        <KeywordEditor
          label="Unusual words"
          hint="These journals are highlighted on the unusual pass. Saturday and Sunday light up from the calendar. Public holidays are not applied."
          words={s.unusualKeywords}
          onChange={(unusualKeywords) => onSettings({ ...s, unusualKeywords })}
        />
      )}
      {e.step === 4 && (
        <KeywordEditor
          label="Routine keywords"
          hint="Matching journals are listed for you to review. Tick any that should stay in the sample. A wages keyword must not swallow a strange inventory journal."
          words={s.routineKeywords}
          onChange={(routineKeywords) => onSettings({ ...s, routineKeywords })}
        />
      )}
      <div className="button-row">
        <button type="button" onClick={onBack}>
          Back
        </button>
        <button type="button" className="primary" disabled={hold !== null} onClick={next}>
          {e.step === 4 ? 'Import the journal report' : 'Next'}
        </button>
      </div>
    </section>
  );
}

// ---------------------------------------------------------------- import and unreadable

export function ImportStage({ onBack, onChoose }: { onBack: () => void; onChoose: () => void }) {
  return (
    <section className="picker-stage narrow" aria-labelledby="stage-heading">
      <p className="eyebrow">Import</p>
      <h1 id="stage-heading">Bring in the journal report</h1>
      <p className="lead">Excel from Pastel, Sage, Xero-style Account Transactions, or an ID-block journal report.</p>
      <div className="button-row">
        <button type="button" onClick={onBack}>
          Back
        </button>
        <button type="button" className="primary" onClick={onChoose}>
          Import Excel
        </button>
      </div>
    </section>
  );
}

const missing = (value: string | null) => value ?? '(missing)';

const batchReceipt = (evidence: ImportEvidence | undefined): ReceiptV2 | null =>
  evidence && evidence.version === 2 && evidence.grammar === 'hierarchicalBatchListing' ? evidence : null;

export function confirmationLabel(c: ReportConfirmation): string {
  if (c.grouping === 'documentNumber') {
    const fields = c.groupingFields && c.groupingFields.length > 0 ? c.groupingFields.join(' + ') : 'Document No.';
    return `I checked that ${fields} identifies the whole journal, the posting date and document type agree within each group, and the report includes every listed Source Code category.`;
  }
  const key = c.grouping === 'reference' ? 'Reference' : 'Transaction No.';
  return `I checked the report definition: ${key} identifies a whole journal within one entity, book, currency, units, reporting period and posted population.`;
}

interface UnreadableProps {
  failure: JournalReportFailure;
  ticked: boolean;
  busy: boolean;
  onTick: (ticked: boolean) => void;
  onConfirm: () => void;
  onBack: () => void;
}

export function UnreadableStage({ failure, ticked, busy, onTick, onConfirm, onBack }: UnreadableProps) {
  const c = failure.confirmation;
  const batches = batchReceipt(failure.importEvidence);
  return (
    <section className="picker-stage narrow error-panel" aria-labelledby="stage-heading">
      <p className="notice-caption">Please check</p>
      <h1 id="stage-heading">{failure.reason}</h1>
      {c && (
        <fieldset className="confirm-report">
          <legend>Confirm this report</legend>
          <label>
            <input type="checkbox" checked={ticked} onChange={(event) => onTick(event.target.checked)} /> {confirmationLabel(c)}
          </label>
          {c.grouping === 'documentNumber' && c.sourceCodeCounts && c.sourceCodeCounts.length > 0 && (
            <ul aria-label="Source Code groups included in confirmation">
              {c.sourceCodeCounts.map((count) => (
                <li key={String(count.value)}>
                  {count.value === null ? '(not supplied)' : JSON.stringify(count.value)}: {count.rowCount} posting rows
                </li>
              ))}
            </ul>
          )}
          <button type="button" className="primary" disabled={!ticked || busy} onClick={onConfirm}>
            Use the confirmed journal grouping
          </button>
        </fieldset>
      )}
      <ul className="detail-lines">
        {failure.detail.map((line, index) => (
          <li key={index}>{line}</li>
        ))}
      </ul>
      {batches && (batches.excludedSourceJournals ?? []).length > 0 && (
        <section aria-label="Source entries excluded from sampling" className="excluded">
          <h2>Source entries excluded from sampling</h2>
          <p>
            Only Posted batches are eligible. Where Entry Status is supplied, it must also be Posted. The full excluded source evidence is retained with this
            saved engagement.
          </p>
          <ul>
            {batches.excludedSourceJournals!.map((x) => (
              <li key={x.journalId}>
                Batch {x.batchNumber} · Entry {x.entryNumber} · Posting date {displayDate(x.postingDate)} · Batch status {missing(x.batchStatus)} · Entry status{' '}
                {missing(x.entryStatus)} · {x.lines.length} source posting rows · {x.exclusionReason}
              </li>
            ))}
          </ul>
        </section>
      )}
      <div className="button-row">
        <button type="button" onClick={onBack}>
          Back
        </button>
        <button type="button" className={c ? undefined : 'primary'} onClick={onBack}>
          Try another file
        </button>
      </div>
    </section>
  );
}

// ---------------------------------------------------------------- population notes

export function PopulationNotes({ e }: { e: Engagement }) {
  if (!e.parsed) return null;
  const batches = batchReceipt(e.parsed.importEvidence);
  const excluded = batches?.excludedSourceJournals ?? [];
  return (
    <>
      {e.parsed.issues.length > 0 && (
        <aside className="population-notes" aria-label="Source import notes">
          <h2>Source import notes</h2>
          <ul>
            {e.parsed.issues.map((issue, index) => (
              <li key={index}>
                Row {issue.row}: {issue.message}
              </li>
            ))}
          </ul>
        </aside>
      )}
      {excluded.length > 0 && (
        <aside className="population-notes" aria-label="Source entries excluded from sampling">
          <h2>Source entries excluded from sampling</h2>
          <p>Only Posted batches are eligible. Where Entry Status is supplied, it must also be Posted. These entries remain in the saved source evidence and exports.</p>
          <ul>
            {excluded.map((x) => (
              <li key={x.journalId}>
                Batch {x.batchNumber} · Entry {x.entryNumber} · {x.lines.length} posting rows · {x.exclusionReason}
              </li>
            ))}
          </ul>
        </aside>
      )}
    </>
  );
}

// ---------------------------------------------------------------- routine, unusual and sample

interface ReviewProps {
  e: Engagement;
  onGlCount: (count: number | null) => void;
  onTick: (list: 'kept' | 'unusualTicks', journalId: string, ticked: boolean) => void;
  onReason: (journalId: string, reason: string) => void;
  onBack: () => void;
  onNext: () => void;
}

function Strip({ e, onGlCount }: Pick<ReviewProps, 'e' | 'onGlCount'>) {
  const p = e.parsed!;
  return (
    <CompletenessStrip
      summary={p.completeness}
      formatLabel={p.formatLabel}
      glCount={e.glCount}
      onGlCount={onGlCount}
      withoutUser={journalsWithoutUser(p.journals)}
      journals={p.journals}
      sheetName={p.sheetName}
      workbookSheets={p.workbookSheets}
    />
  );
}

function NoDateJournals({ e, onReason }: Pick<ReviewProps, 'e' | 'onReason'>) {
  const undated = e.remaining.filter((item) => item.flags.noDate);
  if (undated.length === 0) return null;
  return (
    <section className="no-date" aria-labelledby="no-date-heading">
      <h2 id="no-date-heading">{undated.length === 1 ? '1 journal has no date' : `${undated.length} journals have no date`}</h2>
      <p>
        Cut-off cannot be tested without a date, so these stay in the sample with the reason "No date, cannot test cut-off". To take one out, record why no
        cut-off test is needed.
      </p>
      <ul>
        {undated.map(({ journal }) => {
          const shown = journalDisplayId(journal);
          return (
            <li key={journal.journalId}>
              <span className="mono">Journal {shown}</span>
              <input
                type="text"
                placeholder="Reason no cut-off test is needed"
                aria-label={`Reason journal ${shown} needs no cut-off test`}
                value={e.reasons[journal.journalId] ?? ''}
                onChange={(event) => onReason(journal.journalId, event.target.value)}
              />
            </li>
          );
        })}
      </ul>
    </section>
  );
}

/** A card's height before it is drawn: its head and badges, and a row for each line. */
const cardEstimate = (item: FlaggedJournal) => 190 + 33 * item.journal.lines.length;

/**
 * The cards of a pass, only those near the view drawn; the find field
 * brings any card of the list into view by its journal.
 */
function Cards({ items, tick, hint }: { items: FlaggedJournal[]; tick?: (item: FlaggedJournal) => JournalCardTick; hint?: (index: number) => string }) {
  const list = useRef<WindowedListHandle>(null);
  const [sought, setSought] = useState('');
  const [missing, setMissing] = useState(false);
  const problemId = useId();
  const itemKey = useCallback((i: number) => items[i]!.journal.journalId, [items]);
  const estimate = useCallback((i: number) => cardEstimate(items[i]!), [items]);
  const find = async () => {
    const text = sought.trim().toLowerCase();
    if (text === '') return;
    const matches = (item: FlaggedJournal) => item.journal.journalId.toLowerCase() === text || cardIdentity(item.journal).toLowerCase() === `journal ${text}`;
    let index = items.findIndex(matches);
    if (index < 0) index = items.findIndex((item) => cardIdentity(item.journal).toLowerCase().includes(text));
    setMissing(index < 0);
    if (index < 0) return;
    const element = await list.current?.scrollToIndex(index);
    element?.querySelector<HTMLElement>('input, [tabindex]')?.focus();
  };
  return (
    <>
      <form
        className="card-find"
        role="search"
        onSubmit={(event) => {
          event.preventDefault();
          void find();
        }}
      >
        <label>
          <span>Find a journal</span>{' '}
          <input
            type="search"
            value={sought}
            aria-describedby={missing ? problemId : undefined}
            onChange={(event) => {
              setSought(event.target.value);
              setMissing(false);
            }}
          />
        </label>{' '}
        <button type="submit">Find</button>
        {missing && <FieldProblem id={problemId}>No journal in this list matches.</FieldProblem>}
      </form>
      <WindowedList
        ref={list}
        className="card-list"
        count={items.length}
        itemKey={itemKey}
        estimate={estimate}
        renderItem={(index) => {
          const item = items[index]!;
          return <JournalCard item={item} position={index + 1} count={items.length} tick={tick?.(item)} hint={hint?.(index)} />;
        }}
      />
    </>
  );
}

function StageHead({ eyebrow, heading, lead }: { eyebrow: string; heading: string; lead?: string }) {
  return (
    <>
      <p className="eyebrow">{eyebrow}</p>
      <h1 id="stage-heading">{heading}</h1>
      {lead && <p className="lead">{lead}</p>}
    </>
  );
}

function Buttons({ onBack, onNext, next }: { onBack: () => void; onNext: () => void; next: string }) {
  return (
    <div className="button-row">
      <button type="button" onClick={onBack}>
        Back
      </button>
      <button type="button" className="primary" onClick={onNext}>
        {next}
      </button>
    </div>
  );
}

export function RoutineStage({ e, onGlCount, onTick, onBack, onNext }: ReviewProps) {
  const candidates = e.flagged.filter((item) => item.flags.routineCandidate);
  const kept = new Set(e.kept);
  return (
    <section className="picker-stage" aria-labelledby="stage-heading">
      <StageHead
        eyebrow="Routine journals"
        heading="Do these look like the routine population?"
        lead="Routine journals are proposed for exclusion. Material and year-end journals that also match a routine keyword are pre-ticked Keep so they stay in the sample. Tick Keep on any other journal that should stay in the sample."
      />
      <Strip e={e} onGlCount={onGlCount} />
      <ColourKey />
      {candidates.length === 0 ? (
        <Notice>No journals matched a routine keyword.</Notice>
      ) : (
        <Cards
          items={candidates}
          tick={(item) => ({ label: 'Keep in sample', checked: kept.has(item.journal.journalId), onChange: (id, t) => onTick('kept', id, t) })}
        />
      )}
      <Buttons onBack={onBack} onNext={onNext} next="Looks correct, extract material and year end" />
    </section>
  );
}

export function UnusualStage({ e, onTick, onReason, onBack, onNext }: ReviewProps) {
  const kept = new Set(e.kept);
  const ticks = new Set(e.unusualTicks);
  const left = e.remaining.filter((item) => !item.flags.material && !item.flags.yearEnd && !kept.has(item.journal.journalId));
  return (
    <section className="picker-stage" aria-labelledby="stage-heading">
      <StageHead
        eyebrow="Unusual journals"
        heading="What is left after material and year end"
        lead="Material and year-end journals are already in the sample. Tick unusual here. Weekends and watch-words are highlighted; journals dated or posted after year end are pre-ticked."
      />
      <ColourKey />
      <NoDateJournals e={e} onReason={onReason} />
      {left.length === 0 ? (
        <Notice>Nothing remains after material and year-end extraction.</Notice>
      ) : (
        <Cards items={left} tick={(item) => ({ label: 'Unusual', checked: ticks.has(item.journal.journalId), onChange: (id, t) => onTick('unusualTicks', id, t) })} />
      )}
      <Buttons onBack={onBack} onNext={onNext} next="View the sample" />
    </section>
  );
}

export function SampleStage({ e, onGlCount, onReason, onBack, onNext }: ReviewProps) {
  const sample = e.selection!.sample;
  return (
    <section className="picker-stage" aria-labelledby="stage-heading">
      <StageHead eyebrow="Sample" heading="Material, year end, unusual, kept" />
      <Strip e={e} onGlCount={onGlCount} />
      <ColourKey />
      <NoDateJournals e={e} onReason={onReason} />
      <Notice>
        {journalCountText(sample.length)} in the sample, {e.selection!.excludedRoutine.length} routine excluded
      </Notice>
      <Cards items={sample} hint={(index) => reasonsText(sample[index]!.reasons)} />
      <Buttons onBack={onBack} onNext={onNext} next="Sign off and export" />
    </section>
  );
}

// ---------------------------------------------------------------- export

interface ExportProps {
  e: Engagement;
  available: boolean;
  /** A workbook is being written: the stage's controls wait for it. */
  busy: boolean;
  onInitials: (typed: string) => void;
  onBack: () => void;
  onExport: () => void;
  onCopy: () => void;
}

export function ExportStage({ e, available, busy, onInitials, onBack, onExport, onCopy }: ExportProps) {
  const initialsProblem = e.problem === SIGN_BEFORE_EXPORT;
  return (
    <section className="picker-stage narrow" aria-labelledby="stage-heading">
      <StageHead
        eyebrow="Export"
        heading="Sign the sample"
        lead="Initials go on the Excel working paper. The JSON packet is for the records review working paper. Export saves both into this client's Ledvik engagement folder."
      />
      <label className="field">
        <span>Initials</span>
        <input
          type="text"
          maxLength={8}
          value={e.initials}
          disabled={busy}
          aria-invalid={initialsProblem || undefined}
          aria-describedby={initialsProblem ? 'initials-problem' : undefined}
          onChange={(event) => onInitials(event.target.value)}
        />
      </label>
      {initialsProblem && <FieldProblem id="initials-problem">{SIGN_BEFORE_EXPORT}</FieldProblem>}
      <Notice>
        {available
          ? 'Export writes journal-sample.xlsx and journal-sample.v1.json into the shared folder for this client. Save a copy if you also need a file for CaseWare or the audit dump.'
          : 'This page is running in a browser, so nothing can be saved to the Ledvik papers folder. Open the desktop app to save the sample where Records Review will find it.'}
      </Notice>
      <div className="button-row">
        <button type="button" disabled={busy} onClick={onBack}>
          Back
        </button>
        <button type="button" className="primary" disabled={busy} onClick={onExport}>
          Export Excel and JSON
        </button>
        <button type="button" disabled={!available || busy} onClick={onCopy}>
          Save a copy…
        </button>
      </div>
      {e.status && (
        <Notice tone="info" role="status">
          {e.status}
        </Notice>
      )}
    </section>
  );
}
