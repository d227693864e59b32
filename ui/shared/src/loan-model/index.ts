// The loan model: one pure copy for the loan book's page and the workpapers'
// balance and borrowings papers. The ledger reader is in `loan-model/workbook`.

export * from './money';
export * from './calendar';
export * from './types';
export * from './rates';
export * from './store';
export * from './codec';
export * from './interest';
export * from './balances';
export * from './terms';
export * from './setup';
export * from './ledgerImport';
export * from './connected';
export * from './report';
