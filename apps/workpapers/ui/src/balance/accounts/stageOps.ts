// What the balance window lends its accounts and reconciliation stages.

import type { BalanceApi } from '../balanceApi/balanceApi';
import type { BalancePaper } from '../rules/document';

export interface AccountStageOps {
  /** The paper as it stands now. */
  paper(): BalancePaper;
  /** Puts an edited paper on screen; the window archives what the edit made stale. */
  edit(next: BalancePaper): void;
  /** Runs one operation, the workspace disabled meanwhile; a second one while busy is ignored. */
  run(label: string, work: () => Promise<void>): void;
  /** The window's status line. */
  setMessage(text: string): void;
  /** Opens an item on the item-testing stage. */
  openItem(id: string): void;
  /** Shows the context page. */
  showContext(): void;
  api: Pick<BalanceApi, 'sample'>;
}
