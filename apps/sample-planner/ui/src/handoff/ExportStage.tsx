// Stage 05: the sample saved to the Ledvik folder, the workbook exported, the working paper opened.
import { useEffect, useMemo, useRef, useState } from 'react';
import { errorLines } from '../model/workflow/errorLines';
import type { JsonObject } from '../records';
import { usePlanner } from '../planner/plannerContext';
import { runOnShow } from '../model/handoff/finalisedRun';
import { buildHandoff, EarlierHandoff, expenseGroupButton, expenseGroupNote, isExpenseGroupAccount, prepareAsEvidenceComes, runRevision, sidesAsEvidenceComes, writeShownSidesAhead, type StageSide } from '../model/handoff/exportBuild';
import {
  exportCancelledNote,
  exportDisabledNote,
  exportedNote,
  itemCells,
  itemColumns,
  matchingItems,
  matchStatus,
  openedNote,
  openFailedNote,
  openingNote,
  receiptClosesOnEscape,
  receiptTexts,
  saveFailedTitle,
  saveTarget,
  savingNote,
  searchPlaceholder,
  sideUnavailableNote,
  stageHeading,
} from '../model/handoff/exportStage';
import { startPageDeflateWorkers } from '../model/handoff/workbookPackage';
import './exportStage.css';

const obj = (v: unknown): JsonObject => (v && typeof v === 'object' && !Array.isArray(v) ? (v as JsonObject) : {});
const message = (failure: unknown) => errorLines(failure).join('\n');

// The stage's hand-off built last: the save and the export after it (either
// way round) write it again at their own time while its inputs are the same.
const pageHandoff = new EarlierHandoff();

type Outcome = { kind: 'saving' } | { kind: 'failed'; message: string } | { kind: 'status'; text: string };

export function ExportStage() {
  const planner = usePlanner();
  const { api, desktop, busy, run, project, engagement, accountId } = planner;
  const snapshots = runOnShow(project);
  const evidence = snapshots.map((s) => planner.runEvidence(s));
  const evidenceKey = JSON.stringify(snapshots.map((s) => s.snapshotFingerprint ?? null)) + evidence.map((e) => (e ? '1' : '0')).join('');
  const [search, setSearch] = useState('');
  const [asking, setAsking] = useState<ReturnType<typeof saveTarget> | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [receipt, setReceipt] = useState<string | null>(null);
  // What the display and the save or export build of each side, built once: the page's models,
  // which the stage drawn again, or shown anew, takes again while the evidence lives.
  const models = planner.sideModels;

  const sides: StageSide[] = useMemo(
    // A side is built as soon as its evidence has come; the sides are shown once every side's has.
    () => (project ? (sidesAsEvidenceComes(project, evidence.map((e) => (e ? obj(e) : null)), new Date().toISOString(), models) ?? []) : []),
    // The key stands for the run's snapshots and the evidence that has come.
    [project?.projectId, evidenceKey],
  );
  // The kept hand-off goes with the project on show, and with the stage.
  useEffect(() => () => pageHandoff.drop(), [project?.projectId]);
  // Once a side's model is kept, its evidence is kept without the rows and units only the build read;
  // and once the sides show, the workers that deflate a hand-off's large parts are made ready before it is built.
  useEffect(() => {
    if (sides.length > 0) startPageDeflateWorkers();
    snapshots.forEach((snapshot, i) => {
      const fetched = evidence[i];
      const light = fetched && typeof fetched === 'object' ? models.lightened(fetched as JsonObject) : null;
      if (light) planner.replaceRunEvidence(snapshot, fetched, light);
    });
  }, [sides]);
  // The sides shown, their sealed lists are written as a packet will hold them, ahead of a save or an export.
  useEffect(() => writeShownSidesAhead(sides), [sides]);

  const disabledNote = exportDisabledNote({ hasFinalisedRun: snapshots.length > 0, busy, desktop });
  const details = obj(engagement?.details);
  const clientName = String(details.entityName ?? '');
  const yearEnd = String(details.financialYearEnd ?? '');

  /**
   * Each snapshot's evidence: as fetched for the run on show, else the
   * request under way, else asked for now; each side made ready as its own
   * evidence comes.
   */
  async function runEvidence(): Promise<JsonObject[]> {
    return (await planner.awaitRunEvidence(project!, snapshots, prepareAsEvidenceComes(project!, models))).map(obj);
  }

  async function handoff() {
    return buildHandoff({
      project: project!,
      evidence: await runEvidence(),
      exportedAt: new Date().toISOString(),
      // The sides the finalisation skipped, not the review on show: that one goes with any later change to the method.
      skippedSides: planner.finalisedSkippedSides ?? [],
      currentPpePlan: planner.ppePlan ? (planner.ppePlan as unknown as JsonObject) : null,
      models,
      earlier: pageHandoff,
    });
  }

  function startSave() {
    const runPurpose = obj(obj(evidence[0]).projectDetails).purpose ?? obj(project?.details).purpose;
    const target = saveTarget(typeof runPurpose === 'string' ? runPurpose : null);
    if (target.kind === 'direct') void save(target.destination);
    else setAsking(target);
  }

  async function save(destination: string) {
    setAsking(null);
    setOutcome({ kind: 'saving' });
    await run(savingNote, async () => {
      try {
        const built = await handoff();
        await api.saveToLedvikFolder(built.packetPieces, destination, built.workbookBytes);
      } catch (failure) {
        setOutcome({ kind: 'failed', message: message(failure) });
        return;
      }
      setOutcome(null);
      setReceipt(destination);
    });
  }

  async function exportFile() {
    setOutcome(null);
    await run('Building and exporting the workbook…', async () => {
      const built = await handoff();
      const name = `${String(project!.projectId ?? '')}-selection-run-${runRevision(snapshots.at(-1))}.xlsx`;
      const reply = await api.exportWorkbook(project!, built.workbookBytes, name, String(details.preparer ?? ''), built.packetPieces);
      if (reply === null || reply === undefined) {
        setOutcome({ kind: 'status', text: exportCancelledNote });
        return;
      }
      const answer = obj(reply);
      const updated = obj(answer.workspace).project;
      if (accountId && updated && typeof updated === 'object') await planner.storeProject(accountId, updated as JsonObject);
      setOutcome({ kind: 'status', text: exportedNote(String(answer.path ?? '')) });
    });
  }

  if (isExpenseGroupAccount(accountId)) {
    return (
      <div className="handoff-stage">
        <StageTitle />
        <p className="planner-status" role="note">
          {expenseGroupNote}
        </p>
        <div className="planner-actions">
          <button type="button" className="planner-button planner-button--primary" onClick={() => planner.goToStage('project')}>
            {expenseGroupButton}
          </button>
        </div>
      </div>
    );
  }

  return (
    <div className="handoff-stage">
      <StageTitle />
      {sides.map((side) =>
        'failure' in side ? (
          <p key={side.side} className="planner-status" role="alert">
            {sideUnavailableNote(side.side, side.failure)}
          </p>
        ) : null,
      )}
      {sides.some((s) => 'model' in s) && (
        <div className="handoff-items">
          <label className="handoff-search">
            <span>{searchPlaceholder}</span>
            <input type="search" placeholder={searchPlaceholder} value={search} onChange={(e) => setSearch(e.target.value)} />
          </label>
          <p className="planner-status" role="status">
            {matchStatus(
              sides.reduce((n, s) => n + ('model' in s ? matchingItems(s.model.selectedItems, search).length : 0), 0),
              sides.reduce((n, s) => n + ('model' in s ? s.model.selectedItems.length : 0), 0),
            )}
          </p>
          {sides.map((side) =>
            'model' in side ? (
              <table key={side.side} className="handoff-table" aria-label={`${side.side} selected items`}>
                <caption>{side.side}</caption>
                <thead>
                  <tr>
                    {itemColumns.map((c) => (
                      <th key={c} scope="col">
                        {c}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {matchingItems(side.model.selectedItems, search).map((item) => (
                    <tr key={item.sampleReference}>
                      {itemCells(item).map((cell, i) => (
                        <td key={itemColumns[i]}>{cell}</td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            ) : null,
          )}
        </div>
      )}
      <div className="planner-actions">
        <button type="button" className="planner-button planner-button--primary" disabled={disabledNote !== null} onClick={startSave}>
          Save to Ledvik Folder
        </button>
        <button type="button" className="planner-button" disabled={disabledNote !== null} onClick={() => void exportFile()}>
          Choose new export file
        </button>
      </div>
      {disabledNote && (
        <p className="planner-footnote" role="note">
          {disabledNote}
        </p>
      )}
      {asking?.kind === 'ask' && (
        <div className="handoff-question" role="group" aria-label={asking.question}>
          <p>{asking.question}</p>
          <div className="planner-actions">
            {asking.choices.map((choice) => (
              <button key={choice.id} type="button" className="planner-button" disabled={busy} onClick={() => void save(choice.id)}>
                {choice.button}
              </button>
            ))}
          </div>
        </div>
      )}
      {outcome?.kind === 'saving' && (
        <p className="planner-status" role="status">
          {savingNote}
        </p>
      )}
      {outcome?.kind === 'failed' && (
        <div className="planner-errors handoff-failure" role="alert">
          <p className="handoff-failure__title">{saveFailedTitle}</p>
          <p>{outcome.message}</p>
        </div>
      )}
      {outcome?.kind === 'status' && (
        <p className="planner-status" role="status">
          {outcome.text}
        </p>
      )}
      {receipt !== null && (
        <Receipt
          destination={receipt}
          clientName={clientName}
          yearEnd={yearEnd}
          open={() => api.openSampleWorkingPaper(receipt, clientName, yearEnd)}
          onClose={() => setReceipt(null)}
        />
      )}
    </div>
  );
}

function StageTitle() {
  return (
    <div className="handoff-title">
      <p className="planner-eyebrow">{stageHeading.eyebrow}</p>
      <h3>{stageHeading.title}</h3>
    </div>
  );
}

interface ReceiptProps {
  destination: string;
  clientName: string;
  yearEnd: string;
  open(): Promise<unknown>;
  onClose(): void;
}

/** The modal receipt of a saved sample, with the way on to its working paper. */
function Receipt({ destination, clientName, yearEnd, open, onClose }: ReceiptProps) {
  const texts = receiptTexts(destination, clientName, yearEnd);
  const [opening, setOpening] = useState(false);
  const [note, setNote] = useState<{ text: string; failed: boolean } | null>(null);
  const openRef = useRef<HTMLButtonElement>(null);
  const doneRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    openRef.current?.focus();
  }, []);

  async function openPaper() {
    setOpening(true);
    setNote({ text: openingNote, failed: false });
    try {
      await open();
      setNote({ text: openedNote(destination), failed: false });
    } catch (failure) {
      const reason = errorLines(failure).join('\n');
      setNote({ text: openFailedNote(reason), failed: true });
    } finally {
      setOpening(false);
      window.setTimeout(() => openRef.current?.focus(), 0);
    }
  }

  // Keys are heard on the whole page while the receipt is open, so Escape and
  // Tab still work when the focused button was disabled under the pointer.
  const openingRef = useRef(false);
  openingRef.current = opening;
  useEffect(() => {
    function onKeyDown(event: globalThis.KeyboardEvent) {
      if (event.key === 'Escape') {
        event.preventDefault();
        if (receiptClosesOnEscape(openingRef.current)) onClose();
        return;
      }
      if (event.key !== 'Tab') return;
      event.preventDefault();
      const buttons = [openRef.current, doneRef.current].filter((b): b is HTMLButtonElement => b !== null && !b.disabled);
      if (buttons.length === 0) return;
      const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
      const next = event.shiftKey ? (at <= 0 ? buttons.length - 1 : at - 1) : at === buttons.length - 1 ? 0 : at + 1;
      buttons[next].focus();
    }
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, [onClose]);

  return (
    <div className="handoff-backdrop">
      <div className="handoff-receipt" role="dialog" aria-modal="true" aria-labelledby="handoff-receipt-title">
        <h3 id="handoff-receipt-title">{texts.title}</h3>
        <p>{texts.thanks}</p>
        <p>{texts.ready}</p>
        <dl>
          {texts.rows.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        <p>{texts.continueNote}</p>
        <p>{texts.caution}</p>
        {note && (
          <p className="planner-status" role={note.failed ? 'alert' : 'status'}>
            {note.text}
          </p>
        )}
        <div className="planner-actions">
          <button ref={openRef} type="button" className="planner-button planner-button--primary" disabled={opening} onClick={() => void openPaper()}>
            {texts.openButton}
          </button>
          <button ref={doneRef} type="button" className="planner-button" disabled={opening} onClick={onClose}>
            {texts.doneButton}
          </button>
        </div>
      </div>
    </div>
  );
}

