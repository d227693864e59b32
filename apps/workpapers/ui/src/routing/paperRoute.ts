// Which paper this window shows, and its document title.
//
// The native side names the paper at launch; the page asks it in a fixed
// order: the tool route, then the trade kind, then the balance kind, else
// the statement kind. In a plain browser (previews) the page address stands
// in: ?tool=, ?trade=, ?balance=. A failed answer while the trade or balance
// kind is looked up leaves the window's identity unverified.

/** What the router asks the native side, one call after another. */
export interface RoutingAnswers {
  /** Whether the page runs inside the desktop program. */
  readonly desktop: boolean;
  toolRoute(): Promise<unknown>;
  statementKind(): Promise<unknown>;
}

export const toolRoutes = {
  'gl-analyser': 'GL Analyser',
  'disclosure-checklist': 'Disclosure Checklist WP',
  'cash-and-bank': 'Cash and Bank WP',
  'capital-and-reserves': 'Capital and Reserves WP',
  'borrowings-and-loans': 'Borrowings and Loans WP',
  'analytical-review': 'Analytical Review WP',
} as const;
export type ToolRoute = keyof typeof toolRoutes;

export const tradeKinds = ['debtors', 'creditors'] as const;
export type TradeKind = (typeof tradeKinds)[number];

export const balanceKinds = {
  prepayments: 'Prepayments',
  'loans-to-group': 'Loans to Group Companies',
  'loans-from-group': 'Loans from Group Companies',
  'financial-liabilities': 'Financial Liabilities',
  'other-financial-assets': 'Other Financial Assets',
} as const;
export type BalanceKind = keyof typeof balanceKinds;

/** The eight statement papers: name, accepted spellings, document title. */
export const statementKinds = [
  { name: 'revenue', spellings: ['revenue'], title: 'Workpapers' },
  { name: 'otherIncome', spellings: ['otherIncome', 'other-income'], title: 'Other Income WP' },
  { name: 'investmentIncome', spellings: ['investmentIncome', 'investment-income'], title: 'Investment Income WP' },
  { name: 'operatingGains', spellings: ['operatingGains', 'operating-gains'], title: 'Operating Gains WP' },
  { name: 'financeCost', spellings: ['financeCost', 'finance-cost'], title: 'Finance Cost WP' },
  { name: 'costOfSales', spellings: ['costOfSales', 'cost-of-sales'], title: 'Cost of Sales WP' },
  { name: 'operatingExpenses', spellings: ['operatingExpenses', 'operating-expenses'], title: 'Operating Expenses WP' },
  { name: 'ppe', spellings: ['ppe'], title: 'PPE WP' },
] as const;
export type StatementKindName = (typeof statementKinds)[number]['name'];

export type PaperRoute =
  | { family: 'tool'; route: ToolRoute; title: string }
  | { family: 'trade'; kind: TradeKind; title: string }
  | { family: 'balance'; kind: BalanceKind; title: string }
  | { family: 'statement'; kind: StatementKindName; title: string };

/** The window cannot tell which paper it serves. */
export const identityUnverifiedText = 'The working-paper identity could not be verified. Close and reopen this window.';

export class IdentityUnverified extends Error {
  constructor() {
    super(identityUnverifiedText);
    this.name = 'IdentityUnverified';
  }
}

export const isToolRoute = (value: unknown): value is ToolRoute =>
  typeof value === 'string' && Object.hasOwn(toolRoutes, value);
export const isTradeKind = (value: unknown): value is TradeKind =>
  typeof value === 'string' && (tradeKinds as readonly string[]).includes(value);
export const isBalanceKind = (value: unknown): value is BalanceKind =>
  typeof value === 'string' && Object.hasOwn(balanceKinds, value);

/** The statement kind a spelling names; revenue for anything else. */
export function statementKindOf(value: unknown): StatementKindName {
  const found = statementKinds.find((k) => typeof value === 'string' && (k.spellings as readonly string[]).includes(value));
  return found?.name ?? 'revenue';
}

export function statementTitle(kind: StatementKindName): string {
  return statementKinds.find((k) => k.name === kind)!.title;
}

/**
 * Decides the window's paper; throws IdentityUnverified when the native side
 * fails while the trade or balance kind is looked up.
 */
export async function choosePaper(calls: RoutingAnswers, search: string): Promise<PaperRoute> {
  const query = new URLSearchParams(search);

  let route: unknown = null;
  if (calls.desktop) {
    try {
      route = await calls.toolRoute();
    } catch {
      route = query.get('tool');
    }
  } else {
    route = query.get('tool');
  }
  if (isToolRoute(route)) return { family: 'tool', route, title: toolRoutes[route] };

  const askKind = async (): Promise<unknown> => {
    try {
      return await calls.statementKind();
    } catch {
      throw new IdentityUnverified();
    }
  };
  const trade = calls.desktop ? await askKind() : query.get('trade');
  const balance = calls.desktop ? await askKind() : query.get('balance');
  if (isBalanceKind(balance)) return { family: 'balance', kind: balance, title: balanceKinds[balance] };
  if (isTradeKind(trade)) return { family: 'trade', kind: trade, title: `Trade ${trade} WP` };

  let named: unknown = null;
  try {
    named = await calls.statementKind();
  } catch {
    named = null;
  }
  const kind = statementKindOf(named);
  return { family: 'statement', kind, title: statementTitle(kind) };
}
