// The current tax computation: the adjustment catalogue, the worksheet
// engines, the assessed-loss recognition and the compile of the current tax.

export * from './assessedLoss';
export * from './catalogue';
export * from './compile';
export * from './worksheets';
