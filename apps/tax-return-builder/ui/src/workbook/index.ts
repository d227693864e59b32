// The tax computation workbook: its sheet model and the xlsx writer.

export * from './model';
export * from './writer';
