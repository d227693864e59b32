// The records the lease program's commands reply with.

export type AccountingFramework = 'fullIfrs' | 'ifrsSme';

export interface EntityPrimeHistoryRow {
  effectiveDate: string;
  percent: number;
}

export interface CompanyProfile {
  id: string;
  name: string;
  accountingFramework: AccountingFramework;
  financialYearEndMonth: number;
  entityPrimePercent?: number;
  entityPrimeAsAt?: string;
  entityPrimeHistory?: EntityPrimeHistoryRow[];
}

export type AuditActionType =
  | 'createEntity'
  | 'createLease'
  | 'modifyLease'
  | 'deleteLease'
  | 'deleteEntity'
  | 'systemBackup';

export interface AuditEvent {
  timestamp: string;
  actionType: AuditActionType;
  targetId: string;
  description: string;
}

export interface WorkspaceState {
  schemaVersion: number;
  activeCompanyId: string;
  companies: CompanyProfile[];
  auditLog: AuditEvent[];
}

export interface AppConfig {
  theme: string;
  defaultCurrency: string;
  eulaAccepted: boolean;
  eulaVersionAccepted: string | null;
}

export type ImportLeasesRequest = { activeCompanyId: string; xlsxContent: number[] };
export type LeaseInput = Record<string, unknown>;
export type PreviewEntityPrimeRequest = Record<string, unknown>;
export type ApplyEntityPrimeRequest = Record<string, unknown>;
export type SaveLeaseRequest = Record<string, unknown>;
export type DeleteLeaseRequest = Record<string, unknown>;
export type ModifyLeaseRequest = Record<string, unknown>;
export type GeneratePortfolioReportingRequest = Record<string, unknown>;
export type ExportLeaseToExcelRequest = Record<string, unknown>;
