// The results of the computation: the tax rate reconciliation, the tax
// journals and the income tax note.

export * from './disclosure';
export * from './journals';
export * from './reconciliation';
