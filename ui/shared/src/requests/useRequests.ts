// The typed command hook: one request runner per window, stable across renders.

import { useRef } from 'react';
import { RequestGuard, requestRunner, type RequestRunner } from './requests';

export function useRequests(setBusy: (label: string | null) => void): RequestRunner {
  const busy = useRef(setBusy);
  busy.current = setBusy;
  const runner = useRef<RequestRunner | null>(null);
  if (runner.current === null) runner.current = requestRunner(new RequestGuard(), (label) => busy.current(label));
  return runner.current;
}
