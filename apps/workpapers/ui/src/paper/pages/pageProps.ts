// What every statement-paper page is given: the paper in memory, the
// engagement it belongs to, the window's kind, and the callback that hands
// each change on (to the save queue). Pages call no command themselves.

import { useCallback, useState } from 'react';

import type { StatementKindTexts } from '../kinds';
import type { Paper } from '../records';

export interface PageEngagement {
  clientName: string;
  yearEnd: string;
  /** The engagement's performance materiality as an amount text. */
  performanceMateriality: string;
}

export interface PageProps {
  paper: Paper;
  engagement: PageEngagement;
  kind: StatementKindTexts;
  onChange: (paper: Paper) => void;
}

/** The amount fields whose typed text is not stored yet, and the call each field makes as that changes. */
export function usePendingEdits(): { pending: ReadonlySet<string>; report: (field: string, pending: boolean) => void } {
  const [pending, setPending] = useState<ReadonlySet<string>>(new Set());
  const report = useCallback((field: string, now: boolean) => {
    setPending((was) => {
      if (was.has(field) === now) return was;
      const next = new Set(was);
      if (now) next.add(field);
      else next.delete(field);
      return next;
    });
  }, []);
  return { pending, report };
}
