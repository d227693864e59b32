// How the fuel register reads a typed date: YYYY-MM-DD or day/month/year
// (one or two digits for day and month), years 1900 to 2100; an entry that
// is not a date says so with the message below and keeps the previous date.

export const DATE_KEPT_MESSAGE = 'Enter a valid date as DD/MM/YYYY or YYYY-MM-DD. The previous date was kept.';

/** How the field reads a typed date (the shared date field's short entry form with this message). */
export const fuelDateEntry = { shortDayMonth: true, shapeMessage: DATE_KEPT_MESSAGE } as const;
