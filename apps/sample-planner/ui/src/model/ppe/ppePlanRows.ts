// The rows of a PPE sampling plan as the page keeps them: the role suggested
// from an account's net movement, new and relisted rows, the treatment and
// role changes that call for confirmation again, and the confirmation of all
// rows at once. The native core stores what the page sends and only checks
// the plan before sampling.

export type PpeTreatment = 'include-accumulated-depreciation' | 'exclude-accumulated-depreciation';
export type PpeRole = 'cost' | 'accumulated-depreciation';
export type PpeSuggestedRole = PpeRole | 'unresolved';

export interface PpeAccountClassification {
  accountCode: string;
  accountName: string;
  netMovement: string;
  role: string; // a PpeRole, or '' while none is chosen
  suggestedRole: string; // a PpeSuggestedRole
  confirmed: boolean;
}

export interface PpeSamplingPlan {
  treatment: string;
  accounts: PpeAccountClassification[];
}

/** An account of the section as the ledger view lists it. */
export interface PpeSectionAccount {
  accountCode: string;
  accountName: string;
  netMovement: string; // exact decimal text, or "No GL postings"
}

const decimalText = /^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$/;

/**
 * The role a net movement suggests: a credit (a leading minus sign, or the
 * amount in parentheses) suggests accumulated depreciation, a debit suggests
 * cost, and a blank, zero or non-numeric movement suggests nothing. Commas
 * and white space are ignored; the amount is read as decimal text, never as
 * a binary number.
 */
export function suggestPpeRole(netMovement: string): PpeSuggestedRole {
  const text = netMovement.replace(/[,\s]/g, '');
  if (text === '' || text === '-' || text === '(' || text === ')') return 'unresolved';
  const bare = text.replace(/[()]/g, '');
  if (!decimalText.test(bare)) return 'unresolved';
  const mantissa = bare.replace(/[eE].*$/, '');
  if (!/[1-9]/.test(mantissa)) return 'unresolved';
  const inParentheses = text.startsWith('(') && text.endsWith(')');
  return text.startsWith('-') || bare.startsWith('-') || inParentheses ? 'accumulated-depreciation' : 'cost';
}

export function isPpeRole(role: string): role is PpeRole {
  return role === 'cost' || role === 'accumulated-depreciation';
}

export function isPpeTreatment(treatment: string): treatment is PpeTreatment {
  return treatment === 'include-accumulated-depreciation' || treatment === 'exclude-accumulated-depreciation';
}

/** A new row: the suggestion as its role (none for "unresolved"), not confirmed. */
export function newPpeRow(account: PpeSectionAccount): PpeAccountClassification {
  const suggestedRole = suggestPpeRole(account.netMovement);
  return {
    accountCode: account.accountCode,
    accountName: account.accountName,
    netMovement: account.netMovement,
    role: suggestedRole === 'unresolved' ? '' : suggestedRole,
    suggestedRole,
    confirmed: false,
  };
}

/**
 * The rows for the section's accounts listed again: a row that already has a
 * role keeps it and its confirmation and takes the account's new name,
 * movement and suggestion; any other account gets a new row. Rows of
 * accounts no longer listed drop out.
 */
export function relistPpeRows(
  previous: readonly PpeAccountClassification[],
  accounts: readonly PpeSectionAccount[],
): PpeAccountClassification[] {
  return accounts.map((account) => {
    const kept = previous.find((row) => row.accountCode === account.accountCode && row.role !== '');
    if (!kept) return newPpeRow(account);
    return {
      ...kept,
      accountName: account.accountName,
      netMovement: account.netMovement,
      suggestedRole: suggestPpeRole(account.netMovement),
    };
  });
}

/** Choosing a treatment asks for every row to be confirmed again. */
export function choosePpeTreatment(plan: PpeSamplingPlan, treatment: PpeTreatment): PpeSamplingPlan {
  return { treatment, accounts: plan.accounts.map((row) => ({ ...row, confirmed: false })) };
}

/** Changing a row's role asks for that row to be confirmed again. */
export function changePpeRole(plan: PpeSamplingPlan, accountCode: string, role: PpeRole | ''): PpeSamplingPlan {
  return {
    ...plan,
    accounts: plan.accounts.map((row) =>
      row.accountCode === accountCode ? { ...row, role, confirmed: false } : row,
    ),
  };
}

/** All rows confirmed at once, or nothing when a row still lacks a role. */
export function confirmPpeRows(plan: PpeSamplingPlan): PpeSamplingPlan | null {
  if (!plan.accounts.every((row) => isPpeRole(row.role))) return null;
  return { ...plan, accounts: plan.accounts.map((row) => ({ ...row, confirmed: true })) };
}

/**
 * The plan as it is sent: nothing while no valid treatment is chosen; a role
 * outside the vocabulary becomes '' and a suggestion outside it "unresolved".
 */
export function ppePlanToSend(plan: PpeSamplingPlan): PpeSamplingPlan | null {
  if (!isPpeTreatment(plan.treatment)) return null;
  return {
    treatment: plan.treatment,
    accounts: plan.accounts.map((row) => ({
      ...row,
      role: isPpeRole(row.role) ? row.role : '',
      suggestedRole: isPpeRole(row.suggestedRole) ? row.suggestedRole : 'unresolved',
    })),
  };
}
