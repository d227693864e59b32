// The pure engines of the five worksheets the current tax compile calls.

export * from './capitalGains';
export * from './donations';
export * from './doubtfulDebts';
export * from './farming';
export * from './lines';
export * from './s6quat';
