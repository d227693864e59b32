// What the balance papers' command module (src/commands/balanceApi.ts)
// answers and takes: the engagements a paper can open on, one engagement's
// record, and the trial-balance pick and import. The trade window uses these
// same entries for its opening card and its lead card.

/** A saved engagement as the list names it. */
export interface EngagementChoice {
  clientName: string;
  yearEnd: string;
}

/** The engagement record's materiality, as far as a paper takes it. */
export interface EngagementRecord {
  clientName?: unknown;
  yearEnd?: unknown;
  materiality?: { overall?: unknown; performance?: unknown; [key: string]: unknown };
  [key: string]: unknown;
}

/** A picked trial-balance workbook and its measures, for the measure review. */
export interface PickedTrialBalance {
  path: string;
  measures: unknown;
}

export interface BalanceApi {
  readonly available: boolean;
  clients(): Promise<EngagementChoice[]>;
  engagement(client: string, yearEnd: string): Promise<EngagementRecord | null>;
  pickTb(yearEnd: string | null): Promise<PickedTrialBalance | null>;
  importTb(path: string, selection: unknown, yearEnd: string): Promise<unknown>;
}

export const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The engagements of a `list_engagements` answer that name a client and a year end. */
export function engagementChoices(answer: unknown): EngagementChoice[] {
  const list = Array.isArray(answer) ? answer : isObject(answer) && Array.isArray(answer.engagements) ? answer.engagements : [];
  return list.flatMap((e: unknown) =>
    isObject(e) && typeof e.clientName === 'string' && typeof e.yearEnd === 'string' ? [{ clientName: e.clientName, yearEnd: e.yearEnd }] : [],
  );
}
