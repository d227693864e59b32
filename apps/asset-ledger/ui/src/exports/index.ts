// The asset ledger's Excel exports: the plain export of rows, the report file
// names, the whole-register export, the styled depreciation schedule and the
// styled Disposed Assets sheet. The depreciation schedule and the Disposed
// Assets sheet read the fields of the reports' schedules they lay out
// (DepreciationScheduleInput, DisposedAssetsInput), so the report screens
// hand them those schedules as they are.
//
// The tax rundown, deferred tax, leased assets, IAS 8 and PPE note
// workbooks read their schedules the same way (reportExports.ts); the report
// screens call them with the schedules of ../reports once those are in
// place (the PPE note's Book Depreciation Basis rows carry the register
// schedule's method texts).

export * from './fileNames';
export * from './saveTarget';
export * from './plainExport';
export * from './registerExport';
export * from './depreciationSchedule';
export * from './disposedAssets';
export * from './reportExports';
