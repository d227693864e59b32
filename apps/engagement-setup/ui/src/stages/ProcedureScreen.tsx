// The procedure review: the index of the opening-balance procedures, the
// detail of the selected one with its response, the engagement-specific
// procedures, the authored conclusion, and saving (and exporting) the
// procedure paper. Confirmations are shown against the setup paper as last
// saved, so an unsaved change elsewhere on the page counts once it is saved.

import { countOf } from '@ledvik/ui-shared/display';
import { useEffect, useId, useMemo, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { LeaveDialog } from '../dialogs/LeaveDialog';
import { arithmeticIssues, openingPositionFingerprint } from '../journals/results';
import { unresolvedItemText } from '../journals/reviewEdits';
import type { SetupPaper } from '../records';
import type { ProcedurePaper, ProcedureResponse } from '../sections/records';
import { useHeldWork } from '../dialogs/heldWork';
import { refusalText } from '../dialogs/refusals';
import {
  addAdditionalProcedure,
  additionalCatalogueRow,
  confirmAdditionalProcedure,
  confirmConclusion,
  confirmProcedureResponse,
  editAdditionalProcedure,
  editConclusion,
  editProcedureResponse,
  conclusionFill,
  knownSignOff,
  newProcedurePaper,
  OPENING_PROCEDURES,
  procedurePaperStatus,
  procedureSummaryText,
  sameProcedurePaper,
  signOffFill,
  type CatalogueProcedure,
  type ConclusionChange,
  type ResponseChange,
} from '../procedures/procedures';

export interface ProcedureScreenProps {
  /** The setup paper as last saved or loaded. */
  setupPaper: SetupPaper;
  /** The saved procedure paper, or null. */
  saved: ProcedurePaper | null;
  save(paper: ProcedurePaper): Promise<boolean>;
  /** Writes the working paper; the path written, or null when the user cancelled. Absent outside the desktop app. */
  exportPaper?: (paper: ProcedurePaper) => Promise<string | null>;
  onBack(): void;
  /** Changes each time the host wants to leave. */
  leaveRequest: number;
  onStay(): void;
  backLabel?: string;
  /** Where the unsaved-changes dialog goes when the screen sits inside another (the host stage's level); in place otherwise. */
  dialogHost?: HTMLElement | null;
  /**
   * What the engagement knows of its sign-off: the preparer named for the
   * client and the day of the work ("YYYY-MM-DD"). Blank preparer, reviewer
   * and date fields show it and keep it once anything of theirs is changed
   * or confirmed; every one stays editable.
   */
  known?: { preparer: string; today: string };
}

const SUMMARY_ID = 'M27';
const STATUS_LABEL: Record<string, string> = { notStarted: 'Not started', performed: 'Performed', exception: 'Exception', notApplicable: 'Not applicable' };
const TECHNICAL: Record<string, string> = { draft: 'Draft', reviewedWithExceptions: 'Reviewed with exceptions', reviewedNoExceptions: 'Reviewed without exceptions' };
const CONCLUSION_STATE: Record<string, string> = {
  draft: 'Draft',
  confirmedNoExceptions: 'Confirmed without exceptions',
  confirmedWithExceptions: 'Confirmed with exceptions',
};
const APPLICABILITY: [string, string][] = [
  ['undetermined', 'Undetermined'],
  ['applicable', 'Applicable'],
  ['notApplicable', 'Not applicable'],
];
const RESPONSES: [string, string][] = [
  ['notStarted', 'Not started'],
  ['performed', 'Performed'],
  ['exception', 'Exception'],
  ['notApplicable', 'Not applicable'],
];
const SAVE_FAILED = 'Procedure paper could not be saved. Your responses remain on screen.';
const EXPORT_FAILED = 'Working paper export failed. Saved work remains available.';

const clock = new Intl.DateTimeFormat('en-ZA', { hour: '2-digit', minute: '2-digit', hour12: false });
const timeText = (at: Date) => clock.format(at);
const codeOf = (reason: unknown, fallback: string) => refusalText(reason, fallback || 'That step could not be done. Check the fields of this procedure and try again.');

/** A multi-line field whose stored form is a list of trimmed lines; the typed text is kept while it stands for the stored list. */
function LinesField({ label, lines, onChange }: { label: string; lines: string[]; onChange(lines: string[]): void }) {
  const [typed, setTyped] = useState(lines.join('\n'));
  const split = (text: string) => text.split(/\r?\n/).map((line) => line.trim());
  const standsFor = JSON.stringify(split(typed)) === JSON.stringify(lines) || (typed === '' && lines.length === 0);
  return (
    <Labelled label={label}>
      {(id) => (
        <textarea
          id={id}
          value={standsFor ? typed : lines.join('\n')}
          onChange={(e) => {
            setTyped(e.target.value);
            onChange(e.target.value === '' ? [] : split(e.target.value));
          }}
        />
      )}
    </Labelled>
  );
}

/** A field's label above its control, tied by id. */
function Labelled({ label, children }: { label: string; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="procedure-field">
      <label htmlFor={id}>{label}</label>
      {children(id)}
    </div>
  );
}

function Field({ label, value, onChange, multiline }: { label: string; value: string; onChange(v: string): void; multiline?: boolean }) {
  return (
    <Labelled label={label}>
      {(id) =>
        multiline ? (
          <textarea id={id} value={value} onChange={(e) => onChange(e.target.value)} />
        ) : (
          <input id={id} type="text" value={value} onChange={(e) => onChange(e.target.value)} />
        )
      }
    </Labelled>
  );
}

function Choice({ label, value, choices, onChange }: { label: string; value: string; choices: [string, string][]; onChange(v: string): void }) {
  return (
    <Labelled label={label}>
      {(id) => (
        <select id={id} value={value} onChange={(e) => onChange(e.target.value)}>
          {choices.map(([v, text]) => (
            <option key={v} value={v}>
              {text}
            </option>
          ))}
        </select>
      )}
    </Labelled>
  );
}

/** The additional procedure's action: applied only when something is left after trimming, stored trimmed. */
function ActionField({ action, onChange }: { action: string; onChange(text: string): void }) {
  const [typed, setTyped] = useState(action);
  const standsFor = typed.trim() === action || typed.trim() === '';
  return (
    <Labelled label="Additional action">
      {(id) => (
        <textarea
          id={id}
          value={standsFor ? typed : action}
          onChange={(e) => {
            setTyped(e.target.value);
            if (e.target.value.trim() !== '' && e.target.value.trim() !== action) onChange(e.target.value);
          }}
        />
      )}
    </Labelled>
  );
}

export function ProcedureScreen({
  setupPaper,
  saved,
  save,
  exportPaper,
  onBack,
  leaveRequest,
  onStay,
  backLabel = 'Back to setup',
  dialogHost,
  known,
}: ProcedureScreenProps) {
  const [paper, setPaperState] = useState<ProcedurePaper>(
    () => saved ?? newProcedurePaper(String(setupPaper.engagementType ?? ''), String(setupPaper.priorAuditStatus ?? '')),
  );
  const onScreen = useRef(paper);
  // What the screen opened on: the saved paper, or the new one nobody has changed yet.
  const [opened] = useState(paper);
  const setPaper = (next: ProcedurePaper) => {
    onScreen.current = next;
    setPaperState(next);
  };
  const [selected, setSelected] = useState('M01');
  const [addText, setAddText] = useState('');
  const [error, setError] = useState('');
  const [status, setStatus] = useState('');
  const refusals = useDateRefusals();
  const held = refusals.hold !== null;
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [savedAt, setSavedAt] = useState<Date | null>(null);
  const [lastExport, setLastExport] = useState<{ path: string; at: Date } | null>(null);
  const alertRef = useRef<HTMLParagraphElement>(null);
  const detailHeading = useRef<HTMLHeadingElement>(null);
  const [focusAlert, setFocusAlert] = useState(0);

  // The result and the findings of the paper as saved: worked out once per saved paper.
  const resultKey = useMemo(() => openingPositionFingerprint(setupPaper), [setupPaper]);
  const findings = useMemo(() => arithmeticIssues(setupPaper), [setupPaper]);
  const state = procedurePaperStatus(paper, resultKey, findings);
  const summary = procedureSummaryText(paper, resultKey, findings);
  // A new paper nobody changed holds nothing to lose; leaving it asks nothing.
  const unsaved = !sameProcedurePaper(saved ?? opened, paper);

  useEffect(() => {
    if (focusAlert > 0) alertRef.current?.focus();
  }, [focusAlert]);

  const leave = () => {
    if (!unsaved) onBack();
    else setDialogOpen(true);
  };
  const seenLeave = useRef(leaveRequest);
  useEffect(() => {
    if (seenLeave.current === leaveRequest) return;
    seenLeave.current = leaveRequest;
    leave();
    // Only a new leave request leaves.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [leaveRequest]);

  const additional = paper.additional ?? [];
  const extra = additional.find((entry) => entry.response.id === selected) ?? null;
  const row: CatalogueProcedure | null = extra ? additionalCatalogueRow(extra) : (OPENING_PROCEDURES.find((p) => p.id === selected) ?? null);
  const stored: ProcedureResponse | null = extra ? extra.response : selected !== SUMMARY_ID ? (paper.responses[selected] ?? null) : null;
  const signOff = known ? knownSignOff(paper, known.preparer, known.today) : null;
  // The blank sign-off fields of the selected response as they start: shown now, kept with its first change.
  const fill = stored && signOff ? signOffFill(stored, signOff) : {};
  const response: ProcedureResponse | null = stored ? { ...stored, ...fill } : null;
  const filledConclusion = signOff ? conclusionFill(paper.conclusion, signOff) : {};

  const run = (change: () => ProcedurePaper, message: string) => {
    try {
      setPaper(change());
      setStatus(message);
      setError('');
      return true;
    } catch (reason) {
      setError(codeOf(reason, ''));
      return false;
    }
  };
  const editSelected = (on: ProcedurePaper, change: ResponseChange) =>
    extra ? editAdditionalProcedure(on, selected, undefined, change) : editProcedureResponse(on, selected, change);
  const changeResponse = (change: ResponseChange) =>
    run(() => editSelected(onScreen.current, { ...fill, ...change }), 'Procedure changed. Save to keep the revision.');
  const changeConclusion = (change: ConclusionChange) =>
    run(() => editConclusion(onScreen.current, { ...filledConclusion, ...change }), 'Conclusion draft changed. Save to keep it.');

  const confirmSelected = () => {
    try {
      // The sign-off shown is the sign-off confirmed.
      const on = Object.keys(fill).length > 0 ? editSelected(onScreen.current, fill) : onScreen.current;
      const next = extra ? confirmAdditionalProcedure(on, selected, resultKey) : confirmProcedureResponse(on, selected, resultKey);
      setPaper(next);
      setError('');
      setStatus(`${selected} confirmed for the current result. Save to keep it.`);
    } catch (reason) {
      setError(codeOf(reason, 'Procedure confirmation failed.'));
      setFocusAlert((n) => n + 1);
    }
  };
  const confirmTheConclusion = (choice: 'confirmedNoExceptions' | 'confirmedWithExceptions') => {
    const c = { ...onScreen.current.conclusion, ...filledConclusion };
    try {
      setPaper(confirmConclusion(onScreen.current, resultKey, findings, choice, c.text, c.evidenceSufficient, c.actor, c.date));
      setError('');
      setStatus('Auditor conclusion confirmed for the current result. Save to keep it.');
    } catch (reason) {
      // A clean conclusion held only by the tick says which tick.
      const untickedOnly =
        reason instanceof Error && reason.message === 'CONCLUSION_CLEAN_BLOCKED' && !c.evidenceSufficient && state.cleanEligible;
      setError(codeOf(untickedOnly ? 'CONCLUSION_EVIDENCE_NOT_TICKED' : reason, 'Conclusion confirmation failed.'));
      setFocusAlert((n) => n + 1);
    }
  };

  const addProcedure = () => {
    try {
      const next = addAdditionalProcedure(onScreen.current, addText);
      const added = next.additional[next.additional.length - 1];
      setPaper(next);
      setSelected(added.response.id);
      setAddText('');
      setError('');
      setStatus('Additional procedure added. Complete and save its response.');
    } catch (reason) {
      setError(codeOf(reason, ''));
    }
  };

  const saveOnScreen = async (): Promise<boolean> => {
    if (busyRef.current) return false;
    // A date field showing a date it refused holds the save.
    if (refusals.hold !== null) {
      setError(refusals.hold);
      return false;
    }
    busyRef.current = true;
    setBusy(true);
    setError('');
    setStatus('');
    const handed = onScreen.current;
    try {
      const ok = await save(handed);
      if (!ok) {
        setError(SAVE_FAILED);
        return false;
      }
      if (!sameProcedurePaper(onScreen.current, handed)) {
        setStatus('Earlier procedure revision saved. Save the newer changes still on screen.');
        return false;
      }
      setStatus('Procedure paper saved.');
      setSavedAt(new Date());
      setDialogOpen(false);
      return true;
    } catch (reason) {
      setError(codeOf(reason, SAVE_FAILED));
      return false;
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  useHeldWork(unsaved || busy, saveOnScreen);

  const exportOnScreen = async () => {
    if (busyRef.current || !exportPaper) return;
    busyRef.current = true;
    setBusy(true);
    setError('');
    setStatus('');
    const handed = onScreen.current;
    try {
      const path = await exportPaper(handed);
      const newer = sameProcedurePaper(onScreen.current, handed) ? '' : ' Newer procedure changes remain unsaved.';
      if (path) {
        const at = new Date();
        setLastExport({ path, at });
        setStatus(`Working paper exported to ${path}.${newer}`);
      } else {
        setStatus(`Export cancelled; saved paper remains available.${newer}`);
      }
    } catch (reason) {
      setError(codeOf(reason, EXPORT_FAILED));
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const review = (id: string) => {
    setSelected(id);
    requestAnimationFrame(() => detailHeading.current?.focus());
  };

  const responseLabel = (id: string, r: ProcedureResponse | null) => {
    if (id === SUMMARY_ID) return 'Computed summary';
    if (state.completeIds.includes(id)) return 'Confirmed';
    if (state.staleIds.includes(id)) return 'Stale';
    return STATUS_LABEL[r?.status ?? 'notStarted'] ?? r?.status ?? '';
  };

  const conclusion = { ...paper.conclusion, ...filledConclusion };
  const conclusionState = state.conclusionCurrent ? (CONCLUSION_STATE[conclusion.status] ?? 'Draft') : 'Draft or stale conclusion';
  const stale = state.staleIds.length;
  const live = error
    ? 'The last attempt did not complete. Nothing on this screen was lost; the reason is shown above.'
    : busy
      ? 'Working…'
      : (unsaved ? 'Unsaved changes on screen.' : savedAt ? `Saved at ${timeText(savedAt)}.` : 'No changes since this paper was opened.') +
        (lastExport ? ` Last export: ${lastExport.path} at ${timeText(lastExport.at)}.` : '');
  const place = (dialog: ReactElement) => (dialogHost ? createPortal(dialog, dialogHost) : dialog);
  const liveState = error ? 'error' : unsaved ? 'unsaved' : savedAt ? 'saved' : 'idle';

  return (
    <section className="procedure-review" aria-label="Procedure review">
      <p className="eyebrow">Opening Balance Test · procedure review</p>
      <h3>Opening balance procedures</h3>
      <p className="procedure-review__note">
        Proposed method · pending Ostrel methodology approval for real-audit use. Calculated evidence is a reference; each performed or exception response needs
        an auditor confirmation.
      </p>
      <p className="procedure-review__status">
        {state.completeIds.length} of {state.requiredCount} responses confirmed for this result · {TECHNICAL[state.technicalStatus]}.
        {stale > 0 ? ` ${countOf(stale, 'response')} ${stale === 1 ? 'needs' : 'need'} confirmation after a result change.` : ''}
      </p>
      {error && !dialogOpen ? (
        <p role="alert" className="procedure-review__alert" tabIndex={-1} ref={alertRef}>
          {error}
        </p>
      ) : null}
      {status ? <p className="procedure-review__message">{status}</p> : null}

      <table className="procedure-index">
        <caption>Proposed coverage M01 to M27</caption>
        <thead>
          <tr>
            <th>ID</th>
            <th>Action</th>
            <th>Response</th>
            <th>Review</th>
          </tr>
        </thead>
        <tbody>
          {OPENING_PROCEDURES.map((p) => (
            <tr key={p.id}>
              <td>{p.id}</td>
              <td>{p.title}</td>
              <td>{responseLabel(p.id, p.kind === 'summary' ? null : (paper.responses[p.id] ?? null))}</td>
              <td>
                <button type="button" aria-current={selected === p.id ? 'true' : undefined} onClick={() => review(p.id)}>
                  Review {p.id}
                </button>
              </td>
            </tr>
          ))}
          {additional.map((entry) => (
            <tr key={entry.response.id}>
              <td>{entry.response.id}</td>
              <td>{entry.action}</td>
              <td>{responseLabel(entry.response.id, entry.response)}</td>
              <td>
                <button type="button" aria-current={selected === entry.response.id ? 'true' : undefined} onClick={() => review(entry.response.id)}>
                  Review {entry.response.id}
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>

      <div className="procedure-add">
        <Field label="Additional procedure action" value={addText} onChange={setAddText} />
        <button type="button" disabled={addText.trim() === ''} onClick={addProcedure}>
          Add engagement-specific procedure
        </button>
      </div>

      {row ? (
        <section className="procedure-detail" aria-label={`Procedure ${selected}`} key={selected}>
          <h4 tabIndex={-1} ref={detailHeading}>
            {selected} · {row.title}
          </h4>
          <p>{row.action}</p>
          <p>
            Proposed source: {row.source}. Expected evidence: {row.evidence}.
          </p>
          {row.systemLink ? <p>System evidence area: {row.systemLink}. Open its saved review from setup.</p> : null}
          {extra ? (
            <ActionField
              action={extra.action}
              onChange={(text) => run(() => editAdditionalProcedure(onScreen.current, selected, text), 'Procedure changed. Save to keep the revision.')}
            />
          ) : null}
          {selected === SUMMARY_ID ? (
            <p className="procedure-detail__summary">{summary}</p>
          ) : response ? (
            <div className="procedure-detail__fields">
              <Choice label="Applicability" value={response.applicability} choices={APPLICABILITY} onChange={(v) => changeResponse({ applicability: v })} />
              <Choice label="Response" value={response.status} choices={RESPONSES} onChange={(v) => changeResponse({ status: v })} />
              <Field label="Not-applicable rationale" multiline value={response.applicabilityReason} onChange={(v) => changeResponse({ applicabilityReason: v })} />
              <LinesField label="Evidence references, one per line" lines={response.evidenceRefs} onChange={(refs) => changeResponse({ evidenceRefs: refs })} />
              <Field label="Work and exception note" multiline value={response.note} onChange={(v) => changeResponse({ note: v })} />
              <Field label="Preparer" value={response.preparer} onChange={(v) => changeResponse({ preparer: v })} />
              <DateField label="Prepared on" value={response.preparedOn} onChange={(v) => changeResponse({ preparedOn: v })} onProblemChange={refusals.report('Prepared on')} />
              <Field label="Reviewer" value={response.reviewer} onChange={(v) => changeResponse({ reviewer: v })} />
              <DateField label="Reviewed on" value={response.reviewedOn} onChange={(v) => changeResponse({ reviewedOn: v })} onProblemChange={refusals.report('Reviewed on')} />
              <Field label="Reviewer extent" multiline value={response.reviewExtent} onChange={(v) => changeResponse({ reviewExtent: v })} />
              <button type="button" disabled={held} onClick={confirmSelected}>
                Confirm {selected} response
              </button>
            </div>
          ) : null}
        </section>
      ) : null}

      <section className="procedure-conclusion" aria-label="Opening balance conclusion">
        <h4>Auditor conclusion</h4>
        <p>{summary}</p>
        <p>
          Arithmetic findings recorded: {findings.arithmeticIssues.length}. Unmatched raw accounts: {findings.unmatchedCount}. A zero-balance unmatched account
          still requires review.
        </p>
        {findings.arithmeticIssues.length > 0 ? (
          <details>
            <summary>Show the {findings.arithmeticIssues.length} findings behind this conclusion, one line each</summary>
            <ul>
              {findings.arithmeticIssues.map((finding, i) => (
                <li key={i}>{unresolvedItemText(finding)}</li>
              ))}
            </ul>
          </details>
        ) : null}
        <Field label="Authored conclusion" multiline value={conclusion.text} onChange={(v) => changeConclusion({ text: v })} />
        <Field label="Conclusion by" value={conclusion.actor} onChange={(v) => changeConclusion({ actor: v })} />
        <DateField label="Conclusion date" value={conclusion.date} onChange={(v) => changeConclusion({ date: v })} onProblemChange={refusals.report('Conclusion date')} />
        <label className="procedure-check">
          <input type="checkbox" checked={conclusion.evidenceSufficient} onChange={(e) => changeConclusion({ evidenceSufficient: e.target.checked })} /> Evidence
          sufficient for a clean conclusion
        </label>
        <div className="form-buttons">
          <button type="button" disabled={held} onClick={() => confirmTheConclusion('confirmedNoExceptions')}>
            Confirm without exceptions
          </button>
          <button type="button" disabled={held} onClick={() => confirmTheConclusion('confirmedWithExceptions')}>
            Confirm documented exceptions
          </button>
        </div>
        <p className="procedure-conclusion__state">{conclusionState}. This working-paper conclusion does not select an audit opinion.</p>
      </section>

      <div className="form-buttons procedure-actions">
        <button type="button" disabled={busy || held} onClick={() => void saveOnScreen()}>
          {busy ? 'Saving…' : 'Save procedure paper'}
        </button>
        {exportPaper ? (
          <button type="button" disabled={busy} onClick={() => void exportOnScreen()}>
            Export saved working paper XLSX
          </button>
        ) : null}
        <button type="button" onClick={leave}>
          {backLabel}
        </button>
      </div>
      {refusals.hold !== null ? <p role="alert">{refusals.hold}</p> : null}
      <p className="procedure-live" role="status" aria-live="polite" data-state={liveState}>
        {live}
      </p>

      {dialogOpen ? place(
        <LeaveDialog
          label="Unsaved procedure paper"
          body={
            <>
              <p>Your procedure changes are not saved.</p>
              {error ? <p role="alert">{error}</p> : null}
            </>
          }
          saveLabel="Save and return"
          discardLabel="Discard and return"
          stayLabel="Continue review"
          busy={busy}
          focusStay
          onSave={async () => {
            if (await saveOnScreen()) onBack();
          }}
          onDiscard={() => {
            setDialogOpen(false);
            onBack();
          }}
          onStay={() => {
            setDialogOpen(false);
            onStay();
          }}
        />,
      ) : null}
    </section>
  );
}
