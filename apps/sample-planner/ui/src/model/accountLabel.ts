// How the planner names an account wherever it shows one: "{code} · {name}",
// or the code alone. A part already shown is not shown again: a trial
// balance whose name column carries the code ("40000 · Sales"), whose code
// column carries the name, or that repeats its own words still reads
// "40000 · Sales".

const separator = ' · ';

export function accountLabel(code: string, name: string | null | undefined): string {
  const shown: string[] = [];
  for (const part of [...code.split(separator), ...(name ?? '').split(separator)]) {
    const trimmed = part.trim();
    if (trimmed !== '' && !shown.includes(trimmed)) shown.push(trimmed);
  }
  return shown.length === 0 ? code : shown.join(separator);
}
