// The reporting-year context the shell places round the pages of an open
// register; the report screens read it through useReportingYear.

import { createContext, useContext, useMemo, useState, type ReactNode } from 'react';
import { financialYearInProgress, type Asset } from '../model';
import { todayIso } from '../reports/schedule';
import { currentReportingYear, keptTarget, reportingYearOptions, type ReportingYearOption } from './settingsLogic';

export interface ReportingYearValue {
  currentFyYear: number | null;
  reportingYearOptions: ReportingYearOption[];
  targetReportingYear: number | null;
  setTargetReportingYear: (year: number) => void;
  isProjectionView: boolean;
}

const ReportingYearContext = createContext<ReportingYearValue | null>(null);

export function ReportingYearProvider({
  fyEndMonth,
  assets,
  workingFyYear,
  today = todayIso(),
  children,
}: {
  fyEndMonth: number | null;
  assets: readonly Asset[];
  workingFyYear?: number | undefined;
  today?: string;
  children: ReactNode;
}) {
  const current = currentReportingYear(fyEndMonth, workingFyYear, today);
  const options = useMemo(() => reportingYearOptions(assets, fyEndMonth, today), [assets, fyEndMonth, today]);
  const [target, setTarget] = useState<number | null>(current);
  // Whenever the working year or the options change, the target stays while
  // it is among the options and is otherwise reset to the working year.
  const [seen, setSeen] = useState({ current, options });
  if (seen.current !== current || seen.options !== options) {
    setSeen({ current, options });
    setTarget(keptTarget(target, options, current));
  }
  const inProgress = fyEndMonth === null ? null : financialYearInProgress(fyEndMonth, today);
  const value: ReportingYearValue = {
    currentFyYear: current,
    reportingYearOptions: options,
    targetReportingYear: fyEndMonth === null ? null : target,
    setTargetReportingYear: setTarget,
    isProjectionView: target !== null && inProgress !== null && target > inProgress,
  };
  return <ReportingYearContext.Provider value={value}>{children}</ReportingYearContext.Provider>;
}

export function useReportingYear(): ReportingYearValue {
  const value = useContext(ReportingYearContext);
  if (value === null) throw new Error('useReportingYear must be used within ReportingYearProvider');
  return value;
}
