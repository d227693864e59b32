import { displayDate } from '@ledvik/ui-shared/display';
// The start screen: what the engagement holds, and the ways into one.

export interface LaunchClient {
  clientName: string;
  yearEnd: string | null;
}

/** "<client> · <year end>", the year end only when known. */
export function launchClientText(client: LaunchClient): string {
  return client.yearEnd ? `${client.clientName} · ${displayDate(client.yearEnd)}` : client.clientName;
}

interface Props {
  launchClient: LaunchClient | null;
  /** The launch client is being opened. */
  openingLaunchClient: boolean;
  busy: boolean;
  desktop: boolean;
  onOpenLaunchClient: () => void;
  onCreate: () => void;
  onOpenFile: () => void;
}

export function WelcomeScreen({ launchClient, openingLaunchClient, busy, desktop, onOpenLaunchClient, onCreate, onOpenFile }: Props) {
  return (
    <section className="planner-welcome" aria-labelledby="planner-welcome-title">
      <p className="planner-eyebrow">Ledvik Tools · Sample Planner</p>
      <h1 id="planner-welcome-title">Start with the engagement</h1>
      <p className="planner-lede">
        The entity, its period, the year end, the preparer and the materiality are entered once on the engagement. Every
        account you go on to test inherits them, so a client fact is never typed twice — and the specific materiality that
        divides into each sampling interval always traces back to one figure.
      </p>
      {openingLaunchClient && launchClient && (
        <p className="planner-status">Opening {launchClientText(launchClient)} from the Ledvik folder…</p>
      )}
      <div className="planner-actions">
        {launchClient ? (
          <>
            <button type="button" className="planner-button planner-button--primary" disabled={busy || !desktop} onClick={onOpenLaunchClient}>
              Open {launchClientText(launchClient)} from the Ledvik folder
            </button>
            <button type="button" className="planner-button" disabled={busy} onClick={onCreate}>
              Create a new engagement
            </button>
            <button type="button" className="planner-button" disabled={busy || !desktop} onClick={onOpenFile}>
              Open a different engagement file
            </button>
          </>
        ) : (
          <>
            <button type="button" className="planner-button planner-button--primary" disabled={busy} onClick={onCreate}>
              Create a new engagement
            </button>
            <button type="button" className="planner-button" disabled={busy || !desktop} onClick={onOpenFile}>
              Open an existing engagement
            </button>
          </>
        )}
      </div>
      <p className="planner-footnote">
        Local files · deterministic rules · immutable runs. The Sample Planner records the population reconciliation and
        sample selection evidence.
      </p>
    </section>
  );
}
