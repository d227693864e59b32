// How a saved result's readiness is shown: its label and corrective action,
// whether it may be exported, and the dates of the result panels.

import { displayDate as kitDisplayDate } from '@ledvik/ui-shared/display';
import { exportBlockedText, readinessLabels } from '../exports/caseExport';
import type { ResultReadiness } from '../records';

export interface ReadinessPresentation {
  label: string;
  correctiveAction: string;
  explanation: string;
  blocking: boolean;
  exportable: boolean;
}

/** Only a verified, current result that nothing blocks is exported or summarised. */
export const isExportable = (readiness: Pick<ResultReadiness, 'code' | 'blocking'>): boolean =>
  readiness.code === 'verifiedCurrent' && !readiness.blocking;

export function readinessPresentation(readiness: ResultReadiness): ReadinessPresentation {
  const { label, correctiveAction } = readinessLabels[readiness.code];
  return { label, correctiveAction, explanation: readiness.explanation, blocking: readiness.blocking, exportable: isExportable(readiness) };
}

/** None when the saved result may be exported as shown; else the save-and-recalculate text. */
export function exportBlockMessage(
  readiness: Pick<ResultReadiness, 'code' | 'blocking'> | null | undefined,
  screenDiffers: boolean,
): string | null {
  return readiness && isExportable(readiness) && !screenDiffers ? null : exportBlockedText;
}

/** "YYYY-MM-DD" as "DD/MM/YYYY", "—" for empty text, any other text as it stands. */
export function displayDate(text: string | null | undefined): string {
  if (!text) return '—';
  return kitDisplayDate(text);
}
