// The trade debtors or creditors window: the opening card, the header with
// the paper's actions, the status line, the save-recovery panel, the close
// prompt, the currency dialog and the stage bar over one stage at a time.
// Operations run one at a time through the shared request runner; answers
// that arrive after the window was closed are dropped by its generation.

import { useEffect, useRef, useState } from 'react';
import { closeWindow, installCloseGuard } from '@ledvik/ui-shared/close';
import { useRequests } from '@ledvik/ui-shared/requests/hook';
import { calendarDay } from '@ledvik/ui-shared/dates';

import { failureText, nothingWasSaved, previewText, type EngagementApi, type EngagementChoice, type EngagementRecord } from '../../windowApi';
import { canonicalText } from '../../paper/canonicalText';
import { comparisonSheets } from '../comparison/comparisonSheets';
import { ComparisonStage } from '../comparison/ComparisonStage';
import type { StageOperations } from '../comparison/comparisonActions';
import { checkTradePaperComplete } from '../rules/completion';
import { newTradePaper, type RetainedSource, type TradeKind, type TradePaper } from '../rules/document';
import { tradeParties } from '../rules/sampleSelection';
import { isCurrencyCode } from '../rules/tieOut';
import { buildTradeWorkbook } from '../workbook/tradeWorkbook';
import { AgeingStage } from '../stages/AgeingStage';
import { CurrencyDialog } from '../stages/CurrencyDialog';
import { LeadStage } from '../stages/LeadStage';
import { LiabilitiesStage } from '../stages/LiabilitiesStage';
import { SelectionStage } from '../stages/SelectionStage';
import { TestingStage } from '../stages/TestingStage';
import type { SavedTradePaper, TradeApi } from './tradeApi';
import { BackupRecovery, restoredText, type Inspected } from '../../paper/BackupRecovery';
import { YearEndField } from '../../paper/controls';

/** The panel's line: "<client> · <year end> · <the age analysis it holds> · <n> archived imports." */
const backupLine = ({ paper }: Inspected<TradePaper>): string =>
  `${paper.client} · ${displayDate(paper.yearEnd)} · ${paper.source === null ? 'no age analysis imported' : `age analysis ${paper.source.name}`} · ${paper.history.length} archived imports.`;
import { stageGuidance, stagesOf, type StageName, type WindowOperations } from './windowParts';
import { displayDate } from '@ledvik/ui-shared/display';

interface Props {
  kind: TradeKind;
  api: TradeApi;
  balanceApi: EngagementApi;
}

type SaveOutcome = { ok: true; paper: TradePaper; token: string } | { ok: false; message: string };

interface Recovery {
  paper: TradePaper;
  token: string | null;
  message: string;
}

const same = (a: unknown, b: unknown): boolean => canonicalText(a, 'codeUnits') === canonicalText(b, 'codeUnits');
const kindTitle = (kind: TradeKind): string => (kind === 'debtors' ? 'Trade debtors' : 'Trade creditors');
const amountText = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** The paper with the report's currency taken when the scope names none. */
function withReportCurrency(paper: TradePaper): TradePaper {
  const reported = paper.source?.report.currency;
  if (isCurrencyCode(paper.scope.currency.trim().toUpperCase()) || !isCurrencyCode(reported)) return paper;
  return { ...paper, scope: { ...paper.scope, currency: reported } };
}

export function statusLine(paper: TradePaper, busy: boolean, unsaved: boolean, message: string): string {
  let head = busy ? 'Working…' : unsaved ? `Unsaved changes${message !== '' ? `. ${message}` : ''}` : message !== '' ? message : 'Saved paper';
  if (head.endsWith('.')) head = head.slice(0, -1);
  const parties = tradeParties(paper);
  const done = parties.filter((p) => paper.work[p.id]?.response.status === 'completed').length;
  return `${head} · ${parties.length === 1 ? '1 balance' : `${parties.length} balances`} · ${done} marked completed`;
}

export function TradeWindow({ kind, api, balanceApi }: Props) {
  const [busyLabel, setBusyLabel] = useState<string | null>(null);
  const runner = useRequests(setBusyLabel);
  const [engagements, setEngagements] = useState<EngagementChoice[]>([]);
  const [launch, setLaunch] = useState<EngagementChoice | null>(null);
  const [client, setClient] = useState('');
  const [yearEnd, setYearEnd] = useState('');
  // The Year end box's refusal of what is typed in it: the date it held before does not open a paper.
  const [yearEndProblem, setYearEndProblem] = useState<string | null>(null);
  const [paper, setPaperState] = useState<TradePaper | null>(null);
  const [unsaved, setUnsavedState] = useState(false);
  const [message, setMessage] = useState('');
  const [error, setError] = useState('');
  const [recovery, setRecovery] = useState<Recovery | null>(null);
  const [exportPath, setExportPath] = useState<string | null>(null);
  const [stage, setStage] = useState<StageName>('Lead');
  const [party, setParty] = useState<string | null>(null);
  const [closeAsked, setCloseAsked] = useState(false);
  const [currencyFor, setCurrencyFor] = useState<string | null>(null);

  const paperRef = useRef<TradePaper | null>(null);
  const tokenRef = useRef<string | null>(null);
  const unsavedRef = useRef(false);
  const busyRef = useRef(false);
  const generation = useRef(0);
  busyRef.current = busyLabel !== null;

  const setPaper = (next: TradePaper | null) => {
    paperRef.current = next;
    setPaperState(next);
  };
  const setUnsaved = (v: boolean) => {
    unsavedRef.current = v;
    setUnsavedState(v);
  };

  // The paper as the launch opened it, with what the window took in by itself
  // since; while the paper is still that one, closing loses nothing of the user's.
  const launchOpenedRef = useRef<TradePaper | null>(null);
  // Until the launch is known not to open a paper by itself, the opening card waits.
  const [launchPending, setLaunchPending] = useState(api.available);
  const untouchedLaunch = () => launchOpenedRef.current !== null && paperRef.current === launchOpenedRef.current;

  useEffect(() => {
    const guard = installCloseGuard({
      holdsWork: () => (unsavedRef.current && !untouchedLaunch()) || busyRef.current,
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
          throw { code: 'TRADE_STEP_FAILED', message: failureText(failure) };
        }),
      busyLabel: label,
      stillWanted: () => generation.current === mine,
      onAnswer: () => {},
      onProblem: (problem: unknown) => setError(failureText(problem)),
    });
  };

  // ---- Opening ------------------------------------------------------------------------------

  useEffect(() => {
    const mine = generation.current;
    balanceApi.clients().then(
      (list) => {
        if (generation.current === mine) setEngagements((shown) => mergeLaunch(list, launchRef.current ?? null, shown));
      },
      () => {},
    );
    api.context().then(
      (context) => {
        if (generation.current !== mine) return;
        const c = context.client?.trim() ?? '';
        const y = context.yearEnd?.trim() ?? '';
        if (c === '' || y === '') {
          setLaunchPending(false);
          return;
        }
        const found = { clientName: c, yearEnd: y };
        launchRef.current = found;
        setLaunch(found);
        setClient((v) => (v === '' ? c : v));
        setYearEnd((v) => (v === '' ? y : v));
        setEngagements((list) => mergeLaunch(list, found, list));
        openOn(c, y, true);
      },
      () => {
        if (generation.current === mine) setError(api.available ? 'The launch engagement could not be read. Enter it explicitly.' : previewText);
        setLaunchPending(false);
      },
    );
  }, []);
  const launchRef = useRef<EngagementChoice | null>(null);

  const openPaper = () => {
    const c = client.trim();
    if (c === '' || yearEndProblem !== null || calendarDay(yearEnd) === null) {
      setError('Enter a client and a valid year end.');
      return;
    }
    openOn(c, yearEnd, false);
  };

  /**
   * Opens the engagement's paper, or starts one. A launched window opens on
   * its engagement by itself when that engagement is saved; otherwise the
   * card stays with the engagement in its fields.
   */
  const openOn = (c: string, y: string, launched: boolean) => {
    if (launched && calendarDay(y) === null) {
      setLaunchPending(false);
      return;
    }
    operate('Opening the working paper', async () => {
      try {
        await openWork(c, y, launched);
      } finally {
        if (launched) setLaunchPending(false);
      }
    });
  };

  /** Opens the engagement's paper, or starts one; a launch opens only an engagement that is saved. */
  const openWork = async (c: string, y: string, launched: boolean) => {
    let engagement: EngagementRecord | null | undefined;
    if (launched) {
      engagement = await balanceApi.engagement(c, y);
      if (engagement === null) return;
    }
    const saved = await api.load(kind, c, y);
    if (saved !== null) {
      adopt(saved, false);
      setMessage('');
    } else {
      engagement ??= await balanceApi.engagement(c, y);
      const fresh = newTradePaper(kind, c, y);
      if (engagement !== null) {
        fresh.material = amountText(engagement.materiality?.overall);
        fresh.specificMateriality = amountText(engagement.materiality?.performance);
      }
      tokenRef.current = null;
      setPaper(fresh);
      setUnsaved(true);
      setStage('Lead');
    }
    launchOpenedRef.current = launched ? paperRef.current : null;
  };

  const adopt = (saved: SavedTradePaper, keepStage: boolean) => {
    tokenRef.current = saved.token;
    const current = withReportCurrency(saved.paper);
    setPaper(current);
    setUnsaved(current !== saved.paper);
    if (!keepStage) setStage('Lead');
  };

  // ---- Editing ------------------------------------------------------------------------------

  // Stage controls are disabled while an operation runs; an operation's own results come through here too.
  const edit = (next: TradePaper, automatic = false) => {
    const wasUntouched = untouchedLaunch();
    setPaper(withReportCurrency(next));
    setUnsaved(true);
    if (automatic && wasUntouched) launchOpenedRef.current = paperRef.current;
  };

  // ---- Saving -------------------------------------------------------------------------------

  const saveRoutine = async (draft: TradePaper, token: string | null): Promise<SaveOutcome> => {
    const problems = checkTradePaperComplete(draft);
    if (problems.length > 0) return { ok: false, message: problems.join(' ') };
    const mine = generation.current;
    let saved: SavedTradePaper;
    try {
      saved = await api.save(draft, token);
    } catch (failure) {
      const text = failureText(failure);
      if (generation.current === mine) {
        // The status no longer says the paper was saved; a save known to have written nothing is no uncertain one.
        setMessage('');
        if (!nothingWasSaved(text)) setRecovery({ paper: draft, token, message: '' });
        setUnsaved(true);
      }
      return { ok: false, message: text };
    }
    if (generation.current !== mine) return { ok: false, message: '' };
    tokenRef.current = saved.token;
    setPaper(saved.paper);
    setUnsaved(false);
    setRecovery(null);
    setMessage('Saved and read back.');
    return { ok: true, paper: saved.paper, token: saved.token };
  };

  /** Runs the save routine inside an operation; a refusal becomes the operation's error. */
  const saveOrFail = async (): Promise<SaveOutcome & { ok: true }> => {
    const out = await saveRoutine(paperRef.current!, tokenRef.current);
    if (!out.ok) throw new Error(out.message);
    return out;
  };

  const savePaper = () => operate('Saving the paper', async () => void (await saveOrFail()));

  const reopen = () =>
    operate('Opening the working paper', async () => {
      const p = paperRef.current!;
      const saved = await api.load(kind, p.client, p.yearEnd);
      if (saved === null) throw new Error('No saved paper exists.');
      adopt(saved, true);
      setRecovery(null);
      setMessage('Reopened saved paper.');
    });

  const exportExcel = () =>
    operate('Building the workbook', async () => {
      setExportPath(null);
      const saved = await saveOrFail();
      const built = await buildTradeWorkbook(saved.paper, comparisonSheets);
      if (!built.ok) throw new Error(built.message);
      const path = await api.exportFile(`${saved.paper.client}-${saved.paper.yearEnd}-trade-${kind}.xlsx`, built.bytes);
      setExportPath(path);
      setMessage(path === null ? 'Excel export cancelled. Paper saved; no workbook exported.' : path !== '' ? `Excel export saved to ${path}` : 'Excel export saved.');
    });

  const revealFolder = () => {
    if (exportPath === null) return;
    if (!api.available) {
      setError('Open folder is available in the desktop app.');
      return;
    }
    operate('Opening the folder', () => api.revealFolder(exportPath));
  };

  const checkSaved = () =>
    operate('Checking the saved version', async () => {
      const attempt = recovery;
      if (attempt === null) return;
      const p = paperRef.current!;
      // The window keeps its own paper: the sources it holds stay held.
      const saved = await api.load(kind, p.client, p.yearEnd, true);
      if (saved !== null && same(saved.paper, attempt.paper)) {
        tokenRef.current = saved.token;
        setRecovery(null);
        if (same(paperRef.current, attempt.paper)) {
          setPaper(saved.paper);
          setUnsaved(false);
          setMessage('Earlier save confirmed by readback. No export repeated.');
        } else {
          setMessage('Earlier save confirmed. Newer local responses remain unsaved; Save paper will retain them.');
        }
        return;
      }
      const text =
        (saved?.token ?? null) === attempt.token
          ? 'The saved version has not changed. Your local responses remain unsaved; retry Save paper.'
          : 'The saved paper differs from the attempted save. Your local responses are retained; nothing was overwritten or reopened. Export an unsaved recovery copy and reconcile the versions before replacing either one.';
      setRecovery({ ...attempt, message: text });
    });

  const exportRecoveryCopy = () =>
    operate('Building the workbook', async () => {
      const p = paperRef.current!;
      const built = await buildTradeWorkbook(p, comparisonSheets);
      if (!built.ok) throw new Error(built.message);
      const path = await api.exportFile(`${p.client}-${p.yearEnd}-trade-${kind}-UNSAVED-RECOVERY.xlsx`, built.bytes);
      setMessage(
        path === null
          ? 'Recovery export cancelled. Local responses remain here; the managed paper was not changed.'
          : 'Unsaved recovery copy exported. The managed paper was not changed; reconcile the versions before replacing either one.',
      );
    });

  // ---- Closing ------------------------------------------------------------------------------

  const closeNow = () => {
    generation.current += 1;
    closeWindow();
  };

  const saveAndClose = () =>
    operate('Saving the paper', async () => {
      await saveOrFail();
      setCloseAsked(false);
      closeNow();
    });

  // ---- What the stages call -----------------------------------------------------------------

  const operations: WindowOperations = {
    busy: busyLabel !== null,
    run: operate,
    edit,
    paper: () => paperRef.current!,
    token: () => tokenRef.current,
    setMessage,
    setError,
    save: async (draft, token) => {
      const out = await saveRoutine(draft, token);
      return out;
    },
    setToken: (token) => {
      tokenRef.current = token;
    },
    replaceSaved: (next, token, isSaved) => {
      tokenRef.current = token;
      setPaper(next);
      setUnsaved(!isSaved);
    },
    api,
    balanceApi,
    afterImport: (source: RetainedSource) => {
      setParty(null);
      const p = paperRef.current!;
      if (!isCurrencyCode(p.scope.currency.trim().toUpperCase())) setCurrencyFor(source.sha256);
    },
    openParty: (id) => {
      setParty(id);
      setStage('Testing');
      window.scrollTo(0, 0);
    },
    showStage: (name) => {
      setStage(name);
      if (name === 'Testing') setParty(null);
      window.scrollTo(0, 0);
    },
  };

  const comparisonOperations: StageOperations = {
    importPrior: async ({ sheet, dateOrder, threshold, facts }) =>
      api.importAgeing(paperRef.current!, { sheet, thresholdDays: threshold, dateOrder, reviewed: facts }),
    compare: (request) => api.compare(paperRef.current!, request),
    now: () => new Date().toISOString(),
  };

  // ---- The page -----------------------------------------------------------------------------

  const busy = busyLabel !== null;
  const alert = error !== '' && <p className="tp-alert" role="alert">{error}</p>;

  if (paper === null && launchPending) {
    return (
      <main className="tp-window" data-family="trade" aria-busy="true">
        <p className="wp-eyebrow">LEDVIK AUDIT / BALANCE WORKING PAPERS</p>
        <h1>{kindTitle(kind)}</h1>
        <p role="status">Working…</p>
      </main>
    );
  }

  if (paper === null) {
    const onLaunch = launch !== null && client === launch.clientName && yearEnd === launch.yearEnd;
    return (
      <main className="tp-window" data-family="trade" aria-busy={busy}>
        <p className="wp-eyebrow">LEDVIK AUDIT / BALANCE WORKING PAPERS</p>
        <h1>{kindTitle(kind)}</h1>
        <p>Open the paper, choose the trial-balance account, complete the days, import this year's analysis, then make the sample and work the procedures.</p>
        <section className="tp-card" aria-label="Choose the engagement">
          <h2>Choose the engagement</h2>
          {engagements.length > 0 && (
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
                <option value="">Choose a saved client and year</option>
                {engagements.map((e, i) => (
                  <option key={`${e.clientName}|${displayDate(e.yearEnd)}`} value={i}>{`${e.clientName} · ${displayDate(e.yearEnd)}`}</option>
                ))}
              </select>
            </label>
          )}
          {onLaunch && <p>This paper opens on the engagement that launched it.</p>}
          <label className="tp-field">
            <span>Client name</span>
            <input aria-label="Client name" value={client} disabled={busy} onChange={(e) => setClient(e.target.value)} />
          </label>
          <YearEndField value={yearEnd} onChange={setYearEnd} disabled={busy} onProblemChange={setYearEndProblem} />
          <button type="button" disabled={busy} onClick={openPaper}>
            Open or start paper
          </button>
          <p className="wp-note">Debtors and creditors have separate saved files. An unreadable paper stops opening; it is never replaced with a blank one.</p>
        </section>
        {alert}
        <BackupRecovery
          available={api.available}
          inspect={() => api.recovery(kind, client.trim(), yearEnd)}
          restore={(inspected) => api.restore(kind, inspected.paper.client, inspected.paper.yearEnd, inspected.currentToken, inspected.backupToken)}
          describe={backupLine}
          busy={busy}
          errorShown={error !== ''}
          operate={operate}
          onRestored={(saved) => {
            adopt(saved, false);
            setMessage(restoredText);
          }}
        />
        {busy && <p role="status">Working…</p>}
      </main>
    );
  }

  const stages = stagesOf(kind);
  const at = stages.indexOf(stage);
  const next = stages[at + 1];
  const current = paper;

  return (
    <main className="tp-window" data-family="trade" aria-busy={busy}>
      <header className="tp-header">
        <p className="wp-eyebrow">{`LEDVIK AUDIT / ${current.client} / ${displayDate(current.yearEnd)}`}</p>
        <h1>{kindTitle(kind)}</h1>
        <p>Trial balance, days, this year's analysis, the sample, then the procedures. Selection never means testing is complete.</p>
        <div className="tp-actions">
          <button type="button" disabled={busy} onClick={savePaper}>
            Save paper
          </button>
          <button type="button" disabled={busy || unsaved} onClick={reopen}>
            Reopen saved
          </button>
          <button type="button" disabled={busy} onClick={exportExcel}>
            Export Excel
          </button>
          {exportPath !== null && (
            <button type="button" disabled={busy} onClick={revealFolder}>
              Open folder
            </button>
          )}
        </div>
        <p className="tp-status" role="status">
          {statusLine(current, busy, unsaved, message)}
        </p>
        {alert}
      </header>
      {recovery !== null && (
        <section className="tp-card tp-recovery" aria-label="Save recovery">
          <p>A failed save may already have written the file. Check its saved version before retrying. Your responses remain in this window.</p>
          <div className="tp-actions">
            <button type="button" disabled={busy} onClick={checkSaved}>
              Check saved version
            </button>
            <button type="button" disabled={busy} onClick={exportRecoveryCopy}>
              Export unsaved recovery copy
            </button>
          </div>
          {recovery.message !== '' && <p className="tp-recovery-message">{recovery.message}</p>}
        </section>
      )}
      <nav className="tp-stage-bar" aria-label="Stages">
        {stages.map((name) => (
          <button key={name} type="button" aria-current={name === stage ? 'step' : undefined} onClick={() => operations.showStage(name)}>
            {name === 'Ageing & scope' ? "This year's analysis" : name}
          </button>
        ))}
      </nav>
      {(stage !== 'Testing' || party === null) && <p className="tp-guidance">{stageGuidance(stage, kind)}</p>}
      <fieldset className="tp-stage" disabled={busy}>
        {stage === 'Lead' && <LeadStage paper={current} ops={operations} />}
        {stage === 'Ageing & scope' && <AgeingStage paper={current} ops={operations} />}
        {stage === 'Prior-year comparison' && <ComparisonStage paper={current} onChange={edit} operations={comparisonOperations} onGoTo={operations.showStage} onOpenParty={operations.openParty} />}
        {stage === 'Selection' && <SelectionStage paper={current} ops={operations} />}
        {stage === 'Testing' && <TestingStage paper={current} ops={operations} party={party} setParty={setParty} />}
        {stage === 'Unrecorded liabilities' && <LiabilitiesStage paper={current} ops={operations} />}
        <button type="button" disabled={next === undefined} onClick={() => next !== undefined && operations.showStage(next)}>
          {`Continue to ${next === undefined ? 'end of paper' : next === 'Ageing & scope' ? "This year's analysis" : next}`}
        </button>
      </fieldset>
      {currencyFor !== null && currencyFor === current.source?.sha256 && !isCurrencyCode(current.source.report.currency) && (
        <CurrencyDialog
          paper={current}
          onChoose={(code) => edit({ ...paperRef.current!, scope: { ...paperRef.current!.scope, currency: code, confirmed: false } })}
          onCarryOn={() => setCurrencyFor(null)}
        />
      )}
      {busyLabel === 'Reading the age analysis…' && (
        <div className="tp-overlay" role="status">
          Reading the age analysis…
        </div>
      )}
      {closeAsked && (
        <div className="wp-close-veil">
          <section className="wp-close-prompt" role="alertdialog" aria-modal="true" aria-labelledby="tp-close-heading">
            <h2 id="tp-close-heading">Save this paper before closing?</h2>
            <p>
              {busy
                ? 'An operation is still running. Saving stays unavailable until it finishes. Discard closes without waiting, and your unsaved edits stay only in this window until it closes.'
                : 'Changes you have not saved are not on disk. Closing now keeps only the last successful save.'}
            </p>
            <div className="wp-close-actions">
              <button type="button" disabled={busy} onClick={saveAndClose}>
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
      )}
    </main>
  );
}

/** The engagement list with the launch engagement at its top when it is missing. */
function mergeLaunch(list: EngagementChoice[], found: EngagementChoice | null, _shown: EngagementChoice[]): EngagementChoice[] {
  if (found === null || list.some((e) => e.clientName === found.clientName && e.yearEnd === found.yearEnd)) return list;
  return [found, ...list];
}
