// The export run and re-identification bound to the program's commands, and
// the worker the scan runs in, which also makes a saved vault's text and
// takes an export's safe copies and verifications.

import type { ScrubberClient } from '../nativeClient';
import { ExportBackground, export_project } from '../engine/export';
import { reidentify_workbooks } from '../engine/reidentify';
import { ScanBackground } from '../engine/scan';
import type { FrameEngine } from '../frame/frame';

export function bound_engine(client: ScrubberClient): FrameEngine {
  const scanBackground = new ScanBackground();
  const exportBackground = new ExportBackground();
  return {
    exportProject: (session, options, onProgress) =>
      export_project(client, session, options, { vaultText: (vault) => scanBackground.vaultText(vault), background: exportBackground, onProgress }),
    reidentifyWorkbooks: (session, paths) => reidentify_workbooks(client, session, paths),
    scanBackground,
    exportBackground,
  };
}
