// Every date a page shows is in the suite's own form (dd/mm/yyyy, or in
// words), the form its date fields take: a stored "YYYY-MM-DD" or a time
// stamp never reaches the screen as it is stored. This scan reads every
// page's source for a date held as stored and put straight into the page's
// text, where it is not passed through a formatter first:
// - a JSX text child that is a value named as a date (…Date, yearEnd, …At,
//   …On, …Stamp, modified), alone, with a fallback (`?? ''`) or chosen by a
//   condition, or an ISO stamp made on the spot;
// - a sentence built from such a value, in a template or with `+`, or a
//   date written out as stored ('2025-02-28') built into one;
// - such a value among others joined into a line (`[…].join(' · ')`) or
//   each put into the page (`[…].map((v) => <td>{v}</td>)`);
// - a stamp cut to its date or time (`.toISOString()`, `.slice(0, 10)`) and
//   put into a sentence, or a captured date and time put before " UTC";
// - a title, label or placeholder attribute that is such a value;
// - page text that writes a date as stored ("As at 2025-02-28").
// A value handed through a helper of the same file that gives it back as it
// is (`text(r.as_of, 'No date')`) is still that value. A source's own text
// shown as it was read (`rawDate`) is not a stored date.
// The date field and the display formatters themselves, and the code that
// writes files (workbooks, PDFs, CSV, JSON, file names), keep stored forms
// and are not read. A line may carry `// stored form` where the text built
// there is a stored form, never where it is shown.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const root = join(import.meta.dirname, '../../../..');

// Folders and files that write files or are the date field and formatters.
const notPageCode = [
  /^ui\/shared\/src\/dates\//,
  /^ui\/shared\/src\/display\//,
  /\/(exports?|workbooks?|backup|report|pack|pdf|csv)\//,
  // the asset schedules, printed into the pack and the register workbooks
  /^apps\/asset-ledger\/ui\/src\/reports\//,
  // the dated refund rows both claim workbooks print
  /\/refunds\/datedRateRows\.ts$/,
  /(?:Workbooks?|workbook|Pack|Pdf|Csv|Letter|letters?|Markdown|markdown|Html|Sheet|exchange|auditTrail|fileNames?)\.ts$/,
];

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
      } else if (/\.tsx?$/.test(name) && !/\.(test|bench|test-support)\.tsx?$/.test(name) && !name.endsWith('.d.ts')) {
        if (!notPageCode.some((p) => p.test(relative(root, path)))) files.push(path);
      }
    }
  };
  folders.forEach(walk);
  return files;
}

const dateName = /^(?:date|yearEnd|periodStart|periodEnd|asOf|as_of|stamp|modified)$|Date$|YearEnd$|PeriodStart$|PeriodEnd$|[a-z]At$|[a-z]On$|[a-z]Stamp$|[a-z]Modified$/;
// A source's own text, shown as it was read (`rawDate`), is not a stored date.
const asRead = /^raw[A-Z]/;
// A date or a date and time written out as stored: "2025-02-28", "2027-01-03T09:22:59Z".
const isoWritten = /^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;
// The same inside the words of the page: "As at 2025-02-28".
const isoWrittenInWords = /(?<![\d-])\d{4}-\d{2}-\d{2}(?![\d-])/;
// A stored stamp kept under the short name `at` (`r.at`), not the array's `at()`.
const stampMember = /^at$/;
const shownAttributes = new Set(['title', 'aria-label', 'aria-description', 'placeholder', 'alt', 'label']);
const exempt = /\/\/\s*stored form\b/;

function bare(e: ts.Expression): ts.Expression {
  while (ts.isNonNullExpression(e) || ts.isParenthesizedExpression(e) || ts.isAsExpression(e)) e = e.expression;
  return e;
}

/** A date as it is stored: a date-named value, an ISO stamp or a stamp cut to its date or time. */
function storedDate(expression: ts.Expression): boolean {
  const e = bare(expression);
  // A date handed to a helper of the file that gives its value back as it is.
  if (ts.isCallExpression(e) && ts.isIdentifier(e.expression) && passThrough.has(e.expression.text)) {
    const [value] = e.arguments;
    return value !== undefined && !ts.isSpreadElement(value) && storedDate(value);
  }
  if (ts.isIdentifier(e)) return dateName.test(e.text) && !asRead.test(e.text);
  if (ts.isPropertyAccessExpression(e)) return (dateName.test(e.name.text) && !asRead.test(e.name.text)) || stampMember.test(e.name.text);
  if (ts.isStringLiteral(e) || ts.isNoSubstitutionTemplateLiteral(e)) return isoWritten.test(e.text);
  if (ts.isCallExpression(e) && ts.isPropertyAccessExpression(e.expression)) {
    const method = e.expression.name.text;
    if (method === 'toISOString') return true;
    // A stamp made and then changed: `now.toISOString().replace('T', ' ')`.
    if (stampChain(e.expression.expression)) return true;
    if (method === 'slice' || method === 'substring') {
      const [from, to] = e.arguments;
      return from?.getText() === '0' && ['10', '16', '19'].includes(to?.getText() ?? '');
    }
  }
  if (ts.isConditionalExpression(e)) return storedDate(e.whenTrue) || storedDate(e.whenFalse);
  if (ts.isBinaryExpression(e) && e.operatorToken.kind === ts.SyntaxKind.QuestionQuestionToken) return storedDate(e.left) || storedDate(e.right);
  return false;
}

// The helpers of the file being read that give their first argument back
// as it is: `(v, none) => (typeof v === 'string' ? v : none)`. Set afresh
// for each file the scan reads.
let passThrough = new Set<string>();

/** The values an expression ends in, through conditions and fallbacks. */
function endings(e: ts.Expression): ts.Expression[] {
  const b = bare(e);
  if (ts.isConditionalExpression(b)) return [...endings(b.whenTrue), ...endings(b.whenFalse)];
  if (ts.isBinaryExpression(b) && [ts.SyntaxKind.QuestionQuestionToken, ts.SyntaxKind.BarBarToken].includes(b.operatorToken.kind)) return [...endings(b.left), ...endings(b.right)];
  return [b];
}

/**
 * Whether returning these gives the parameter `name` back as it was given:
 * one of them is the parameter and the others are only other names or
 * fixed texts (a formatter, which also gives back a text it cannot read,
 * builds its answer on the other path).
 */
function givesBack(returned: ts.Expression[], name: string): boolean {
  const ends = returned.flatMap(endings);
  const plain = (x: ts.Expression) => ts.isIdentifier(x) || ts.isStringLiteral(x) || ts.isNoSubstitutionTemplateLiteral(x) || x.kind === ts.SyntaxKind.NullKeyword;
  return ends.some((x) => ts.isIdentifier(x) && x.text === name) && ends.every(plain);
}

function passThroughHelpers(source: ts.SourceFile): Set<string> {
  const found = new Set<string>();
  const consider = (name: string, fn: ts.SignatureDeclaration & { body?: ts.ConciseBody }) => {
    const first = fn.parameters[0]?.name;
    if (!first || !ts.isIdentifier(first) || !fn.body) return;
    const returned: ts.Expression[] = [];
    if (ts.isBlock(fn.body)) {
      const look = (n: ts.Node): void => {
        if (ts.isReturnStatement(n) && n.expression) returned.push(n.expression);
        else if (!ts.isFunctionLike(n)) ts.forEachChild(n, look);
      };
      ts.forEachChild(fn.body, look);
    } else returned.push(fn.body);
    if (givesBack(returned, first.text)) found.add(name);
  };
  const visit = (n: ts.Node): void => {
    if (ts.isFunctionDeclaration(n) && n.name) consider(n.name.text, n);
    if (ts.isVariableDeclaration(n) && ts.isIdentifier(n.name) && n.initializer && (ts.isArrowFunction(n.initializer) || ts.isFunctionExpression(n.initializer))) consider(n.name.text, n.initializer);
    ts.forEachChild(n, visit);
  };
  visit(source);
  return found;
}

/** Whether a chain of members and calls (not their arguments) makes an ISO stamp on the way. */
function stampChain(expression: ts.Expression): boolean {
  let e = bare(expression);
  for (;;) {
    if (ts.isCallExpression(e) && ts.isPropertyAccessExpression(e.expression) && e.expression.name.text === 'toISOString') return true;
    if (ts.isCallExpression(e) || ts.isPropertyAccessExpression(e) || ts.isElementAccessExpression(e)) e = bare(e.expression);
    else return false;
  }
}

// Words around a value make it a sentence; a key, an id or a file name has none.
const sentence = (text: string) => /\s/.test(text);

function isStringPiece(e: ts.Expression): boolean {
  return ts.isStringLiteral(e) || ts.isNoSubstitutionTemplateLiteral(e) || ts.isTemplateExpression(e);
}

function pieceText(e: ts.Expression): string {
  if (ts.isStringLiteral(e) || ts.isNoSubstitutionTemplateLiteral(e)) return e.text;
  if (ts.isTemplateExpression(e)) return e.head.text + e.templateSpans.map((s) => s.literal.text).join('');
  return '';
}

/** The parts joined by a chain of `+`. */
function plusParts(e: ts.Expression): ts.Expression[] {
  const b = bare(e);
  if (ts.isBinaryExpression(b) && b.operatorToken.kind === ts.SyntaxKind.PlusToken) return [...plusParts(b.left), ...plusParts(b.right)];
  return [b];
}

/** The array literal under `[…]`, `[…].filter(…)` and the like, or null. */
function arrayOf(e: ts.Expression): ts.ArrayLiteralExpression | null {
  let at = bare(e);
  while (ts.isCallExpression(at) && ts.isPropertyAccessExpression(at.expression) && ['filter', 'concat'].includes(at.expression.name.text)) at = bare(at.expression.expression);
  return ts.isArrayLiteralExpression(at) ? at : null;
}

/** `[name, row.date].join(' · ')`: a stored date joined into a line by words or a named separator. */
function joinedIntoText(call: ts.CallExpression): boolean {
  if (!ts.isPropertyAccessExpression(call.expression) || call.expression.name.text !== 'join') return false;
  const parts = arrayOf(call.expression.expression);
  const [separator] = call.arguments;
  if (!parts || !separator) return false;
  const spaced = isStringPiece(separator) ? sentence(pieceText(separator)) : ts.isIdentifier(separator);
  return spaced && parts.elements.some((e) => !ts.isSpreadElement(e) && storedDate(e));
}

/** `[row.date, row.name].map((v) => <td>{v}</td>)`: a stored date among values each put into the page. */
function mappedIntoPage(call: ts.CallExpression): boolean {
  if (!ts.isPropertyAccessExpression(call.expression) || call.expression.name.text !== 'map') return false;
  const parts = arrayOf(call.expression.expression);
  const [each] = call.arguments;
  if (!parts || !each || !(ts.isArrowFunction(each) || ts.isFunctionExpression(each))) return false;
  let jsx = false;
  const look = (n: ts.Node): void => {
    if (ts.isJsxElement(n) || ts.isJsxSelfClosingElement(n) || ts.isJsxFragment(n)) jsx = true;
    else ts.forEachChild(n, look);
  };
  look(each.body);
  return jsx && parts.elements.some((e) => !ts.isSpreadElement(e) && storedDate(e));
}


function builtFindings(text: string, file: string): { line: number; text: string }[] {
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, true, file.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const out: { line: number; text: string }[] = [];
  const flag = (node: ts.Node) => out.push({ line: source.getLineAndCharacterOfPosition(node.getStart()).line, text: node.getText() });
  passThrough = passThroughHelpers(source);
  const visit = (node: ts.Node): void => {
    if (ts.isTemplateExpression(node) && !ts.isTaggedTemplateExpression(node.parent)) {
      const words = sentence(pieceText(node));
      const shown = node.templateSpans.some(
        (span) => (words && storedDate(span.expression)) || (/^\s+UTC\b/.test(span.literal.text) && !ts.isCallExpression(bare(span.expression))),
      );
      if (shown) flag(node);
    } else if (
      ts.isBinaryExpression(node) &&
      node.operatorToken.kind === ts.SyntaxKind.PlusToken &&
      !(ts.isBinaryExpression(node.parent) && node.parent.operatorToken.kind === ts.SyntaxKind.PlusToken)
    ) {
      const parts = plusParts(node);
      if (parts.some((p) => isStringPiece(p) && sentence(pieceText(p))) && parts.some((p) => (!isStringPiece(p) || isoWritten.test(pieceText(p))) && storedDate(p))) flag(node);
    } else if (ts.isJsxExpression(node) && (ts.isJsxElement(node.parent) || ts.isJsxFragment(node.parent)) && node.expression && storedDate(node.expression)) {
      flag(node);
    } else if (ts.isCallExpression(node) && joinedIntoText(node)) {
      flag(node);
    } else if (ts.isCallExpression(node) && mappedIntoPage(node)) {
      flag(node);
    } else if (ts.isJsxText(node) && isoWrittenInWords.test(node.text)) {
      flag(node);
    } else if (ts.isJsxAttribute(node) && shownAttributes.has(node.name.getText()) && node.initializer && ts.isJsxExpression(node.initializer)) {
      const value = node.initializer.expression;
      if (value && storedDate(value)) flag(node);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return out;
}

function findings(text: string, file: string): string[] {
  const lines = text.split('\n');
  const allowed = (i: number) => exempt.test(lines[i] ?? '') || exempt.test(lines[i - 1] ?? '');
  const out: string[] = [];
  for (const f of builtFindings(text, file)) {
    if (!allowed(f.line)) out.push(`${relative(root, file)}:${f.line + 1}: ${f.text.split('\n')[0]}`);
  }
  return out;
}

describe('dates on screen', () => {
  const found = (snippet: string, name = 'x.tsx') => findings(snippet, join(root, name)).length;

  it('finds a stored date as a JSX child', () => {
    expect(found('<td>{row.date}</td>')).toBe(1);
    expect(found('<p>Year end {engagement.yearEnd}.</p>')).toBe(1);
    expect(found('<p><span>{r.reversedOn}</span> {lockedAt}</p>')).toBe(2);
    expect(found('<p>{new Date().toISOString()}</p>')).toBe(1);
    expect(found('<p>{date}</p>')).toBe(1);
    expect(found('<p>Year end {engagement.yearEnd as string}</p>')).toBe(1);
  });

  // Each snippet builds a text the page shows from a date as it is stored.
  it.each([
    ['a welcome line', 'const line = `${client.clientName} · ${client.yearEnd}`;'],
    ['a period in words', 'const range = `${p.startDate} to ${p.endDate}`;'],
    ['a notice built in a function', "const notice = (d: Row) => 'Accepted on ' + d.acceptedAt;"],
    ['a chain of +', "const s = 'From ' + start + ' to ' + p.endDate + '.';"],
    ['a stamp cut to its date', 'const s = `Reversed ${at.slice(0, 10)}`;'],
    ['a stamp cut to its time', "const s = 'Saved ' + stamp.slice(0, 19);"],
    ['a stamp made on the spot', 'const s = `Generated ${new Date().toISOString()}`;'],
    ['a captured date and time before UTC', 'const s = m ? `${m[1]} ${m[2]} UTC` : "";'],
    ['a date in a nested template', 'const s = `Loan ${name}${first ? ` from ${first.date}` : ""}`;'],
    ['a title', '<td title={row.postedOn}>x</td>'],
    ['an aria-label', '<button aria-label={`Remove the rate of ${rate.date}`}>x</button>'],
    ['a conditional value', 'const s = `Saved ${saved ? saved.savedAt : "never"}`;'],
    ['a period start and end as children', '<td>{row.periodStart}</td><td>{calc.periodEnd}</td>'],
    ['a source period in words', 'const s = `Source period ${e.sourcePeriodStart} to ${e.sourcePeriodEnd}`;'],
    ['an as-at date in a line', 'const s = `${source.name} · ${report.asOf}`;'],
    ['a stamp kept as `at`', 'const s = `${h.at} · ${h.reason}`;'],
    ['a stamp kept as `at` as a child', '<td>{r.at}</td>'],
    ['a child with a blank fallback', "<td>{r.date ?? ''}</td>"],
    ['a child with a word for none', "<dd>{g.lastDate ?? 'No issues'}</dd>"],
    ['a child chosen by a condition', "<td>{ok ? row.postedOn : '—'}</td>"],
    ['a stamp changed on the spot', "<p>{new Date().toISOString().replace('T', ' ')}</p>"],
    ['a line joined with words', "<p>{[source.name, report.as_of].join(' · ')}</p>"],
    ['a line joined with a named separator', 'const s = [name, row.date].filter(Boolean).join(dot);'],
    ['values each put into a cell', '<tr>{[r.date, r.code].map((v, i) => <td key={i}>{v}</td>)}</tr>'],
    ['a saved stamp in a sentence', 'const s = `Saved ${savedStamp}`;'],
    ["a file's modified date in a sentence", "const s = 'Changed ' + file.modified;"],
    ['a written date built into a sentence', "const s = 'As at ' + '2025-02-28';"],
    ['a written stamp in a template', 'const s = `Saved ${"2027-01-03T09:22:59Z"}`;'],
    ['a written date in the page text', '<p>As at 2025-02-28</p>'],
    [
      'a date through a helper that gives it back',
      "const text = (v: unknown, none: string) => (typeof v === 'string' ? v : none);\nconst line = <p>{[source.name, text(report.as_of, 'No date')].join(' · ')}</p>;",
    ],
    ['a date through a helper function', "function orNone(v: string | null) { if (v === null) return 'none'; return v; }\nconst s = `Due ${orNone(row.dueDate)}`;"],
  ])('flags %s', (_, snippet) => {
    expect(found(snippet)).toBeGreaterThan(0);
  });

  // Each snippet shows a date through a formatter, or builds a key, an id or a file name.
  it.each([
    ['a formatted child', '<td>{displayDate(row.date)}</td>'],
    ['a date field value', '<DateField value={row.date} />'],
    ['a file name', 'const name = `${row.date}.xlsx`;'],
    ['a file name with a cut stamp', 'const name = `ledvik-loans-${now.toISOString().slice(0, 10)}.json`;'],
    ['a list key', 'const key = `${e.clientName}|${e.yearEnd}`;'],
    ['a stamp joined for sorting', 'const k = `${m.date}T12:00:00.000Z-${m.id}`;'],
    ['a non-date child', '<p>{row.update}</p>'],
    ['an import', "import { displayDate } from './display';"],
    ['a stored stamp', 'save({ ...d, updatedAt: at.toISOString() })'],
    ['a formatted sentence', 'const s = `${client.clientName} · ${displayDate(client.yearEnd)}`;'],
    ['a formatted time before UTC', 'const s = `${displayTime(stamp)} UTC`;'],
    ['a formatted concatenation', "const s = 'Accepted on ' + displayDate(d.acceptedAt);"],
    ['a marked stored form', 'const note = `Imported ${row.importedAt}`; // stored form'],
    ['a value attribute', '<input value={row.date} />'],
    ['the last of a list', 'const s = `Last ${rows.at(-1)} of them`;'],
    ['a word ending in at', '<p>{row.format}</p>'],
    ['a formatted period', 'const s = `${displayDate(p.periodStart)} to ${displayDate(p.periodEnd)}`;'],
    ['a source text shown as read', "<td>{t.rawRow.rawDate ?? ''}</td>"],
    ['a formatted stamp made on the spot', '<p>{displayTime(saved.toISOString())}</p>'],
    ['a child shown only with a date', '<p>{row.date && <strong>Dated</strong>}</p>'],
    ['a key joined from a date', "const k = [row.date, row.id].join('|');"],
    ['a formatted date joined into a line', "const s = [name, displayDate(r.date)].join(' · ');"],
    ['dates mapped to other values', 'const d = [p.startDate, p.endDate].map(parseDate);'],
    ['a written date kept for a rule', "const end = '2025-02-28';"],
    ['an example typed in a box', "<textarea placeholder={'2025-05-30 10.75%'} />"],
    ['a date named in a file name', 'const name = `ledvik-${"2025-02-28"}.json`;'],
    ['a date through a helper that formats it', "const shown = (v: string | null) => (v === null ? '—' : displayDate(v));\nconst s = `Due ${shown(row.dueDate)}`;"],
  ])('leaves %s alone', (_, snippet) => {
    expect(found(snippet)).toBe(0);
  });

  it('reads no date field, formatter or file writer as page code', () => {
    const files = pageSources().map((f) => relative(root, f));
    expect(files).toContain('apps/sample-planner/ui/src/shell/WelcomeScreen.tsx');
    expect(files).toContain('apps/records-review/ui/src/app/texts.ts');
    expect(files).not.toContain('ui/shared/src/dates/DateField.tsx');
    expect(files).not.toContain('ui/shared/src/display/display.ts');
    expect(files).not.toContain('apps/asset-ledger/ui/src/exports/depreciationSchedule.ts');
    expect(files).not.toContain('apps/lease-schedules/ui/src/audit/auditTrail.ts');
  });

  it('shows no stored date or time stamp as it is stored', () => {
    const all = pageSources().flatMap((file) => findings(readFileSync(file, 'utf8'), file));

    expect(all).toEqual([]);
  });
});
