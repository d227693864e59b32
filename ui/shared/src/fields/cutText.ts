// A text field with a length limit says what it cut: the text kept is the
// first `limit` characters, and the field shows the sentence beside it.

/** The first `limit` characters of what was typed, and the field's sentence when any were cut (else null). */
export function cutText(limit: number, typed: string): { kept: string; notice: string | null } {
  const kept = typed.slice(0, limit);
  if (kept.length === typed.length) return { kept, notice: null };
  const cut = typed.length - kept.length;
  return { kept, notice: `Only the first ${kept.length} characters are kept. ${cut === 1 ? 'The last one was cut.' : `The last ${cut} were cut.`}` };
}
