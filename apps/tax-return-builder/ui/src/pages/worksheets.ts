// Which worksheets of the computation page are open. The capital gains,
// farming and section 6quat worksheets close each other and the section
// 11(j) one; section 11(j) closes those three; section 18A closes all
// four; the assessed loss worksheet closes none.

export type WorksheetName = 'assessed-loss' | 'cgt' | 'farming' | 's6quat' | 'doubtful-debts' | 'donations';

const closes: Record<WorksheetName, readonly WorksheetName[]> = {
  'assessed-loss': [],
  cgt: ['farming', 's6quat', 'doubtful-debts'],
  farming: ['cgt', 's6quat', 'doubtful-debts'],
  s6quat: ['cgt', 'farming', 'doubtful-debts'],
  'doubtful-debts': ['cgt', 'farming', 's6quat'],
  donations: ['cgt', 'farming', 's6quat', 'doubtful-debts'],
};

export function openedWorksheet(open: ReadonlySet<WorksheetName>, name: WorksheetName): Set<WorksheetName> {
  const next = new Set([...open].filter((w) => !closes[name].includes(w)));
  next.add(name);
  return next;
}

export function closedWorksheet(open: ReadonlySet<WorksheetName>, name: WorksheetName): Set<WorksheetName> {
  return new Set([...open].filter((w) => w !== name));
}

export const worksheetTitles: Record<WorksheetName, string> = {
  'assessed-loss': 'Assessed loss',
  cgt: 'Capital Gains Tax',
  donations: 'Section 18A donations',
  'doubtful-debts': 'Section 11(j) doubtful debts allowance',
  farming: 'Farming — Paragraph 12 capital development',
  s6quat: 'Section 6quat rebate',
};

export const changesWaiting = 'Changes are waiting to be recompiled.';
