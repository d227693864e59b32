// Connected-person assessment under sections 64E(4) and 7C, and the points to
// consider or verify for each loan.

export * from './assessment';
export * from './considerations';
