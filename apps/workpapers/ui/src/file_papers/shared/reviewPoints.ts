// The review points that block a file paper's sign-off: the sentences for a
// procedure left open, how lists read in a sentence, how the groups of points
// are merged so a point shows once, and how many open items each step of the
// step bar carries.

/** A group of review points under its heading. */
export interface ReviewGroup {
  id: string;
  heading: string;
  items: string[];
}

/** A work-programme procedure as the review reads it. */
export interface ReviewedProcedure {
  isa: string;
  text: string;
  status?: string | null; // "done", "not-applicable", "unset", ...
  evidenceRef?: string | null;
  reason?: string | null;
}

/** The procedure text trimmed, its trailing full stops dropped and its first letter in lower case. */
function procedureWords(text: string): string {
  const t = text.trim().replace(/\.+$/, '');
  return t.charAt(0).toLowerCase() + t.slice(1);
}

export const needsAnswerText = (isa: string, text: string): string => `${isa} needs an answer: ${procedureWords(text)}.`;
export const doneWithoutEvidenceText = (isa: string, text: string): string =>
  `${isa} is marked done and still needs an evidence reference: ${procedureWords(text)}.`;
export const notApplicableWithoutReasonText = (isa: string, text: string): string =>
  `${isa} is marked not applicable and still needs a reason: ${procedureWords(text)}.`;

/** The review point a procedure still raises, or null. */
export function procedurePoint(procedure: ReviewedProcedure): string | null {
  const status = procedure.status ?? '';
  if (status === '' || status === 'unset') return needsAnswerText(procedure.isa, procedure.text);
  if (status === 'done' && (procedure.evidenceRef ?? '').trim() === '') {
    return doneWithoutEvidenceText(procedure.isa, procedure.text);
  }
  if (status === 'not-applicable' && (procedure.reason ?? '').trim() === '') {
    return notApplicableWithoutReasonText(procedure.isa, procedure.text);
  }
  return null;
}

/** "a", "a and b", "a, b and c". */
export function listInSentence(items: readonly string[]): string {
  if (items.length <= 1) return items[0] ?? '';
  return `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
}

/** The groups with every point already seen dropped, and the groups left empty dropped. */
export function mergeGroups(groups: readonly ReviewGroup[]): ReviewGroup[] {
  const seen = new Set<string>();
  const merged: ReviewGroup[] = [];
  for (const group of groups) {
    const items = group.items.filter((item) => {
      if (seen.has(item)) return false;
      seen.add(item);
      return true;
    });
    if (items.length > 0) merged.push({ ...group, items });
  }
  return merged;
}

/** Every point of every group in order: what a saved paper lists as its blockers. */
export function blockersOf(groups: readonly ReviewGroup[]): string[] {
  return groups.flatMap((group) => group.items);
}

/**
 * Each stage's open items: a group counts towards the stage its id maps to,
 * else the stage of the same id, else the fallback stage.
 */
export function openItemCounts(
  groups: readonly ReviewGroup[],
  stages: readonly string[],
  fallbackStage: string,
  stageMap: Readonly<Record<string, string>> = {},
): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const group of groups) {
    const mapped = Object.prototype.hasOwnProperty.call(stageMap, group.id) ? stageMap[group.id]! : undefined;
    const stage = mapped ?? (stages.includes(group.id) ? group.id : fallbackStage);
    counts[stage] = (counts[stage] ?? 0) + group.items.length;
  }
  return counts;
}
