// The balance paper window: the welcome form that opens or creates the
// client engagement's paper, the header with its saved state, the stage bar
// and the stage pages, saving with read-back, the workbook export and the
// close prompt. Operations run one at a time through the shared request
// runner; answers that arrive after the window was closed are dropped by its
// generation.

import { useEffect, useRef, useState } from 'react';
import { closeWindow, installCloseGuard } from '@ledvik/ui-shared/close';
import { useRequests } from '@ledvik/ui-shared/requests/hook';
import { addDays, calendarDay } from '@ledvik/ui-shared/dates';

import type { BalanceApi, SavedBalancePaper } from '../balanceApi/balanceApi';
import { canonicalText } from '../../paper/canonicalText';
import { balanceKindTitles, newBalancePaper, type BalanceKind, type BalancePaper } from '../rules/document';
import { buildBalanceWorkbook } from '../workbook/balanceWorkbook';
import { saveAndExportWorkbook } from '../workbook/exportFlow';
import { failureText, nothingWasSaved, previewText, type EngagementChoice, type EngagementRecord } from '../../windowApi';
import type { Outcome } from '../rules/loan';
import { bringInSources } from '../sources/sources';
import { SourceNote, SourcesStep, useBalanceSources } from '../sources/SourcesStep';
import { BackupRecovery, restoredText } from '../../paper/BackupRecovery';
import type { RecoveryInspection } from '../balanceApi/balanceApi';

import { ContextStage } from '../context/ContextStage';
import { ReviewStage } from '../review/ReviewStage';
import { ItemTestingStage, type ItemSlots } from '../items/ItemTestingStage';
import { guardStaleness } from '../rules/working';
import { whichAccountsText } from '../rules/accounts';
import { AccountsStage } from '../accounts/AccountsStage';
import { ReconcileStage } from '../accounts/ReconcileStage';
import type { AccountStageOps } from '../accounts/stageOps';
import { useLedgerReconciliation, useSelectionChoice } from '../accounts/stageState';
import { loanSlots } from '../loan/loanSlots';
import { confirmationLetterAction } from '../letters/ConfirmationLetter';
import { displayDate } from '@ledvik/ui-shared/display';
import { YearEndField } from '../../paper/controls';

/** The backup panel's line: "<client> · <year end> · <n> retained items." */
const inspectionLine = (inspection: RecoveryInspection): string =>
  `${inspection.paper.client} · ${displayDate(inspection.paper.yearEnd)} · ${inspection.paper.items.length} retained items.`;

export const balanceStages = ['Context', 'Accounts', 'Reconcile & select', 'Item testing', 'Review & export'] as const;
export type BalanceStage = (typeof balanceStages)[number];

const savingLabel = 'Saving the paper';

export const noEngagementText = 'Choose an existing client engagement. Add new clients in the Engagement Setup.';
export const savedText = 'Paper saved and read back.';
export const newerWorkText = 'Submitted paper saved and read back. Newer work remains unsaved.';

interface Props extends ItemSlots {
  kind: BalanceKind;
  api: BalanceApi;
}

const snapshotOf = (paper: BalancePaper): string => canonicalText(paper, 'codeUnits');
const amountText = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const exactAmount = (v: string): boolean => /^\d+(\.\d+)?$/.test(v.trim());

/** A real date that is not the last day of its month. */
export function isNonMonthEnd(yearEnd: string): boolean {
  const day = calendarDay(yearEnd);
  return day !== null && addDays(day, 1).month === day.month;
}

/** What a new paper takes from an engagement record. */
function engagementContext(record: EngagementRecord | null) {
  if (record === null || typeof record.clientName !== 'string' || typeof record.yearEnd !== 'string') return null;
  return {
    client: record.clientName,
    yearEnd: record.yearEnd,
    framework: typeof record.framework === 'string' ? record.framework : undefined,
    overallMateriality: amountText(record.materiality?.overall),
    performanceMateriality: amountText(record.materiality?.performance),
  };
}

interface NewEngagement {
  overall: string;
  performance: string;
  trivial: string;
  initials: string;
  name: string;
  reason: string;
}
const blankEngagement: NewEngagement = { overall: '', performance: '', trivial: '', initials: '', name: '', reason: '' };

export function BalanceWindow({ kind, api, ...itemSlots }: Props) {
  const [busyLabel, setBusyLabel] = useState<string | null>(null);
  const runner = useRequests(setBusyLabel);
  const [engagements, setEngagements] = useState<EngagementChoice[]>([]);
  const [client, setClient] = useState('');
  const [yearEnd, setYearEnd] = useState('');
  // The Year end box's refusal of what is typed in it: the date it held before does not open a paper.
  const [yearEndProblem, setYearEndProblem] = useState<string | null>(null);
  const [paper, setPaperState] = useState<BalancePaper | null>(null);
  const [snapshot, setSnapshot] = useState('');
  const [stage, setStage] = useState<BalanceStage>('Context');
  const [openItem, setOpenItem] = useState<string | null>(null);
  const [message, setMessage] = useState('');
  const [error, setError] = useState('');
  // The save whose result is not known: the paper sent and the token it was sent with.
  const [attempt, setAttempt] = useState<{ paper: BalancePaper; token: string | null } | null>(null);
  const uncertain = attempt !== null;
  const [creating, setCreating] = useState<NewEngagement | null>(null);
  const [closeAsked, setCloseAsked] = useState(false);
  // Where the last workbook was written, for "Open folder".
  const [exported, setExported] = useState<string | null>(null);
  const sources = useBalanceSources();

  const paperRef = useRef<BalancePaper | null>(null);
  const tokenRef = useRef<string | null>(null);
  const snapshotRef = useRef('');
  const busyRef = useRef(false);
  const generation = useRef(0);
  busyRef.current = busyLabel !== null;
  const ledgerTie = useLedgerReconciliation(api, paper, generation);
  const [selectionChoice, setSelectionChoice] = useSelectionChoice(paper);

  const setPaper = (next: BalancePaper | null) => {
    paperRef.current = next;
    setPaperState(next);
  };
  const takeSnapshot = (text: string) => {
    snapshotRef.current = text;
    setSnapshot(text);
  };
  const dirtyNow = () => paperRef.current !== null && snapshotOf(paperRef.current) !== snapshotRef.current;
  // The paper as the launch opened it; while it is still that one, closing loses nothing of the user's.
  const launchOpenedRef = useRef<BalancePaper | null>(null);
  // Until the launch is known not to open a paper by itself, the welcome form waits.
  const [launchPending, setLaunchPending] = useState(api.available);
  const untouchedLaunch = () => launchOpenedRef.current !== null && paperRef.current === launchOpenedRef.current;

  useEffect(() => {
    const guard = installCloseGuard({
      holdsWork: () => busyRef.current || ledgerTie.pending.current > 0 || (dirtyNow() && !untouchedLaunch()),
      onCloseRequested: () => setCloseAsked(true),
    });
    return () => guard.dispose();
  }, []);

  /** Runs one operation; a second one while busy is ignored, and a late answer dropped. */
  const operate = (label: string, work: () => Promise<void>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setError('');
    const mine = generation.current;
    runner.run<void>({
      // The runner passes on only coded records; every failure keeps its words this way.
      call: () =>
        work().catch((failure: unknown) => {
          throw { code: 'BALANCE_STEP_FAILED', message: failureText(failure) };
        }),
      busyLabel: label,
      stillWanted: () => generation.current === mine,
      onAnswer: () => {},
      onProblem: (problem: unknown) => setError(failureText(problem)),
    });
  };

  // ---- Start --------------------------------------------------------------------------------

  useEffect(() => {
    const mine = generation.current;
    api.context().then(
      (launch) => {
        if (generation.current !== mine) return;
        if (launch.client !== null) setClient((v) => (v === '' ? launch.client! : v));
        if (launch.yearEnd !== null) setYearEnd((v) => (v === '' ? launch.yearEnd! : v));
        // A window launched on a saved engagement opens its paper by itself.
        if (launch.client !== null && launch.yearEnd !== null && launch.engagement !== null) openOn(launch.client, launch.yearEnd, true);
        else setLaunchPending(false);
      },
      (failure: unknown) => {
        if (generation.current === mine) setError(api.available ? failureText(failure) : previewText);
        setLaunchPending(false);
      },
    );
    api.clients().then(
      (list) => {
        if (generation.current === mine) setEngagements(list);
      },
      (failure: unknown) => {
        if (generation.current === mine && api.available) setError(failureText(failure));
      },
    );
  }, []);

  const show = (next: BalancePaper, token: string | null, saved: string, text: string) => {
    tokenRef.current = token;
    setPaper(next);
    takeSnapshot(saved);
    setStage('Context');
    setOpenItem(next.items[0]?.id ?? null);
    setAttempt(null);
    setMessage(text);
  };

  const openPaper = () => {
    const c = client.trim();
    if (c === '' || yearEndProblem !== null || calendarDay(yearEnd) === null) {
      setError('Enter a client and a real year-end date.');
      return;
    }
    openOn(c, yearEnd, false);
  };

  const openOn = (c: string, y: string, launched: boolean) => {
    if (c.trim() === '' || calendarDay(y) === null) {
      setLaunchPending(false);
      return;
    }
    operate('Opening the working paper', async () => {
      try {
        const saved = await api.load(kind, c, y);
        const engagement = await api.engagement(c, y);
        if (engagement === null) throw new Error(noEngagementText);
        const opened = saved?.paper ?? newBalancePaper(kind, c, y, engagementContext(engagement));
        const brought = await bringInSources(opened, api);
        sources.take(brought);
        if (saved !== null) show(brought.paper, saved.token, snapshotOf(saved.paper), 'Saved paper opened.');
        else show(brought.paper, null, '', 'New paper. Save when you are ready.');
        launchOpenedRef.current = launched ? paperRef.current : null;
      } finally {
        if (launched) setLaunchPending(false);
      }
    });
  };

  const createEngagement = () => {
    if (creating === null) return;
    const c = client.trim();
    const form = creating;
    const amounts = [form.overall, form.performance, form.trivial];
    if (c === '' || yearEndProblem !== null || calendarDay(yearEnd) === null || form.initials.trim() === '' || form.name.trim() === '' || !amounts.every(exactAmount)) {
      setError('Complete the client, reporting date, preparer and exact non-negative materiality amounts.');
      return;
    }
    const nonMonthEnd = isNonMonthEnd(yearEnd);
    if (nonMonthEnd && form.reason.trim() === '') {
      setError('Confirm why the reporting date is not a month end.');
      return;
    }
    const record: Record<string, unknown> = {
      clientName: c,
      yearEnd,
      framework: 'ifrsForSmes',
      accountingSystem: 'other',
      materiality: { overall: form.overall.trim(), performance: form.performance.trim(), clearlyTrivial: form.trivial.trim(), workingPaperRef: '10.60' },
      preparer: { initials: form.initials.trim(), fullName: form.name.trim() },
      preparedOn: new Date().toISOString().slice(0, 10),
      revision: 0,
    };
    if (nonMonthEnd) record.yearEndConfirmation = { confirmedNonMonthEnd: true, note: form.reason };
    operate('Creating the engagement', async () => {
      const created = await api.createEngagement(record);
      const fresh = newBalancePaper(kind, c, yearEnd, engagementContext(isEngagement(created) ? created : record));
      const brought = await bringInSources(fresh, api);
      sources.take(brought);
      setCreating(null);
      show(brought.paper, null, '', 'New paper. Save when you are ready.');
    });
  };

  // ---- Editing ------------------------------------------------------------------------------

  /** Every edit passes the staleness guard: what it makes stale is archived first. */
  const update = (next: BalancePaper) => {
    const current = paperRef.current;
    if (current === null) return;
    setPaper(guardStaleness(current, next));
  };
  const edit = (change: Partial<BalancePaper>) => {
    const current = paperRef.current;
    if (current !== null) update({ ...current, ...change });
  };
  /** A change whose screen already archived what it made stale (the item page, the sources step). */
  const editSelfGuarded = (change: Partial<BalancePaper>) => {
    const current = paperRef.current;
    if (current !== null) setPaper({ ...current, ...change });
  };
  const accountOps: AccountStageOps = {
    paper: () => paperRef.current!,
    edit: update,
    run: operate,
    setMessage,
    openItem: (id) => {
      setOpenItem(id);
      setStage('Item testing');
    },
    showContext: () => setStage('Context'),
    api,
  };

  // ---- Saving -------------------------------------------------------------------------------

  /**
   * Saves the paper as it stands now. The read-back paper replaces the one on
   * screen only when nothing was edited during the save.
   */
  const saveNow = async (): Promise<Outcome<SavedBalancePaper>> => {
    const submitted = paperRef.current;
    if (submitted === null) return { ok: false, message: 'Open a paper first.' };
    const mine = generation.current;
    let saved: SavedBalancePaper;
    try {
      saved = await api.save(submitted, tokenRef.current);
    } catch (failure) {
      const text = failureText(failure);
      if (generation.current === mine) {
        // The status no longer says the paper was saved or opened; a save known to have written nothing is no uncertain one.
        setMessage('');
        if (!nothingWasSaved(text)) setAttempt({ paper: submitted, token: tokenRef.current });
      }
      return { ok: false, message: text };
    }
    if (generation.current !== mine) return { ok: false, message: '' };
    tokenRef.current = saved.token;
    takeSnapshot(snapshotOf(saved.paper));
    if (paperRef.current === submitted) {
      setPaper(saved.paper);
      setMessage(savedText);
    } else {
      setMessage(newerWorkText);
    }
    return { ok: true, value: saved };
  };

  const savePaper = () =>
    operate(savingLabel, async () => {
      const out = await saveNow();
      if (!out.ok) throw new Error(out.message);
    });

  const exportWorkbook = () =>
    operate('Building the workbook', async () => {
      const before = paperRef.current;
      if (before === null) throw new Error('Open a paper first.');
      let status = '';
      const outcome = await saveAndExportWorkbook(before, ledgerTie.result, {
        save: async () => {
          const out = await saveNow();
          if (out.ok) status = paperRef.current === out.value.paper ? '' : newerWorkText;
          return out;
        },
        exportBytes: (name, bytes) => api.export(name, bytes),
      });
      if (outcome.uncertainSave) throw new Error(outcome.message);
      const written = outcome.path !== null && outcome.path !== '' ? outcome.path : null;
      setExported(written);
      const where = written !== null ? ` Saved to ${written}` : '';
      setMessage(status !== '' ? `${outcome.message}${where} ${status}` : `${outcome.message}${where}`);
    });

  // A retained workbook ledger is read again natively before its rows are trusted.
  const readWorkbook = (yearEnd: string, fileName: string, bytes: Uint8Array) => api.paperGl(yearEnd, fileName, bytes);
  const prepareLetter = confirmationLetterAction({
    operate,
    paperNow: () => paperRef.current,
    saveNow,
    exportBytes: (name, bytes) => api.export(name, bytes),
    saveWithToken: async (recorded, token) => {
      try {
        const saved = await api.save(recorded, token);
        tokenRef.current = saved.token;
        takeSnapshot(snapshotOf(saved.paper));
        setPaper(saved.paper);
        return { ok: true, value: { paper: saved.paper } };
      } catch (failure) {
        const text = failureText(failure);
        setMessage('');
        if (!nothingWasSaved(text)) setAttempt({ paper: recorded, token });
        return { ok: false, message: text };
      }
    },
    onMessage: setMessage,
    readWorkbook,
  });

  const checkSaved = () =>
    operate('Checking the saved version', async () => {
      const tried = attempt;
      const current = paperRef.current;
      if (tried === null || current === null) return;
      const saved = await api.load(kind, current.client, current.yearEnd);
      if (saved !== null && snapshotOf(saved.paper) === snapshotOf(tried.paper)) {
        tokenRef.current = saved.token;
        takeSnapshot(snapshotOf(saved.paper));
        setAttempt(null);
        setMessage('Saved version matches the attempted save. Draft retained.');
        return;
      }
      if ((saved?.token ?? null) === tried.token) {
        setAttempt(null);
        setMessage('Previous saved version is unchanged. You can retry.');
        return;
      }
      throw new Error('Another saved version differs. Export recovery evidence; it was not overwritten.');
    });

  const exportRecovery = () =>
    operate('Building the workbook', async () => {
      const draft = paperRef.current;
      if (draft === null) return;
      const built = await buildBalanceWorkbook(draft, ledgerTie.result);
      if (!built.ok) throw new Error(built.message);
      const path = await api.export(`${draft.kind}-UNSAVED-RECOVERY.xlsx`, built.bytes);
      setMessage(path === null ? 'Recovery export cancelled.' : 'Recovery evidence exported; managed paper unchanged.');
    });

  // ---- Closing ------------------------------------------------------------------------------

  const closeNow = () => {
    generation.current += 1;
    closeWindow();
  };

  const saveAndClose = () =>
    operate(savingLabel, async () => {
      const out = await saveNow();
      if (!out.ok) throw new Error(out.message);
      if (paperRef.current !== out.value.paper || dirtyNow()) throw new Error('Newer work remains unsaved. Review it and save again before closing.');
      setCloseAsked(false);
      closeNow();
    });

  // ---- The page -----------------------------------------------------------------------------

  const busy = busyLabel !== null;
  const pendingWork = ledgerTie.pending.current > 0;
  const alert = error !== '' && (
    <p className="tp-alert" role="alert">
      {error}
    </p>
  );
  const title = balanceKindTitles[kind];
  const closePrompt = closeAsked && (
    <div className="wp-close-veil">
      <section className="wp-close-prompt" role="alertdialog" aria-modal="true" aria-labelledby="bp-close-heading">
        <h2 id="bp-close-heading">Keep your working paper</h2>
        <p>{busy || pendingWork ? 'An operation is still running. Saving stays unavailable until it finishes. Discard closes without waiting.' : 'Save your changes before closing.'}</p>
        <div className="wp-close-actions">
          <button type="button" disabled={busy || pendingWork || uncertain} onClick={saveAndClose}>
            Save and close
          </button>
          <button type="button" className="wp-close-anyway" onClick={closeNow}>
            Discard unsaved changes
          </button>
          <button type="button" autoFocus onClick={() => setCloseAsked(false)}>
            Keep this paper open
          </button>
        </div>
      </section>
    </div>
  );

  if (paper === null && launchPending) {
    return (
      <main className="tp-window" data-family="balance" aria-busy="true">
        <p className="wp-eyebrow">LEDVIK AUDIT · BALANCE WORKING PAPER</p>
        <h1>{title}</h1>
        <p role="status">Working…</p>
      </main>
    );
  }

  if (paper === null) {
    const nonMonthEnd = isNonMonthEnd(yearEnd);
    const field = (label: string, key: keyof NewEngagement) => (
      <label className="tp-field">
        <span>{label}</span>
        <input aria-label={label} value={creating?.[key] ?? ''} disabled={busy} onChange={(e) => setCreating({ ...(creating ?? blankEngagement), [key]: e.target.value })} />
      </label>
    );
    return (
      <main className="tp-window" data-family="balance" aria-busy={busy}>
        <p className="wp-eyebrow">LEDVIK AUDIT · BALANCE WORKING PAPER</p>
        <h1>{title}</h1>
        <p>Start with the client, bring in the trial balance, and work through each balance with its supporting evidence.</p>
        <section className="tp-card" aria-label="Choose the engagement">
          <label className="tp-field">
            <span>Existing engagement</span>
            <select
              aria-label="Existing engagement"
              value=""
              disabled={busy}
              onChange={(e) => {
                const chosen = engagements[Number(e.target.value)];
                if (chosen) {
                  setClient(chosen.clientName);
                  setYearEnd(chosen.yearEnd);
                }
              }}
            >
              <option value="">Choose client and year</option>
              {engagements.map((e, i) => (
                <option key={`${e.clientName}|${e.yearEnd}`} value={i}>{[e.clientName, displayDate(e.yearEnd)].join(' · ')}</option>
              ))}
            </select>
          </label>
          <label className="tp-field">
            <span>Client</span>
            <input aria-label="Client" value={client} disabled={busy} onChange={(e) => setClient(e.target.value)} />
          </label>
          <YearEndField value={yearEnd} onChange={setYearEnd} disabled={busy} onProblemChange={setYearEndProblem} />
          <div className="tp-actions">
            <button type="button" disabled={busy} onClick={() => setCreating(creating === null ? blankEngagement : null)}>
              Create a new client engagement
            </button>
            <button type="button" disabled={busy} onClick={openPaper}>
              Open working paper
            </button>
          </div>
        </section>
        {creating !== null && (
          <section className="tp-card" aria-label="Create a new client engagement">
            <p>These details will be shared by the client's working papers.</p>
            {field('New overall materiality', 'overall')}
            {field('New performance materiality', 'performance')}
            {field('Clearly trivial threshold', 'trivial')}
            {field('Preparer initials', 'initials')}
            {field('Preparer name', 'name')}
            {nonMonthEnd && field('Confirm the non-month-end reporting date and reason', 'reason')}
            <button type="button" disabled={busy} onClick={createEngagement}>
              Create engagement and start paper
            </button>
          </section>
        )}
        {alert}
        <BackupRecovery
          available={api.available}
          inspect={() => api.recovery(kind, client.trim(), yearEnd)}
          restore={(inspected) => api.restore(kind, inspected.paper.client, inspected.paper.yearEnd, inspected.currentToken, inspected.backupToken)}
          describe={inspectionLine}
          busy={busy}
          errorShown={error !== ''}
          operate={operate}
          onRestored={(saved) => {
            sources.take(null);
            show(saved.paper, saved.token, snapshotOf(saved.paper), restoredText);
          }}
        />
        {busy && <p role="status">Working…</p>}
        {closePrompt}
      </main>
    );
  }

  const dirty = snapshotOf(paper) !== snapshot;
  const at = balanceStages.indexOf(stage);
  const next = balanceStages[at + 1];

  return (
    <main className="tp-window" data-family="balance" aria-busy={busy}>
      <header className="tp-header">
        <p className="wp-eyebrow">LEDVIK AUDIT</p>
        <h1>{title}</h1>
        <p className="bp-which">{whichAccountsText[kind]}</p>
        <p className="bp-identity">{[paper.client, displayDate(paper.yearEnd), dirty ? 'Unsaved changes' : 'Saved'].join(' · ')}</p>
        <SourceNote paper={paper} api={api} sources={sources} busy={busy} token={tokenRef.current} operate={operate} />
        <div className="tp-actions">
          <button type="button" disabled={busy || uncertain} onClick={savePaper}>
            Save paper
          </button>
        </div>
        <p className="tp-status" role="status">
          {busy ? 'Working…' : message}
        </p>
        {alert}
      </header>
      {attempt !== null && (
        <section className="tp-card tp-recovery" aria-label="Save recovery">
          <p>The save result is uncertain. Your draft remains here.</p>
          <div className="tp-actions">
            <button type="button" disabled={busy} onClick={checkSaved}>
              Check saved version
            </button>
            <button type="button" disabled={busy} onClick={exportRecovery}>
              Export unsaved recovery
            </button>
          </div>
        </section>
      )}
      {sources.blocks(paper, tokenRef.current) ? (
        <SourcesStep paper={paper} api={api} sources={sources} busy={busy} token={tokenRef.current} operate={operate} paperNow={() => paperRef.current} edit={editSelfGuarded} />
      ) : (
        <>
      <nav className="tp-stage-bar" aria-label="Stages">
        {balanceStages.map((name) => (
          <button key={name} type="button" aria-current={name === stage ? 'step' : undefined} onClick={() => setStage(name)}>
            {name}
          </button>
        ))}
      </nav>
      {/* A save keeps the page open for typing: what is typed meanwhile stays on screen and unsaved. */}
      <fieldset className="tp-stage" disabled={busy && busyLabel !== savingLabel}>
        {stage === 'Context' && <ContextStage paper={paper} onChange={edit} />}
        {stage === 'Item testing' && (
          <ItemTestingStage
            paper={paper}
            onChange={editSelfGuarded}
            openItem={openItem}
            setOpenItem={setOpenItem}
            onStage={setStage}
            {...itemSlots}
            {...loanSlots({ paper, paperNow: () => paperRef.current, onChange: editSelfGuarded, prepareLetter, busy, readWorkbook })}
          />
        )}
        {stage === 'Accounts' && <AccountsStage paper={paper} ops={accountOps} />}
        {stage === 'Reconcile & select' && (
          <ReconcileStage paper={paper} ops={accountOps} ledger={ledgerTie.result} choice={selectionChoice} setChoice={setSelectionChoice} />
        )}
        {stage === 'Review & export' && (
          <ReviewStage
            paper={paper}
            onChange={edit}
            onExport={exportWorkbook}
            exported={exported}
            onReveal={(path) => operate('Opening the folder', () => api.reveal(path))}
          />
        )}
        {/* The later stages end in their own ways on. */}
        {next !== undefined && (stage === 'Context' || stage === 'Accounts') && (
          <button type="button" onClick={() => setStage(next)}>
            {`Continue to ${next === 'Reconcile & select' ? 'reconciliation' : next.toLowerCase()}`}
          </button>
        )}
      </fieldset>
        </>
      )}
      {closePrompt}
    </main>
  );
}

const isEngagement = (v: unknown): v is EngagementRecord => typeof v === 'object' && v !== null && typeof (v as EngagementRecord).clientName === 'string';
