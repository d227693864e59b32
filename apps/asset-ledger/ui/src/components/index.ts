// The asset ledger's components that the shell mounts.
export * from './estimateWarning';
export * from './EstimateChangeWarningDialog';
export * from './HealthBadge';
export * from './HealthPanel';
export * from './useRegisterHealth';
export * from './ExportButton';
