// The statement paper at work: the header, the stages rail, the status line
// and the stage's page, with expense-group navigation on a grouped
// operating-expenses paper. Every change goes through the page save to the
// engagement's one save queue; the guards keep the user from changing page
// or group over an open amount edit or invalid saved amounts, and `leaving`
// answers whether the window may change client or close the paper.

import { useEffect, useImperativeHandle, useRef, useState, type Ref } from 'react';
import type { StatementKindTexts } from '../paper/kinds';
import { AuditGridPage } from '../paper/pages/AuditGridPage';
import { ConclusionPage } from '../paper/pages/ConclusionPage';
import { usePendingEdits, type PageEngagement } from '../paper/pages/pageProps';
import { PpeDepreciationPage, PpeReconStage, PpeRegisterPage, type PpeFileCalls } from '../paper/pages/PpePages';
import { ReconciliationPage } from '../paper/pages/ReconciliationPage';
import { SamplePage } from '../paper/pages/SamplePage';
import { ProceduresPage } from '../paper/procedures/ProceduresPage';
import { paperSaveRefusal } from '../paper/ppe';
import type { Paper } from '../paper/records';
import type { PaperApi } from '../paperApi';
import { LostWorkPanel } from './LostWorkPanel';
import type { Engagement } from '../paper/engagement';
import { groupChangeRefusal, pageChangeRefusal, pageSaveStep, PaperSaveQueue, type SaveState } from './saving';
import { firstStage, groupEntry, groupStrip, overviewText, stagesFor, withGroupPaper, type StageId } from './stages';
import { SystemPage } from './SystemPage';
import { exportStatementWorkbook } from '../paper/workbook/exportStatementWorkbook';
import { adoptionFailedText, adoptionInputs, applyAdoption, paperAccountCodes, wantsAdoption, type TrialBalanceAdoption } from './trialBalance';
import { TrialBalancePanel } from './TrialBalancePanel';
import { WaitingSamplePanel } from './WaitingSamplePanel';
import { offersReview } from './waitingSample';
import { displayDate } from '@ledvik/ui-shared/display';

export const amountEditRefusal = 'Finish or undo the amount edit, and correct any remaining saved amounts, before changing client.';
export const unsavedRefusal = 'This paper has unsaved changes. Retry saving before changing client.';

/** What the window asks of the paper before it changes client or closes the paper. */
export interface WorkspaceHandle {
  /** Null when the paper may be left (everything stored), else the sentence refusing it. */
  leaving(): Promise<string | null>;
  /** Whether closing the window now would lose work. */
  holdsWork(): boolean;
  /** Stops the queue: nothing more is sent or reported. */
  dispose(): void;
}

interface Props {
  api: PaperApi;
  kind: StatementKindTexts;
  engagement: Engagement;
  paper: Paper;
  initials: string;
  pickedUp: string | null;
  /** Disabled while the window switches client. */
  papersDisabled: boolean;
  onPapers: () => void;
  handle: Ref<WorkspaceHandle>;
  /** Told whenever the paper starts or stops holding work a close would lose. */
  onHoldsWork: (holds: boolean) => void;
}

const unavailableFiles = (): Promise<never> => Promise.reject(new Error('Asset list files cannot be read or saved in this window yet.'));

export function PaperWorkspace({ api, kind, engagement: openedEngagement, paper: opened, initials, pickedUp, papersDisabled, onPapers, handle, onHoldsWork }: Props) {
  const [paper, setPaper] = useState<Paper>(opened);
  // The procedures page may save the engagement with a new framework.
  const [engagement, setEngagement] = useState<Engagement>(openedEngagement);
  const paperRef = useRef(opened);
  const [state, setState] = useState<SaveState>('saved');
  const [message, setMessage] = useState<string | null>(null);
  const invalid = useRef(paperSaveRefusal(opened) !== null);
  const { pending, report } = usePendingEdits();
  const pendingRef = useRef(pending);
  pendingRef.current = pending;
  const [stage, setStage] = useState<StageId>(firstStage(opened));
  const [groupId, setGroupId] = useState<string | null>(null);

  // One queue per engagement: made when the page opens on it, disposed when
  // it leaves; reports of a queue that is no longer the page's are dropped.
  const queue = useRef<PaperSaveQueue | null>(null);
  useEffect(() => {
    const { clientName, yearEnd } = engagement;
    const own: PaperSaveQueue = new PaperSaveQueue((p) => api.savePaper(clientName, yearEnd, p), {
      saved: (answer, latest) => {
        if (queue.current !== own) return;
        // Only the answer to the newest change replaces the page's paper;
        // otherwise (or while saved amounts are invalid) the page keeps what
        // the user has and takes the new revision.
        const next = invalid.current || !latest ? { ...paperRef.current, revision: answer.revision } : answer;
        paperRef.current = next;
        setPaper(next);
      },
      error: (text) => queue.current === own && setMessage(text),
      state: (now) => queue.current === own && setState(now === 'saved' && invalid.current ? 'failed' : now),
    });
    queue.current = own;
    return () => {
      own.dispose();
      if (queue.current === own) queue.current = null;
    };
  }, [engagement.clientName, engagement.yearEnd]);

  // The frozen trial balance is asked for until an answer is taken or a
  // failure shown; only the latest call counts.
  const adoption = useRef<{ done: boolean; generation: number }>({ done: false, generation: 0 });
  const adoptionKey = wantsAdoption(paper) ? adoptionInputs(paper, engagement.clientName, engagement.yearEnd, engagement.materiality.performance) : null;
  useEffect(() => {
    if (adoptionKey === null || adoption.current.done || !api.available) return;
    const generation = ++adoption.current.generation;
    const now = paperRef.current;
    const current = () => generation === adoption.current.generation && !adoption.current.done;
    api
      .adoptTrialBalanceIfPresent(
        engagement.clientName,
        engagement.yearEnd,
        engagement.materiality.performance,
        now.movementPercent,
        now.movementOfPmPercent,
        paperAccountCodes(now),
      )
      .then(
        (answer) => {
          if (!current()) return;
          const outcome = applyAdoption(paperRef.current, answer as TrialBalanceAdoption);
          if (outcome.kind === 'dropped') return;
          adoption.current.done = true;
          if (outcome.kind === 'adopted') pageSave(outcome.paper);
          else if (outcome.message !== null) setMessage(outcome.message);
        },
        (error: unknown) => {
          if (!current()) return;
          adoption.current.done = true;
          const said = typeof error === 'object' && error !== null ? (error as { message?: unknown }).message : undefined;
          setMessage(typeof said === 'string' && said !== '' ? said : adoptionFailedText);
        },
      );
  }, [adoptionKey]);

  const holds = state !== 'saved' || pending.size > 0;
  useEffect(() => {
    onHoldsWork(holds);
  }, [holds]);

  useImperativeHandle(handle, () => ({
    async leaving() {
      if (pendingRef.current.size > 0 || invalid.current) return amountEditRefusal;
      return queue.current === null || (await queue.current.idle()) ? null : unsavedRefusal;
    },
    holdsWork: () => holds,
    dispose: () => queue.current?.dispose(),
  }));

  const [exporting, setExporting] = useState(false);
  const exportExcel = async () => {
    if (exporting) return;
    setExporting(true);
    try {
      // The export waits for the queue: it refuses while a change is not stored.
      const caughtUp = queue.current === null || (await queue.current.idle());
      const outcome = await exportStatementWorkbook({
        paper: paperRef.current,
        engagement,
        kind,
        api,
        hasPendingAmountEdit: () => pendingRef.current.size > 0,
        saveQueueCaughtUp: () => caughtUp,
      });
      if (outcome.message !== null) setMessage(outcome.message);
    } finally {
      setExporting(false);
    }
  };

  const pageSave = (next: Paper) => {
    paperRef.current = next;
    setPaper(next);
    const refusal = pageSaveStep(next, api.available ? queue.current : null);
    invalid.current = refusal !== null;
    if (refusal !== null) {
      setState('failed');
      setMessage(refusal);
    }
  };

  // Only an open amount edit holds the page or the group: invalid saved
  // amounts come from a stored paper opened for repair, and are corrected on
  // their own pages, inside their own groups.
  const changeStage = (to: StageId) => {
    if (pending.size > 0) {
      setMessage(pageChangeRefusal);
      return;
    }
    setStage(to);
    window.scrollTo?.(0, 0);
  };
  const changeGroup = (to: string | null) => {
    if (pending.size > 0) {
      setMessage(groupChangeRefusal);
      return;
    }
    setGroupId(to);
    setStage(to === null ? 'recon' : 'procedures');
    window.scrollTo?.(0, 0);
  };

  const groups = paper.expenseGroups ?? [];
  const groupIndex = groupId === null ? -1 : groups.findIndex((g) => g.groupId === groupId);
  const group = groupIndex >= 0 ? groups[groupIndex]! : null;
  const shown = group ? group.paper : paper;
  const onChange = group
    ? (changed: Paper) => {
        const outcome = withGroupPaper(paperRef.current, group.groupId, group.paper, changed);
        if (!outcome.ok) setMessage(outcome.message);
        else pageSave(outcome.paper);
      }
    : pageSave;
  const stages = stagesFor(kind.id, paper, group !== null);
  const current = stages.some((s) => s.id === stage) ? stage : stages[0]!.id;

  const pageEngagement: PageEngagement = {
    clientName: engagement.clientName,
    yearEnd: engagement.yearEnd,
    performanceMateriality: engagement.materiality.performance,
  };
  const props = { paper: shown, engagement: pageEngagement, kind, onChange };
  const onPending = (field: string, now: boolean) => report(field, now);
  const files: PpeFileCalls = {
    pickWorkbook: unavailableFiles,
    saveWorkbook: unavailableFiles,
    confirm: async (sentences) => window.confirm(sentences.join('\n\n')),
  };

  const page = () => {
    switch (current) {
      case 'procedures':
        return (
          <ProceduresPage
            {...props}
            exportProcedures={(list) => api.exportProcedureLibrary(list)}
            panels={{ calls: api, engagement, onEngagement: setEngagement }}
          />
        );
      case 'recon':
        return (
          <>
            {group === null && (
              <TrialBalancePanel
                api={api}
                kind={kind}
                engagement={engagement}
                paper={paper}
                latest={() => paperRef.current}
                onPaper={pageSave}
                onProblem={setMessage}
              />
            )}
            {kind.id === 'ppe' ? (
              <PpeReconStage {...props} onPending={onPending} pending={pending} />
            ) : (
              <ReconciliationPage {...props} onPending={onPending} />
            )}
          </>
        );
      case 'credits':
      case 'debits':
      case 'cutoff':
        return <SamplePage {...props} schedule={current} onPendingChange={(now) => report(`sample-${current}`, now)} />;
      case 'system':
        return <SystemPage {...props} />;
      case 'depreciation':
        return <PpeDepreciationPage {...props} onPending={onPending} pending={pending} />;
      case 'register':
        return <PpeRegisterPage {...props} onPending={onPending} pending={pending} files={files} />;
      case 'grid':
        return kind.id === 'operatingExpenses' && groups.length > 0 && group === null ? (
          <ConclusionPage {...props} />
        ) : (
          <AuditGridPage {...props} />
        );
      case 'signoff':
        return <ConclusionPage {...props} />;
    }
  };

  const statusText = pending.size > 0 ? 'Amount edit not saved' : state === 'saving' ? 'Saving…' : state === 'failed' ? 'Unsaved changes' : 'Saved';
  const strip = group ? groupStrip(groups, groupIndex) : null;

  return (
    <div className="wp-paper">
      <header className="wp-paper-header">
        <p className="wp-product">{kind.productName}</p>
        <p className="wp-engagement">
          {engagement.clientName} · {displayDate(engagement.yearEnd)}
        </p>
        <button type="button" disabled={exporting} onClick={() => void exportExcel()}>
          Export Excel
        </button>
        <button type="button" disabled={papersDisabled} onClick={onPapers}>
          Papers
        </button>
        <LostWorkPanel api={api} paperFile={kind.paperFile} client={engagement} />
        <span className="wp-initials">{initials}</span>
      </header>
      <p className="wp-status-line" role="status" data-state={pending.size > 0 ? 'editing' : state}>
        {statusText}
        {pending.size === 0 && state === 'failed' && (
          <button
            type="button"
            onClick={() => {
              setMessage(null);
              pageSave(paperRef.current);
            }}
          >
            Retry save
          </button>
        )}
      </p>
      {message !== null && (
        <p className="wp-message" role="alert">
          {message}
        </p>
      )}
      {pickedUp !== null && <p className="wp-note">{pickedUp}</p>}
      {paper.plannerUpdateNotice !== '' && <p className="wp-notice">{paper.plannerUpdateNotice}</p>}
      {offersReview(paper) && api.available && (
        <WaitingSamplePanel
          api={api}
          engagement={engagement}
          latest={() => paperRef.current}
          onPaper={pageSave}
          onProblem={setMessage}
          amountEditPending={() => pendingRef.current.size > 0}
        />
      )}
      {strip && group && (
        <section className="wp-group-strip" aria-label="Expense group">
          <p>
            <strong>{strip.heading}</strong> {strip.state} · {strip.progress}
          </p>
          <button type="button" onClick={() => changeGroup(null)}>
            Expense overview
          </button>
          {strip.previous !== null && (
            <button type="button" onClick={() => changeGroup(groups[groupIndex - 1]!.groupId)}>
              {strip.previous}
            </button>
          )}
          <button type="button" onClick={() => changeGroup(groups[groupIndex + 1]?.groupId ?? null)}>
            {strip.next}
          </button>
        </section>
      )}
      <nav className="wp-rail" aria-label="Paper stages">
        <ol>
          {stages.map((s, i) => (
            <li key={s.id}>
              {s.id === current ? (
                <span aria-current="step">
                  {i + 1} {s.label}
                </span>
              ) : (
                <button type="button" onClick={() => changeStage(s.id)}>
                  {i + 1} {s.label}
                </button>
              )}
            </li>
          ))}
        </ol>
      </nav>
      {kind.id === 'operatingExpenses' && groups.length > 0 && group === null && (
        <section className="wp-groups" aria-label="Test each group">
          <h2>Test each group</h2>
          <p>{overviewText(groups)}</p>
          <ul>
            {groups.map((g, i) => {
              const entry = groupEntry(groups, i);
              return (
                <li key={g.groupId}>
                  <span>{entry.position}</span> <strong>{entry.name}</strong> <span>{entry.counts}</span> <span>{entry.state}</span>
                  <button type="button" onClick={() => changeGroup(g.groupId)}>
                    {entry.action}
                  </button>
                </li>
              );
            })}
          </ul>
        </section>
      )}
      {page()}
    </div>
  );
}
