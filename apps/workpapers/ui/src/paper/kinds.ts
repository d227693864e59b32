// The page's copy of the statement kind table, keyed by the kind's id, and
// the kind the window serves: asked once of the native side, revenue until
// the answer arrives and whenever it is not a kind this table knows.

import { statementKindOf, type StatementKindName } from '../routing/paperRoute';

export type ReconciliationBasis = 'movement' | 'opening_plus_movement';

export interface SystemQuestions {
  readonly who: string;
  readonly streams: string;
  readonly recognition: string;
  readonly controls: string;
}

export interface StatementKindTexts {
  readonly id: StatementKindName;
  readonly destination: string;
  readonly productName: string;
  readonly shortName: string;
  readonly sectionNoun: string;
  readonly sectionNounTitle: string;
  readonly workProgramme: string;
  readonly paperFile: string;
  readonly samplePacket: string;
  readonly catalogueSchema: string;
  readonly catalogueExportName: string;
  readonly defaultReference: string;
  readonly defaultTitle: string;
  readonly sampleTemplateNoun: string;
  readonly indefiniteArticle: 'a' | 'an';
  readonly reconciliationBasis: ReconciliationBasis;
  readonly hasSmeProcedures?: true;
  readonly asksPresentation?: true;
  readonly firmLibraryTitle: string;
  readonly reconHeading: string;
  readonly importTrialBalance: string;
  readonly systemHeading: string;
  readonly system: SystemQuestions;
  readonly wizardLede: string;
  readonly sampleLede: string;
  readonly populationHint: string;
  readonly isa240Hint: string;
  readonly sideTitles?: { readonly credits: string; readonly debits: string };
  readonly sideLedes?: { readonly credits: string; readonly debits: string };
}

interface Row {
  id: StatementKindName;
  destination: string;
  productName: string;
  shortName: string;
  sectionNoun: string;
  sectionNounTitle: string;
  workProgramme: string;
  defaultReference: string;
  defaultTitle: string;
  sampleTemplateNoun: string;
  indefiniteArticle: 'a' | 'an';
  firmNoun: string;
  systemHeading: string;
  system: SystemQuestions;
  sampleLede: string;
  isa240Hint: string;
}

const ledgerHint = (noun: string): string =>
  `Same columns as the Planner recon. This is the ledger population for these accounts, not the sample. For ${noun} the period movement is the trial-balance figure, so a complete population agrees. The sample is on Credits and Debits.`;
const costSampleLede =
  'Debit and credit testing from the general ledger sample. Completeness from goods received, orders and returns is a separate procedure and is not completed by the ledger sample alone.';
const naWhy = ' If you mark a significant-risk response N/A, write why.';

const rows: readonly Row[] = [
  {
    id: 'revenue', destination: 'revenue', productName: 'Ledvik Workpapers', shortName: 'Workpapers',
    sectionNoun: 'revenue', sectionNounTitle: 'Revenue', workProgramme: 'Revenue Work Programme',
    defaultReference: '700', defaultTitle: 'Revenue occurrence', sampleTemplateNoun: 'Revenue', indefiniteArticle: 'a',
    firmNoun: 'revenue', systemHeading: 'How does revenue work here?',
    system: { who: 'Who is responsible for what?', streams: 'What do they sell?', recognition: 'When is revenue recognised?', controls: 'What are the controls?' },
    sampleLede: 'Occurrence testing. Completeness of revenue is not handled on this paper.',
    isa240Hint: `Rebuttal of the presumed fraud risk in revenue recognition is ordinarily inappropriate under the Revised standard.${naWhy}`,
  },
  {
    id: 'otherIncome', destination: 'other-income', productName: 'Ledvik Other Income WP', shortName: 'Other Income WP',
    sectionNoun: 'other income', sectionNounTitle: 'Other income', workProgramme: 'Other Income Work Programme',
    defaultReference: '730', defaultTitle: 'Operating income', sampleTemplateNoun: 'Other income', indefiniteArticle: 'an',
    firmNoun: 'other income', systemHeading: 'How does other income work here?',
    system: { who: 'Who is responsible for other income?', streams: 'What other income streams are there?', recognition: 'When is other income recognised?', controls: 'What are the controls over other income?' },
    sampleLede: 'Occurrence and cut-off from the general ledger sample. Completeness includes the review of rental contracts, scrap sales and other supporting documentation for unrecorded income.',
    isa240Hint: `Fictitious other income remains an occurrence risk.${naWhy}`,
  },
  {
    id: 'investmentIncome', destination: 'investment-income', productName: 'Ledvik Investment Income WP', shortName: 'Investment Income WP',
    sectionNoun: 'investment income', sectionNounTitle: 'Investment income', workProgramme: 'Investment Income Work Programme',
    defaultReference: '770', defaultTitle: 'Investment income', sampleTemplateNoun: 'Investment income', indefiniteArticle: 'an',
    firmNoun: 'investment income', systemHeading: 'How does investment income work here?',
    system: { who: 'Who is responsible for investment income?', streams: 'What investment income streams are there?', recognition: 'When is investment income recognised?', controls: 'What are the controls over investment income?' },
    sampleLede: 'Cut-off from the general ledger sample. Completeness includes inspecting investee financial statements, dividend and interest declarations, stock-exchange notices, bank confirmations, loan agreements and tax correspondence.',
    isa240Hint: `Fictitious investment income remains an occurrence risk.${naWhy}`,
  },
  {
    id: 'operatingGains', destination: 'operating-gains', productName: 'Ledvik Operating Gains WP', shortName: 'Operating Gains WP',
    sectionNoun: 'operating gains and losses', sectionNounTitle: 'Operating gains and losses', workProgramme: 'Operating Gains and Losses Work Programme',
    defaultReference: '741', defaultTitle: 'Operating gains (losses)', sampleTemplateNoun: 'Operating gains', indefiniteArticle: 'an',
    firmNoun: 'operating gains and losses', systemHeading: 'How do operating gains and losses work here?',
    system: { who: 'Who is responsible for operating gains and losses?', streams: 'What operating gains and losses arise here?', recognition: 'When are operating gains and losses recognised?', controls: 'What are the controls over operating gains and losses?' },
    sampleLede: 'Occurrence from the general ledger sample, including whether disposal, fair-value and impairment items were tested on packs 305, 352, 312, 317, 550 and 321. Completeness includes considering unrecognised gains or losses identified in other sections.',
    isa240Hint: `Unrecorded or misclassified operating gains and losses remain an occurrence and completeness risk.${naWhy}`,
  },
  {
    id: 'financeCost', destination: 'finance-cost', productName: 'Ledvik Finance Cost WP', shortName: 'Finance Cost WP',
    sectionNoun: 'finance costs', sectionNounTitle: 'Finance costs', workProgramme: 'Finance Costs Work Programme',
    defaultReference: '775', defaultTitle: 'Finance costs', sampleTemplateNoun: 'Finance cost', indefiniteArticle: 'a',
    firmNoun: 'finance cost', systemHeading: 'How do finance costs work here?',
    system: { who: 'Who is responsible for finance costs?', streams: 'What borrowings attract finance costs?', recognition: 'When are finance costs recognised?', controls: 'What are the controls over finance costs?' },
    sampleLede: 'Occurrence from the general ledger sample of finance costs. Completeness includes inspecting bank confirmations, loan agreements and tax correspondence, and reviewing bank statements after year-end.',
    isa240Hint: `Understatement of finance costs remains a completeness risk.${naWhy}`,
  },
  {
    id: 'costOfSales', destination: 'cost-of-sales', productName: 'Ledvik Cost of Sales WP', shortName: 'Cost of Sales WP',
    sectionNoun: 'cost of sales', sectionNounTitle: 'Cost of sales', workProgramme: 'Cost of Sales Work Programme',
    defaultReference: '', defaultTitle: 'Cost of sales', sampleTemplateNoun: 'Cost of sales', indefiniteArticle: 'a',
    firmNoun: 'cost of sales', systemHeading: 'How does cost of sales work here?',
    system: { who: 'Who is responsible for purchases and costing?', streams: 'What makes up cost of sales?', recognition: 'When is a cost recognised in inventory or in cost of sales?', controls: 'What are the controls over purchases, returns and costing?' },
    sampleLede: costSampleLede,
    isa240Hint: `Understatement of cost of sales, and costs that are capitalised when they should be expensed, remain risks on this paper.${naWhy}`,
  },
  {
    id: 'operatingExpenses', destination: 'operating-expenses', productName: 'Ledvik Operating Expenses WP', shortName: 'Operating Expenses WP',
    sectionNoun: 'operating expenses', sectionNounTitle: 'Operating expenses', workProgramme: 'Operating Expenses Work Programme',
    defaultReference: '', defaultTitle: 'Operating expenses', sampleTemplateNoun: 'Operating expenses', indefiniteArticle: 'a',
    firmNoun: 'operating expenses', systemHeading: 'How are operating expenses recorded here?',
    system: { who: 'Who is responsible for expense authorisation and recording?', streams: 'What makes up operating expenses?', recognition: 'When are expenses recognised?', controls: 'What controls cover authorisation, recording, classification and payment?' },
    sampleLede: costSampleLede,
    isa240Hint: `Review the relevant risks for each expense group.${naWhy}`,
  },
  {
    id: 'ppe', destination: 'ppe', productName: 'Ledvik PPE WP', shortName: 'PPE WP',
    sectionNoun: 'property, plant and equipment', sectionNounTitle: 'Property, plant and equipment', workProgramme: 'Property, Plant and Equipment Work Programme',
    defaultReference: '305', defaultTitle: 'Property, plant and equipment', sampleTemplateNoun: 'Property, plant and equipment', indefiniteArticle: 'a',
    firmNoun: 'property, plant and equipment', systemHeading: 'How is property, plant and equipment kept here?',
    system: { who: 'Who is responsible for the asset register?', streams: 'What classes of asset are there?', recognition: 'When is an asset recognised?', controls: 'What are the controls over additions, disposals and depreciation?' },
    sampleLede: 'Acquisitions and disposals come from the cost accounts. Depreciation is on its own page.',
    isa240Hint: `Overstatement of assets, and depreciation that does not reflect how the assets are used, remain the risks on this paper.${naWhy}`,
  },
];

const ppePopulationHint =
  'The planner ties the sampled accounts to the trial balance. For property, plant and equipment the trial-balance figure is the closing balance, so the opening balance plus what the ledger moved agrees to it. Accumulated depreciation stays in this reconciliation either way: excluded from the sample and tested on the depreciation page, or included and listed there as its own sample.';

function textsOf(row: Row, index: number): StatementKindTexts {
  const isPpe = row.id === 'ppe';
  const isCost = row.id === 'costOfSales' || row.id === 'operatingExpenses';
  return {
    id: row.id,
    destination: row.destination,
    productName: row.productName,
    shortName: row.shortName,
    sectionNoun: row.sectionNoun,
    sectionNounTitle: row.sectionNounTitle,
    workProgramme: row.workProgramme,
    paperFile: `${row.destination}-paper.json`,
    samplePacket: row.id === 'revenue' ? 'audit-sample.v1.json' : `audit-sample.${row.destination}.v1.json`,
    catalogueSchema: `ledvik.${row.id}Procedures.v1`,
    catalogueExportName: `${row.destination}-procedures.v1.json`,
    defaultReference: row.defaultReference,
    defaultTitle: row.defaultTitle,
    sampleTemplateNoun: row.sampleTemplateNoun,
    indefiniteArticle: row.indefiniteArticle,
    reconciliationBasis: isPpe ? 'opening_plus_movement' : 'movement',
    ...(row.id === 'revenue' || row.id === 'costOfSales' || isPpe ? { hasSmeProcedures: true as const } : {}),
    ...(row.id === 'costOfSales' ? { asksPresentation: true as const } : {}),
    firmLibraryTitle: `Firm ${row.firmNoun} procedures`,
    reconHeading: `Reconcile ${row.sectionNoun} and review the movements`,
    importTrialBalance: `Import ${row.sectionNoun} trial balance`,
    systemHeading: row.systemHeading,
    system: row.system,
    wizardLede:
      index <= 4
        ? `A quiet occurrence paper for ${row.sectionNoun}. Nothing leaves this computer.`
        : `A quiet paper for ${row.sectionNoun}. Nothing leaves this computer.`,
    sampleLede: row.sampleLede,
    populationHint: isPpe
      ? ppePopulationHint
      : isCost
        ? `${ledgerHint(row.sectionNoun)} Named exclusions, such as payroll tested elsewhere, stay visible and are not proof that the other work was done.`
        : ledgerHint(row.sectionNoun),
    isa240Hint: row.isa240Hint,
    ...(isPpe
      ? {
          sideTitles: { credits: 'Disposals', debits: 'Acquisitions' },
          sideLedes: {
            credits: 'Disposals and derecognitions from the cost accounts. Agree each one to the supporting documents and to the asset register.',
            debits: 'Additions from the cost accounts. Agree each one to the invoice, the asset register and the payment.',
          },
        }
      : {}),
  };
}

/** The eight kinds, in kind-number order, keyed by their id. */
export const statementKindTable: Readonly<Record<StatementKindName, StatementKindTexts>> = Object.freeze(
  Object.fromEntries(rows.map((row, index) => [row.id, Object.freeze(textsOf(row, index))])) as Record<
    StatementKindName,
    StatementKindTexts
  >,
);

/** The row an answer of `statement_kind` names: an id or a destination; revenue otherwise. */
export function kindForAnswer(answer: unknown): StatementKindTexts {
  return statementKindTable[statementKindOf(answer)];
}

/**
 * The window's kind, asked of the native side once for the life of the page.
 * Revenue until the answer arrives, and for good when the call fails.
 */
export function createKindCell(ask: () => Promise<unknown>): {
  current(): StatementKindTexts;
  load(): Promise<StatementKindTexts>;
} {
  let kind = statementKindTable.revenue;
  let asked: Promise<StatementKindTexts> | null = null;
  return {
    current: () => kind,
    load() {
      asked ??= ask().then(
        (answer) => (kind = kindForAnswer(answer)),
        () => kind,
      );
      return asked;
    },
  };
}
