// The opening-balance engine both the set-up page and the workpapers page
// carry: reading a picked workbook and the amounts of its cells.
export * from './workbook';
export * from './amounts';
export * from './accountText';
export * from './selection';
export * from './proposal';
export * from './mapping';
export * from './ordering';
export * from './candidate';
export * from './review';
export * from './seal';
export * from './blankPolicy';
export * from './caseware';
export * from './furniture';
export * from './retainedZero';
