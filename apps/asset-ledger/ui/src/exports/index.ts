// The asset ledger's Excel exports: the plain export of rows, the report file
// names, the whole-register export and the styled depreciation schedule.
//
// The report-schedule workbooks (tax rundown, deferred tax, leased assets,
// IAS 8, PPE note, disposed assets) lay out the report schedules of
// ../reports through saveExcelExport; they are wired once those schedules
// are in place.

export * from './fileNames';
export * from './nativeSave';
export * from './plainExport';
export * from './registerExport';
export * from './depreciationSchedule';
