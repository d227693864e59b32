// The pages' automatic compile: after any of the watched inputs changes
// (by identity; the store's patches keep untouched members' identities) the
// page asks the store to compile, the first display included unless the
// page was told to suppress it.

import { useEffect, useRef } from 'react';

export function useAutoCompile(watched: readonly unknown[], compile: () => void, suppressFirst = false): void {
  const first = useRef(true);
  useEffect(() => {
    const isFirst = first.current;
    first.current = false;
    if (isFirst && suppressFirst) return;
    compile();
    // The watched inputs are the dependencies; compile is the store's stable operation.
  }, watched);
}
