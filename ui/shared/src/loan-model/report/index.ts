// Which balance verification a loan report relies on, and the report model the
// year-end pack, the working paper and the confirmation letters are written from.

export * from './verification';
export * from './report';
export * from './confirmation';
