// The journal-picker commands as the page calls them: one object per page,
// the only module that reaches the desktop shell. Every failure arrives as
// the record {code, message} and nothing more: the command's own error as
// the native core sends it, the unexpected-failure record for anything else
// (the shell's refusal texts included), and outside the desktop shell one of
// two runtime-unavailable records, sent before any call.

import { commandCaller } from '@ledvik/ui-shared/commands/call';
import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { Problem } from '@ledvik/ui-shared/failure';
import type { CurrentClient, EngagementSample, JournalReportGrid, PapersRootStatus, SavedSampleFiles } from '../records';
import type { JournalPickerCommandTable, JournalPickerCommandTableName } from '../generated/commandTable';

/** How a failed operation reaches the screens. */
export interface CommandProblem {
  code: string;
  message: string;
}

/** Any command but the two sample saves, outside the desktop shell. */
export const readerUnavailable: CommandProblem = {
  code: 'RUNTIME_UNAVAILABLE',
  message:
    'This page is running in a browser, so older .xls files cannot be read. Open the desktop app, or save the report as .xlsx.',
};

/** The two sample saves outside the desktop shell. */
export const papersFolderUnavailable: CommandProblem = {
  code: 'RUNTIME_UNAVAILABLE',
  message:
    'This page is running in a browser, so nothing can be saved to the Ledvik papers folder. Open the desktop app to save the sample where Records Review will find it.',
};

export interface JournalPickerCommands {
  /** Whether the page runs inside the desktop shell (its bridge is present). */
  readonly available: boolean;
  papersRootStatus(): Promise<PapersRootStatus>;
  setPapersRoot(path: string): Promise<PapersRootStatus>;
  /** The folder chosen in the shell's folder dialog; null outside the shell or when none was chosen. */
  pickPapersFolder(): Promise<string | null>;
  launcherClientChanged(): Promise<CurrentClient | null>;
  adoptLauncherClient(client: CurrentClient): Promise<void>;
  readJournalReportGrid(bytes: Uint8Array): Promise<JournalReportGrid>;
  /**
   * The workbook and the packet (its text as UTF-8) into the client's engagement folder; `replaceDamaged` is the user's say
   * that a damaged sample stored there may be saved over.
   */
  saveSampleToEngagement(xlsxBytes: Uint8Array, packet: Uint8Array, clientName: string, yearEnd: string, replaceDamaged?: boolean): Promise<SavedSampleFiles>;
  /** The sample stored in the client's engagement folder, checked as the engagement opens; null when there is none. */
  readEngagementSample(clientName: string, yearEnd: string): Promise<EngagementSample | null>;
  saveSampleCopy(xlsxBytes: Uint8Array, packet: Uint8Array, suggestedName: string): Promise<SavedSampleFiles | null>;
  saveEngagementBackup(json: string, suggestedName: string): Promise<string | null>;
}

const reduced = (problem: Problem): CommandProblem => ({ code: problem.code, message: problem.message });

/**
 * The two sample saves' arguments: the workbook's bytes and then the packet's, sent as they are, with the count of the
 * packet's, so that a large packet never crosses as a text inside the call's JSON.
 */
const samplePair = <A>(xlsxBytes: Uint8Array, packet: Uint8Array, rest: Record<string, unknown>): A =>
  bytesArguments<A>('xlsxBytes', [xlsxBytes, packet], { packetLength: packet.length, ...rest });

/** Bytes as the commands take them: a list of numbers 0 to 255. */
const numbers = (bytes: Uint8Array): number[] => Array.from(bytes);

/** Builds the layer over the bridge found at start (none in a plain browser). */
export function createCommands(bridge: LedvikBridge | undefined = currentBridge()): JournalPickerCommands {
  const caller = commandCaller(bridge);
  const send = async <T>(name: string, args: Record<string, unknown>, unavailable: CommandProblem): Promise<T> => {
    try {
      return await caller<T>(name, args, unavailable);
    } catch (problem) {
      throw reduced(problem as Problem);
    }
  };
  const call = <N extends JournalPickerCommandTableName>(
    name: N,
    args: JournalPickerCommandTable[N]['args'],
    unavailable: CommandProblem = readerUnavailable,
  ): Promise<JournalPickerCommandTable[N]['reply']> => send(name, args as Record<string, unknown>, unavailable);
  return {
    available: bridge !== undefined,
    papersRootStatus: () => call('papers_root_status', {}),
    setPapersRoot: (path) => call('set_papers_root', { path }),
    pickPapersFolder: async () => {
      if (!bridge) return null;
      const chosen = await send<unknown>('plugin:dialog|open', { directory: true, multiple: false }, readerUnavailable);
      return typeof chosen === 'string' ? chosen : null;
    },
    launcherClientChanged: () => call('launcher_client_changed', {}),
    adoptLauncherClient: async ({ clientName, yearEnd }) => {
      await call('adopt_launcher_client', { clientName, yearEnd });
    },
    readJournalReportGrid: (bytes) => call('read_journal_report_grid', { bytes: numbers(bytes) }),
    saveSampleToEngagement: (xlsxBytes, packet, clientName, yearEnd, replaceDamaged = false) =>
      call(
        'save_sample_to_engagement',
        samplePair(xlsxBytes, packet, replaceDamaged ? { clientName, yearEnd, replaceDamaged } : { clientName, yearEnd }),
        papersFolderUnavailable,
      ),
    readEngagementSample: (clientName, yearEnd) => call('read_engagement_sample', { clientName, yearEnd }),
    saveSampleCopy: (xlsxBytes, packet, suggestedName) => call('save_sample_copy', samplePair(xlsxBytes, packet, { suggestedName }), papersFolderUnavailable),
    saveEngagementBackup: (json, suggestedName) => call('save_engagement_backup', { json, suggestedName }),
  };
}
