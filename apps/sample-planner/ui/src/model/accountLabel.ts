// How the planner names an account wherever it shows one: "{code} · {name}",
// or the code alone. A part already shown is not shown again: a trial
// balance whose name column carries the code ("40000 · Sales"), whose code
// column carries the name, or that repeats its own words still reads
// "40000 · Sales".

import { accountText } from '@ledvik/ui-shared/display';

export const accountLabel = (code: string, name: string | null | undefined): string => accountText(code, name);
