// The tax workbook document: its shape, its defaults, the reading of stored
// figures, the normalisation of every stored copy and the roll into the
// next year.

export * from './amounts';
export * from './defaults';
export * from './document';
export * from './normalise';
export * from './roll';
