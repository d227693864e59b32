// How a moment the register recorded (an ISO 8601 UTC stamp) is shown: a
// medium date and a short time in South African English, in the computer's
// own time zone unless one is given.

/** "20 Jul 2026, 08:00" for a stamp; a text that is not a time is shown as stored. */
export function stampText(timestamp: string, timeZone?: string): string {
  const at = new Date(timestamp);
  if (timestamp.trim() === '' || Number.isNaN(at.getTime())) return timestamp;
  return new Intl.DateTimeFormat('en-ZA', { dateStyle: 'medium', timeStyle: 'short', timeZone }).format(at);
}
