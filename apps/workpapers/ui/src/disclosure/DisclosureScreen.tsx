// The disclosure checklist screen: it opens the window's engagement (or
// asks which), and shows the checklist as the latest reply gives it. Every
// change goes through one wrapper: alert and export status cleared, the
// optimistic view shown when there is one, then the reply replaces the view
// or the failure goes to the alert with the last view kept.

import { useEffect, useRef, useState } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { BusyOverlay } from '@ledvik/ui-shared/busy';
import { busyLines } from '@ledvik/ui-shared/busy/lines';
import { displayDate } from '@ledvik/ui-shared/display';
import { messageOf } from '@ledvik/ui-shared/failure';
import { WorkpapersBusyMark } from '../paper/BusyMark';
import { ChecklistItem, type ItemActions } from './ChecklistItem';
import { BasisForm, BorrowingsCard, FirmChecklistCard, ScreenerTable, SectionPicker, SignOff } from './ChecklistParts';
import {
  applyScreenerLocally,
  basisLine,
  conclusionHeading,
  countsLine,
  sectionAfterScreener,
  shownSection,
  type BorrowingsHandoff,
  type ChecklistView,
} from './checklistView';
import { buildChecklistWorkbook, buildFindingsWorkbook, checklistWorkbookName, findingsWorkbookName } from './checklistWorkbooks';
import type { ChecklistFile, DisclosureApi } from './disclosureApi';
import './disclosure.css';

export const fallbacks = {
  open: 'The checklist could not be opened.',
  context: 'The client could not be read.',
  change: 'That change was not saved.',
  preview: 'That file was not previewed.',
  install: 'Nothing was installed.',
  rollBack: 'The built-in checklist was not restored.',
  exportFailed: 'The workbook was not saved.',
} as const;

interface Library {
  message: string;
  fingerprint: string | null;
  bytes: Uint8Array | null;
}

export function DisclosureScreen({ api }: { api: DisclosureApi }) {
  const [at, setAt] = useState<ChecklistFile | null>(null);
  const [view, setView] = useState<ChecklistView | null>(null);
  const [alert, setAlert] = useState('');
  const [busy, setBusy] = useState(true);
  const [asking, setAsking] = useState(false);
  const [exportStatus, setExportStatus] = useState('');
  const [selected, setSelected] = useState('');
  const [library, setLibrary] = useState<Library>({ message: '', fingerprint: null, bytes: null });
  const [borrowings, setBorrowings] = useState<BorrowingsHandoff | null>(null);
  const [conflictHidden, setConflictHidden] = useState(false);
  const [clientField, setClientField] = useState('');
  // The year end typed, as YYYY-MM-DD; a date the field refused holds the opening.
  const [yearEndField, setYearEndField] = useState('');
  const yearEndRefusals = useDateRefusals();
  // The latest view, for the optimistic update of a screener answer.
  const latest = useRef<ChecklistView | null>(null);
  latest.current = view;

  const show = (next: ChecklistView) => {
    setView(next);
    setConflictHidden(false);
  };

  const openChecklist = async (file: ChecklistFile) => {
    setBusy(true);
    setAlert('');
    try {
      const opened = await api.open(file);
      setAt(file);
      show(opened);
      setSelected(opened.sections[0]?.name ?? '');
      setAsking(false);
      const facts = await api.borrowingsFacts();
      setBorrowings(facts && typeof facts === 'object' ? facts : null);
    } catch (failure) {
      setAlert(messageOf(failure, fallbacks.open));
    } finally {
      setBusy(false);
    }
  };

  useEffect(() => {
    let current = true;
    api.context().then(
      (context) => {
        if (!current) return;
        const clientName = typeof context?.clientName === 'string' ? context.clientName : '';
        const yearEnd = typeof context?.yearEnd === 'string' ? context.yearEnd : '';
        if (clientName !== '' && yearEnd !== '') {
          void openChecklist({ clientName, yearEnd });
          return;
        }
        setAsking(true);
        setBusy(false);
      },
      (failure: unknown) => {
        if (!current) return;
        setAlert(messageOf(failure, fallbacks.context));
        setAsking(true);
        setBusy(false);
      },
    );
    return () => {
      current = false;
    };
  }, []);

  /** Applies one change: true when its reply arrived. */
  const apply = async (change: (file: ChecklistFile) => Promise<ChecklistView>, optimistic?: ChecklistView): Promise<boolean> => {
    if (!at) return false;
    setAlert('');
    setExportStatus('');
    if (optimistic) setView(optimistic);
    try {
      show(await change(at));
      return true;
    } catch (failure) {
      setAlert(messageOf(failure, fallbacks.change));
      return false;
    }
  };

  const answerScreener = (id: string, answer: boolean) => {
    const current = latest.current;
    if (!current) return;
    setSelected(sectionAfterScreener(current, selected, id, answer));
    void apply((file) => api.setScreener(file, id, answer), applyScreenerLocally(current, id, answer));
  };

  const itemActions: ItemActions = {
    answer: (itemId, compliance, reason, comment) => apply((file) => api.setAnswer(file, itemId, compliance, reason, comment)),
    note: (itemId, note) => apply((file) => api.setNote(file, itemId, note)),
    finding: (itemId, correction, corrected, clearedBy) => apply((file) => api.setFinding(file, itemId, correction, corrected, clearedBy)),
  };

  const exportWorkbook = async (build: (view: ChecklistView) => Promise<Uint8Array>, name: string) => {
    if (!view) return;
    setAlert('');
    setExportStatus('');
    try {
      const saved = await api.save(name, await build(view));
      setExportStatus(saved ? `Saved ${saved}` : 'The export was cancelled.');
    } catch (failure) {
      setAlert(messageOf(failure, fallbacks.exportFailed));
    }
  };

  const previewFile = async (bytes: Uint8Array) => {
    setAlert('');
    setLibrary({ message: '', fingerprint: null, bytes });
    try {
      const preview = await api.previewLibrary(bytes);
      setLibrary({ message: preview.message, fingerprint: preview.sha256, bytes });
    } catch (failure) {
      setAlert(messageOf(failure, fallbacks.preview));
    }
  };

  const libraryStep = async (step: () => Promise<string>, fallback: string) => {
    setAlert('');
    try {
      const message = await step();
      setLibrary((kept) => ({ ...kept, message }));
      if (at) await openChecklist(at);
    } catch (failure) {
      setAlert(messageOf(failure, fallback));
    }
  };

  const section = view ? shownSection(view, selected) : '';
  const items = view?.sections.find((s) => s.name === section)?.items ?? [];

  return (
    <main className="disclosure-checklist" data-family="tool">
      <header>
        <p className="wp-eyebrow">Finish the file</p>
        <h1>Disclosure Checklist WP</h1>
        <p className="dc-lede">
          Tick what the statements tell the reader. A requirement that is not complied with becomes a finding for the summary of misstatements.
        </p>
      </header>
      {alert && (
        <p role="alert" className="alert">
          {alert}
        </p>
      )}
      <BusyOverlay label={busy && !view ? 'Opening the checklist' : null} tips={busyLines} mark={<WorkpapersBusyMark />} />
      {asking && !view && (
        <form
          className="card"
          aria-labelledby="dc-which-heading"
          onSubmit={(event) => {
            event.preventDefault();
            if (yearEndRefusals.hold !== null) return;
            void openChecklist({ clientName: clientField.trim(), yearEnd: yearEndField });
          }}
        >
          <h2 id="dc-which-heading">Which file?</h2>
          <label className="dc-field">
            Client
            <input value={clientField} onChange={(event) => setClientField(event.target.value)} />
          </label>
          <div className="dc-field">
            <DateField label="Year end" value={yearEndField} onChange={setYearEndField} onProblemChange={yearEndRefusals.report('Year end')} />
          </div>
          {yearEndRefusals.hold !== null && <p role="alert">{yearEndRefusals.hold}</p>}
          <button type="submit" disabled={busy || yearEndRefusals.hold !== null}>
            Open the checklist
          </button>
        </form>
      )}
      {view && (
        <>
          {view.banner && (
            <p className="dc-banner" role="note">
              {view.banner}
            </p>
          )}
          {view.frameworkConflict && !conflictHidden && (
            <div className="card dc-conflict" role="alertdialog" aria-labelledby="dc-conflict-heading" aria-describedby="dc-conflict-words">
              <h2 id="dc-conflict-heading">The saved checklist and the engagement disagree</h2>
              <p id="dc-conflict-words">{view.frameworkConflict.words}</p>
              <div className="dc-choices">
                <button type="button" onClick={() => void apply((file) => api.adoptFramework(file))}>
                  Switch to the engagement&rsquo;s framework
                </button>
                <button type="button" onClick={() => setConflictHidden(true)}>
                  Keep the saved checklist
                </button>
              </div>
            </div>
          )}
          {borrowings && <BorrowingsCard facts={borrowings} />}
          <section className="dc-file">
            <p className="dc-file-line">
              {`${view.clientName} · year end ${displayDate(view.yearEnd)}${view.periodStart ? ` · period starts ${displayDate(view.periodStart)}` : ''}`}
            </p>
            <p className="dc-basis-line">{basisLine(view)}</p>
            <label className="dc-field">
              Index reference
              <input
                value={view.indexReference}
                placeholder="Leave blank until the firm writes its own reference"
                onChange={(event) => setView({ ...view, indexReference: event.target.value })}
                onBlur={(event) => void apply((file) => api.setReference(file, event.target.value))}
              />
            </label>
          </section>
          {view.questions.length > 0 && (
            <BasisForm view={view} busy={busy} onApply={(basis) => void apply((file) => api.setBasis(file, basis))} />
          )}
          <section className="dc-prior">
            {view.carriedFrom && (
              <p>{`Last year’s answers are here from ${displayDate(view.carriedFrom)}. They do not count until each one is confirmed.`}</p>
            )}
            {/* Shown without carried answers too: dropping them clears the date, and bringing them back must stay possible. */}
            <button type="button" onClick={() => void apply((file) => api.setPrior(file, !view.bringPrior))}>
              {view.bringPrior ? 'Do not bring last year’s answers' : 'Bring last year’s answers'}
            </button>
          </section>
          {view.screeners.length > 0 && <ScreenerTable view={view} onAnswer={answerScreener} />}
          {view.sections.length > 0 && (
            <section className="dc-requirements" aria-labelledby="dc-requirements-heading">
              <h2 id="dc-requirements-heading">Requirements</h2>
              <SectionPicker names={view.sections.map((s) => s.name)} shown={section} onChoose={setSelected} />
              {items.map((item) => (
                <ChecklistItem key={`${section}\u0000${item.id}`} item={item} finding={view.findings.find((f) => f.itemId === item.id)} actions={itemActions} />
              ))}
            </section>
          )}
          {view.hidden.length > 0 && (
            <section className="dc-hidden" aria-labelledby="dc-hidden-heading">
              <h2 id="dc-hidden-heading">Hidden sections</h2>
              {view.hidden.map((h) => (
                <p key={h.section}>{`${h.section} — ${h.question} — ${h.answer}`}</p>
              ))}
            </section>
          )}
          <section className="card dc-conclusion" aria-labelledby="dc-conclusion-heading">
            <h2 id="dc-conclusion-heading">{conclusionHeading(view.conclusion)}</h2>
            <p>{view.conclusion.words}</p>
            <p className="dc-counts">{countsLine(view.conclusion)}</p>
            <SignOff view={view} onSign={(role, name) => void apply((file) => api.sign(file, role, name))} />
            <div className="dc-choices">
              <button type="button" onClick={() => void exportWorkbook(buildChecklistWorkbook, checklistWorkbookName(view.clientName))}>
                Export to Excel
              </button>
              <button type="button" onClick={() => void exportWorkbook(buildFindingsWorkbook, findingsWorkbookName(view.clientName))}>
                Export findings for the issues list
              </button>
            </div>
            {exportStatus && (
              <p className="dc-export-status" role="status">
                {exportStatus}
              </p>
            )}
          </section>
          {view.findings.length > 0 && (
            <section className="dc-findings" aria-labelledby="dc-findings-heading">
              <h2 id="dc-findings-heading">Findings for the summary of misstatements</h2>
              {view.findings.map((f) => (
                <p key={f.itemId}>{f.words}</p>
              ))}
            </section>
          )}
          <FirmChecklistCard
            status={library.message}
            canInstall={library.bytes !== null && library.fingerprint !== null}
            onFile={(bytes) => void previewFile(bytes)}
            onInstall={() => {
              const { bytes, fingerprint } = library;
              if (bytes && fingerprint) void libraryStep(() => api.installLibrary(bytes, fingerprint), fallbacks.install);
            }}
            onRollBack={() => void libraryStep(() => api.rollbackLibrary(), fallbacks.rollBack)}
          />
        </>
      )}
    </main>
  );
}
