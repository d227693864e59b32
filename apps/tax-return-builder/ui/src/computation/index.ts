// The current tax computation: the adjustment catalogue, the worksheet
// engines, the assessed-loss recognition and the compile of the current tax.

export * from './assessedLoss';
export * from './catalogue';
export * from './compile';
export * from './deferredAutoPull';
export * from './deferredMeasure';
export * from './deferredTax';
export * from './disclosure';
export * from './priorYearReview';
export * from './journals';
export * from './reconciliation';
export * from './worksheets';
export * from './output';
export * from './reviewRegister';
