// The trial-balance line checks live with every paper screen's rules; this
// name stays for the trade rules written against it.
export * from '../../paper/trialBalanceLines';
