// The records the fuel register's commands take and answer, as the native
// core reads and writes them (members in the order it writes them).

export type WorkspaceEntityKind = 'client' | 'sample_demo';

export interface WorkspaceEntityMeta {
  id: string;
  name: string;
  createdAt: string;
  updatedAt: string;
  kind: WorkspaceEntityKind;
}

export interface SampleDemoSession {
  demoEntityId: string;
  returnEntityId: string;
}

export interface DieselWorkspace {
  schemaVersion: number;
  revision: number;
  activeEntityId: string;
  entities: WorkspaceEntityMeta[];
  demoSession: SampleDemoSession | null;
}

export interface WorkspaceLoadResult {
  workspace: DieselWorkspace;
  recoveryNotice: string | null;
  dataDir: string;
  migratedLegacy: boolean;
}

export interface DocumentLoadResult {
  document: unknown;
  recoveryNotice: string | null;
  recoveredFromBackup: boolean;
  dataDir: string;
  /** The stored file's revision (empty while there is none); a save names it. */
  revision: string;
}

export interface DocumentSaveResult {
  /** The file's revision after the save. */
  revision: string;
}

export interface EntityRemovalResult {
  cleanupPending: boolean;
  workspace: DieselWorkspace;
}

export interface LdgRegister {
  name: string;
  path: string;
}

export interface LdgRegisterList {
  status: 'ok' | 'ldgNotFound' | 'noRegisters';
  registers: LdgRegister[];
}

export interface LdgAsset {
  code: string;
  name: string;
  assetClass: string;
  disposed: boolean;
}

export interface LdgRegisterRead {
  status: 'ok' | 'unreadable';
  assets: LdgAsset[];
}

export interface StoredEvidenceFile {
  originalFilename: string;
  managedPath: string;
  sha256: string;
  sizeBytes: number;
  alreadyExisted: boolean;
}

export interface RetainedFile {
  relativePath: string;
  mimeType: string;
  sha256: string;
  sizeBytes: number;
}

export interface StoredEvidenceRemoval {
  removedFiles: number;
  removedBytes: number;
}
