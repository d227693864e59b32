// What printing reaches in this page: the desktop program's commands when
// its bridge is present, the page's document and window, and the clock.

import { fuelCommands, isNativeRuntime } from '../commands';
import type { PrintEnvironment } from '../services/printing/printSheet';

export function pagePrintEnvironment(): PrintEnvironment {
  return {
    native: isNativeRuntime(),
    call: (name, args) => fuelCommands().call(name, args),
    document: typeof document === 'undefined' ? undefined : document,
    window: typeof window === 'undefined' ? undefined : window,
    later: (run, ms) => void setTimeout(run, ms),
  };
}
