// The asset ledger's model: what the screens, the audit-pack worker and the
// imports read and change the register through.
export * from './money';
export * from './calendar';
export * from './register';
export * from './assetClasses';
export * from './asset';
export * from './wip';
export * from './fiscalYears';
export * from './workingYear';
export * from './depreciation';
export * from './tax';
export * from './capitalisation';
export * from './classification';
export * from './disposal';
export * from './deferredTax';
export * from './estimateChange';
export * from './health';
