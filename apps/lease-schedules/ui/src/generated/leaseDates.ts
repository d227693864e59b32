// Generated from the lease date range in src/engine/calendar/lease_calendar.hpp.
// Do not edit: the program's native tests fail when this file and the range
// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.

/** The earliest date a lease may carry. */
export const EARLIEST_LEASE_DATE = '1900-01-01';
/** The latest date a lease may carry. */
export const LATEST_LEASE_DATE = '2199-12-31';
/** The most periods a lease within the range has (monthly, first day to last). */
export const MOST_LEASE_PERIODS = 3600;

/** The refusal of a date outside the range, naming its field. */
export const leaseDateRangeMessage = (field: string): string => `${field} must be between 1900-01-01 and 2199-12-31.`;
