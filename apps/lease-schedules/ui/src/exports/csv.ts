// The CSV rules the lease program's files share: a field is quoted only
// when it holds a comma, a double quote, a line feed or a carriage return
// (inner quotes doubled); listed free texts get an apostrophe in front when
// they would start a spreadsheet formula; lines are joined by CR LF with
// nothing after the last.

/** An apostrophe before the text when its first character after leading white space is =, +, - or @. */
export function guardCsvText(text: string): string {
  return /^\s*[=+\-@]/u.test(text) ? `'${text}` : text;
}

export function csvField(text: string): string {
  return /[",\n\r]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export const csvRow = (fields: readonly string[]): string => fields.map(csvField).join(',');

export const joinCsvLines = (lines: readonly string[]): string => lines.join('\r\n');
