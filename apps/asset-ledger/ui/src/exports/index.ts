// The asset ledger's Excel exports: the plain export of rows, the report file
// names, the whole-register export, the styled depreciation schedule and the
// styled Disposed Assets sheet. The depreciation schedule and the Disposed
// Assets sheet read the fields of the reports' schedules they lay out
// (DepreciationScheduleInput, DisposedAssetsInput), so the report screens
// hand them those schedules as they are.
//
// Still to come: the tax rundown, deferred tax, leased assets, IAS 8 and
// PPE note workbooks, which lay out the report schedules of ../reports
// through saveExcelExport (the PPE note adds the Disposed Assets sheet as an
// extra sheet); they are wired once those schedules are in place.

export * from './fileNames';
export * from './nativeSave';
export * from './plainExport';
export * from './registerExport';
export * from './depreciationSchedule';
export * from './disposedAssets';
