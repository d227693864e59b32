// The planner's window: the workflow controller. It holds the open
// engagement, the open section and its project, leads through the three
// views (welcome, engagement, stages) and the five stages, runs every action
// through one busy runner, and watches whether the Engagement Setup moved to
// another client. It calls the native side only through the command API and
// touches no file itself.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { BrandMark } from '@ledvik/ui-shared/brand';
import { BusyOverlay } from '@ledvik/ui-shared/busy';
import { ClientSwitchBanner } from '@ledvik/ui-shared/client';
import { commandApi, type CommandApi } from '../commands';
import { DisclosureOpener } from '../disclosure/MethodDisclosure';
import { EngagementScreen } from '../engagement/EngagementScreen';
import { ExpenseGroupBar, ExpenseGroupsPanel } from '../expenses/ExpenseGroupsPanel';
import { FinaliseStage } from '../finalise/FinaliseStage';
import { ExportStage } from '../handoff/ExportStage';
import { SideModels } from '../model/handoff/exportBuild';
import { AssertionGrid } from '../judgement/AssertionGrid';
import { builtUnitIds } from '../model/method/additions';
import { sectionKeys } from '../model/method/keys';
import { canonicalJson } from '../model/workflow/currency';
import { currentMethodInputs, defaultMethodDraft, draftForWorkingPaper, draftWithInputs, savedMethodDraft } from '../model/method/methodDraft';
import type { MethodDraft, MethodDrafts } from '../model/method/methodInputs';
import { MethodStage } from '../method/MethodStage';
import { PopulationIntro, PopulationPreview } from '../population/PopulationPreview';
import { keptPairResult } from '../model/population/preview';
import { SectionScope } from '../sections/SectionScope';
import { reconciliationScope, samplingCodes as sampledCodes, type PpePlan } from '../model/sections/sectionScope';
import { SamplingGate } from '../trialbalance/SamplingGate';
import { TrialBalanceBlock } from '../trialbalance/TrialBalanceBlock';
import {
  PlannerProvider,
  type AccountEntry,
  type BusyMode,
  type PlannerContextValue,
  type PlannerView,
} from '../planner/plannerContext';
import type { AuditProject, CurrentClient, Engagement, JsonObject } from '../records';
import { busyLines } from '@ledvik/ui-shared/busy/lines';
import { overlayLabel } from '../model/workflow/busyLines';
import { errorLines } from '../model/workflow/errorLines';
import { builtAsEvidenceComes, finalisedSnapshots, runOnShow, SnapshotEvidenceCache } from '../model/handoff/finalisedRun';
import { chosenSharingOutcome, sharingNotice, type HandoffOutcome } from '../model/workflow/sharing';
import { materialityWarning } from '../model/workflow/materiality';
import { headerState } from '../model/workflow/notices';
import { ErrorPanel, LockedStage, Notice, StageHeading, ValidationPanel } from '../components/StagePanel';
import { StageRail } from '../components/StageRail';
import type { ExpenseScopeState } from '../model/expenses/expenseGroups';
import { chooseStage, openingStage, sectionReady, stageOf, stageUnlocked, type StageFacts, type StageId } from '../model/workflow/stages';
import { WelcomeScreen, type LaunchClient } from './WelcomeScreen';
import { reopenedProject } from '../model/workflow/reopenSection';


export const launcherPollMs = 6000;

export const desktopRequired = 'Desktop app required.';
export const desktopRequiredDetail =
  ' Browser mode is read-only and cannot open, calculate, persist, finalise or export client work.';

/** The engagement members the window itself shows. */
interface EngagementHeading {
  entityName: string;
  financialYearEnd: string;
  preparer: string;
}


/** A project command's result, or a bare project where a command gives only that. */
function projectResultOf(value: unknown): { project: AuditProject; validationIssues: JsonObject[]; notice: string } {
  if (isObject(value) && isObject(value.project)) {
    const issues = Array.isArray(value.validationIssues) ? value.validationIssues.filter(isObject) : [];
    return { project: value.project, validationIssues: issues, notice: typeof value.notice === 'string' ? value.notice : '' };
  }
  if (isObject(value)) return { project: value, validationIssues: [], notice: '' };
  throw new Error('The Sample Planner operation could not be completed.');
}

/** What the open commands answer with. */
interface OpenedEngagement {
  engagement: Engagement;
  path: string;
  recoveryNotice?: string | null;
}

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The reading id of a project's saved trial-balance reconciliation, if it has one. */
function readingIdOf(project: AuditProject): string | null {
  const recon = project.trialBalanceReconciliation;
  const reference = isObject(recon) ? recon.readingReference : null;
  return isObject(reference) && typeof reference.readingId === 'string' ? reference.readingId : null;
}

/** A stored PPE plan, or none when its treatment is not one of the two. */
function ppePlanOf(value: unknown): PpePlan | null {
  if (!isObject(value)) return null;
  const treatment = value.treatment;
  if (treatment !== 'exclude-accumulated-depreciation' && treatment !== 'include-accumulated-depreciation') return null;
  const accounts = Array.isArray(value.accounts) ? value.accounts.filter(isObject) : [];
  return {
    treatment,
    accounts: accounts.map((a) => {
      const role = a.role === 'cost' || a.role === 'accumulated-depreciation' ? a.role : '';
      const suggested = a.suggestedRole === 'cost' || a.suggestedRole === 'accumulated-depreciation' ? a.suggestedRole : 'unresolved';
      return {
        accountCode: String(a.accountCode ?? ''),
        accountName: String(a.accountName ?? ''),
        netMovement: String(a.netMovement ?? ''),
        role,
        suggestedRole: suggested,
        confirmed: a.confirmed === true,
      };
    }),
  };
}

/** The launch target as the welcome screen names it; none without a client name. */
function launchClientOf(target: unknown): LaunchClient | null {
  if (!isObject(target) || typeof target.clientName !== 'string' || target.clientName.trim() === '') return null;
  return { clientName: target.clientName, yearEnd: typeof target.yearEnd === 'string' && target.yearEnd !== '' ? target.yearEnd : null };
}

export function PlannerWindow({ api = commandApi }: { api?: CommandApi }) {
  const desktop = api.available;
  const [view, setView] = useState<PlannerView>('welcome');
  const [stage, setStage] = useState<StageId>('project');
  const [engagement, setEngagement] = useState<Engagement | null>(null);
  const [engagementPath, setEngagementPath] = useState<string | null>(null);
  const [project, setProject] = useState<AuditProject | null>(null);
  const [accountId, setSelectedAccountId] = useState<string | null>(null);
  const [purpose, setPurpose] = useState('');
  const [sectionSaved, setSectionSaved] = useState(false);
  const [preview, setPreview] = useState<JsonObject | null>(null);
  const [validationIssues, setValidationIssues] = useState<JsonObject[]>([]);
  const [errors, setErrors] = useState<string[]>([]);
  const [notice, setNoticeState] = useState<{ text: string; warning: boolean } | null>(null);
  /** A line for the user; a warning for a result that is not a success (never drawn as one). */
  const setNotice = useCallback(
    (text: string | null, tone?: 'warning') => setNoticeState(text === null ? null : { text, warning: tone === 'warning' }),
    [],
  );
  const [busy, setBusy] = useState<{ label: string | null; mode: BusyMode } | null>(null);
  const [ledgerReading, setLedgerReading] = useState(false);
  const [launchClient, setLaunchClient] = useState<LaunchClient | null>(null);
  const [sharing, setSharing] = useState<HandoffOutcome | null>(null);
  const [launcherMoved, setLauncherMoved] = useState<CurrentClient | null>(null);
  const [switching, setSwitching] = useState(false);
  const [ledgerView, setLedgerView] = useState<JsonObject | null>(null);
  const [tickedCodes, setTickedCodes] = useState<string[]>([]);
  const [ppePlan, setPpePlan] = useState<PpePlan | null>(null);
  const [methodForm, setMethodForm] = useState<MethodDraft>(defaultMethodDraft);
  const [heldReview, setHeldReview] = useState<JsonObject | null>(null);
  const [finalisedSkippedSides, setFinalisedSkippedSides] = useState<PlannerContextValue['finalisedSkippedSides']>(null);
  const [samplingGate, setSamplingGate] = useState<string | null>(null);
  const [expenseScope, setExpenseScope] = useState<ExpenseScopeState | null>(null);
  const [expenseApproach, setExpenseApproach] = useState<PlannerContextValue['expenseApproach']>(null);
  const ledgerViewKey = useRef<string | null>(null);
  const draftsSet = useRef<MethodDrafts | null>(null);
  const builtUnits = useRef<{ scope: string; ids: Set<string> | null } | null>(null);
  // Each section's last built preview, kept while the section is closed:
  // reopening it with nothing changed (the project, its scope and the method
  // inputs as they were built) shows the preview again. The key is taken at
  // the first drawing after the build.
  const keptPreviews = useRef(
    new Map<string, { key: string | null; preview: JsonObject; held: JsonObject | null; units: Set<string> | null }>(),
  );
  const restoreFor = useRef<string | null>(null);
  const purposeSeen = useRef({ accountId, purpose });
  const busyRef = useRef(false);
  const engagementRef = useRef<Engagement | null>(null);
  engagementRef.current = engagement;
  const projectRef = useRef<AuditProject | null>(null);
  projectRef.current = project;
  const engagementPathRef = useRef<string | null>(null);
  engagementPathRef.current = engagementPath;

  /** Runs one action: busy while it runs, its failure as error lines. */
  const run = useCallback(async (label: string | null, work: () => Promise<void>, mode: BusyMode = 'window') => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy({ label, mode });
    setErrors([]);
    setNotice(null);
    try {
      await work();
    } catch (failure) {
      setErrors(errorLines(failure));
    } finally {
      busyRef.current = false;
      setBusy(null);
    }
  }, []);

  const takeOpened = useCallback((opened: OpenedEngagement, fallbackNotice: string) => {
    setEngagement(opened.engagement);
    setEngagementPath(opened.path);
    setSharing(null);
    setProject(null);
    setView('engagement');
    setLedgerReading(isObject(opened.engagement.ledger));
    setNotice(opened.recoveryNotice && opened.recoveryNotice.trim() !== '' ? opened.recoveryNotice : fallbackNotice);
  }, []);

  // Start-up: which client the window was started for, then that client's engagement.
  useEffect(() => {
    if (!desktop) return;
    let live = true;
    let timer: number | undefined;
    void api
      .launchTarget()
      .then((target) => live && setLaunchClient(launchClientOf(target)), () => undefined)
      .then(() => {
        if (!live) return;
        timer = window.setTimeout(() => {
          void run('Opening this client…', async () => {
            const opened = (await api.openLaunchEngagement()) as OpenedEngagement | null;
            if (live && opened) takeOpened(opened, 'Opened this client from the Ledvik folder.');
          });
        }, 0);
      });
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [api, desktop, run, takeOpened]);

  // The Engagement Setup's current client, now and every few seconds; failures are ignored.
  useEffect(() => {
    if (!desktop) return;
    let live = true;
    const poll = () =>
      api.launcherClientChanged().then(
        (moved) => live && moved && setLauncherMoved(moved),
        () => undefined,
      );
    void poll();
    const timer = window.setInterval(() => void poll(), launcherPollMs);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [api, desktop]);

  // The engagement's ledger view, read again whenever the ledger or the file changes.
  const ledger = isObject(engagement?.ledger) ? (engagement!.ledger as JsonObject) : null;
  const ledgerKey = ledger && engagementPath ? JSON.stringify([ledger.ledgerFingerprint ?? null, ledger.path ?? null, engagementPath]) : null;
  useEffect(() => {
    if (!ledgerKey || !ledger || !engagementPath) {
      // No ledger reference or no saved file: nothing to show.
      ledgerViewKey.current = null;
      setLedgerView(null);
      setLedgerReading(false);
      return;
    }
    if (ledgerViewKey.current === ledgerKey) {
      setLedgerReading(false);
      return;
    }
    let live = true;
    setLedgerReading(true);
    const timer = window.setTimeout(() => {
      api.getEngagementLedgerView(ledger, engagementPath).then(
        (view) => {
          if (!live) return;
          ledgerViewKey.current = ledgerKey;
          setLedgerView(isObject(view) ? view : null);
        },
        (failure: unknown) => live && setErrors(errorLines(failure)),
      ).finally(() => live && setLedgerReading(false));
    }, 0);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
    // The key stands for the ledger and the path.
  }, [api, ledgerKey]);

  // The side models of the run on show, kept by the evidence each was built from.
  const sideModels = useMemo(() => new SideModels(), []);
  // The evidence of each snapshot of the run on show, fetched one at a time; each answer's side is
  // built as it comes and only the lighter evidence kept, before the next is asked for.
  const evidenceCache = useMemo(
    () => new SnapshotEvidenceCache(sideModels.evidenceSource((p, id, held) => api.snapshotEvidence(p, id, held)), builtAsEvidenceComes(sideModels)),
    [api, sideModels],
  );
  const [, setEvidenceSeen] = useState(0);
  const shownRun = runOnShow(project);
  const runKey = JSON.stringify([project?.projectId ?? null, shownRun.map((s) => s.snapshotFingerprint ?? null)]);
  useEffect(() => {
    if (!desktop || !project || shownRun.length === 0) return;
    let live = true;
    void evidenceCache.request(project, shownRun, () => live && setEvidenceSeen((n) => n + 1));
    return () => {
      live = false;
    };
    // The key stands for the project and the run's snapshots.
  }, [evidenceCache, runKey, desktop]);
  // Asks for the evidence of the run a project about to be on show has, ahead of the commands that
  // store it: the evidence reads only the project and its snapshot ids.
  const askRunEvidence = (next: AuditProject) => {
    const run = runOnShow(next);
    if (desktop && run.length > 0) void evidenceCache.request(next, run, () => setEvidenceSeen((n) => n + 1));
  };

  // The method inputs the form makes now; the very inputs last put in while they still match, so a
  // step that put them in can tell they are unchanged.
  const method = useMemo(
    () => currentMethodInputs(project, methodForm, purpose, draftsSet.current),
    [project, methodForm, purpose],
  );

  // The method draft follows a change of the open section's working paper.
  useEffect(() => {
    const seen = purposeSeen.current;
    purposeSeen.current = { accountId, purpose };
    if (seen.accountId === accountId && seen.purpose !== purpose) setMethodForm((form) => draftForWorkingPaper(form, purpose));
  }, [accountId, purpose]);

  // The page starts at the top of every stage.
  useEffect(() => {
    window.scrollTo(0, 0);
  }, [stage]);

  const snapshots = finalisedSnapshots(project);
  const facts: StageFacts = useMemo(
    () => ({
      project: project ? { status: String(project.status ?? ''), finalisedSnapshots: snapshots.length } : null,
      sectionReady: sectionReady(purpose, sectionSaved),
      engagementHasLedger: Boolean(engagement?.ledger),
      previewHeld: preview !== null,
    }),
    [project, snapshots.length, purpose, sectionSaved, engagement, preview],
  );

  const onChooseStage = (target: StageId) => {
    const choice = chooseStage(target, facts, busyRef.current);
    if (choice.kind === 'ignored') return;
    if (choice.kind === 'back-to-scope') {
      setStage('project');
      window.requestAnimationFrame(() => document.getElementById('section-purpose')?.focus());
      return;
    }
    setStage(choice.stage);
  };

  const openLaunchClient = () =>
    run('Opening this client…', async () => {
      const opened = (await api.openLaunchEngagement()) as OpenedEngagement | null;
      if (opened) takeOpened(opened, 'Opened this client from the Ledvik folder.');
      else setNotice('No client paper came from the Ledvik folder. Create an engagement or open a file instead.');
    });

  /** Makes the engagement current and saves it (asking where when it has no file yet); gives its path. */
  const saveEngagement = async (next: Engagement, readingId: string | null = null): Promise<string> => {
    setEngagement(next);
    engagementRef.current = next;
    const saved = await api.saveEngagement(next, engagementPathRef.current, 'audit-engagement.json');
    if (saved === null || saved === undefined) throw new Error('The engagement was not saved. Retry before continuing.');
    const path =
      typeof saved === 'string' ? saved : isObject(saved) && typeof saved.path === 'string' ? saved.path : engagementPathRef.current!;
    engagementPathRef.current = path;
    setEngagementPath(path);
    setSharing(chosenSharingOutcome(saved, readingId));
    return path;
  };

  /** Stores the project in its account and saves the engagement. */
  const storeProject = async (accountId: string, next: AuditProject): Promise<void> => {
    const current = engagementRef.current;
    if (!current || !engagementPath) return;
    const placed = (await api.setAccountProject(current, accountId, next)) as Engagement;
    await saveEngagement(placed, readingIdOf(next));
  };

  const retrySharing = (outcome: HandoffOutcome) =>
    run(null, async () => {
      if (!engagementPath) throw new Error('Open an engagement before continuing.');
      const retried = (await api.retryTrialBalanceSharing(engagementPath, outcome.readingId)) as HandoffOutcome;
      setSharing(retried);
    });

  const openAccount = (account: AccountEntry) =>
    run(null, async () => {
      const current = engagementRef.current;
      if (!current) throw new Error('Open an engagement before continuing.');
      const heading = current.details as EngagementHeading;
      const preparer = heading.preparer === 'Not recorded' ? '' : heading.preparer;
      setPreview(null);
      restoreFor.current = null;
      let next: AuditProject;
      let issues: JsonObject[] = [];
      let message: string | null;
      let landing: StageId;
      if (account.project) {
        const reopened = await reopenedProject(account.project, current, preparer, {
          syncEngagementFacts: async (p, e, who) => projectResultOf(await api.syncEngagementFacts(p, e, who)),
          storeProject: async (p) => {
            askRunEvidence(p);
            await storeProject(account.accountId, p);
          },
        });
        next = reopened.project;
        issues = reopened.validationIssues;
        if (next === account.project) askRunEvidence(next);
        const saved = isObject(next.details) && typeof next.details.purpose === 'string' ? next.details.purpose : '';
        setPurpose(saved);
        setSectionSaved(saved.trim() !== '');
        message = `${account.accountName} reopened where it was left.`;
        landing = openingStage({ forceScope: false, finalisedSnapshots: finalisedSnapshots(next).length, readyExpenseGroup: false });
      } else {
        const resolved = await api.resolveAccountFacts(current, account.accountId);
        const created = projectResultOf(
          await api.createProject({
            projectId: account.accountId,
            details: {
              glSourceDescription: 'Recorded general ledger supplied by management',
              accountOrCycle: account.accountName,
              auditObjective: account.auditObjective ?? '',
              completenessPopulationDescription: null,
            },
            engagement: resolved,
            actor: preparer,
          }),
        );
        next = created.project;
        issues = created.validationIssues;
        await storeProject(account.accountId, next);
        setPurpose('');
        setSectionSaved(false);
        message = created.notice || null;
        landing = 'project';
      }
      setProject(next);
      setValidationIssues(issues);
      setSelectedAccountId(account.accountId);
      setTickedCodes(Array.isArray(account.glAccountCodes) ? [...account.glAccountCodes] : []);
      setPpePlan(ppePlanOf(account.ppePlan));
      setMethodForm(savedMethodDraft(next));
      setHeldReview(null);
      setFinalisedSkippedSides(null);
      setStage(landing);
      setNotice(message);
      setView('stages');
      restoreFor.current = account.accountId;
    });

  const openEngagementFile = () =>
    run('Opening the engagement…', async () => {
      const opened = (await api.openEngagement()) as OpenedEngagement | null;
      if (opened) takeOpened(opened, 'Engagement opened.');
    });

  const switchToLauncherClient = async (client: CurrentClient) => {
    setSwitching(true);
    try {
      await api.adoptLauncherClient(client);
      setLauncherMoved(null);
      window.location.reload();
    } catch (failure) {
      setErrors(errorLines(failure));
    } finally {
      setSwitching(false);
    }
  };

  const isBusy = busy !== null;
  const shareNote = sharingNotice(sharing);
  const overlayShown = (busy !== null && busy.mode === 'window') || ledgerReading;
  const currentStage = stageOf(stage);
  const latestSnapshot = snapshots.length > 0 ? snapshots[snapshots.length - 1]! : null;
  const warning = materialityWarning(latestSnapshot, engagement);

  const ledgerCodes = useMemo(() => {
    const rows = ledgerView && Array.isArray(ledgerView.accounts) ? ledgerView.accounts.filter(isObject) : [];
    return rows.map((row) => String(row.accountCode ?? '')).filter((code) => code !== '');
  }, [ledgerView]);
  const reconciliationCodes = reconciliationScope(tickedCodes, ledgerCodes);
  const samplingCodes = sampledCodes(purpose, tickedCodes, ppePlan);
  const scopeNow = sectionKeys({
    engagementPath, engagement, project, accountId, purpose, reconciliationCodes, samplingCodes, ppePlan,
  }).scope;
  // What a built preview depends on: the scope, the method inputs and the project as it stood.
  const history = project && Array.isArray(project.history) ? project.history : [];
  const previewKey = canonicalJson([
    scopeNow,
    method.drafts,
    project ? [project.projectId ?? null, project.revision ?? null, project.status ?? null, history.length, history.at(-1) ?? null] : null,
  ]);
  useEffect(() => {
    if (!accountId) return;
    const kept = keptPreviews.current.get(accountId);
    if (!kept) return;
    if (preview !== null && kept.key === null) {
      kept.key = previewKey;
      kept.held = heldReview;
    } else if (preview === null && restoreFor.current === accountId && kept.key === previewKey) {
      restoreFor.current = null;
      builtUnits.current = { scope: scopeNow, ids: kept.units };
      setPreview(kept.preview);
      setHeldReview(kept.held);
    }
  });
  const context: PlannerContextValue = {
    api,
    desktop,
    busy: isBusy,
    busyLabel: busy?.label ?? null,
    run,
    setBusyLabel: (label) => setBusy((running) => (running ? { ...running, label } : running)),
    setErrors,
    setNotice,
    view,
    setView,
    stage,
    goToStage: setStage,
    engagement,
    engagementPath,
    setEngagement: (next) => {
      engagementRef.current = next;
      setEngagement(next);
    },
    setEngagementPath: (path) => {
      engagementPathRef.current = path;
      setEngagementPath(path);
    },
    saveEngagement,
    currentEngagement: () => engagementRef.current,
    ledgerView,
    takeOpened,
    openEngagementFile,
    openLaunchClient,
    openAccount,
    accountId,
    project,
    currentProject: () => projectRef.current,
    setProject: (next) => {
      projectRef.current = next;
      setProject(next);
    },
    setValidationIssues,
    sideModels,
    runEvidence: (snapshot) => (project ? evidenceCache.get(project, snapshot) : undefined),
    awaitRunEvidence: (forProject, snapshots, onEach) => evidenceCache.evidence(forProject, snapshots, onEach),
    replaceRunEvidence: (snapshot, was, now) => {
      // Drawn again, so that no screen holds on to what was replaced.
      if (project && evidenceCache.replace(project, snapshot, was, now)) setEvidenceSeen((n) => n + 1);
    },
    storeProject,
    purpose,
    setPurpose,
    sectionSaved,
    setSectionSaved,
    tickedCodes,
    setTickedCodes,
    ppePlan,
    setPpePlan,
    reconciliationCodes,
    samplingCodes,
    drafts: method.drafts,
    setDrafts: (next) => {
      draftsSet.current = next;
      const whole = method.drafts.samplingPlan !== null;
      setMethodForm((form) => draftWithInputs(form, next, whole ? 'all' : 'method'));
    },
    methodForm,
    setMethodForm,
    methodRefusal: method.refusal,
    preview,
    setPreview: (next) => {
      // The built unit ids are taken now: the build is kept without its units.
      if (next) builtUnits.current = { scope: scopeNow, ids: builtUnitIds(next) };
      setPreview(next ? keptPairResult(next) : null);
      restoreFor.current = null;
      if (accountId === null) return;
      if (next) keptPreviews.current.set(accountId, { key: null, preview: keptPairResult(next), held: null, units: builtUnitIds(next) });
      else keptPreviews.current.delete(accountId);
    },
    builtUnitIds: () => (builtUnits.current?.scope === scopeNow ? builtUnits.current.ids : null),
    heldReview,
    setHeldReview,
    finalisedSkippedSides,
    setFinalisedSkippedSides,
    samplingGate,
    setSamplingGate,
    expenseScope,
    setExpenseScope,
    expenseApproach,
    setExpenseApproach,
  };

  return (
    <PlannerProvider value={context}>
    <SamplingGate />
    <div className="planner-window">
      <a className="skip-link" href="#planner-stage-panel">
        Skip to current stage
      </a>
      <header className="planner-header">
        <div className="brand">
          <BrandMark />
          <span className="planner-mark">
            <span className="planner-mark__suite">Ledvik Tools</span>
            <span className="planner-mark__product">Sample Planner</span>
          </span>
        </div>
        <div className="planner-header__side">
          {view === 'stages' && (
            <button type="button" className="planner-button" disabled={isBusy} onClick={() => setView('engagement')}>
              Engagement
            </button>
          )}
          {view === 'engagement' && project && (
            <button type="button" className="planner-button" disabled={isBusy} onClick={() => setView('stages')}>
              Back to account
            </button>
          )}
          <span className="planner-header__state" data-testid="planner-state">
            {headerState(
              project ? { status: String(project.status ?? ''), revision: Number(project.revision ?? 0) } : null,
              engagement !== null,
            )}
          </span>
        </div>
      </header>

      {!desktop && (
        <p className="planner-desktop-required" role="note">
          <strong>{desktopRequired}</strong>
          {desktopRequiredDetail}
        </p>
      )}

      {launcherMoved && (
        <ClientSwitchBanner
          client={launcherMoved}
          switching={switching}
          busy={isBusy}
          stillShowing="the account you opened"
          onStay={() => setLauncherMoved(null)}
          onSwitch={() => void switchToLauncherClient(launcherMoved)}
        />
      )}

      {view === 'welcome' && (
        <main id="planner-stage-panel" className="planner-main" tabIndex={-1}>
          <ErrorPanel lines={errors} />
          <Notice text={notice?.text ?? null} warning={notice?.warning === true} />
          <WelcomeScreen
            launchClient={launchClient}
            openingLaunchClient={busy?.label === 'Opening this client…'}
            busy={isBusy}
            desktop={desktop}
            onOpenLaunchClient={() => void openLaunchClient()}
            onCreate={() => setView('engagement')}
            onOpenFile={() => void openEngagementFile()}
          />
        </main>
      )}

      {view === 'engagement' && (
        <main id="planner-stage-panel" className="planner-main" tabIndex={-1}>
          <ErrorPanel lines={errors} />
          <Notice text={notice?.text ?? null} warning={notice?.warning === true} />
          <EngagementScreen />
        </main>
      )}

      {view === 'stages' && (
        <div className="planner-workspace">
          <StageRail current={stage} facts={facts} busy={isBusy} onChoose={onChooseStage} />
          <main id="planner-stage-panel" className="planner-main planner-stage-panel" tabIndex={-1}>
            <ErrorPanel lines={errors} />
            <Notice text={notice?.text ?? null} warning={notice?.warning === true} />
            {shareNote && sharing && (
              <div className="planner-sharing" role="status">
                <p>{shareNote.text}</p>
                {shareNote.detail && <p>{shareNote.detail}</p>}
                {shareNote.retry && (
                  <button type="button" className="planner-button" disabled={isBusy} onClick={() => void retrySharing(sharing)}>
                    Retry sharing trial balance
                  </button>
                )}
              </div>
            )}
            <ValidationPanel issues={validationIssues} />
            <ExpenseGroupBar />
            {stageUnlocked(stage, facts) ? (
              <section className="planner-stage" aria-label={currentStage.label}>
                <StageHeading stage={currentStage} />
                {stage === 'project' && (
                  <>
                    <SectionScope />
                    <AssertionGrid />
                    <ExpenseGroupsPanel />
                  </>
                )}
                {stage === 'risk' && <MethodStage />}
                {stage === 'population' && (
                  <>
                    <PopulationIntro />
                    <TrialBalanceBlock />
                    <PopulationPreview />
                  </>
                )}
                {stage === 'finalise' && warning && (
                  <div className="planner-warning" role="note">
                    <p className="planner-warning__title">{warning.heading}</p>
                    <p>{warning.changes}</p>
                    <p>{warning.advice}</p>
                  </div>
                )}
                {stage === 'finalise' && <FinaliseStage />}
                {stage === 'export' && (
                  <>
                    <ExportStage />
                    <DisclosureOpener />
                  </>
                )}
              </section>
            ) : (
              <LockedStage stage={currentStage} />
            )}
          </main>
        </div>
      )}

      <BusyOverlay label={overlayShown ? overlayLabel(busy?.label ?? null, ledgerReading) : null} tips={busyLines} />
    </div>
    </PlannerProvider>
  );
}
