// The tax computation workbook: its sheet model, the xlsx writer and the export flow.

export * from './exportFlow';
export * from './model';
export * from './writer';
