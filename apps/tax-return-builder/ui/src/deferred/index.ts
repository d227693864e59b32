// Deferred tax: measuring a schedule row, the compiled schedule, the rows
// pulled in from the computation's link groups and the prior-year review.

export * from './deferredAutoPull';
export * from './deferredMeasure';
export * from './deferredTax';
export * from './priorYearReview';
