// The two exports of a saved, verified lease as the result panel calls them.
// Neither throws: every refusal, failure or missing bridge is an error
// outcome carrying what the panel needs to word it.

import type { LeaseCommands } from '../leaseCall';
import { failureText } from '../failure';
import { exportOutsideDesktopText, type LeaseCaseExportResult } from '../exports/caseExport';
import type { ReadinessCode } from '../records';

export type ExportOutcome =
  | { kind: 'saved'; path: string | null }
  | { kind: 'cancelled' }
  | { kind: 'error'; reason: string | null; readinessCode: ReadinessCode | null; message: string };

const failed = (message: string): ExportOutcome => ({ kind: 'error', reason: null, readinessCode: null, message });

export const notReadyForExportText = 'This saved result is not ready for export.';

export async function exportLeaseCaseCsv(commands: LeaseCommands, activeCompanyId: string, leaseId: string): Promise<ExportOutcome> {
  if (!commands.available) return failed(exportOutsideDesktopText);
  try {
    const reply = (await commands.call('export_lease_case_csv', { activeCompanyId, leaseId })) as LeaseCaseExportResult;
    if (reply?.status === 'cancelled') return { kind: 'cancelled' };
    if (reply?.status === 'blocked') {
      return { kind: 'error', reason: reply.blockReason ?? null, readinessCode: reply.readinessCode ?? null, message: reply.message || notReadyForExportText };
    }
    return { kind: 'saved', path: reply?.path ?? null };
  } catch (failure) {
    return failed(failureText(failure));
  }
}

export async function exportLeaseToExcel(commands: LeaseCommands, companyId: string, leaseId: string, reportingDate: string): Promise<ExportOutcome> {
  if (!commands.available) return failed(exportOutsideDesktopText);
  try {
    const reply = await commands.call('export_lease_to_excel', { request: { companyId, leaseId, reportingDate } });
    return reply === null ? { kind: 'cancelled' } : { kind: 'saved', path: typeof reply === 'string' ? reply : null };
  } catch (failure) {
    return failed(failureText(failure));
  }
}
