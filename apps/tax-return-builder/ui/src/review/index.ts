// The compiled output of a whole workbook and the review register over it.

export * from './compiledOutput';
export * from './register';
