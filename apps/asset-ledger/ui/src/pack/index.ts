// The audit pack: its model, its workbook, the background worker's client
// and the "Export Full Register" flow of the reports screen.
export * from './model';
export * from './layout';
export * from './workbook';
export * from './protocol';
export * from './client';
export * from './exportFlow';
