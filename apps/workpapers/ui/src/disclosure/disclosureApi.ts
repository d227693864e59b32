// What the disclosure checklist screen asks of the native side, one
// operation per action. Every change replies with the whole checklist view;
// every failure arrives as a {code, message} record.

import type { BasisArguments, BorrowingsHandoff, ChecklistPreview, ChecklistView, Compliance, SignRole } from './checklistView';

/** The engagement a command names. */
export interface ChecklistFile {
  clientName: string;
  yearEnd: string;
}

/** The tool window's engagement as the native side gives it. */
export interface DisclosureContext {
  clientName?: string | null;
  yearEnd?: string | null;
  framework?: string | null;
  preparerName?: string | null;
  engagementFound?: boolean;
}

export interface DisclosureApi {
  context(): Promise<DisclosureContext>;
  open(at: ChecklistFile): Promise<ChecklistView>;
  adoptFramework(at: ChecklistFile): Promise<ChecklistView>;
  setBasis(at: ChecklistFile, basis: BasisArguments): Promise<ChecklistView>;
  setScreener(at: ChecklistFile, id: string, answer: boolean): Promise<ChecklistView>;
  setAnswer(at: ChecklistFile, itemId: string, compliance: Compliance, reason: string, comment: string): Promise<ChecklistView>;
  setNote(at: ChecklistFile, itemId: string, note: string): Promise<ChecklistView>;
  setFinding(at: ChecklistFile, itemId: string, proposedCorrection: string, clientCorrected: boolean, clearedBy: string): Promise<ChecklistView>;
  setReference(at: ChecklistFile, indexReference: string): Promise<ChecklistView>;
  setPrior(at: ChecklistFile, bring: boolean): Promise<ChecklistView>;
  sign(at: ChecklistFile, role: SignRole, name: string): Promise<ChecklistView>;
  previewLibrary(bytes: Uint8Array): Promise<ChecklistPreview>;
  installLibrary(bytes: Uint8Array, sha256: string): Promise<string>;
  rollbackLibrary(): Promise<string>;
  /** Saves a workbook through the save dialog: the saved file's name, or null when cancelled. */
  save(name: string, bytes: Uint8Array): Promise<string | null>;
  borrowingsFacts(): Promise<BorrowingsHandoff | null>;
}
