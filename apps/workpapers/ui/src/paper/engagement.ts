// The engagement record a paper window opens on, as the paper command
// gateway answers it: the client, the year end, the framework, the
// materiality and the preparer.

export type Framework = 'ifrsForSmes' | 'ifrs';

export interface Engagement {
  clientName: string;
  yearEnd: string;
  framework: Framework | string;
  accountingSystem: string;
  materiality: { overall: string; performance: string; clearlyTrivial: string; workingPaperRef: string };
  preparer: { initials: string; fullName: string };
  preparedOn: string;
  revision: number;
  yearEndConfirmation?: { confirmedNonMonthEnd: boolean; note: string };
}
