// The lease screen: one draft, its checks, compiles and saves, the result
// panel beside (or instead of) the inputs, the timeline of a stored lease,
// and its modification, duplicate and delete actions. Answers of a compile
// that the draft has moved past are dropped by request number.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { DateRefusalScope, useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import type { LeaseCommands } from '../leaseCall';
import { useAppConfig } from '../stores/AppConfigProvider';
import { useCompany } from '../stores/CompanyProvider';
import { useLeaseRegister } from '../stores/LeaseRegisterProvider';
import { ArchiveDeleteModal } from '../deletion/ArchiveDeleteModal';
import { editorLeaseDetail, removalFailureText } from '../deletion/deletion';
import { failureText } from '../failure';
import type { CompileLeaseReply, LeaseCalculationResult, LeaseInput, LeaseModificationPayload, LeaseRegisterView, SchedulePreview } from '../records';
import { LeaseOutputTabs } from '../results/LeaseOutputTabs';
import { NewLeaseIntro } from '../results/NewLeaseIntro';
import { exportReadiness, markNewLeaseIntroSeen, shouldShowNewLeaseIntro } from '../results/outputs';
import { readinessPresentation } from '../results/readiness';
import { defaultLeaseInput, rateBasisLabel, savedPeriodEntry } from '../model/form';
import { LeaseInputForm } from './LeaseInputForm';
import { LeaseModificationDialog, type DerivedRate } from './LeaseModificationDialog';
import type { AdHocPeriodPreview } from '../model/modification';
import {
  copyOfLease,
  duplicateNotice,
  findSavedLease,
  freshScreenState,
  issueFromEngineMessage,
  leaseScreenReducer,
  resultStatusLabel,
  saveErrorFromMessage,
  savedLeaseMissingText,
  validateLeaseDraft,
  type LeaseScreenAction,
  type LeaseScreenState,
  type SaveError,
  type ValidationIssue,
} from './screen';
import { commencementCard, eventCards } from './timeline';
import type { PeriodEntryMode } from '../model/term';

export const schedulePreviewDelayMs = 250;
export const staleNoticeText = 'Inputs changed — recompile to refresh these calculations.';

export interface LeaseScreenProps {
  commands: LeaseCommands;
  leaseId: string | null;
  viewMode?: 'split' | 'full';
  onBackToRegister: () => void;
  onCancel: () => void;
  onLeaseIdChange?: (id: string | null) => void;
  introStorage?: Pick<Storage, 'getItem' | 'setItem'> | null;
  onOpenGuide?: () => void;
  /** Opens the entity prime screen over the form for the lease's entity. */
  onOpenEntityPrime?: () => void;
}

interface SavedNotice {
  leaseId: string;
  leaseNumber: string;
  draftChangedWhileSaving: boolean;
}

/** Moves the focus to an issue's field on the next frame, unless the user moved it meanwhile. */
function focusIssue(issue: ValidationIssue | undefined) {
  if (!issue?.focusTarget) return;
  const before = document.activeElement;
  if (before instanceof HTMLElement && before.id && before.id !== issue.focusTarget) return;
  requestAnimationFrame(() => {
    if (document.activeElement !== before) return;
    const target = document.getElementById(issue.focusTarget!);
    target?.scrollIntoView({ behavior: 'smooth', block: 'center' });
    target?.focus();
  });
}

function withFramework(input: LeaseInput, framework: LeaseInput['framework']): LeaseInput {
  return { ...input, framework };
}

export function LeaseScreen(props: LeaseScreenProps) {
  const { commands, viewMode = 'split' } = props;
  const { defaultCurrency: currency } = useAppConfig();
  const company = useCompany();
  const register = useLeaseRegister();
  const framework = company.activeCompany?.accountingFramework ?? 'fullIfrs';
  const activeCompanyId = company.activeCompany?.id ?? null;

  const [leaseId, setLeaseId] = useState<string | null>(props.leaseId);
  const entry = leaseId ? register.getLease(leaseId) : undefined;
  const [state, setState] = useState<LeaseScreenState>(() => {
    const stored = props.leaseId ? register.getLease(props.leaseId) : undefined;
    return stored ? freshScreenState(withFramework(stored.input, framework), stored.result ? 'current' : 'missing') : freshScreenState(defaultLeaseInput(framework), 'missing');
  });
  const stateRef = useRef(state);
  stateRef.current = state;
  const [shownResult, setShownResult] = useState<LeaseCalculationResult | null>(() => (props.leaseId ? (register.getLease(props.leaseId)?.result ?? null) : null));
  const [solvedRate, setSolvedRate] = useState<number | null>(null);
  // A date field showing a date it refused holds the save.
  const dateRefusals = useDateRefusals();
  const [period, setPeriod] = useState<{ mode: PeriodEntryMode; termText: string }>(() => {
    const stored = props.leaseId ? register.getLease(props.leaseId) : undefined;
    return stored ? savedPeriodEntry(stored.input) : { mode: 'term', termText: '' };
  });
  const [prime, setPrime] = useState(() => {
    const stored = props.leaseId ? register.getLease(props.leaseId) : undefined;
    return stored ? { followEntityPrime: stored.followEntityPrime, primeSpreadPercent: stored.primeSpreadPercent } : { followEntityPrime: true, primeSpreadPercent: 0 };
  });
  const [preview, setPreview] = useState<SchedulePreview | null>(null);
  const [compiling, setCompiling] = useState(false);
  const [statusText, setStatusText] = useState<string | null>(null);
  const [errorText, setErrorText] = useState<string | null>(null);
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  const [saveFailure, setSaveFailure] = useState<SaveError | null>(null);
  const [savedNotice, setSavedNotice] = useState<SavedNotice | null>(null);
  const [duplicateText, setDuplicateText] = useState<string | null>(null);
  const [introDismissed, setIntroDismissed] = useState(false);
  const [modification, setModification] = useState<{ open: boolean; applying: boolean; error: string | null }>({ open: false, applying: false, error: null });
  const [deletion, setDeletion] = useState<{ open: boolean; deleting: boolean; error: string | null }>({ open: false, deleting: false, error: null });
  const revision = useRef(0);
  const request = useRef(0);
  const resultsPane = useRef<HTMLDivElement>(null);
  const inputsPane = useRef<HTMLDivElement>(null);
  const inputsScroll = useRef(0);

  const apply = useCallback((action: LeaseScreenAction) => {
    const next = leaseScreenReducer(stateRef.current, action);
    stateRef.current = next.state;
    setState(next.state);
    return next.effect;
  }, []);

  const draft = state.draft;
  const leaseNumber = draft.contract.leaseNumber.trim();
  const storedInput = entry?.input;

  // ---- Edits -------------------------------------------------------------
  const changeDraft = (next: LeaseInput) => {
    revision.current += 1;
    request.current += 1;
    setCompiling(false);
    setStatusText(null);
    setErrorText(null);
    setIssues([]);
    setSaveFailure(null);
    setSavedNotice(null);
    setDuplicateText(null);
    apply({ type: 'draftChanged', draft: next });
  };

  // ---- Schedule preview ----------------------------------------------------
  useEffect(() => {
    if (!commands.available) return undefined;
    let live = true;
    const timer = setTimeout(() => {
      commands
        .call('preview_schedule', { input: draft })
        .then((reply) => live && setPreview(reply as SchedulePreview))
        .catch(() => live && setPreview(null));
    }, schedulePreviewDelayMs);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [commands, draft]);

  const checkContext = (action: 'compile' | 'save') => ({
    action,
    periodEntry: { mode: period.mode, rawTerm: period.termText },
    existingLeases: register.portfolio?.leases ?? [],
    currentLeaseId: leaseId,
    activeCompanyId,
    followEntityPrime: prime.followEntityPrime,
    entityPrimePercent: company.activeCompany?.entityPrimePercent ?? null,
    entityPrimeAsAt: company.activeCompany?.entityPrimeAsAt ?? null,
  });

  const showIssues = (found: ValidationIssue[]) => {
    setIssues(found);
    apply({ type: 'compileFailed' });
    focusIssue(found.find((i) => i.blocking));
  };

  // ---- Compile ---------------------------------------------------------------
  const compile = async (): Promise<boolean> => {
    const current = stateRef.current.draft;
    const found = validateLeaseDraft(current, checkContext('compile'));
    if (found.length > 0) {
      setErrorText(null);
      showIssues(found);
      return false;
    }
    const mine = ++request.current;
    setCompiling(true);
    setStatusText(null);
    setErrorText(null);
    setIssues([]);
    setSaveFailure(null);
    try {
      const reply = (await commands.call('compile_lease', { input: current })) as CompileLeaseReply;
      if (mine !== request.current) return false;
      setShownResult(reply.result);
      setSolvedRate(reply.solvedImplicitRate ?? null);
      setStatusText(`Calculations updated · ${current.contract.leaseNumber.trim()} · Current`);
      apply({ type: 'compileSucceeded' });
      return true;
    } catch (failure) {
      if (mine !== request.current) return false;
      console.error('Lease compile failed', failure);
      const issue = issueFromEngineMessage(failure, current);
      setErrorText(`${issue.message} ${issue.remedy}`);
      showIssues([issue]);
      return false;
    } finally {
      if (mine === request.current) setCompiling(false);
    }
  };

  const openCalculations = async () => {
    const effect = apply({ type: 'openCalculations' });
    if (effect === 'compileCurrentDraft') {
      if (viewMode === 'full') inputsScroll.current = window.scrollY;
      await compile();
    }
  };
  // The results pane comes into view once the state says so.
  useEffect(() => {
    if (state.screen !== 'results') return;
    if (viewMode === 'split') {
      // Beside the form the pane stays in view (it is sticky): only a pane
      // out of view is brought in, and the form is not scrolled away.
      resultsPane.current?.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
      resultsPane.current?.focus({ preventScroll: true });
      apply({ type: 'backToInputs' });
    }
  }, [state.screen, viewMode, apply]);

  const backToInputs = () => {
    apply({ type: 'backToInputs' });
    requestAnimationFrame(() => window.scrollTo(0, inputsScroll.current));
  };

  // ---- Save --------------------------------------------------------------------
  const save = async () => {
    if (dateRefusals.hold !== null) return;
    const current = stateRef.current.draft;
    const found = validateLeaseDraft(current, checkContext('save'));
    if (found.length > 0) {
      setSaveFailure(null);
      showIssues(found);
      return;
    }
    request.current += 1;
    setCompiling(false);
    setIssues([]);
    setSaveFailure(null);
    setSavedNotice(null);
    const atStart = revision.current;
    try {
      const view: LeaseRegisterView = await register.saveLease(current, activeCompanyId, leaseId, prime);
      const listed = findSavedLease(view.leases, leaseId, activeCompanyId ?? '', current.contract.leaseNumber);
      const saved = listed ? register.getLease(listed.id) : undefined;
      if (!saved || !saved.result) throw new Error(savedLeaseMissingText);
      setLeaseId(saved.id);
      props.onLeaseIdChange?.(saved.id);
      setShownResult(saved.result);
      const number = current.contract.leaseNumber.trim();
      if (revision.current !== atStart) {
        const next = { ...stateRef.current, screen: 'inputs' as const, resultState: 'stale' as const };
        stateRef.current = next;
        setState(next);
        setSavedNotice({ leaseId: saved.id, leaseNumber: number, draftChangedWhileSaving: true });
        setStatusText(`Earlier draft saved · ${number} · Current edits still need to be compiled and saved`);
      } else {
        const next = freshScreenState(withFramework(saved.input, framework), 'current');
        stateRef.current = next;
        setState(next);
        setSavedNotice({ leaseId: saved.id, leaseNumber: number, draftChangedWhileSaving: false });
        setStatusText(`Calculations updated · ${number} · Current`);
      }
    } catch (failure) {
      const mapped = saveErrorFromMessage(failure);
      console.error('Lease save failed', mapped.technicalMessage);
      const issue = issueFromEngineMessage(failure, current);
      if (mapped.code === 'save_failed' && issue.code !== 'compile_failed') {
        setErrorText(`${issue.message} ${issue.remedy}`);
        showIssues([issue]);
      } else {
        setSaveFailure(mapped);
      }
    }
  };

  // ---- Modification -------------------------------------------------------------
  const canModify = !!leaseId && company.isDesktop && !register.isSaving && !modification.applying && draft.contract.startDate !== '';
  const applyModification = async (payload: LeaseModificationPayload) => {
    if (!leaseId) return;
    setModification((m) => ({ ...m, error: null, applying: true }));
    try {
      const modificationArgs = Object.fromEntries(Object.entries(payload).filter(([, v]) => v !== undefined && v !== null)) as unknown as LeaseModificationPayload;
      const view = await register.modifyLease(leaseId, activeCompanyId, modificationArgs);
      const updated = view.leases.some((l) => l.id === leaseId) ? register.getLease(leaseId) : undefined;
      if (updated) {
        const next = freshScreenState(withFramework(updated.input, framework), updated.result ? 'current' : 'missing');
        stateRef.current = next;
        setState(next);
        setShownResult(updated.result);
        setPeriod(savedPeriodEntry(updated.input));
      }
      setModification({ open: false, applying: false, error: null });
    } catch (failure) {
      const text = failure instanceof Error ? `Error: ${failure.message}` : failureText(failure);
      setModification((m) => ({ ...m, applying: false, error: text }));
    }
  };

  // ---- Duplicate and delete -------------------------------------------------------
  const duplicate = () => {
    const original = stateRef.current.draft;
    const copy = copyOfLease(original);
    setLeaseId(null);
    setShownResult(null);
    setSolvedRate(null);
    props.onLeaseIdChange?.(null);
    setCompiling(false);
    setStatusText(null);
    setErrorText(null);
    setIssues([]);
    setSaveFailure(null);
    setSavedNotice(null);
    setPeriod(savedPeriodEntry(copy));
    const next = freshScreenState(copy, 'missing');
    stateRef.current = next;
    setState(next);
    revision.current += 1;
    request.current += 1;
    setDuplicateText(duplicateNotice(original.contract.leaseNumber));
  };
  const confirmDelete = async () => {
    if (!leaseId) return;
    setDeletion({ open: true, deleting: true, error: null });
    try {
      await register.deleteLeaseWithArchive(leaseId, activeCompanyId);
      setDeletion({ open: false, deleting: false, error: null });
      props.onBackToRegister();
    } catch (failure) {
      setDeletion({ open: true, deleting: false, error: removalFailureText(failureText(failure)) });
    }
  };

  // ---- What the panels are given -----------------------------------------------------
  const currentResult = state.resultState === 'current' ? shownResult : null;
  const readiness = useMemo(
    () => exportReadiness(entry?.resultReadiness, entry?.input, entry?.result, draft, currentResult),
    [entry, draft, currentResult],
  );
  const fieldErrors = useMemo(() => {
    const out: Record<string, string> = {};
    for (const issue of issues) if (issue.fieldId && !(issue.fieldId in out)) out[issue.fieldId] = issue.message;
    return out;
  }, [issues]);
  const presentation = entry?.resultReadiness ? readinessPresentation(entry.resultReadiness) : null;
  const recalculateLabel = entry?.resultReadiness?.code === 'contextChanged' && entry.resultReadiness.blocking;
  const busy = compiling || register.isSaving;
  const bottomLocked = register.isSaving || modification.applying || deletion.deleting;
  const showIntro = shouldShowNewLeaseIntro(props.leaseId, props.introStorage ?? null, introDismissed);
  const dismissIntro = () => {
    markNewLeaseIntroSeen(props.introStorage ?? null);
    setIntroDismissed(true);
  };

  const output = (
    <LeaseOutputTabs
      commands={commands}
      input={draft}
      result={currentResult}
      currency={currency}
      compiling={compiling}
      compileError={errorText}
      activeCompanyId={activeCompanyId}
      leaseId={leaseId}
      exportBlockedMessage={readiness.exportBlockedMessage}
      resultStatus={state.resultState}
      onUnavailableAction={() => void compile()}
    />
  );

  const inputs = (
    <div className="lease-screen__inputs" ref={inputsPane}>
      {issues.length > 0 ? (
        <section className="lease-validation" role="alert" aria-label="This lease needs attention">
          <h2>This lease needs attention</h2>
          <p>{`${issues.length} ${issues.length === 1 ? 'blocking item' : 'blocking items'}. Start with: ${issues[0]!.remedy}`}</p>
          <ul>
            {issues.map((issue, i) => (
              <li key={`${issue.code}-${i}`}>
                {issue.focusTarget ? (
                  <button type="button" className="lease-link" onClick={() => focusIssue(issue)}>
                    {issue.message}
                  </button>
                ) : (
                  <span>{issue.message}</span>
                )}{' '}
                <span className="lease-field__hint">{issue.remedy}</span>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {state.resultState === 'stale' ? <p className="lease-callout">{staleNoticeText}</p> : null}
      {duplicateText ? <p className="lease-callout" role="status">{duplicateText}</p> : null}
      {statusText ? (
        <p className="lease-status" role="status">
          {statusText}
          {viewMode === 'full' ? (
            <button type="button" onClick={() => void openCalculations()}>
              Open calculations
            </button>
          ) : null}
        </p>
      ) : null}
      <fieldset className="lease-screen__form" disabled={register.isSaving}>
        <DateRefusalScope refusals={dateRefusals}>
          <LeaseInputForm
            input={draft}
            framework={company.activeCompany?.accountingFramework ?? 'fullIfrs'}
            periodEntryMode={period.mode}
            termMonthsValue={period.termText}
            fieldErrors={fieldErrors}
            isDay1Locked={!!leaseId}
            allowLegacyRateRemediation={!!storedInput && storedInput.financial.rateSource == null}
            solvedImplicitRate={solvedRate}
            schedulePreview={preview}
            followEntityPrime={prime.followEntityPrime}
            primeSpreadPercent={prime.primeSpreadPercent}
            entityPrimePercent={company.activeCompany?.entityPrimePercent ?? null}
            entityPrimeAsAt={company.activeCompany?.entityPrimeAsAt ?? null}
            entityPrimeHistory={company.activeCompany?.entityPrimeHistory ?? []}
            onChange={changeDraft}
            onPeriodEntryModeChange={(mode) => {
              setPeriod((p) => ({ ...p, mode }));
              setIssues([]);
              setSaveFailure(null);
              setSavedNotice(null);
            }}
            onTermMonthsValueChange={(termText) => setPeriod((p) => ({ ...p, termText }))}
            onFollowEntityPrimeChange={(followEntityPrime, primeSpreadPercent) => setPrime({ followEntityPrime, primeSpreadPercent })}
            onRequestSetEntityPrime={() => props.onOpenEntityPrime?.()}
          />
        </DateRefusalScope>
      </fieldset>
      {leaseId ? (
        <section className="lease-timeline" aria-labelledby="lease-timeline-title">
          <h2 id="lease-timeline-title">Timeline &amp; events</h2>
          <p>Day 1 contract terms are locked. Modifications are appended as audit events.</p>
          {canModify ? (
            <button type="button" data-guide-target="lease-add-modification" onClick={() => setModification({ open: true, applying: false, error: null })}>
              Add modification
            </button>
          ) : null}
          <ol className="lease-timeline__cards">
            {[commencementCard(draft, currency), ...eventCards(draft, currency)].map((card, i) => (
              <li key={i} className="lease-timeline__card">
                <strong>{card.title}</strong>
                {card.lines.map((line, n) => (
                  <p key={n}>{line}</p>
                ))}
              </li>
            ))}
          </ol>
        </section>
      ) : null}
      <footer className="lease-screen__footer">
        {savedNotice ? (
          <div className="lease-callout" role="status">
            <p>Lease saved to the local register.</p>
            <p>{`Lease: ${savedNotice.leaseNumber}`}</p>
            {savedNotice.draftChangedWhileSaving ? <p>A previous revision was saved. Your current edits remain unsaved.</p> : null}
            <button type="button" onClick={props.onBackToRegister}>
              Back to register
            </button>
            <button type="button" onClick={() => setSavedNotice(null)}>
              Continue editing
            </button>
            <button type="button" onClick={() => void openCalculations()}>
              Open calculations
            </button>
          </div>
        ) : null}
        {saveFailure ? (
          <div className="lease-callout lease-callout--error" role="alert">
            <p>{saveFailure.message}</p>
            <p>{saveFailure.remedy}</p>
            {saveFailure.technicalMessage && saveFailure.technicalMessage !== saveFailure.message ? (
              <details>
                <summary>What Ledvik reported</summary>
                <p>{saveFailure.technicalMessage}</p>
              </details>
            ) : null}
            {saveFailure.retryable ? (
              <button type="button" onClick={() => void save()}>
                Retry Save
              </button>
            ) : null}
          </div>
        ) : null}
        <div className="lease-actions">
          <button type="button" data-guide-target="lease-compile" disabled={busy} onClick={() => void compile()}>
            {compiling ? 'Compiling…' : 'Compile'}
          </button>
          {viewMode === 'full' ? (
            <button type="button" disabled={busy} onClick={() => void openCalculations()}>
              {state.resultState === 'current' ? 'Open calculations' : 'Compile & open calculations'}
            </button>
          ) : null}
          <button type="button" className="lease-button--primary" data-guide-target="lease-save" disabled={busy || dateRefusals.hold !== null} onClick={() => void save()}>
            {register.isSaving ? 'Saving…' : recalculateLabel ? 'Recalculate & Save' : 'Save Lease'}
          </button>
        </div>
        {dateRefusals.hold !== null ? <p role="alert">{dateRefusals.hold}</p> : null}
        <p className="lease-field__hint">
          {compiling
            ? 'Wait for the current calculation to finish.'
            : register.isSaving
              ? 'Wait for the current save to finish.'
              : 'Save validates and recalculates the current draft before persisting it to your local register.'}
        </p>
      </footer>
    </div>
  );

  return (
    <div className={`lease-screen lease-screen--${viewMode}`}>
      {showIntro ? <NewLeaseIntro onDismiss={dismissIntro} onOpenGuide={props.onOpenGuide} /> : null}
      {presentation || readiness.hasUnsavedPreview ? (
        <p className="lease-saved-status" data-guide-target="lease-result-status">
          {presentation ? (
            <>
              Saved result:{' '}
              <span className={`lease-severity lease-severity--${entry!.resultReadiness.severity}`}>{presentation.label}</span>
              {presentation.blocking ? ` ${presentation.explanation} ${presentation.correctiveAction}` : null}
            </>
          ) : null}
          {readiness.hasUnsavedPreview ? <span> Displayed output: Unsaved preview</span> : null}
        </p>
      ) : null}
      {viewMode === 'split' ? (
        <div className="lease-screen__columns">
          {inputs}
          <div className="lease-screen__results" ref={resultsPane} tabIndex={-1}>
            {output}
          </div>
        </div>
      ) : state.screen === 'inputs' ? (
        inputs
      ) : (
        <div className="lease-screen__results" ref={resultsPane} tabIndex={-1}>
          <header className="lease-screen__results-head">
            <button type="button" onClick={backToInputs}>
              Back to lease inputs
            </button>
            <h2>{`Calculations · ${leaseNumber || 'Untitled lease'}`}</h2>
            <p>{`Result status: ${resultStatusLabel[state.resultState]}`}</p>
          </header>
          {output}
        </div>
      )}
      {state.screen === 'inputs' ? (
        <div className="lease-screen__bar">
          <button type="button" disabled={bottomLocked} onClick={props.onCancel}>
            Cancel
          </button>
          {leaseId ? (
            <>
              <button type="button" disabled={bottomLocked} onClick={duplicate}>
                Duplicate Lease
              </button>
              <button type="button" disabled={bottomLocked} onClick={() => setDeletion({ open: true, deleting: false, error: null })}>
                Delete
              </button>
            </>
          ) : null}
        </div>
      ) : null}
      <LeaseModificationDialog
        open={modification.open}
        originalPayment={draft.financial.paymentAmount}
        originalRate={draft.financial.borrowingRatePercent}
        leaseStartDate={draft.contract.startDate}
        contractEndDate={draft.contract.contractEndDate}
        rateBasisLabel={rateBasisLabel(draft)}
        confirming={modification.applying}
        error={modification.error}
        onCancel={() => {
          if (!modification.applying) setModification({ open: false, applying: false, error: null });
        }}
        onConfirm={(payload) => void applyModification(payload)}
        onDeriveRate={async ({ effectiveDate, newPaymentAmount }) =>
          (await commands.call('derive_modification_rate', { input: stateRef.current.draft, effectiveDate, newPaymentAmount: Number(newPaymentAmount) })) as DerivedRate
        }
        onPreviewAdHocPeriod={async ({ effectiveDate }) => (await commands.call('preview_ad_hoc_period', { input: stateRef.current.draft, effectiveDate })) as AdHocPeriodPreview}
      />
      {deletion.open ? (
        <ArchiveDeleteModal
          detail={editorLeaseDetail(draft.contract.leaseNumber, draft.contract.provider)}
          error={deletion.error}
          running={deletion.deleting}
          onCancel={() => {
            if (!deletion.deleting) setDeletion({ open: false, deleting: false, error: null });
          }}
          onConfirm={() => void confirmDelete()}
        />
      ) : null}
    </div>
  );
}
