// The detail page's lease draft until the lease screen arrives: the form
// over a new lease's defaults, with the schedule preview asked for 250 ms
// after each change.

import { useEffect, useRef, useState } from 'react';
import type { LeaseCommands } from '../leaseCall';
import type { CompanyProfile, LeaseInput, SchedulePreview } from '../records';
import { defaultLeaseInput } from './form';
import { LeaseInputForm } from './LeaseInputForm';
import type { PeriodEntryMode } from './term';

export const schedulePreviewDelayMs = 250;

export function LeaseDraft({ commands, company }: { commands: LeaseCommands; company: CompanyProfile | null }) {
  const framework = company?.accountingFramework ?? 'fullIfrs';
  const [input, setInput] = useState<LeaseInput>(() => defaultLeaseInput(framework));
  const [mode, setMode] = useState<PeriodEntryMode>('term');
  const [termText, setTermText] = useState('');
  const [follow, setFollow] = useState(true);
  const [margin, setMargin] = useState(0);
  const [preview, setPreview] = useState<SchedulePreview | null>(null);
  const asked = useRef(0);

  useEffect(() => {
    if (!commands.available) return;
    const ask = ++asked.current;
    const timer = setTimeout(() => {
      commands
        .call('preview_schedule', { input })
        .then((reply) => {
          if (ask === asked.current) setPreview(reply as SchedulePreview);
        })
        .catch(() => {
          if (ask === asked.current) setPreview(null);
        });
    }, schedulePreviewDelayMs);
    return () => clearTimeout(timer);
  }, [commands, input]);

  return (
    <LeaseInputForm
      input={input}
      framework={framework}
      periodEntryMode={mode}
      termMonthsValue={termText}
      schedulePreview={preview}
      followEntityPrime={follow}
      primeSpreadPercent={margin}
      entityPrimePercent={company?.entityPrimePercent ?? null}
      entityPrimeAsAt={company?.entityPrimeAsAt ?? null}
      entityPrimeHistory={company?.entityPrimeHistory ?? []}
      onChange={setInput}
      onPeriodEntryModeChange={setMode}
      onTermMonthsValueChange={setTermText}
      onFollowEntityPrimeChange={(nextFollow, nextMargin) => {
        setFollow(nextFollow);
        setMargin(nextMargin);
      }}
      onRequestSetEntityPrime={() => undefined}
    />
  );
}
