// The tax program's window: the disclaimer, the start screen, the setup
// form or the open workbook, over one workbook store, inside the crash
// screen. "Back to workbook list" starts the store and the screens afresh.
// The workbook screen's export saves through the program's export command.
// The guide centre opens over the screens, can park itself while the user
// reviews a live page, and returns to the page it was opened from.

import { lazy, Suspense, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import { exportTaxWorkbook } from '../commands/exportWorkbook';
import { Disclaimer } from '../screens/Disclaimer';
import { EntryFrame } from '../screens/EntryFrame';
import { SetupForm } from '../screens/SetupForm';
import { StartScreen } from '../screens/StartScreen';
import { WorkbookScreen, type ExportWorkbook } from '../screens/WorkbookScreen';
import { disclaimerKey, type SetupDraft } from '../screens/entryRules';
import { disclaimerAccepted as acceptedText } from '../screens/shellRules';
import { readStored } from '../screens/storage';
import { TaxWorkbookProvider, useTaxWorkbook } from '../store/TaxWorkbookProvider';
import type { TaxCall } from '../store/workbookStore';
import type { WorkbookTab } from '../pages/workbookTabs';
import type { WorksheetName } from '../pages/worksheets';
import type { GuideTopic } from '../pages/CurrentTaxPage';
import type { GuideDestination } from '../guide/GuideCentre';
import type { GuideOrigin, GuidePage } from '../guide/model';
import { defaultGuideProgress, type GuideProgress } from '../guide/progress';
import '../screens/tax.css';

export const toolName = 'Ledvik Tax Return Builder';

/** The toolbar's export: through the desktop shell's bridge, with the store's review register. */
const exportWorkbook: ExportWorkbook = (document, compiled, register) => exportTaxWorkbook(document, compiled, undefined, register);

const GuideCentre = lazy(() => import('../guide/GuideCentre'));

const guideWorksheets: ReadonlySet<string> = new Set(['assessed-loss', 'cgt', 'farming']);
/** The worksheets the guide has a topic for, the one named first when several are open. */
const guideTopics: readonly GuideTopic[] = ['cgt', 'farming', 'assessed-loss'];

interface GuideSession {
  status: 'open' | 'parked';
  origin: GuideOrigin;
  progress: GuideProgress;
}

/** Where the workbook screen opens after a guide move. */
interface WorkbookPlace {
  tab: WorkbookTab;
  worksheet?: WorksheetName;
  workspaceOpen: boolean;
  rowId?: string;
  suppressFirstCompile: boolean;
  /** A new value remounts the screen at this place. */
  visit: number;
}

const guideStorage = () => {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
};

function Screens() {
  const { currentWorkbook, startNewWorkbook } = useTaxWorkbook();
  const [disclaimerAccepted, setDisclaimerAccepted] = useState(() => acceptedText(readStored(disclaimerKey)));
  const [mode, setMode] = useState<'choose' | 'setup'>('choose');
  const [draft, setDraft] = useState<SetupDraft | null>(null);
  const [override, setOverride] = useState<GuidePage | null>(null);
  const [guide, setGuide] = useState<GuideSession | null>(null);
  const [place, setPlace] = useState<WorkbookPlace>({ tab: 'current', workspaceOpen: false, suppressFirstCompile: false, visit: 0 });
  // The live tab and workspace of the workbook screen, for the guide's origin.
  const live = useRef<{ tab: WorkbookTab; workspaceOpen: boolean; helper?: GuideTopic }>({ tab: 'current', workspaceOpen: false });
  const opener = useRef<HTMLElement | null>(null);

  const natural: GuidePage = !disclaimerAccepted ? 'disclaimer' : currentWorkbook.setupComplete ? 'workbook' : mode === 'setup' ? 'setup' : 'startup';
  const page = override ?? natural;

  // The named schedule row is brought to the centre once the page shows it.
  useLayoutEffect(() => {
    if (!place.rowId) return;
    const id = requestAnimationFrame(() => {
      const row = [...document.querySelectorAll<HTMLElement>('[data-guide-deferred-row-id]')].find((element) => element.dataset.guideDeferredRowId === place.rowId);
      row?.scrollIntoView({ block: 'center' });
    });
    return () => cancelAnimationFrame(id);
  }, [place]);

  const openGuide = (origin: GuideOrigin, from: HTMLElement | null, progress: GuideProgress = defaultGuideProgress) => {
    opener.current = from;
    setGuide({ status: 'open', origin, progress });
  };
  /** The helper of the live workbook page: the open Current Tax worksheet the guide has a topic for, or the expanded workspace. */
  const liveHelper = (): Pick<GuideOrigin, 'helperWorksheet'> => {
    const { tab, workspaceOpen, helper } = live.current;
    if (tab === 'current' && helper) return { helperWorksheet: helper };
    if (tab === 'deferred' && workspaceOpen) return { helperWorksheet: 'deferred-workspace' };
    return {};
  };
  const openFromToolbar = (from: HTMLElement | null) => {
    const origin: GuideOrigin = page === 'workbook' ? { page, tab: live.current.tab, ...liveHelper() } : { page };
    openGuide(origin, from);
  };

  /** A page's own guide button opens the walkthrough at the slide of that origin (an empty slide means the origin's). */
  const openFromPage = (origin: GuideOrigin, from: HTMLElement | null) => openGuide(origin, from, { ...defaultGuideProgress, view: 'complete' });

  /** Shows a page (and on the workbook a tab, helper and row) by the shell's rules. */
  const navigate = (target: GuidePage, tab: string | undefined, helper: string | undefined, rowId: string | undefined, suppress: boolean) => {
    if (target === 'startup') setMode('choose');
    if (target === 'setup') setMode('setup');
    const entry: GuidePage = target === 'startup' || target === 'setup' ? target : mode === 'setup' ? 'setup' : 'startup';
    const naturalAfter: GuidePage = !disclaimerAccepted ? 'disclaimer' : currentWorkbook.setupComplete ? 'workbook' : entry;
    setOverride(target === naturalAfter ? null : target);
    if (target !== 'workbook') return;
    const nextTab = (tab ?? 'current') as WorkbookTab;
    const worksheet = nextTab === 'current' && helper !== undefined && guideWorksheets.has(helper) ? (helper as WorksheetName) : undefined;
    const workspaceOpen = nextTab === 'deferred' && (helper === 'deferred-workspace' || rowId !== undefined);
    live.current = { tab: nextTab, workspaceOpen, ...(worksheet && worksheet !== 's6quat' ? { helper: worksheet as GuideTopic } : {}) };
    setPlace((was) => ({ tab: nextTab, worksheet, workspaceOpen, rowId, suppressFirstCompile: suppress && (nextTab === 'current' || nextTab === 'deferred'), visit: was.visit + 1 }));
  };

  const openDestination = (destination: GuideDestination) => {
    setGuide((session) => (session ? { ...session, status: 'parked' } : session));
    navigate(destination.page, destination.tab, destination.helperWorksheet, destination.deferredRowId, true);
  };
  const closeGuide = () => {
    const session = guide;
    setGuide(null);
    if (!session) return;
    const { origin } = session;
    navigate(origin.page, origin.tab, origin.helperWorksheet, origin.deferredRowId, true);
    requestAnimationFrame(() => {
      const entry = '[data-guide-target^="tax-guide-entry-"]';
      const back =
        opener.current && opener.current.isConnected
          ? opener.current
          : (document.querySelector<HTMLElement>(`[aria-modal="true"] ${entry}`) ?? document.querySelector<HTMLElement>(entry));
      back?.focus();
    });
  };

  let screen: ReactNode;
  if (page === 'disclaimer') {
    screen = (
      <EntryFrame>
        <Disclaimer
          onAccepted={() => {
            setDisclaimerAccepted(true);
            setOverride(null);
          }}
        />
      </EntryFrame>
    );
  } else if (page === 'workbook' && currentWorkbook.setupComplete) {
    screen = (
      <WorkbookScreen
        key={place.visit}
        exportWorkbook={exportWorkbook}
        initialTab={place.tab}
        initialWorksheet={place.worksheet}
        initialWorkspaceOpen={place.workspaceOpen}
        suppressFirstCompile={place.suppressFirstCompile || guide?.status === 'parked'}
        onTabChange={(tab) => {
          live.current = { tab, workspaceOpen: false };
        }}
        onWorkspaceChange={(workspaceOpen) => {
          live.current = { ...live.current, workspaceOpen };
        }}
        onWorksheetsChange={(open) => {
          live.current = { ...live.current, helper: guideTopics.find((topic) => open.has(topic)) };
        }}
        onCurrentGuide={(from, topic) => openFromPage({ page: 'workbook', tab: 'current', helperWorksheet: topic }, from)}
        onGuide={openFromToolbar}
        onDeferredGuide={(from, rowId) =>
          openFromPage({ page: 'workbook', tab: 'deferred', helperWorksheet: 'deferred-workspace', ...(rowId !== undefined ? { deferredRowId: rowId } : {}) }, from)
        }
        onSetup={() => {
          setDraft(null);
          setMode('setup');
        }}
      />
    );
  } else if (page === 'setup' || (page === 'workbook' && mode === 'setup')) {
    screen = (
      <EntryFrame>
        <SetupForm
          draft={draft}
          onDraft={setDraft}
          onGuide={() => openFromToolbar(document.activeElement as HTMLElement | null)}
          onOpened={() => {
            setDraft(null);
            setMode('choose');
            if (override === 'setup') setOverride(null);
          }}
        />
      </EntryFrame>
    );
  } else {
    screen = (
      <EntryFrame>
        <StartScreen
          onCreate={() => {
            setDraft(null);
            startNewWorkbook();
            setOverride(null);
            setMode('setup');
          }}
          onOpened={() => {
            if (override === 'startup') setOverride(null);
          }}
        />
      </EntryFrame>
    );
  }

  return (
    <>
      {guide?.status === 'parked' && (
        <div className="tax-guide-parked" role="region" aria-label="Guide parked" data-guide-target="tax-guide-return">
          <p>Guide parked — review this live page, then return to the walkthrough.</p>
          <button type="button" onClick={() => setGuide({ ...guide, status: 'open' })}>
            Back to guide
          </button>
        </div>
      )}
      <div hidden={guide?.status === 'open'} aria-hidden={guide?.status === 'open' ? true : undefined}>
        {screen}
      </div>
      {guide?.status === 'open' && (
        <Suspense fallback={<p data-guide-target="tax-guide-loading">Loading Guide Centre…</p>}>
          <GuideCentre
            origin={guide.origin}
            initialProgress={guide.progress}
            storage={guideStorage()}
            onProgressChange={(progress) => setGuide((session) => (session ? { ...session, progress } : session))}
            onClose={closeGuide}
            onReturnToOrigin={closeGuide}
            onOpenDestination={(_slide, destination) => openDestination(destination)}
          />
        </Suspense>
      )}
    </>
  );
}

export function TaxReturnBuilderRoot({ call }: { call: TaxCall }) {
  const [generation, setGeneration] = useState(0);
  return (
    <CrashGuard toolName={toolName} secondaryAction={{ label: 'Back to workbook list', run: () => setGeneration((g) => g + 1) }}>
      <TaxWorkbookProvider key={generation} call={call}>
        <Screens />
      </TaxWorkbookProvider>
    </CrashGuard>
  );
}
