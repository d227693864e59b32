// The texts a paper's checked fields hold and refused, by entry name: a path
// of field names into the paper, a list item named by its id (or a year by
// its year), as "shareholders.holder-1.shares". A screen keeps them while
// they show, and reads what it works out of a paper with them in place, so
// that a figure worked from such a field says it cannot be read.

import { useCallback, useState } from 'react';

export type RefusedTexts = Readonly<Record<string, string>>;

/** The refused texts a screen keeps, and the reporter its fields tell (the same function on every render). */
export function useRefusedTexts(): [RefusedTexts, (entry: string, text: string | null) => void] {
  const [refused, setRefused] = useState<RefusedTexts>({});
  const report = useCallback(
    (entry: string, text: string | null) =>
      setRefused((now) => {
        if ((now[entry] ?? null) === text) return now;
        const { [entry]: _left, ...rest } = now;
        return text === null ? rest : { ...rest, [entry]: text };
      }),
    [],
  );
  return [refused, report];
}

/** The paper with each refused text in place of the value it kept; an entry naming nothing on the paper changes nothing. */
export function withRefusedTexts<P>(paper: P, refused: RefusedTexts): P {
  const put = (at: unknown, path: string[], text: string): unknown => {
    if (path.length === 0) return text;
    const [step, ...rest] = path as [string, ...string[]];
    if (Array.isArray(at)) return at.map((item: { id?: string; year?: string }) => (item.id === step || item.year === step ? put(item, rest, text) : item));
    if (typeof at !== 'object' || at === null || !(step in at)) return at;
    return { ...at, [step]: put((at as Record<string, unknown>)[step], rest, text) };
  };
  return Object.entries(refused).reduce((p, [entry, text]) => put(p, entry.split('.'), text) as P, paper);
}
