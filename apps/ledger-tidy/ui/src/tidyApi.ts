// The ledger-tidy commands as the screens see them: one typed operation per
// command. commands.ts builds them over the bridge.

import type {
  CleaningSession,
  CurrentClient,
  ExportReceipt,
  FateOverride,
  LaunchTarget,
  LayoutMapping,
  LayoutReading,
  OpenedWorkbook,
  SourceRowPage,
  SourceWindow,
  StoredSession,
} from './records';

/** The typed operations, one per command. */
export interface LedgerTidyCommands {
  readonly available: boolean;
  launcherClientChanged(): Promise<CurrentClient | null>;
  adoptLauncherClient(clientName: string, yearEnd: string): Promise<void>;
  pickSourceWorkbook(): Promise<OpenedWorkbook | null>;
  openSourceWorkbook(path: string): Promise<OpenedWorkbook>;
  previewSourceWindow(path: string, sourceDigest: string, sheetName: string, anchor: number): Promise<SourceWindow>;
  previewLayout(path: string, mapping: LayoutMapping): Promise<LayoutReading>;
  applyLayout(path: string, mapping: LayoutMapping, fateOverrides: FateOverride[], sourceDigest: string | null): Promise<LayoutReading>;
  exportCleaned(path: string, mapping: LayoutMapping, fateOverrides: FateOverride[], sourceDigest: string | null): Promise<ExportReceipt | null>;
  reviewSourceRows(
    path: string,
    mapping: LayoutMapping,
    fateOverrides: FateOverride[],
    sourceDigest: string | null,
    kind: 'blocked' | 'excluded',
    offset: number,
  ): Promise<SourceRowPage>;
  /** Saves over the stored session of `revision` (the one read or last saved;
   * null while none was found); answers the revision saved. */
  saveSession(session: CleaningSession, revision: string | null): Promise<string>;
  loadSession(): Promise<StoredSession>;
  clearWorkbook(): Promise<void>;
  launchTarget(): Promise<LaunchTarget>;
}
