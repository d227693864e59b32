// The engagement's general-ledger panel: importing the client's ledger once,
// its counts and disclosure, removal and the template. A ledger the reader
// cannot settle alone asks one question at a time; one it cannot read at all
// is described by hand on the layout screen. The window re-reads the ledger
// view whenever the engagement's ledger changes.

import { useEffect, useRef, useState } from 'react';
import type { Engagement, JsonObject, LedgerAnswers } from '../records';
import { usePlanner } from '../planner/plannerContext';
import { errorLines } from '../model/workflow/errorLines';
import { downloadGlTemplate } from '../model/ledger/glTemplate';
import {
  addDecision,
  buildManualImportRequest,
  defaultLayoutForm,
  emptyDecisionForm,
  isObject,
  mergeProposalIntoForm,
  noDecisions,
  type DecisionForm,
  type DecisionLedger,
  type LayoutForm,
  type ScannedWorkbook,
} from '../model/ledger/layoutForm';
import { LayoutScreen } from './LayoutScreen';
import {
  blockedRowsOf,
  cancelledPick,
  engagementMissing,
  importedAtText,
  importedNotice,
  ledgerHeadline,
  moreBlockedLine,
  removedNotice,
  retainedNotice,
  sectionsWithFinalisedRuns,
  summariseLedgerView,
} from '../model/ledger/ledgerView';
import './ledger.css';



const readingLabel = 'Reading the ledger…';

interface ReadOption {
  id: string;
  label: string;
}
interface ReadQuestion {
  id: string;
  prompt: string;
  options: ReadOption[];
}
/** A ledger read that still has questions: its path and the reader's result. */
interface PendingRead {
  path: string;
  read: JsonObject;
  questions: ReadQuestion[];
}

function questionsOf(read: JsonObject): ReadQuestion[] {
  const list = Array.isArray(read.questions) ? read.questions.filter(isObject) : [];
  return list.map((q) => ({
    id: String(q.id ?? ''),
    prompt: String(q.prompt ?? ''),
    options: (Array.isArray(q.options) ? q.options.filter(isObject) : []).map((o) => ({ id: String(o.id ?? ''), label: String(o.label ?? '') })),
  }));
}

/** The reader's result as the panel keeps it; a result without questions gives null. */
function pendingOf(result: unknown): { path: string; pending: PendingRead | null } {
  if (!isObject(result) || typeof result.path !== 'string' || !isObject(result.read)) {
    throw new Error('The ledger could not be read. Try Import GL again.');
  }
  const questions = questionsOf(result.read);
  return { path: result.path, pending: questions.length > 0 ? { path: result.path, read: result.read, questions } : null };
}

/** The engagement's preparer, the actor of its ledger import and row decisions. */
function preparerOf(engagement: Engagement | null): string {
  const details = engagement && isObject(engagement.details) ? engagement.details : null;
  const preparer = details && typeof details.preparer === 'string' ? details.preparer : '';
  return preparer === 'Not recorded' ? '' : preparer;
}

export function LedgerPanel() {
  const planner = usePlanner();
  const { api, desktop, busy, run, engagement, engagementPath, ledgerView, setErrors, setNotice } = planner;
  const [pendingRead, setPendingRead] = useState<PendingRead | null>(null);
  const [answers, setAnswers] = useState<LedgerAnswers>({});
  const [scan, setScan] = useState<JsonObject | null>(null);
  const [proposal, setProposal] = useState<JsonObject | null>(null);
  const [form, setForm] = useState<LayoutForm>(defaultLayoutForm);
  const [decisions, setDecisions] = useState<DecisionLedger>(noDecisions);
  const [decisionForm, setDecisionForm] = useState<DecisionForm>(emptyDecisionForm);
  const [layoutVisible, setLayoutVisible] = useState(false);

  // Another engagement starts the panel afresh.
  const engagementId = engagement ? String(engagement.engagementId ?? '') : null;
  const shownFor = useRef(engagementId);
  useEffect(() => {
    if (shownFor.current === engagementId) return;
    shownFor.current = engagementId;
    setPendingRead(null);
    setAnswers({});
    setScan(null);
    setProposal(null);
    setForm(defaultLayoutForm);
    setDecisions(noDecisions);
    setDecisionForm(emptyDecisionForm);
    setLayoutVisible(false);
  }, [engagementId]);

  if (!engagement) return null;

  /** The open engagement, saved: every change the page makes is saved as it is made. */
  const saveEngagementFirst = (): Engagement => {
    const current = planner.currentEngagement();
    if (!current) throw new Error(engagementMissing);
    return current;
  };

  const clearRead = () => {
    setPendingRead(null);
    setAnswers({});
    setLayoutVisible(false);
  };

  const importLedger = async (path: string, given: LedgerAnswers, manual: JsonObject | null) => {
    const current = saveEngagementFirst();
    if (!engagementPath) return;
    const result = await api.importEngagementLedger(current, engagementPath, path, preparerOf(current), given, manual);
    if (!isObject(result) || !isObject(result.engagement) || !isObject(result.view)) {
      throw new Error('The ledger was not imported. Try Import GL again.');
    }
    planner.setEngagement(result.engagement);
    planner.setEngagementPath(engagementPath);
    planner.setPreview(null);
    clearRead();
    setNotice(importedNotice(result.view));
  };

  const onImportLedger = () =>
    run(readingLabel, async () => {
      saveEngagementFirst();
      if (!engagementPath) return;
      const picked = await api.pickAndReadEngagementLedger();
      if (picked === null || picked === undefined) {
        setNotice(cancelledPick);
        return;
      }
      const { path, pending } = pendingOf(picked);
      setAnswers({});
      if (pending) {
        setPendingRead(pending);
        setLayoutVisible(false);
        return;
      }
      await importLedger(path, {}, null);
    });

  const onAnswerReadQuestion = (question: ReadQuestion, option: ReadOption) =>
    run(readingLabel, async () => {
      if (!pendingRead) return;
      const given = { ...answers, [question.id]: option.id };
      const { path, pending } = pendingOf(await api.readEngagementLedgerPath(pendingRead.path, given));
      if (pending) {
        setAnswers(given);
        setPendingRead(pending);
        return;
      }
      await importLedger(path, given, null);
    });

  const onAdjustRead = () =>
    run(null, async () => {
      if (!pendingRead) return;
      saveEngagementFirst();
      const scanned = await api.scanWorkbookPath(pendingRead.path);
      if (!isObject(scanned)) throw new Error('The workbook could not be scanned. Try again.');
      const read = pendingRead.read;
      const shown = isObject(read.proposal) ? read.proposal : null;
      let next: LayoutForm = {
        ...form,
        sheetName: String(read.sheetName ?? ''),
        headerRow: typeof read.headerRow === 'number' ? String(read.headerRow) : form.headerRow,
      };
      if (shown) next = mergeProposalIntoForm(next, shown);
      setScan(scanned);
      setProposal(shown);
      setForm(next);
      setLayoutVisible(true);
    });

  const onChooseSheet = (name: string) =>
    run(null, async () => {
      if (!scan) return;
      const sheets = isObject(scan.scan) && Array.isArray(scan.scan.sheets) ? scan.scan.sheets.filter(isObject) : [];
      const sheet = sheets.find((s) => s.name === name);
      const likely = sheet && Array.isArray(sheet.likelyHeaders) ? sheet.likelyHeaders.filter(isObject) : [];
      const first = likely[0];
      const next: LayoutForm = {
        ...form,
        sheetName: name,
        headerRow: first && typeof first.rowNumber === 'number' ? String(first.rowNumber) : form.headerRow,
      };
      setForm(next);
      const proposed = await api.proposeLayout(String(scan.path ?? ''), name);
      if (!isObject(proposed)) throw new Error('The sheet could not be read. Try another sheet.');
      setProposal(proposed);
      setForm(mergeProposalIntoForm(next, proposed));
    });

  const scannedWorkbook = (): ScannedWorkbook | null => {
    if (!scan || typeof scan.path !== 'string' || !isObject(scan.scan) || typeof scan.scan.fileFingerprint !== 'string') return null;
    return { path: scan.path, fileFingerprint: scan.scan.fileFingerprint };
  };

  const onImportWithMapping = () =>
    run(null, async () => {
      if (!pendingRead) return;
      const request = buildManualImportRequest(form, scannedWorkbook(), decisions);
      await importLedger(pendingRead.path, answers, request);
    });

  const onAddDecision = () => {
    try {
      setDecisions(addDecision(decisions, decisionForm, preparerOf(planner.currentProject()?.engagement as Engagement | null) || preparerOf(engagement), new Date()));
      setDecisionForm({ ...decisionForm, rowNumber: '', reason: '' });
      setErrors([]);
    } catch (failure) {
      setErrors(errorLines(failure));
    }
  };

  const onRemoveLedger = () =>
    run(null, async () => {
      const current = saveEngagementFirst();
      if (!engagementPath) return;
      const next = await api.removeEngagementLedger(current, engagementPath);
      if (!isObject(next)) throw new Error('The ledger reference was not removed. Try again.');
      planner.setEngagement(next);
      planner.setEngagementPath(engagementPath);
      planner.setPreview(null);
      setNotice(removedNotice);
    });

  const onDownloadTemplate = () =>
    run(null, async () => {
      setNotice(await downloadGlTemplate(api));
    });

  const saved = engagementPath !== null && engagementPath !== '';
  const view = isObject(engagement.ledger) && saved ? ledgerView : null;
  const question = !layoutVisible && pendingRead ? pendingRead.questions[0]! : null;

  return (
    <section className="ledger-panel" aria-labelledby="ledger-panel-title">
      <h2 id="ledger-panel-title">General ledger</h2>

      {question && (
        <div className="ledger-question" role="group" aria-label="One question before importing">
          <p className="planner-eyebrow">One question before importing</p>
          <p>{question.prompt}</p>
          <div className="planner-actions">
            {question.options.length > 0 ? (
              question.options.map((option) => (
                <button key={option.id} type="button" className="planner-button" disabled={busy || !desktop} onClick={() => void onAnswerReadQuestion(question, option)}>
                  {option.label}
                </button>
              ))
            ) : (
              <button type="button" className="planner-button planner-button--primary" disabled={busy || !desktop} onClick={() => void onAdjustRead()}>
                Describe the layout by hand
              </button>
            )}
            <button type="button" className="planner-button" disabled={busy} onClick={clearRead}>
              Cancel
            </button>
          </div>
        </div>
      )}

      {layoutVisible && (
        <LayoutScreen
          scan={scan}
          proposal={proposal}
          form={form}
          decisions={decisions}
          decisionForm={decisionForm}
          canImport={desktop}
          busy={busy}
          onChange={setForm}
          onChooseSheet={(name) => void onChooseSheet(name)}
          onImport={() => void onImportWithMapping()}
          onCancel={clearRead}
          onDecisionFormChange={setDecisionForm}
          onAddDecision={onAddDecision}
        />
      )}

      {!view && !pendingRead && (
        <>
          <p>Import the client’s GL once. Every section then pulls its own accounts from it — you never import per section.</p>
          <div className="planner-actions">
            <button type="button" className="planner-button planner-button--primary" disabled={!desktop || busy || !saved} onClick={() => void onImportLedger()}>
              Import GL
            </button>
            <button type="button" className="planner-button" disabled={!desktop || busy} onClick={() => void onDownloadTemplate()}>
              Download GL template
            </button>
          </div>
          {!saved && <p className="planner-status">Save the engagement first — the ledger is kept next to its file.</p>}
          <p className="planner-footnote">
            Most ledgers import directly; the program reads the layout itself. If Ledger Tidy already cleaned the file, import the
            interchange JSON it wrote beside the template. If the client’s file is a mess, paste its lines into the template for
            supported unqualified columns. For qualified amounts, keep Ledger Tidy’s original JSON; a template copy cannot preserve
            the selected currency/unit basis and alternative amounts.
          </p>
        </>
      )}

      {view && <LedgerSummary view={view} engagement={engagement} pending={pendingRead !== null} busy={busy} desktop={desktop} onReplace={onImportLedger} onRemove={onRemoveLedger} />}
    </section>
  );
}

interface SummaryProps {
  view: JsonObject;
  engagement: Engagement;
  pending: boolean;
  busy: boolean;
  desktop: boolean;
  onReplace(): void;
  onRemove(): void;
}

function LedgerSummary({ view, engagement, pending, busy, desktop, onReplace, onRemove }: SummaryProps) {
  const ledger = isObject(view.ledger) ? view.ledger : {};
  const sentences = summariseLedgerView(view);
  const disclosure = Array.isArray(view.disclosure) ? view.disclosure.map((line) => String(line)) : [];
  const blocked = blockedRowsOf(view);
  const more = moreBlockedLine(view);
  const retained = sectionsWithFinalisedRuns(engagement);
  return (
    <div className="ledger-summary" aria-label="Imported ledger">
      <p className="ledger-summary__headline">{ledgerHeadline(view)}</p>
      <p>Imported on {importedAtText(ledger.importedAt)}.</p>
      <details>
        <summary>How this file was read</summary>
        <ul>
          {disclosure.map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ul>
      </details>
      <p>{[sentences.setAside, sentences.usable].filter((s) => s !== null).join(' ')}</p>
      {sentences.blocked && (
        <details open className="ledger-blocked">
          <summary>{sentences.blocked}</summary>
          <ul>
            {blocked.map((row) => (
              <li key={row.rowNumber}>{`Row ${row.rowNumber}: ${row.message}`}</li>
            ))}
          </ul>
          {more && <p>{more}</p>}
        </details>
      )}
      <p className="planner-footnote">
        Replace GL rereads the file explicitly; opening Planner keeps the accepted import. Changed imports require affected
        unfinished sections to be reconciled again. Finalised evidence remains preserved.
      </p>
      {retained.length > 0 && (
        <div className="planner-warning" role="note">
          <p className="planner-warning__title">{retainedNotice(retained)}</p>
          <p>
            Reopening does not release that evidence. A different GL cannot replace it in this engagement, and Remove is
            unavailable. Replace GL can reread only the same unchanged source required by those runs.
          </p>
          <p>
            <a href="#planner-sections">Review retained sections</a>: open a section below and inspect its saved runs on Export
            before deciding how to handle a revised source. Keep the current ledger and existing working papers.
          </p>
        </div>
      )}
      {!pending && (
        <div className="planner-actions">
          <button type="button" className="planner-button" disabled={!desktop || busy} onClick={onReplace}>
            Replace GL
          </button>
          <button type="button" className="planner-button" disabled={!desktop || busy || retained.length > 0} onClick={onRemove}>
            Remove
          </button>
        </div>
      )}
    </div>
  );
}
