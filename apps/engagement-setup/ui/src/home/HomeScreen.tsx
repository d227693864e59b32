// The set-up program's one screen: where clients are stored, the client to
// work on, and every audit tool in the order an audit uses them. It hosts the
// add-client form, the deletion dialog, the hold-up dialog shown when a tool
// is opened without a client, the guide, and the opening-balance slot.

import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import type { SetupCommandTable, SetupCommandTableName } from '../generated/commandTable';
import type { DeletionPreview, EngagementListReply, EngagementSummary, ToolAvailability } from '../records';
import { amountArgument, engagementLabel, folderProblem, friendlyError, holdUpText, isListed, launchStatusText, toolStages, toolTiles, tileUnavailableReason, type LaunchCommand, type ToolTile } from './homeRules';
import { DeletionDialog } from './DeletionDialog';
import { EngagementForm, emptyDraft, type EngagementDraft } from './EngagementForm';
import { Guide } from './Guide';
import { InkSpot, openingMarks, toolMarks } from './InkSpot';

/** What the opening-balance page is opened with. */
export interface OpeningBalanceContext {
  root: string;
  clientName: string;
  yearEnd: string;
  /** The preparer kept for new clients, by full name (else initials); empty when none is kept. */
  preparer?: string;
}

/** The calls the screen makes; the window shell hands in the program's command module. */
export interface HomeCalls {
  call<N extends SetupCommandTableName>(name: N, args: SetupCommandTable[N]['args']): Promise<SetupCommandTable[N]['reply']>;
}

interface Props {
  commands: HomeCalls;
  /** The opening-balance page for an engagement; its return handler brings this screen back. */
  openingBalance?: (context: OpeningBalanceContext, back: () => void) => ReactNode;
  /** The window header's place for the "How this works" link; the link stays with the screen without one. */
  headerLinks?: HTMLElement | null;
}

const none: EngagementSummary = { clientName: '', yearEnd: '' };
const ignore = () => undefined;

export function HomeScreen({ commands, openingBalance, headerLinks }: Props) {
  const [availability, setAvailability] = useState<ToolAvailability[]>([]);
  const [status, setStatus] = useState<EngagementListReply | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [storedProblem, setStoredProblem] = useState<string | null>(null);
  const [selected, setSelected] = useState<EngagementSummary>(none);
  const [errorLine, setErrorLine] = useState<string | null>(null);
  const [launchLine, setLaunchLine] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [step, setStep] = useState(1);
  const [draft, setDraft] = useState<EngagementDraft>(emptyDraft);
  // The folder's kept preparer, filled into every new client's form.
  const [preparer, setPreparer] = useState({ fullName: '', initials: '' });
  const [creating, setCreating] = useState(false);
  const [pendingLaunch, setPendingLaunch] = useState<ToolTile | null>(null);
  const [pendingOpening, setPendingOpening] = useState(false);
  const [holdUp, setHoldUp] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);
  const firstRun = useRef(true);
  const [opening, setOpening] = useState<OpeningBalanceContext | null>(null);
  const [deleting, setDeleting] = useState<EngagementSummary | null>(null);
  const [preview, setPreview] = useState<DeletionPreview | null>(null);
  const [deleteBusy, setDeleteBusy] = useState(false);
  const [deleteError, setDeleteError] = useState<string | null>(null);

  const problem = storedProblem ?? (status ? folderProblem(status.root) : null);
  const recordClient = useCallback(
    (c: EngagementSummary) => void commands.call('set_current_client', { clientName: c.clientName, yearEnd: c.yearEnd }).catch(ignore),
    [commands],
  );

  useEffect(() => {
    commands.call('audit_tool_availability', {}).then(setAvailability, () => setAvailability([]));
    commands.call('load_preparer', {}).then(
      (kept) => {
        if (kept) setPreparer({ fullName: kept.fullName.trim(), initials: kept.initials.trim() });
      },
      () => undefined, // an unreadable file is asked for again in the form
    );
    commands.call('papers_home_status', {}).then(
      (reply) => {
        setStatus(reply);
        setStoredProblem(folderProblem(reply.root));
        setLoaded(true);
      },
      (error: unknown) => {
        setStoredProblem(friendlyError(error));
        setLoaded(true);
      },
    );
  }, [commands]);

  useEffect(() => {
    const current = status?.currentClient;
    if (current && isListed(status, current.clientName, current.yearEnd)) setSelected(current);
    if (status && firstRun.current && folderProblem(status.root) === null) {
      firstRun.current = false;
      if (status.engagements.length === 0) setGuideOpen(true);
    }
  }, [status]);

  const applyFolderReply = (reply: EngagementListReply) => {
    const previous = status;
    setStatus(reply);
    setStoredProblem(folderProblem(reply.root));
    if (!previous || previous.root !== reply.root || !isListed(reply, selected.clientName, selected.yearEnd)) {
      setSelected(none);
      setLaunchLine(null);
      recordClient(none);
    }
    setErrorLine(null);
  };

  const adopt = (path: string) =>
    commands.call('set_papers_root', { path }).then(applyFolderReply, (e: unknown) => setStoredProblem(friendlyError(e)));

  const chooseFolder = () => {
    setErrorLine(null);
    commands.call('pick_papers_folder', {}).then(
      (path) => {
        if (path === null) {
          if (!status || problem !== null) setStoredProblem('No folder was chosen, so a client cannot be added.');
          else setErrorLine('No folder was chosen. The current Ledvik folder is unchanged.');
          return;
        }
        void adopt(path);
      },
      (e: unknown) => setStoredProblem(friendlyError(e)),
    );
  };

  const useDefault = () => {
    const suggested = status?.suggestedDefault;
    if (suggested === undefined) {
      setStoredProblem('No Documents folder is available, so a client cannot be added. Choose a folder you can write.');
      return;
    }
    const found = folderProblem(suggested);
    if (found !== null) {
      setStoredProblem(found);
      return;
    }
    setErrorLine(null);
    void adopt(suggested);
  };

  const startTool = (tile: ToolTile, client: EngagementSummary) => {
    setErrorLine(null);
    const clientName = client.clientName.trim();
    commands.call(tile.command as LaunchCommand, { clientName, yearEnd: client.yearEnd.trim() }).then(
      () => setLaunchLine(launchStatusText(tile.name, clientName)),
      (e: unknown) => {
        setLaunchLine(null);
        setErrorLine(friendlyError(e));
      },
    );
  };

  const hasClient = () => {
    const name = selected.clientName.trim();
    return name !== '' && isListed(status, name, selected.yearEnd.trim());
  };

  const open = (tile: ToolTile) => {
    if (!hasClient()) {
      setPendingLaunch(tile);
      setPendingOpening(false);
      setHoldUp(true);
      return;
    }
    startTool(tile, selected);
  };

  const openOpening = () => {
    if (!hasClient() || !status) {
      setPendingOpening(true);
      setPendingLaunch(null);
      setHoldUp(true);
      return;
    }
    setOpening({ root: status.root, clientName: selected.clientName, yearEnd: selected.yearEnd, preparer: preparer.fullName || preparer.initials });
  };

  const resetForm = () => {
    setFormOpen(false);
    setStep(1);
    setDraft(emptyDraft);
  };

  const openForm = () => {
    setGuideOpen(false);
    setErrorLine(null);
    setStep(1);
    setDraft((d) =>
      d.preparerName.trim() === '' && d.preparerInitials.trim() === ''
        ? { ...d, preparerName: preparer.fullName, preparerInitials: preparer.initials }
        : d,
    );
    setFormOpen(true);
  };

  const submit = () => {
    const folder = storedProblem ?? (status ? folderProblem(status.root) : 'No folder has been chosen, so a client cannot be added.');
    if (folder !== null) {
      setStoredProblem(folder);
      setFormOpen(false);
      return;
    }
    setErrorLine(null);
    const clientName = draft.clientName.trim();
    const yearEnd = draft.yearEnd.trim();
    const confirmed = draft.confirmation !== null && draft.confirmation.yearEnd === yearEnd;
    setCreating(true);
    const given = { fullName: draft.preparerName.trim(), initials: draft.preparerInitials.trim() };
    const keepPreparer =
      given.fullName === preparer.fullName && given.initials === preparer.initials
        ? Promise.resolve()
        : commands.call('save_preparer', { preparer: given }).then(() => setPreparer(given));
    keepPreparer
      .then(() => commands.call('create_engagement', {
        clientName,
        yearEnd,
        overall: amountArgument(draft.overall),
        performance: amountArgument(draft.performance),
        clearlyTrivial: amountArgument(draft.clearlyTrivial),
        framework: draft.framework,
        accountingSystem: draft.accountingSystem,
        yearEndConfirmed: confirmed,
        yearEndNote: confirmed && draft.confirmation!.note !== '' ? draft.confirmation!.note : null,
      }))
      .then(
        (reply) => {
          const created = { clientName, yearEnd };
          setStatus({ ...reply, currentClient: created });
          setErrorLine(null);
          setSelected(created);
          recordClient(created);
          resetForm();
          if (pendingOpening) {
            setPendingOpening(false);
            setOpening({ root: reply.root, clientName, yearEnd, preparer: given.fullName || given.initials });
          } else if (pendingLaunch) {
            const tile = pendingLaunch;
            setPendingLaunch(null);
            startTool(tile, created);
          }
        },
        (e: unknown) => setErrorLine(friendlyError(e)),
      )
      .finally(() => setCreating(false));
  };

  const pick = (value: string) => {
    if (value === '') {
      setSelected(none);
      recordClient(none);
      return;
    }
    const [clientName = '', yearEnd = ''] = value.split('||');
    const client = { clientName, yearEnd };
    setSelected(client);
    recordClient(client);
  };

  const startDeletion = () => {
    const client = selected;
    setDeleting(client);
    setPreview(null);
    setDeleteError(null);
    setDeleteBusy(false);
    commands.call('preview_engagement_deletion', client).then(setPreview, (e: unknown) => setDeleteError(friendlyError(e)));
  };

  const confirmDeletion = () => {
    if (!deleting) return;
    const client = deleting;
    setDeleteBusy(true);
    setDeleteError(null);
    commands
      .call('delete_engagement', client)
      .then(
        (reply) => {
          setStatus(reply);
          setDeleting(null);
          setPreview(null);
          if (selected.clientName === client.clientName && selected.yearEnd === client.yearEnd) {
            setSelected(none);
            recordClient(none);
          }
          setLaunchLine(`${engagementLabel(client)} was deleted.`);
        },
        (e: unknown) => setDeleteError(friendlyError(e)),
      )
      .finally(() => setDeleteBusy(false));
  };

  const holdUpTool = pendingOpening ? 'Opening Balance' : (pendingLaunch?.name ?? 'the tool');
  const showGuideLink = loaded && problem === null && opening === null;
  const engagements = status?.engagements ?? [];
  const selectedValue = isListed(status, selected.clientName, selected.yearEnd) ? `${selected.clientName}||${selected.yearEnd}` : '';

  const main = () => {
    if (!loaded) return <p>Opening the Ledvik folder.</p>;
    if (opening !== null) {
      const back = () => setOpening(null);
      if (openingBalance) return openingBalance(opening, back);
      // Until the opening-balance page is part of the program the user is never left on an empty screen.
      return (
        <section aria-label="Opening Balance">
          <p>This step is not available in this version yet. Nothing was changed.</p>
          <button type="button" onClick={back}>
            Back
          </button>
        </section>
      );
    }
    if (problem !== null) {
      const suggested = status?.suggestedDefault;
      return (
        <section className="folder-panel" aria-label="Ledvik folder">
          <h2>Choose where clients are stored</h2>
          <p role="alert">{problem}</p>
          <button type="button" onClick={chooseFolder}>
            Choose a folder
          </button>
          {suggested !== undefined && folderProblem(suggested) === null && (
            <button type="button" onClick={useDefault}>
              Use Documents/Ledvik
            </button>
          )}
        </section>
      );
    }
    if (formOpen) {
      return (
        <EngagementForm
          step={step}
          draft={draft}
          busy={creating}
          onChange={setDraft}
          onStep={setStep}
          onCancel={resetForm}
          onSubmit={submit}
        />
      );
    }
    return (
      <div className="home-view">
        <h2>Your audit workspace</h2>
        <p>Choose a client, then follow the tools below. Return to any tool as your work progresses.</p>
        <section className="client-panel" aria-label="Ledvik folder and this client">
          <div className="client-part">
            <h3>Start with your client</h3>
            {engagements.length > 0 ? (
              <>
                <label htmlFor="client-choice">Already in this folder</label>
                <select id="client-choice" value={selectedValue} onChange={(e) => pick(e.target.value)}>
                  <option value="">Pick a client</option>
                  {engagements.map((e) => (
                    <option key={`${e.clientName}||${e.yearEnd}`} value={`${e.clientName}||${e.yearEnd}`}>
                      {engagementLabel(e)}
                    </option>
                  ))}
                </select>
              </>
            ) : (
              <p>No clients in this folder yet.</p>
            )}
            <p className="hint">
              The next Open starts this client. A tool that is already open stays on the client it was started with — close
              that window first if you want it on this one.
            </p>
            <button type="button" onClick={openForm}>
              Add a new client
            </button>
            {selectedValue !== '' && (
              <button type="button" onClick={startDeletion}>
                Delete {engagementLabel(selected)}…
              </button>
            )}
          </div>
          <div className="folder-part">
            <p className="label">Ledvik folder</p>
            <p className="folder-path" title={status?.root}>
              {status?.root}
            </p>
            <button type="button" onClick={useDefault}>
              Use Documents/Ledvik
            </button>
            <button type="button" onClick={chooseFolder}>
              Choose a different folder
            </button>
          </div>
        </section>
        <section className="tools" aria-label="Ledvik Audit tools">
          <ol aria-label="Suggested tool order">
            {toolStages.map((stage, index) => (
              <li key={stage.id} className="stage">
                <span className="stage-number">{String(index + 1).padStart(2, '0')}</span>
                <span className="stage-label">{stage.label}</span>
                {stage.id === 'opening' ? (
                  <div className="tile">
                    <InkSpot seed={3} marks={openingMarks} />
                    <h3>Opening Balance</h3>
                    <p>Compare opening balances with the prior audited closing trial balance.</p>
                    <button type="button" onClick={openOpening}>
                      Open Opening Balance <span aria-hidden="true">↗</span>
                    </button>
                  </div>
                ) : (
                  <>
                    {stage.id === 'papers' && (
                      <div className="stage-intro">
                        <h3>Statement working papers</h3>
                        <p>Open the paper for the area you are auditing.</p>
                      </div>
                    )}
                    {toolTiles
                      .filter((t) => t.stage === stage.id)
                      .map((tile) => {
                        const reason = tileUnavailableReason(availability, tile.command);
                        const reasonId = `${tile.command}-reason`;
                        return (
                          <div key={tile.command} className="tile" data-command={tile.command}>
                            <InkSpot seed={11 + toolTiles.indexOf(tile)} marks={toolMarks(toolTiles.indexOf(tile))} />
                            <h3>{tile.name}</h3>
                            <p>{tile.description}</p>
                            {reason !== null && (
                              <p className="tile-reason" id={reasonId}>
                                {reason}
                              </p>
                            )}
                            <button
                              type="button"
                              aria-label={`Open ${tile.name}`}
                              disabled={reason !== null}
                              aria-describedby={reason !== null ? reasonId : undefined}
                              onClick={() => open(tile)}
                            >
                              Open
                            </button>
                          </div>
                        );
                      })}
                  </>
                )}
              </li>
            ))}
          </ol>
        </section>
        {launchLine !== null && <p role="status">{launchLine}</p>}
      </div>
    );
  };

  return (
    <>
      {showGuideLink &&
        (() => {
          const link = (
            <button type="button" className="guide-link" onClick={() => setGuideOpen((o) => !o)}>
              How this works
            </button>
          );
          return headerLinks ? createPortal(link, headerLinks) : link;
        })()}
      {main()}
      {errorLine !== null && (
        <p className="error-line" role="alert">
          {errorLine}
        </p>
      )}
      {guideOpen && <Guide onClose={() => setGuideOpen(false)} />}
      {holdUp && (
        <div className="dialog-backdrop" onClick={(e) => e.target === e.currentTarget && (setHoldUp(false), setPendingLaunch(null), setPendingOpening(false))}>
          <div className="dialog" role="dialog" aria-modal="true" aria-labelledby="hold-up-title">
            <p className="eyebrow">Hold up</p>
            <h2 id="hold-up-title">Start from the client, not the tool</h2>
            <p>{holdUpText(holdUpTool)}</p>
            <div className="form-buttons">
              {engagements.length > 0 && (
                <button type="button" onClick={() => (setHoldUp(false), setPendingLaunch(null), setPendingOpening(false))}>
                  Pick an existing client
                </button>
              )}
              <button type="button" onClick={() => (setHoldUp(false), openForm())}>
                Create the client
              </button>
              <button type="button" onClick={() => (setHoldUp(false), setPendingLaunch(null), setPendingOpening(false))}>
                Not now
              </button>
            </div>
          </div>
        </div>
      )}
      {deleting !== null && (
        <DeletionDialog
          client={deleting}
          preview={preview}
          busy={deleteBusy}
          error={deleteError}
          onConfirm={confirmDeletion}
          onClose={() => (setDeleting(null), setPreview(null), setDeleteError(null))}
        />
      )}
    </>
  );
}
