// Every date a page shows is in the suite's own form (dd/mm/yyyy, or in
// words), the form its date fields take: a stored "YYYY-MM-DD" or a time
// stamp never reaches the screen as it is stored. This scan reads every
// page's source for a date held as stored and put straight into the page's
// text, a value named as a date (…Date, yearEnd, …At, …On) or an ISO stamp
// made on the spot, where it is not passed through a formatter first.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';

const root = join(import.meta.dirname, '../../../..');

function pageSources(): string[] {
  const folders = [join(root, 'ui/shared/src')];
  for (const app of readdirSync(join(root, 'apps'))) {
    if (!statSync(join(root, 'apps', app)).isDirectory()) continue;
    const src = join(root, 'apps', app, 'ui/src');
    if (statSync(src, { throwIfNoEntry: false })?.isDirectory()) folders.push(src);
  }
  const files: string[] = [];
  const walk = (folder: string) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      if (statSync(path).isDirectory()) {
        if (name !== 'node_modules' && name !== 'generated') walk(path);
      } else if (name.endsWith('.tsx') && !/\.(test|bench)\.tsx$/.test(name)) {
        files.push(path);
      }
    }
  };
  folders.forEach(walk);
  return files;
}

// A JSX child that is only a date-named value: `{row.date}`, `{yearEnd}`,
// `{r.reversedOn}`, `{lockedAt}`; an attribute's value (`value={date}`), a
// template's part (`${date}`) and an object or import (`{ date }`, written
// with spaces as the suite's layout writes them) are not text of the page.
const storedDateChild = /(?<![=$\w])\{(?:[A-Za-z_$][\w$.?!]*?)?(?:(?<![A-Za-z])date|Date|(?<![A-Za-z])yearEnd|YearEnd|[a-z]At|[a-z]On)\}/g;
// A time stamp made for the page: `{new Date().toISOString()}`.
const isoStampChild = /(?<![=$\w])\{(?!\s)[^{}:\n]*\.toISOString\(\)[^{}:\n]*\}/g;

function findings(text: string, file: string): string[] {
  const out: string[] = [];
  text.split('\n').forEach((line, i) => {
    if (/^\s*(\/\/|\*|\/\*)/.test(line)) return;
    for (const pattern of [storedDateChild, isoStampChild]) {
      for (const m of line.matchAll(pattern)) out.push(`${relative(root, file)}:${i + 1}: ${m[0]}`);
    }
  });
  return out;
}

describe('dates on screen', () => {
  it('finds the shapes it looks for', () => {
    const found = (line: string) => findings(line, join(root, 'x.tsx')).length;
    expect(found('<td>{row.date}</td>')).toBe(1);
    expect(found('Year end {engagement.yearEnd}.')).toBe(1);
    expect(found('<span>{r.reversedOn}</span> {lockedAt}')).toBe(2);
    expect(found('<p>{new Date().toISOString()}</p>')).toBe(1);
    expect(found('<td>{displayDate(row.date)}</td>')).toBe(0);
    expect(found('<DateField value={row.date} />')).toBe(0);
    expect(found('`${row.date}.xlsx`')).toBe(0);
    expect(found('<p>{row.update}</p>')).toBe(0);
    expect(found('<p>{date}</p>')).toBe(1);
    expect(found("import { displayDate } from './display';")).toBe(0);
    expect(found('save({ ...d, updatedAt: at.toISOString() })')).toBe(0);
  });

  it('shows no stored date or time stamp as it is stored', () => {
    const all = pageSources().flatMap((file) => findings(readFileSync(file, 'utf8'), file));
    expect(all).toEqual([]);
  });
});
