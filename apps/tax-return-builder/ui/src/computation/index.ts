// The current tax computation: the adjustment catalogue and the worksheet engines.

export * from './catalogue';
export * from './worksheets';
