// Switching the window to the client the Engagement Setup moved to: the
// paper must be left first (no open amount edit, nothing unsaved), then the
// window adopts the client and reloads. One switch at a time.

export const adoptionFailedText = 'The launcher client could not be opened.';

export interface SwitchSteps<Client> {
  /** Null when the open paper may be left, else the sentence refusing it. */
  leaving: () => Promise<string | null>;
  adopt: (client: Client) => Promise<unknown>;
  reload: () => void;
  onProblem: (message: string) => void;
  /** Told when a switch starts and when it ends without reloading. */
  onSwitching: (switching: boolean) => void;
}

export function clientSwitch<Client>(steps: SwitchSteps<Client>) {
  let running = false;
  return {
    get running() {
      return running;
    },
    /** Switches to `client`; a request while one runs is ignored. Answers whether the page reloads. */
    async request(client: Client): Promise<boolean> {
      if (running) return false;
      running = true;
      steps.onSwitching(true);
      let reloading = false;
      try {
        const refusal = await steps.leaving();
        if (refusal !== null) {
          steps.onProblem(refusal);
          return false;
        }
        try {
          await steps.adopt(client);
        } catch {
          steps.onProblem(adoptionFailedText);
          return false;
        }
        reloading = true;
        steps.reload();
        return true;
      } finally {
        if (!reloading) {
          running = false;
          steps.onSwitching(false);
        }
      }
    },
  };
}
