// The opening-balance page: the one screen on which an engagement's setup
// paper is worked. It opens the paper, shows the engagement and its two
// sources, holds the envelope panels (year end, comparison date, engagement
// details) and the exact-comparison panel, and hosts the four stages of the
// work as tabs and the import overlay. It owns the paper on the screen: the
// hosted screens get its parts from here and hand changes back through the
// page's save actions, each of which sends the whole paper in one save.

import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { todayLocal } from '@ledvik/ui-shared/loan-model';
import type { MappingPaper } from '@ledvik/ui-shared/opening-balance';
import type { SetupPaper } from '../records';
import type { ClosingPaper, ExplanationPaper, JournalReviews, MovementPaper, ProcedurePaper } from '../sections/records';
import {
  effectiveOverride,
  hasStoredSource,
  setComparativeBasis,
  setEngagementType,
  setPriorAuditStatus,
  setPriorClosingDate,
  setYearEndBox,
} from './envelope';
import { ModalDialog } from '../dialogs/ModalDialog';
import { EXACT_EXPORT_FAILED, EXACT_EXPORTED, exportExactComparison, exportWorkingPaper } from '../export/exportFlow';
import type { OpeningExportService } from '../export/exportService';
import { ExactComparisonPanel, SourceChip } from './SourcePanels';
import { goOn, isGuarded, navigate as move, startNavigation, stay, type Moved, type PageView, type Target } from './navigation';
import { dayAfter, draftOf, pageDate, ROLE, sourceOf, type Side, type StoredDraft, type StoredSource } from '../paper/paperParts';
import { acceptSourceCarryingWork, sourceReplacementNotice, type ReplacementNotice } from '../explanations/replacement';
import {
  closingIntoPaper,
  explanationIntoPaper,
  journalReviewsIntoPaper,
  mappingIntoPaper,
  movementIntoPaper,
  paperMappingCurrent,
  procedureIntoPaper,
  saveReviewDraftIntoPaper,
  type ShapedSave,
} from '../paper/saveActions';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useHeldWork } from '../dialogs/heldWork';

export type { PageView };

/** The engagement the page is on. */
export interface SetupContext {
  root: string;
  clientName: string;
  yearEnd: string;
  /** The preparer named for the engagement's papers, when one is kept. */
  preparer?: string;
}

/** What the page shows of its paper's session. */
export interface SetupState {
  busy: boolean;
  saving: boolean;
  paper: SetupPaper | null;
  dirty: boolean;
  error: string;
  status: string;
  /** The damaged file the load met, while no way on is chosen. */
  damage?: { kind: 'setup' | 'engagement'; file: string; backup: string | null } | null;
}

/** The paper's session over loads, edits and saves (the window shell makes it from the setup commands). */
export interface PageSession {
  load(context: SetupContext): Promise<void>;
  edit(change: (paper: SetupPaper) => SetupPaper): void;
  save(statusLine: string): Promise<boolean>;
  saveShaped(shape: (paper: SetupPaper) => ShapedSave | null): Promise<boolean>;
  /** A way on from a damaged setup paper that keeps it. */
  recover?(fromBackup: boolean): Promise<boolean>;
  close(): void;
}

/** The setup commands as the page reaches them. */
export interface PageSetup {
  /** Whether the desktop commands are there. */
  readonly available: boolean;
  /** A new session whose every state is handed to `onChange`. */
  openSession(onChange: (state: SetupState) => void): PageSession;
}

/** The page's save actions as the hosted screens call them; each answers whether the save succeeded. */
export interface PageSaveActions {
  acceptSource(source: StoredSource): Promise<boolean>;
  saveReviewDraft(draft: StoredDraft): Promise<boolean>;
  saveMapping(mapping: MappingPaper): Promise<boolean>;
  saveExplanation(explanation: ExplanationPaper): Promise<boolean>;
  saveClosing(closing: ClosingPaper): Promise<boolean>;
  saveMovementReview(movement: MovementPaper): Promise<boolean>;
  saveProcedure(procedure: ProcedurePaper): Promise<boolean>;
  saveJournalReviews(reviews: JournalReviews): Promise<boolean>;
  /** Exports the working paper for the procedure on screen (path, or null when cancelled); absent outside the desktop app. */
  exportWorkingPaper?: (procedure: ProcedurePaper) => Promise<string | null>;
}

/** What every hosted stage screen is given; a screen with pending work answers the leave request with go on or stay. */
export interface StageScreenProps {
  context: SetupContext;
  /** Today's local date, "YYYY-MM-DD". */
  today: string;
  paper: SetupPaper;
  saving: boolean;
  /** Whether imports are possible: the desktop commands and no save running. */
  canImport: boolean;
  actions: PageSaveActions;
  leaveRequest: number;
  onGoOn(): void;
  onStay(): void;
  /** Opens the import overlay for a side. */
  openImport(side: Side): void;
  /** Records lines for the explanation workspace and goes to "2 Differences". */
  reviewLines(lines: string[]): void;
  /** The lines handed over from the worksheet, if any. */
  explainLines: string[];
  analyseIncome: boolean;
  setAnalyseIncome(on: boolean): void;
  /** Answers given on the retained-earnings screens, kept while both sources stay the same. */
  closingAnswers: Record<string, unknown>;
  setClosingAnswers(answers: Record<string, unknown>): void;
  /** Goes to another view of the page (the retained-earnings sub-navigation). */
  navigate(view: PageView): void;
}

/** What the import overlay's screen is given. */
export interface ImportScreenProps {
  role: string;
  context: SetupContext;
  priorClosingDate: string;
  acceptedSource: StoredSource | null;
  savedDraft: StoredDraft | null;
  alert: string;
  acceptSource(source: StoredSource): Promise<boolean>;
  /** What accepting the source would drop and keep of the work on the one it replaces. */
  replacementNotice(source: StoredSource): ReplacementNotice;
  saveReviewDraft(draft: StoredDraft): Promise<boolean>;
  close(): void;
  checkSetup(): void;
  /** Whether the screen fills the window rather than overlaying the page. */
  fullScreen: boolean;
  setFullScreen(on: boolean): void;
}

/** The screens the page hosts; a stage without its screen shows that it is not available yet. */
export interface OpeningScreens {
  reconciliation?: (props: StageScreenProps) => ReactNode;
  explain?: (props: StageScreenProps) => ReactNode;
  closing?: (props: StageScreenProps) => ReactNode;
  closingDetail?: (props: StageScreenProps) => ReactNode;
  movements?: (props: StageScreenProps) => ReactNode;
  procedures?: (props: StageScreenProps) => ReactNode;
  importScreen?: (props: ImportScreenProps) => ReactNode;
  /** Whether the closing-basis review of the two sources can be formed (both sources present without it). */
  closingReviewFormed?: (paper: SetupPaper) => boolean;
  /** Whether the closing-basis state allows movements. */
  canSuggestMovements?: (paper: SetupPaper) => boolean;
}

interface Props {
  context: SetupContext;
  setup: PageSetup;
  /** Returns to the audit tools. */
  onBack(): void;
  screens?: OpeningScreens;
  /** Writes exported workbooks through the desktop app. */
  exporter?: OpeningExportService;
}

const TABS: { id: string; number: string; name: string; view: PageView; views: PageView[] }[] = [
  { id: 'reconciliation', number: '1', name: 'Compare', view: 'reconciliation', views: ['reconciliation'] },
  { id: 'explain', number: '2', name: 'Differences', view: 'explain', views: ['explain'] },
  { id: 'adjustments', number: '3', name: 'Retained earnings', view: 'closing', views: ['closing', 'closingDetail', 'movements'] },
  { id: 'procedures', number: '4', name: 'Journals and results', view: 'procedures', views: ['procedures'] },
];

const SAVING = 'This engagement is saving. Wait for it to finish, then continue.';
const NOT_AVAILABLE = 'This stage is not available in this version yet. Nothing was changed.';
const CHECK_SETUP = 'Check the audit year and comparison date above. To use a different client year, return to Audit tools and select the correct engagement.';

const ENGAGEMENT_TYPES: [string, string][] = [
  ['', 'Not yet recorded'],
  ['initial', 'Initial audit'],
  ['continuing', 'Continuing audit'],
];
const AUDIT_STATUSES: [string, string][] = [
  ['', 'Not yet recorded'],
  ['audited', 'Audited'],
  ['unaudited', 'Unaudited — manual evidence route'],
];
const COMPARATIVE_BASES: [string, string][] = [
  ['', 'Not yet recorded'],
  ['as-reported', 'No — as reported in the signed statements'],
  ['restated', 'Yes — restated (keep the restatement evidence)'],
  ['unknown', 'Not yet confirmed'],
];

const idle: SetupState = { busy: false, saving: false, paper: null, dirty: false, error: '', status: '' };

export function OpeningBalanceScreen({ context, setup, onBack, screens = {}, exporter }: Props) {
  const sessionRef = useRef<PageSession | null>(null);
  const [state, setState] = useState<SetupState>(idle);
  // The session's state as it last changed, for work that spans a save.
  const latestState = useRef<SetupState>(idle);
  const [nav, setNav] = useState(startNavigation);
  const view = nav.view;
  const setView = (v: PageView) => setNav((n) => ({ ...n, view: v }));
  const [explainLines, setExplainLines] = useState<string[]>([]);
  const [overlay, setOverlay] = useState<Side | null>(null);
  const [importFull, setImportFull] = useState(false);
  const [detailsOpen, setDetailsOpen] = useState(false);
  const [analyseIncome, setAnalyseIncome] = useState(false);
  const [closingAnswers, setClosingAnswers] = useState<Record<string, unknown>>({});
  const [unsavedOpen, setUnsavedOpen] = useState(false);
  const [notice, setNotice] = useState('');

  const { root, clientName, yearEnd } = context;
  useEffect(() => {
    const session = setup.openSession((next) => {
      latestState.current = next;
      setState(next);
    });
    sessionRef.current = session;
    setNav((n) => ({ ...n, view: 'reconciliation', pending: null }));
    setOverlay(null);
    setNotice('');
    void session.load({ root, clientName, yearEnd });
    return () => session.close();
  }, [setup, root, clientName, yearEnd]);

  const paper = state.paper;
  const saving = state.saving;
  const available = setup.available;
  const prior = paper ? sourceOf(paper, 'prior') : null;
  const client = paper ? sourceOf(paper, 'client') : null;

  // The retained-earnings answers last while both sources keep their identity.
  const sourcesKey = `${prior ? `${prior.byteFingerprint}:${prior.sourceRevision}` : '-'}|${client ? `${client.byteFingerprint}:${client.sourceRevision}` : '-'}`;
  const answersKey = useRef(sourcesKey);
  if (answersKey.current !== sourcesKey) {
    answersKey.current = sourcesKey;
    if (Object.keys(closingAnswers).length > 0) setClosingAnswers({});
  }

  const edit = (change: (paper: SetupPaper) => SetupPaper) => sessionRef.current?.edit(change);
  // A save's own lines take the place of the setup check's notice.
  const shapedSave = useCallback((shape: (paper: SetupPaper) => ShapedSave | null) => {
    setNotice('');
    return sessionRef.current?.saveShaped(shape) ?? Promise.resolve(false);
  }, []);

  const bothSources = prior !== null && client !== null;
  const mappingCurrent = paper !== null && paperMappingCurrent(paper);
  const reviewFormed = paper !== null && bothSources && (screens.closingReviewFormed ? screens.closingReviewFormed(paper) : true);
  const movementsAllowed = paper !== null && Boolean(screens.canSuggestMovements?.(paper));

  const guarded = isGuarded(view, {
    hosted: screens[view] !== undefined,
    bothSources,
    mappingCurrent,
    closingReviewFormed: reviewFormed,
    hasClosing: paper !== null && paper.closing !== undefined && paper.closing !== null,
  });

  const leave = () => {
    if (saving) return;
    if (state.dirty) setUnsavedOpen(true);
    else onBack();
  };
  const apply = (moved: Moved) => {
    setNav(moved.nav);
    if (moved.leave) leave();
  };
  const navigate = (target: Target) => apply(move(nav, target, guarded));
  const onGoOn = () => apply(goOn(nav));
  const onStay = () => setNav(stay(nav));

  const chooseTab = (tab: (typeof TABS)[number]) => {
    if (saving || tab.views.includes(view)) return;
    if (tab.id === 'explain') setExplainLines([]);
    navigate(tab.view);
  };

  const acceptSource = async (source: StoredSource) => {
    const saved = await shapedSave((p) => acceptSourceCarryingWork(p, source));
    if (saved) {
      setOverlay(null);
      setView('reconciliation');
      setExplainLines([]);
    }
    return saved;
  };
  const actions: PageSaveActions = {
    acceptSource,
    saveReviewDraft: (draft) => shapedSave((p) => saveReviewDraftIntoPaper(p, draft)),
    saveMapping: (mapping) => shapedSave((p) => mappingIntoPaper(p, mapping)),
    saveExplanation: (explanation) => shapedSave((p) => explanationIntoPaper(p, explanation)),
    saveClosing: (closing) => shapedSave((p) => closingIntoPaper(p, closing)),
    saveMovementReview: (movement) => shapedSave((p) => movementIntoPaper(p, movement)),
    saveProcedure: (procedure) => shapedSave((p) => procedureIntoPaper(p, procedure)),
    saveJournalReviews: (reviews) => shapedSave((p) => journalReviewsIntoPaper(p, reviews)),
    ...(exporter?.available
      ? {
          exportWorkingPaper: (procedure: ProcedurePaper) =>
            exportWorkingPaper(
              {
                context,
                current: () => latestState.current,
                saveProcedure: (next) => shapedSave((p) => procedureIntoPaper(p, next)),
              },
              exporter,
              procedure,
            ),
        }
      : {}),
  };
  const exportExact = async () => {
    if (!exporter) return;
    setNotice('');
    try {
      const path = await exportExactComparison(
        { context, current: () => latestState.current, save: () => shapedSave((p) => ({ paper: p, message: '' })) },
        exporter,
      );
      if (path) setNotice(EXACT_EXPORTED);
    } catch (reason) {
      setNotice(reason instanceof Error && reason.message !== '' ? reason.message : EXACT_EXPORT_FAILED);
    }
  };
  const saveAsShown = (message: string) => {
    setNotice('');
    return sessionRef.current?.save(message) ?? Promise.resolve(false);
  };

  useHeldWork(state.dirty || saving, () => saveAsShown(''));

  // ---- Header ------------------------------------------------------------------

  const override = paper !== null && effectiveOverride(paper);
  const sourceStored = paper !== null && hasStoredSource(paper);
  const yearEndReason = !paper
    ? ''
    : sourceStored
      ? 'The comparison date is fixed while imported files are saved. The year-end box stays off until those files are removed.'
      : saving
        ? 'This engagement is saving. Change the year-end when the save finishes.'
        : '';
  const draftReason = saving
    ? 'This engagement is saving. Save the draft when that finishes.'
    : !available
      ? 'Saving a draft needs the desktop app. Open Opening balances from the engagement setup on this computer.'
      : '';
  const canImport = available && !saving;
  const canSaveEdits = available && !saving && state.dirty;

  const stageProps = (): StageScreenProps => ({
    context,
    today: todayLocal(),
    paper: paper as SetupPaper,
    saving,
    canImport,
    actions,
    leaveRequest: nav.leaveRequest,
    onGoOn,
    onStay,
    openImport: (side) => setOverlay(side),
    reviewLines: (lines) => {
      setExplainLines(lines);
      setView('explain');
    },
    explainLines,
    analyseIncome,
    setAnalyseIncome,
    closingAnswers,
    setClosingAnswers,
    navigate: (v) => navigate(v),
  });

  const stage = () => {
    if (!paper) return null;
    const host = (v: PageView) => {
      const screen = screens[v];
      return screen ? screen(stageProps()) : <p className="stage-missing">{NOT_AVAILABLE}</p>;
    };
    if (view === 'reconciliation') {
      if (screens.reconciliation) return host('reconciliation');
      return (
        <div className="stage-missing">
          <p>{NOT_AVAILABLE}</p>
          <div className="form-buttons">
            <button type="button" disabled={!canImport} onClick={() => setOverlay('prior')}>
              Import audited source
            </button>
            <button type="button" disabled={!canImport} onClick={() => setOverlay('client')}>
              Import client source
            </button>
          </div>
        </div>
      );
    }
    if (view === 'explain') {
      if (!reviewFormed) {
        return (
          <div>
            <h3>Bring in both sources first</h3>
            <p>Import both sources in Compare before explaining differences.</p>
          </div>
        );
      }
      return host('explain');
    }
    if (view === 'procedures') return host('procedures');
    if (!bothSources || !mappingCurrent) {
      return (
        <div>
          <p>Import both trial balances first. Profit, retained earnings and reclassifications are reviewed against the matched accounts.</p>
          <button type="button" onClick={() => setView('reconciliation')}>
            Back to reconciliation
          </button>
        </div>
      );
    }
    const sub: [PageView, string][] = [
      ['closing', 'Profit and retained earnings'],
      ['closingDetail', 'Detailed bridge and AFS check'],
      ['movements', 'Movements after the AFS check'],
    ];
    return (
      <div>
        <nav aria-label="Adjustments" className="stage-subnav">
          {sub.map(([v, label]) => (
            <button
              key={v}
              type="button"
              aria-current={view === v ? 'page' : undefined}
              disabled={saving || (v === 'movements' && !movementsAllowed)}
              onClick={() => view !== v && navigate(v)}
            >
              {label}
            </button>
          ))}
        </nav>
        {!movementsAllowed ? (
          <p className="stage-note">Movements after the AFS check open once the detailed bridge and AFS check is confirmed. Use Explain to review presentation differences.</p>
        ) : null}
        {view === 'movements' && !paper.closing ? <p className="stage-missing">{NOT_AVAILABLE}</p> : host(view)}
      </div>
    );
  };

  const overlayRole = overlay === null ? '' : ROLE[overlay];
  const overlayLabel = importFull
    ? overlay === 'prior'
      ? 'Prior audited trial balance'
      : 'Client opening / comparative trial balance'
    : overlay === 'prior'
      ? 'Import audited CaseWare TB'
      : 'Import client opening balances';
  const closeImport = () => {
    setOverlay(null);
    setImportFull(false);
  };
  const checkSetup = () => {
    closeImport();
    setDetailsOpen(true);
    setNotice(CHECK_SETUP);
  };

  const statusLines = [
    state.busy ? 'Opening saved work…' : '',
    state.error,
    notice,
    state.status,
    saving ? SAVING : '',
    yearEndReason,
    paper && view === 'reconciliation' ? draftReason : '',
    !available ? 'Browser preview cannot save. Open the desktop app to keep this work.' : '',
  ].filter((line) => line !== '');

  return (
    <section className="opening-page" aria-label="Opening balances">
      <header className="opening-page__header">
        <h2>Opening balances</h2>
        <p>
          {clientName} · Audit year ended {pageDate(yearEnd)}
        </p>
        {paper ? (
          <p className="opening-page__dates">
            <span>
              Comparing balances at <strong>{pageDate(paper.priorClosingDate as string)}</strong>
            </span>{' '}
            <span>
              Opening position for <strong>{pageDate(dayAfter(paper.priorClosingDate as string))}</strong>
              {override ? ' · date changed for this engagement' : ''}
            </span>
          </p>
        ) : null}
        <div className="opening-page__actions">
          <button type="button" disabled={saving} onClick={() => navigate('exit')}>
            Back to Audit tools
          </button>
          {!paper && state.damage?.kind === 'setup' && available ? (
            <>
              {state.damage.backup !== null ? (
                <button type="button" disabled={state.busy} onClick={() => void sessionRef.current?.recover?.(true)}>
                  Restore the backup
                </button>
              ) : null}
              <button type="button" disabled={state.busy} onClick={() => void sessionRef.current?.recover?.(false)}>
                Start a new setup
              </button>
            </>
          ) : null}
          {paper ? (
            <>
              <label>
                <input
                  type="checkbox"
                  checked={override}
                  disabled={sourceStored || saving}
                  onChange={(e) => edit((p) => setYearEndBox(p, e.target.checked))}
                />{' '}
                Year-end changed?
              </label>
              <button type="button" aria-expanded={detailsOpen} onClick={() => setDetailsOpen((open) => !open)}>
                Engagement details
              </button>
              {view === 'reconciliation' ? (
                <button type="button" disabled={saving || !available} onClick={() => void saveAsShown('Draft saved for this engagement.')}>
                  Save draft
                </button>
              ) : null}
            </>
          ) : null}
        </div>
        <div className="opening-page__status" role="status">
          {statusLines.map((line) => (
            <p key={line}>{line}</p>
          ))}
        </div>
      </header>

      {paper ? (
        <>
          <div className="opening-page__chips">
            <SourceChip label="Audited target" side="prior" source={prior} />
            <SourceChip label="Client source" side="client" source={client} />
          </div>

          {override || sourceStored ? (
            <section className="opening-panel" aria-label="Comparison date">
              {sourceStored ? (
                <p>The comparison date is fixed while imported files are saved for {pageDate(paper.priorClosingDate as string)}.</p>
              ) : (
                <>
                  <DateField label="Prior closing date" value={paper.priorClosingDate as string} disabled={saving} onChange={(iso) => edit((p) => setPriorClosingDate(p, iso))} />
                  <button type="button" disabled={!canSaveEdits} onClick={() => void saveAsShown('Comparison date saved.')}>
                    Save comparison date
                  </button>
                  {!state.dirty ? <p className="opening-panel__reason">Nothing new to save. Change the comparison date, then save it.</p> : null}
                </>
              )}
            </section>
          ) : null}

          {detailsOpen ? (
            <section className="opening-panel" aria-label="Engagement details">
              <h3>Engagement details</h3>
              <p>Used for the procedures and the working paper. They do not block importing or comparing balances.</p>
              <label>
                Engagement type{' '}
                <select value={paper.engagementType as string} disabled={saving} onChange={(e) => edit((p) => setEngagementType(p, e.target.value))}>
                  {ENGAGEMENT_TYPES.map(([value, label]) => (
                    <option key={value} value={value}>
                      {label}
                    </option>
                  ))}
                </select>
              </label>
              <label>
                Prior period audit status{' '}
                <select
                  value={paper.priorAuditStatus as string}
                  disabled={saving || prior !== null}
                  onChange={(e) => edit((p) => setPriorAuditStatus(p, e.target.value))}
                >
                  {AUDIT_STATUSES.map(([value, label]) => (
                    <option key={value} value={value}>
                      {label}
                    </option>
                  ))}
                </select>
              </label>
              {prior ? <p className="opening-panel__reason">Recorded as audited when {prior.basename} was accepted as the audited balances.</p> : null}
              <label>
                Have the prior balances been restated since last year's signed statements?{' '}
                <select value={paper.comparativeBasis as string} disabled={saving} onChange={(e) => edit((p) => setComparativeBasis(p, e.target.value))}>
                  {COMPARATIVE_BASES.map(([value, label]) => (
                    <option key={value} value={value}>
                      {label}
                    </option>
                  ))}
                </select>
              </label>
              <button type="button" disabled={!canSaveEdits} onClick={() => void saveAsShown('Engagement details saved.')}>
                Save engagement details
              </button>
              {!state.dirty ? <p className="opening-panel__reason">Nothing new to save. Change a detail above, then save it.</p> : null}
            </section>
          ) : null}

          <div className="opening-page__stages">
            <ExactComparisonPanel
              prior={prior}
              client={client}
              saving={saving}
              available={available}
              openImport={(side) => setOverlay(side)}
              onExport={exporter?.available ? () => void exportExact() : undefined}
            />
            <div role="tablist" aria-label="Opening balance work" className="opening-tabs">
              {TABS.map((tab) => (
                <button
                  key={tab.id}
                  type="button"
                  role="tab"
                  aria-selected={tab.views.includes(view)}
                  disabled={saving}
                  onClick={() => chooseTab(tab)}
                >
                  <span className="opening-tabs__number">{tab.number}</span> <span className="opening-tabs__name">{tab.name}</span>
                </button>
              ))}
            </div>
            <div role="tabpanel" className="opening-stage">
              {stage()}
            </div>
          </div>
        </>
      ) : null}

      {overlay !== null && paper ? (
        <div className="dialog-backdrop">
          <div className={importFull ? 'dialog opening-import opening-import--full' : 'dialog opening-import'} role="dialog" aria-modal="true" aria-label={overlayLabel}>
            {importFull ? null : <h3>{overlayLabel}</h3>}
            {screens.importScreen ? (
              screens.importScreen({
                role: overlayRole,
                context,
                priorClosingDate: paper.priorClosingDate as string,
                acceptedSource: sourceOf(paper, overlay),
                savedDraft: draftOf(paper, overlay),
                alert: state.error,
                acceptSource,
                replacementNotice: (source: StoredSource) => sourceReplacementNotice(paper, source),
                saveReviewDraft: actions.saveReviewDraft,
                close: closeImport,
                checkSetup,
                fullScreen: importFull,
                setFullScreen: setImportFull,
              })
            ) : (
              <>
                <p>{NOT_AVAILABLE}</p>
                <div className="form-buttons">
                  <button type="button" onClick={checkSetup}>
                    Check setup
                  </button>
                  <button type="button" onClick={closeImport}>
                    Close
                  </button>
                </div>
              </>
            )}
          </div>
        </div>
      ) : null}

      {unsavedOpen ? (
        <ModalDialog label="Unsaved changes" onEscape={() => setUnsavedOpen(false)}>
            <h3>Unsaved changes</h3>
            <p>Your engagement details have unsaved changes.</p>
            {saving ? <p>Saving these details. Return when the save finishes.</p> : null}
            {!available ? <p>Saving needs the desktop app. Discard the changes, or open Opening balances from the engagement setup to keep them.</p> : null}
            <div className="form-buttons">
              <button
                type="button"
                disabled={saving || !available}
                onClick={async () => {
                  if (await saveAsShown('')) {
                    setUnsavedOpen(false);
                    onBack();
                  }
                }}
              >
                Save and return
              </button>
              <button
                type="button"
                onClick={() => {
                  setUnsavedOpen(false);
                  onBack();
                }}
              >
                Discard changes
              </button>
              <button type="button" onClick={() => setUnsavedOpen(false)}>
                Continue editing
              </button>
            </div>
        </ModalDialog>
      ) : null}
    </section>
  );
}

