// What the trade window shares with its stages: the stage names and their
// guidance lines, and the window operations a stage may call.

import type { EngagementApi } from '../../windowApi';
import type { RetainedSource, TradeKind, TradePaper } from '../rules/document';
import type { TradeApi } from './tradeApi';

export type StageName = 'Lead' | 'Ageing & scope' | 'Prior-year comparison' | 'Selection' | 'Testing' | 'Unrecorded liabilities';

export function stagesOf(kind: TradeKind): StageName[] {
  const stages: StageName[] = ['Lead', 'Ageing & scope', 'Prior-year comparison', 'Selection', 'Testing'];
  return kind === 'creditors' ? [...stages, 'Unrecorded liabilities'] : stages;
}

export function stageGuidance(stage: StageName, kind: TradeKind): string {
  switch (stage) {
    case 'Lead':
      return `Bring in the trial balance, choose the ${kind === 'debtors' ? 'customer' : 'supplier'} accounts, then complete the days.`;
    case 'Ageing & scope':
      return 'Import this year\'s analysis. Marked balances are material, negative, long outstanding or related. The rest stay for the random sample.';
    case 'Prior-year comparison':
      return "Optional. Import last year's analysis when you want the movement. The sample does not need it.";
    case 'Selection':
      return 'Confirm each group, then choose a random draw or name the balances that are left.';
    case 'Testing':
      return 'Open a balance to work its procedures. Come back here for the whole sample.';
    case 'Unrecorded liabilities':
      return 'Search payments after year end for suppliers that were not recorded.';
  }
}

export interface WindowOperations {
  busy: boolean;
  /** Runs one operation (ignored while another runs); a thrown error is shown in the alert line. */
  run(label: string, work: () => Promise<void>): void;
  /**
   * Replaces the open paper with an edited one (unsaved). `automatic` marks a
   * change the window makes by itself on opening (the engagement's trial
   * balance taken in), which is not work of the user's.
   */
  edit(next: TradePaper, automatic?: boolean): void;
  paper(): TradePaper;
  token(): string | null;
  setMessage(text: string): void;
  setError(text: string): void;
  /** The window's save routine. */
  save(paper: TradePaper, token: string | null): Promise<{ ok: true; paper: TradePaper; token: string } | { ok: false; message: string }>;
  setToken(token: string | null): void;
  /** Puts a paper in the window with its token, saved or not. */
  replaceSaved(paper: TradePaper, token: string | null, saved: boolean): void;
  api: TradeApi;
  balanceApi: EngagementApi;
  /** After this year's analysis came in: the open party cleared and the currency dialog opened when needed. */
  afterImport(source: RetainedSource): void;
  openParty(id: string): void;
  showStage(stage: StageName): void;
}
