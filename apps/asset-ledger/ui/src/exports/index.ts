// The asset ledger's Excel exports: the plain export of rows, the report file
// names, the whole-register export, the styled depreciation schedule and the
// styled Disposed Assets sheet. The depreciation schedule and the Disposed
// Assets sheet read the fields of the reports' schedules they lay out
// (DepreciationScheduleInput, DisposedAssetsInput), so the report screens
// hand them those schedules as they are.
//
// The tax rundown, deferred tax, leased assets and IAS 8 workbooks read
// their schedules the same way (reportExports.ts). Still to come: the PPE
// note workbook (its note rows, the Book Depreciation Basis sheet with the
// method texts, and the Disposed Assets sheet as an extra sheet), wired once
// the report schedules of ../reports are in place.

export * from './fileNames';
export * from './nativeSave';
export * from './plainExport';
export * from './registerExport';
export * from './depreciationSchedule';
export * from './disposedAssets';
export * from './reportExports';
