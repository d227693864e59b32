// The trial-balance re-import of the file papers: the client's current trial
// balance and the prior year's audited closing trial balance are read through
// the opening-balance engine, mapped account by account, and come back as one
// list of paper accounts. Nothing is stored here; every failure is a thrown
// message the calling paper shows, and a failure leaves the paper untouched.
import { expectedOpeningDate } from '@ledvik/ui-shared/measures';
import type {
  CandidateChoices,
  CandidateRow,
  CandidateSource,
  ImportSelection,
  MappingSource,
  OpeningWorkbook,
  SourceCell,
  SourceRole,
  SourceSheet,
} from '@ledvik/ui-shared/opening-balance';

/** A workbook the user chose: its file name and its whole content. */
export interface ReimportWorkbook {
  name: string;
  bytes: Uint8Array;
}

/** One paper account the re-import hands back. */
export interface ReimportedAccount {
  id: string;
  code: string;
  name: string;
  sectionId: 'unsectioned';
  sectionName: 'Not yet in a section';
  current: string | null;
  prior: string | null;
  accountType?: string;
}

type Engine = typeof import('@ledvik/ui-shared/opening-balance');

/** The engine is a large module; it is loaded only when a re-import runs. */
export const loadOpeningBalanceEngine = (): Promise<Engine> => import('@ledvik/ui-shared/opening-balance');

/** The prior year end of a paper's year end: one year earlier (29 February gives 28 February); any other text unchanged. */
export const priorYearEndOf = (yearEnd: string): string => expectedOpeningDate(yearEnd) ?? yearEnd;

const NOT_ACCEPTED_WORKBOOK = 'The opening-balance engine did not accept this workbook.';
const NOT_ACCEPTED_WORKBOOKS = 'The opening-balance engine did not accept these workbooks.';

interface RolePlan {
  role: SourceRole;
  debit: RegExp;
  credit: RegExp;
}

// The client's headings may carry more words ("Debit balance"); the audited
// closing trial balance must read exactly Debit and Credit.
const CLIENT: RolePlan = { role: 'clientOpeningComparative', debit: /(?:^|[^a-z0-9])debit(?![a-z0-9])/i, credit: /(?:^|[^a-z0-9])credit(?![a-z0-9])/i };
const PRIOR: RolePlan = { role: 'priorAuditedClosing', debit: /^debit$/i, credit: /^credit$/i };

interface WorkbookReading {
  source: CandidateSource | null;
  rows: CandidateRow[];
  accountTypes: Map<string, string>;
  issues: string[];
}

const headerCellsOf = (sheet: SourceSheet, headerRow: number | null): SourceCell[] =>
  headerRow === null ? [] : sheet.cells.filter((c) => c.rowNumber === headerRow).sort((a, b) => a.columnNumber - b.columnNumber);

/** Code to account type from the sheet's "Account Type" column; a later row for a code wins. */
function accountTypesOf(sheet: SourceSheet, selection: ImportSelection, header: readonly SourceCell[]): Map<string, string> {
  const types = new Map<string, string>();
  const typeColumn = header.find((c) => c.formatted.trim().toLowerCase() === 'account type')?.columnNumber;
  if (typeColumn === undefined || selection.codeColumn === null) return types;
  const byRow = new Map<number, { code?: string; type?: string }>();
  for (const cell of sheet.cells) {
    if (cell.rowNumber < selection.firstDataRow) continue;
    if (cell.columnNumber !== typeColumn && cell.columnNumber !== selection.codeColumn) continue;
    const entry = byRow.get(cell.rowNumber) ?? {};
    if (cell.columnNumber === typeColumn) entry.type = cell.formatted.trim();
    else entry.code = cell.formatted.trim();
    byRow.set(cell.rowNumber, entry);
  }
  for (const rowNumber of [...byRow.keys()].sort((a, b) => a - b)) {
    const { code, type } = byRow.get(rowNumber)!;
    if (code && type) types.set(code, type);
  }
  return types;
}

async function readInRole(engine: Engine, workbook: ReimportWorkbook, plan: RolePlan, balanceDate: string): Promise<WorkbookReading> {
  const none = (issues: string[]): WorkbookReading => ({ source: null, rows: [], accountTypes: new Map(), issues: issues.length > 0 ? issues : [NOT_ACCEPTED_WORKBOOK] });
  let book: OpeningWorkbook;
  try {
    book = await engine.readOpeningWorkbook(workbook.bytes, plan.role);
  } catch (error) {
    return none([engine.workbookFailureMessage(error)]);
  }
  const choices: CandidateChoices = { basename: workbook.name, scope: 'completeLedger', profitRepresentation: 'unknown', closingBasis: 'uncertain' };
  const issues: string[] = [];
  for (const sheet of book.sheets) {
    const recognition =
      plan.role === 'clientOpeningComparative' ? engine.proposeClientSelection(sheet, balanceDate) : engine.recognizeCasewareSheet(sheet, balanceDate);
    // The recognition carries the engine's column catalogue of the sheet.
    const catalogue = recognition.catalogue;
    const headerRow = catalogue.headerRow;
    const header = headerCellsOf(sheet, headerRow);
    const texts = header.map((c) => c.formatted.trim()).filter((t) => t !== '');
    const debit = header.find((c) => plan.debit.test(c.formatted.trim()));
    const credit = header.find((c) => plan.credit.test(c.formatted.trim()));
    if (headerRow === null || !debit || !credit) {
      issues.push(`${sheet.sheetName}: the engine's header row does not show the Debit and Credit columns (${texts.length > 0 ? texts.join(', ') : 'no header'}).`);
      continue;
    }
    const selection: ImportSelection = {
      ...recognition.selection,
      role: plan.role,
      sheetName: sheet.sheetName,
      balanceDate,
      headerRow,
      firstDataRow: headerRow + 1,
      codeColumn: catalogue.accountColumns.code,
      descriptionColumn: catalogue.accountColumns.description,
      combinedColumn: catalogue.accountColumns.combined,
      debitColumn: debit.columnNumber,
      creditColumn: credit.columnNumber,
      signedBalanceColumn: null,
      confirmed: true,
      blankAsZero: true,
    };
    const one: OpeningWorkbook = { ...book, sheets: [sheet] };
    const build = plan.role === 'clientOpeningComparative' ? engine.buildClientCandidate : engine.buildPriorCandidate;
    const candidate = await build(one, selection, balanceDate, choices, 1);
    if (candidate.source) {
      return { source: candidate.source, rows: candidate.source.rows, accountTypes: accountTypesOf(sheet, selection, header), issues: [] };
    }
    const why = candidate.issues.length > 0 ? candidate.issues : recognition.reasons.length > 0 ? recognition.reasons : [recognition.status];
    issues.push(`${sheet.sheetName}: ${why.join(', ')}`);
  }
  return none(issues);
}

const mappingSourceOf = (source: CandidateSource): MappingSource => ({
  role: source.role,
  byteFingerprint: source.byteFingerprint,
  selectionFingerprint: source.selectionFingerprint,
  sourceRevision: source.sourceRevision,
  rows: source.rows,
  selection: source.selection,
});

const account = (id: string, code: string, name: string, current: string | null, prior: string | null): ReimportedAccount => ({
  id,
  code,
  name,
  sectionId: 'unsectioned',
  sectionName: 'Not yet in a section',
  current,
  prior,
});

/**
 * Reads the current workbook (the client's trial balance at the current year
 * end) and the prior workbook (the audited closing trial balance at the prior
 * year end), maps them by exact unique account code, and returns the paper
 * accounts: mapped groups first, then unmatched prior rows, then unmatched
 * current rows. Throws the message the paper shows.
 */
export async function reimportTrialBalance(
  current: ReimportWorkbook,
  prior: ReimportWorkbook,
  currentYearEnd: string,
  priorYearEnd: string,
  loadEngine: () => Promise<Engine> = loadOpeningBalanceEngine,
): Promise<ReimportedAccount[]> {
  const engine = await loadEngine();
  const client = await readInRole(engine, current, CLIENT, currentYearEnd);
  const audited = await readInRole(engine, prior, PRIOR, priorYearEnd);
  if (!client.source || !audited.source) {
    const issues = [
      ...(client.source ? [] : client.issues.map((i) => `${current.name}: ${i}`)),
      ...(audited.source ? [] : audited.issues.map((i) => `${prior.name}: ${i}`)),
    ];
    throw new Error(issues.length > 0 ? issues.join(' ') : NOT_ACCEPTED_WORKBOOKS);
  }

  const priorSource = mappingSourceOf(audited.source);
  const clientSource = mappingSourceOf(client.source);
  const mapping = engine.proposeExactMapping(priorSource, clientSource);
  const checked = engine.evaluateMapping(priorSource, clientSource, mapping);

  const clientRows = new Map(client.rows.map((r) => [r.id, r]));
  const priorRows = new Map(audited.rows.map((r) => [r.id, r]));
  const accounts: ReimportedAccount[] = [];
  for (const group of checked.groups) {
    const row = clientRows.get(group.clientRowIds[0]) ?? priorRows.get(group.priorRowIds[0]);
    accounts.push(
      account(
        group.id,
        row?.accountCode || group.id,
        row?.description || group.id,
        group.clientRowIds.length > 0 ? group.clientTotal : null,
        group.priorRowIds.length > 0 ? group.priorTotal : null,
      ),
    );
  }
  const unmatched = (row: { id: string; amount?: string | null }, rows: Map<string, CandidateRow>, side: 'prior' | 'current') => {
    const full = rows.get(row.id);
    const code = full?.accountCode || row.id;
    const name = full?.description || code;
    const amount = row.amount ?? null;
    return account(`${side}:${row.id}`, code, name, side === 'current' ? amount : null, side === 'prior' ? amount : null);
  };
  for (const row of checked.unmatchedPrior) accounts.push(unmatched(row, priorRows, 'prior'));
  for (const row of checked.unmatchedClient) accounts.push(unmatched(row, clientRows, 'current'));

  for (const a of accounts) {
    const type = client.accountTypes.get(a.code) ?? audited.accountTypes.get(a.code);
    if (type !== undefined) a.accountType = type;
  }
  return accounts;
}
