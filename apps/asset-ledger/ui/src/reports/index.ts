// The asset ledger's reports: the register schedule and dashboard figures,
// the PPE note and the year's other schedules, all computed from the model.
export * from './common';
export * from './schedule';
export * from './ppeNote';
export * from './schedules';
