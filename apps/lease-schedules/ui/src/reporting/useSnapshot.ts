// The snapshot of one tab: asked for whenever the entity, the year end or the
// register changes; an answer that arrives after they changed again is dropped.

import { useEffect, useState } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { failureText } from '../failure';
import {
  isRefusal,
  keptYearEnd,
  refusalWords,
  yearEndOptions,
  type DisclosureReply,
  type LeaseDates,
  type PortfolioReportingSnapshot,
} from './disclosure';

export interface SnapshotState {
  snapshot: PortfolioReportingSnapshot | null;
  error: string | null;
  loading: boolean;
}

const idle: SnapshotState = { snapshot: null, error: null, loading: false };

export function useSnapshot(
  commands: LeaseCommands,
  companyId: string | null,
  reportingDate: string,
  registerKey: unknown,
): SnapshotState {
  const [state, setState] = useState<SnapshotState>(idle);
  useEffect(() => {
    if (!companyId || reportingDate === '' || !commands.available) {
      setState((previous) => (previous.snapshot === null && previous.error === null && !previous.loading ? previous : idle));
      return;
    }
    let live = true;
    setState((previous) => ({ snapshot: previous.snapshot, error: null, loading: true }));
    commands
      .call('generate_consolidated_disclosure', { request: { companyId, reportingDate } })
      .then((reply) => {
        if (!live) return;
        const answer = reply as DisclosureReply;
        if (isRefusal(answer)) setState({ snapshot: null, error: refusalWords(answer), loading: false });
        else setState({ snapshot: answer, error: null, loading: false });
      })
      .catch((failure: unknown) => {
        if (live) setState({ snapshot: null, error: failureText(failure), loading: false });
      });
    return () => {
      live = false;
    };
  }, [commands, companyId, reportingDate, registerKey]);
  return state;
}

/** The year-end selection, kept while still offered, else its default (chosen from the first render on). */
export function useYearEnd(options: readonly string[], month: number, today: () => Date) {
  const [selected, setSelected] = useState(() => keptYearEnd('', options, month, today()));
  const key = options.join(',');
  useEffect(() => {
    setSelected((previous) => keptYearEnd(previous, options, month, today()));
    // The options are compared by their text; the clock is read when they change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, month]);
  return [selected, setSelected] as const;
}

/** The reporting date the register's tabs share: chosen once, kept on every tab until changed. */
export interface YearEndChoice {
  options: readonly string[];
  selected: string;
  select: (value: string) => void;
}

export function useYearEndChoice(leases: readonly LeaseDates[], month: number, today: () => Date): YearEndChoice {
  const options = yearEndOptions(leases, month);
  const [selected, select] = useYearEnd(options, month, today);
  return { options, selected, select };
}
