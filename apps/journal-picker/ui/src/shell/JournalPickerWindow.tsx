// The journal picker's window: the header, the one top notice, the current
// stage's section and the footer, with the two hidden file choosers, the busy
// pill and the clear dialog. The page asks for the papers-root status once
// when it starts and follows the Engagement Setup's current client, polled at
// once and then every 6 seconds; a new client is offered in the banner.

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { BrandMark } from '@ledvik/ui-shared/brand';
import { ClientSwitchBanner } from '@ledvik/ui-shared/client';
import { messageOf } from '@ledvik/ui-shared/failure';
import { RequestGuard } from '@ledvik/ui-shared/requests';
import { dateText } from '@ledvik/ui-shared/display';
import type { JournalPickerCommands } from '../commands/commands';
import type { CurrentClient, EngagementSample, PapersRootStatus } from '../records';
import {
  buildEngagementBackup,
  couldNotOpen,
  engagementBackupName,
  engagementBackupText,
  launchMismatch,
  readEngagementBackup,
  restoredStage,
} from '../backup/engagementBackup';
import { BusyPill } from '../components/BusyPill';
import { ConfirmClear } from '../components/ConfirmClear';
import { startHeadlineClock, headlineFor } from '../components/messages';
import { Notice } from '../components/Notice';
import { sampleCopyName, SIGN_BEFORE_EXPORT, type SampleExportInputs } from '../export/packet';
import { pageExportClient } from '../export/exportClient';
import { exportProgressText, type ExportProgress } from '../export/exportJob';
import { read_journal_report_off_thread } from '../reading/readOffThread';
import { readProgressText, type ReadProgress } from '../report/readProgress';
import { parseIsoDate } from '../report/journalValues';
import type { JournalReportFailure, ReportConfirmation } from '../report/recognition';
import { formatRands, parseMaterialityText, settingsForImport } from '../selection/materiality';
import { withTick } from '../selection/selection';
import {
  cleared,
  freshEngagement,
  onStatus,
  withAcceptedReport,
  withBackup,
  withLaunchValues,
  withReason,
  withRefusedReport,
  withRoutineSplit,
  withSelection,
  type Engagement,
  type Stage,
} from '../screens/engagement';
import { offerDownload, JSON_TYPE, XLSX_TYPE } from '../screens/downloads';
import { ExportStage, ImportStage, PopulationNotes, RoutineStage, SampleStage, UnreadableStage, UnusualStage, Welcome, Wizard } from '../screens/Stages';

const pollInterval = 6000;

/** The status the page works with when the native one cannot be had. */
export const fallbackStatus: PapersRootStatus = {
  configured: true,
  root: null,
  suggestedDefault: '',
  legacyRoot: '',
  legacyHasPapers: false,
  migrationNotice: null,
  launchClient: null,
  launchYearEnd: null,
  launchPerformance: null,
};

const READ_FAILED = 'This file could not be read.';
const REPORT_FALLBACK = 'The file could not be opened as a journal report.';
const SAVE_FALLBACK = 'The engagement could not be saved. Please choose a folder you can write to and try again.';
const EXPORT_FALLBACK = 'The sample could not be saved. Please choose a folder you can write to and try again.';
const COPY_FALLBACK = 'The copy could not be saved. Please choose a folder you can write to and try again.';
const COPY_CANCELLED = 'The copy elsewhere was cancelled.';

/** A failure's own text: a command's record or a thrown Error; else the operation's fallback. */
const failureText = (error: unknown, fallback: string): string =>
  error instanceof Error && error.message !== '' ? error.message : messageOf(error, fallback);

interface Props {
  commands: JournalPickerCommands;
  reload?: () => void;
}

export function JournalPickerWindow({ commands, reload = () => window.location.reload() }: Props) {
  const [e, setE] = useState<Engagement>(freshEngagement);
  const state = useRef(e);
  state.current = e;
  const update = (change: (e: Engagement) => Engagement) => {
    state.current = change(state.current);
    setE(state.current);
  };
  const [busy, setBusy] = useState<string | null>(null);
  const [progress, setProgress] = useState<ReadProgress | null>(null);
  const [exportProgress, setExportProgress] = useState<ExportProgress | null>(null);
  const [clearOpen, setClearOpen] = useState(false);
  const [status, setStatus] = useState<PapersRootStatus | null>(commands.available ? null : fallbackStatus);
  const statusRef = useRef(status);
  statusRef.current = status;
  const [moved, setMoved] = useState<CurrentClient | null>(null);
  // The stored sample of the client that does not read, and whether the user said it may be saved over.
  const [damagedSample, setDamagedSample] = useState<EngagementSample | null>(null);
  const [replaceDamaged, setReplaceDamaged] = useState(false);
  const [switching, setSwitching] = useState(false);
  const [headline, setHeadline] = useState(() => headlineFor(new Date()));
  const guard = useRef(new RequestGuard());
  const pending = useRef<File | null>(null);
  const reportChooser = useRef<HTMLInputElement>(null);
  const engagementChooser = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const clock = startHeadlineClock(setHeadline);
    window.addEventListener('focus', clock.refresh);
    document.addEventListener('visibilitychange', clock.refresh);
    return () => {
      clock.stop();
      window.removeEventListener('focus', clock.refresh);
      document.removeEventListener('visibilitychange', clock.refresh);
    };
  }, []);

  useEffect(() => {
    if (!commands.available) return undefined;
    let live = true;
    const arrived = (s: PapersRootStatus) => {
      if (!live) return;
      setStatus(s);
      statusRef.current = s;
      update((current) => onStatus(current, s));
      // The sample already stored for the client is read as the engagement opens.
      const client = (s.launchClient ?? '').trim();
      const yearEnd = (s.launchYearEnd ?? '').trim();
      if (client !== '' && yearEnd !== '') {
        commands.readEngagementSample(client, yearEnd).then(
          (sample) => {
            if (live) setDamagedSample(sample && sample.damaged ? sample : null);
          },
          () => {},
        );
      }
    };
    commands.papersRootStatus().then(arrived, () => arrived(fallbackStatus));
    const poll = () =>
      commands.launcherClientChanged().then(
        (client) => {
          if (live && client) setMoved(client);
        },
        () => {},
      );
    void poll();
    const timer = window.setInterval(poll, pollInterval);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [commands]);

  const heldStatus = () => statusRef.current ?? fallbackStatus;
  const go = (stage: Stage, step?: Engagement['step']) => update((c) => ({ ...c, stage, step: step ?? c.step, status: null }));

  // ------------------------------------------------------------ launcher

  const switchWindow = async (client: CurrentClient) => {
    setSwitching(true);
    try {
      await commands.adoptLauncherClient(client);
      setMoved(null);
      reload();
    } catch {
      // Nothing visible happens; the notice stays.
    } finally {
      setSwitching(false);
    }
  };

  // ------------------------------------------------------------ wizard

  const newEngagement = () =>
    update((c) => {
      const applied = withLaunchValues(c, heldStatus()) ?? c;
      return { ...applied, stage: 'wizard', step: 1, openProblem: null, status: null };
    });

  const next = () => {
    const c = state.current;
    if (c.step === 1) {
      if (parseIsoDate(c.settings.yearEnd) === null) return;
      go('wizard', 2);
    } else if (c.step === 2) {
      const cents = parseMaterialityText(c.materialityText);
      if (cents === null) return;
      update((x) => ({ ...x, materialityText: formatRands(cents), settings: { ...x.settings, performanceMaterialityCents: cents }, step: 3, status: null }));
    } else if (c.step === 3) go('wizard', 4);
    else go('import');
  };
  const back = () => {
    const c = state.current;
    if (c.step === 1) go('welcome');
    else go('wizard', (c.step - 1) as Engagement['step']);
  };

  // ------------------------------------------------------------ reading a report

  const readReport = async (file: File, confirmation: ReportConfirmation | null) => {
    const generation = guard.current.start();
    pending.current = null;
    update((c) => ({ ...c, confirmTicked: false, sourceFailure: null }));
    setBusy('Reading the journal report…');
    const current = () => guard.current.isCurrent(generation);
    const failed = (message: string) =>
      update((c) => withRefusedReport(c, { ok: false, reason: READ_FAILED, detail: [`File: ${file.name}`, message] }, file.name));
    try {
      let bytes: Uint8Array;
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (error) {
        if (current()) failed(failureText(error, 'Could not read the file.'));
        return;
      }
      const settings = settingsForImport(state.current.settings, state.current.materialityText);
      const { result, flagged } = await read_journal_report_off_thread(
        bytes,
        file.name,
        commands.available ? commands.readJournalReportGrid : undefined,
        confirmation,
        settings,
        (step) => {
          if (current()) setProgress(step);
        },
      );
      if (!current()) return;
      if (result.ok) update((c) => withAcceptedReport(c, result, file.name, flagged));
      else {
        if (result.confirmation) pending.current = file;
        update((c) => withRefusedReport(c, result, file.name));
      }
    } catch (error) {
      if (current()) failed(failureText(error, REPORT_FALLBACK));
    } finally {
      if (current()) {
        setBusy(null);
        setProgress(null);
      }
    }
  };

  const confirmGrouping = () => {
    const c = state.current;
    const failure = c.sourceFailure as JournalReportFailure | null;
    if (!pending.current || !failure?.confirmation || !c.confirmTicked || busy !== null) return;
    void readReport(pending.current, { ...failure.confirmation, scopeConfirmed: true });
  };

  // ------------------------------------------------------------ the engagement file

  const saveEngagement = async () => {
    const c = state.current;
    const text = engagementBackupText(
      buildEngagementBackup(
        {
          settings: c.settings,
          fileName: c.fileName,
          parsed: c.parsed,
          sourceFailure: c.sourceFailure,
          keptFromRoutine: c.kept,
          unusualTicks: c.unusualTicks,
          noDateReasons: c.reasons,
          clerkGlJournalCount: c.glCount,
          preparerInitials: c.initials,
          stage: c.stage,
        },
        new Date(),
      ),
    );
    const name = engagementBackupName(c.settings.entityName);
    if (!commands.available) {
      offerDownload(text, name, JSON_TYPE);
      return;
    }
    update((x) => ({ ...x, problem: null, status: null }));
    try {
      const written = await commands.saveEngagementBackup(text, name);
      if (written !== null) update((x) => ({ ...x, status: 'The engagement has been saved.' }));
    } catch (error) {
      update((x) => ({ ...x, problem: messageOf(error, SAVE_FALLBACK) }));
    }
  };

  const openEngagement = async (file: File) => {
    update((c) => ({ ...c, openProblem: null }));
    let text: string;
    try {
      text = await file.text();
    } catch (error) {
      update((c) => ({ ...c, openProblem: couldNotOpen(file.name, failureText(error, '')) }));
      return;
    }
    const reading = readEngagementBackup(text);
    if (!reading.ok) {
      update((c) => ({ ...c, openProblem: couldNotOpen(file.name, reading.message) }));
      return;
    }
    const held = statusRef.current;
    const mismatch = held ? launchMismatch(reading.backup, held.launchClient, held.launchYearEnd) : null;
    if (mismatch !== null) {
      update((c) => ({ ...c, openProblem: mismatch }));
      return;
    }
    update((c) => withBackup(c, reading.backup, restoredStage(reading.backup)));
  };

  // ------------------------------------------------------------ export

  const exportInputs = (c: Engagement): SampleExportInputs | null =>
    c.parsed && c.selection
      ? {
          settings: c.settings,
          result: c.parsed,
          selection: c.selection,
          fileName: c.fileName,
          initials: c.initials.trim(),
          clerkCount: c.glCount,
          reasons: c.reasons,
        }
      : null;

  const exportSample = async () => {
    const c = state.current;
    const inputs = exportInputs(c);
    if (!inputs) return;
    if (inputs.initials.length < 2) {
      update((x) => ({ ...x, problem: SIGN_BEFORE_EXPORT, status: null }));
      return;
    }
    update((x) => ({ ...x, problem: null, status: null }));
    setBusy('Writing the audit file…');
    try {
      const built = await pageExportClient.build(inputs, new Date(), setExportProgress);
      if (!built.ok) throw new Error(built.message);
      if (commands.available) {
        const clientName = c.settings.entityName.trim();
        let saved;
        try {
          saved = await commands.saveSampleToEngagement(built.workbook, built.packet, clientName, c.settings.yearEnd, damagedSample !== null && replaceDamaged);
        } catch (error) {
          // Damaged since the engagement opened: named, and the choice offered.
          if ((error as { code?: string }).code === 'SAMPLE_DAMAGED') {
            const sample = await commands.readEngagementSample(clientName, c.settings.yearEnd).catch(() => null);
            setDamagedSample(sample && sample.damaged ? sample : null);
            setReplaceDamaged(false);
          }
          throw error;
        }
        setDamagedSample(null);
        setReplaceDamaged(false);
        update((x) => ({
          ...x,
          status: `Saved journal-sample.xlsx and journal-sample.v1.json in ${saved.engagementDir}. Records Review can use this sample for this client.`,
        }));
      } else {
        update((x) => ({
          ...x,
          status:
            'This page is running in a browser, so nothing can be saved to the Ledvik papers folder. Open the desktop app to save the sample where Records Review will find it. A download copy is offered below for a look at the files.',
        }));
        offerDownload(built.workbook as BlobPart, sampleCopyName(c.settings.entityName), XLSX_TYPE);
        offerDownload(built.packet as BlobPart, built.packetName, JSON_TYPE);
      }
    } catch (error) {
      update((x) => ({ ...x, problem: failureText(error, EXPORT_FALLBACK) }));
    } finally {
      setBusy(null);
      setExportProgress(null);
    }
  };

  const saveCopy = async () => {
    const c = state.current;
    const inputs = exportInputs(c);
    if (!inputs) return;
    if (inputs.initials.length < 2) {
      update((x) => ({ ...x, problem: SIGN_BEFORE_EXPORT }));
      return;
    }
    setBusy('Writing a copy…');
    try {
      if (!commands.available) {
        update((x) => ({ ...x, status: 'This page is running in a browser, so nothing can be saved to disk. Open the desktop app to save a copy.' }));
        return;
      }
      const built = await pageExportClient.build(inputs, new Date(), setExportProgress);
      if (!built.ok) throw new Error(built.message);
      const saved = await commands.saveSampleCopy(built.workbook, built.packet, sampleCopyName(c.settings.entityName));
      update((x) => ({
        ...x,
        status: saved
          ? `A copy was saved as ${saved.xlsxPath} and ${saved.jsonPath}. The engagement-folder sample is unchanged.`
          : x.status === null
            ? `The engagement-folder sample is already saved. ${COPY_CANCELLED}`
            : `${x.status} ${COPY_CANCELLED}`,
      }));
    } catch (error) {
      update((x) => ({ ...x, problem: failureText(error, COPY_FALLBACK) }));
    } finally {
      setBusy(null);
      setExportProgress(null);
    }
  };

  // ------------------------------------------------------------ clear

  const clearAll = () => {
    setClearOpen(false);
    guard.current.start();
    pending.current = null;
    setBusy(null);
    setProgress(null);
    update(() => cleared(heldStatus()));
  };

  // ------------------------------------------------------------ the page

  const entity = e.settings.entityName.trim();
  const clientLine = entity === '' ? '' : e.settings.yearEnd !== '' ? `${entity} · ${dateText(e.settings.yearEnd)}` : entity;
  const initialsUnderField = e.stage === 'export' && e.problem === SIGN_BEFORE_EXPORT;
  const top = e.openProblem ? (
    <Notice tone="problem">{e.openProblem}</Notice>
  ) : e.problem && !initialsUnderField ? (
    <Notice tone="problem">{e.problem}</Notice>
  ) : e.status && e.stage !== 'export' ? (
    <Notice role="status">{e.status}</Notice>
  ) : null;
  const review = {
    e,
    onGlCount: (glCount: number | null) => update((c) => ({ ...c, glCount })),
    onTick: (list: 'kept' | 'unusualTicks', id: string, ticked: boolean) => update((c) => ({ ...c, [list]: withTick(c[list], id, ticked) })),
    onReason: (id: string, reason: string) => update((c) => withReason(c, id, reason)),
  };
  const chooseReport = () => reportChooser.current?.click();
  const chooseEngagement = () => engagementChooser.current?.click();

  let section: ReactNode = null;
  switch (e.stage) {
    case 'welcome':
      section = <Welcome headline={headline} onNew={newEngagement} onOpen={chooseEngagement} />;
      break;
    case 'wizard':
      section = (
        <Wizard
          e={e}
          onSettings={(settings) => update((c) => ({ ...c, settings }))}
          onMaterialityText={(materialityText) => update((c) => ({ ...c, materialityText }))}
          onBack={back}
          onNext={next}
          onOpen={chooseEngagement}
        />
      );
      break;
    case 'import':
      section = <ImportStage onBack={() => go('wizard', 4)} onChoose={chooseReport} />;
      break;
    case 'unreadable':
      section = e.sourceFailure && !e.sourceFailure.ok && (
        <UnreadableStage
          failure={e.sourceFailure}
          ticked={e.confirmTicked}
          busy={busy !== null}
          onTick={(confirmTicked) => update((c) => ({ ...c, confirmTicked }))}
          onConfirm={confirmGrouping}
          onBack={() => go('import')}
        />
      );
      break;
    case 'routine':
      section = e.parsed && <RoutineStage {...review} onBack={() => go('import')} onNext={() => update(withRoutineSplit)} />;
      break;
    case 'unusual':
      section = e.parsed && <UnusualStage {...review} onBack={() => go('routine')} onNext={() => update((c) => ({ ...withSelection(c), stage: 'sample', status: null }))} />;
      break;
    case 'sample':
      section = e.parsed && e.selection && <SampleStage {...review} onBack={() => go('unusual')} onNext={() => go('export')} />;
      break;
    case 'export':
      section = e.parsed && e.selection && (
        <ExportStage
          e={e}
          available={commands.available}
          busy={busy !== null}
          onInitials={(initials) =>
            update((c) => ({ ...c, initials, problem: initials.trim() !== '' && c.problem === SIGN_BEFORE_EXPORT ? null : c.problem }))
          }
          onBack={() => go('sample')}
          onExport={() => void exportSample()}
          onCopy={() => void saveCopy()}
        />
      );
      break;
  }
  const withNotes = e.stage === 'routine' || e.stage === 'unusual' || e.stage === 'sample' || e.stage === 'export';

  return (
    <div className="window picker">
      {moved && (
        <ClientSwitchBanner client={moved} switching={switching} busy={false} onStay={() => setMoved(null)} onSwitch={() => void switchWindow(moved)} />
      )}
      <header className="picker-header">
        <div className="brand">
          <BrandMark />
          <span className="brand-name">Ledvik Audit Tools · Journal Picker</span>
          {clientLine !== '' && <span className="client-line">{clientLine}</span>}
        </div>
        <div className="header-actions">
          {e.stage !== 'welcome' && e.stage !== 'wizard' && (
            <button type="button" onClick={() => void saveEngagement()}>
              Save engagement
            </button>
          )}
          {e.stage !== 'welcome' && (
            <button type="button" onClick={() => setClearOpen(true)}>
              Clear and start over
            </button>
          )}
        </div>
      </header>
      <main className="workspace">
        {damagedSample && (
          <div className="notice" data-tone="problem">
            <p className="notice-caption">Please check</p>
            <p role="alert">
              The journal sample already saved for this client, {damagedSample.file}, does not read as a journal sample. {damagedSample.reason}{' '}
              It was left as it is, and a copy was kept as {damagedSample.keptAs}. Export will not save over it unless you choose to replace it.
            </p>
            <label>
              <input type="checkbox" checked={replaceDamaged} onChange={(event) => setReplaceDamaged(event.target.checked)} /> Replace the damaged
              sample when I export
            </label>
          </div>
        )}
        {top}
        {withNotes && <PopulationNotes e={e} />}
        {section}
      </main>
      <footer className="picker-footer">Local · no audit conclusion · IRBA file by disclosure</footer>
      <input
        ref={reportChooser}
        type="file"
        hidden
        accept=".xlsx,.xls,.csv"
        aria-label="Journal report workbook"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) void readReport(file, null);
        }}
      />
      <input
        ref={engagementChooser}
        type="file"
        hidden
        accept=".json,application/json"
        aria-label="Saved engagement"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) void openEngagement(file);
        }}
      />
      <BusyPill label={busy} detail={progress ? readProgressText(progress) : exportProgress && exportProgressText(exportProgress)} />
      {clearOpen && <ConfirmClear onCancel={() => setClearOpen(false)} onConfirm={clearAll} />}
    </div>
  );
}
