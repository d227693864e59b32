// Every date and amount box of every page is one of the suite's checked
// fields: a field that reads what is typed with the suite's date or amount
// reader, refuses a text it cannot read at the field and keeps the value it
// held, and tells its form, so that the form's save is held. This scan reads
// every page's source for a text box whose name (its label, accessible name,
// id or form name, or a placeholder such as "dd/mm/yyyy") is that of a date
// or an amount and that is not inside one of those fields:
// - an `<input>` written into the page with such a name;
// - a page's own small field that writes a plain `<input>` under the label
//   it is given, used with such a label.
// A box that is read-only, or a search, is no entry. The checked fields are
// listed below by file, each with what it reads.

import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const root = join(import.meta.dirname, '../../../..');

/** The checked fields: the boxes inside these files are on them. */
const checkedFields: Record<string, string> = {
  'ui/shared/src/dates/DateField.tsx': 'the suite date field',
  'apps/fuel-register/ui/src/pieces/controls/MoneyField.tsx': 'the purchase amounts, read by the shared amount reader; a refusal is told to the form',
  'apps/fuel-register/ui/src/pieces/import-wizard/RowDateCell.tsx': 'a date cell read by the shared date reader; its refusal holds the wizard',
  'apps/journal-picker/ui/src/components/MaterialityField.tsx': 'performance materiality, refused at the field with its reason while the step holds',
  'apps/workpapers/ui/src/shared/entry/CheckedField.tsx': 'the papers’ checked field, given the shared readers',
  'apps/workpapers/ui/src/paper/pages/PaperAmountField.tsx': 'an amount refused at the field and held pending',
  'apps/asset-ledger/ui/src/inputs/MoneyInput.tsx': 'the asset forms’ amount, read by the shared amount reader',
  'apps/engagement-setup/ui/src/fields/SignedAmountField.tsx': 'a signed amount read by the shared amount reader',
  'apps/lease-schedules/ui/src/entityPrime/InstalmentCell.tsx': 'a follower’s bank instalment, read by the shared amount reader; a refusal holds the review',
  'apps/lease-schedules/ui/src/controls/fields.tsx': 'the lease forms’ money field',
  'apps/loan-book/ui/src/dialogs/MoneyInput.tsx': 'the loan book’s money input',
  'apps/sample-planner/ui/src/engagement/AmountField.tsx': 'the planner’s amount field',
  'apps/tax-return-builder/ui/src/controls/AmountField.tsx': 'the tax worksheets’ amount field',
  'apps/vat-desk/ui/src/screens/CommitField.tsx': 'the VAT desk’s committed amount field',
};

/**
 * Boxes still outside, each with why nothing wrong is stored meanwhile; the
 * scan fails when another is found and when one of these has moved on to a
 * checked field, so that this list only ever shrinks.
 */
const stillOutside: Record<string, string> = {
  'apps/fuel-register/ui/src/pages/capture/CapturePage.tsx: date box "Row   date"':
    'the capture grid keeps a row’s date as typed in its draft and flags it; the sheet cannot be validated or posted while a row’s date does not read',
  'apps/vat-desk/ui/src/screens/monthly/MonthlyWorkingPaperScreen.tsx: amount box "Signed amount"':
    'read when "Record adjustment" is pressed; a text that is not an amount is refused there with its message and nothing is recorded',
};

const dateName = /\b(?:dates?|dated)\b|year[ -]?end|effective from|in force from|take-on|\bas at\b/i;
const amountName = /\b(?:amounts?|balance|difference|materiality|clearly trivial|cost|price|proceeds|instalment|principal|limit)\b/i;
// Names of other things that carry one of those words.
const notAnEntry = /%|explain|explanation|\brates?\b|percent|litres|\(L\)|\bcount\b|\bnumber\b|reference|description|reason|\bnote\b|evidence|search|find|source|\bday\b/i;
const datePlaceholder = /dd\/mm\/yyyy|yyyy-mm-dd/i;
const amountPlaceholder = /^R ?\d|^\d[\d ,]*\.\d\d$|^-?\d+\.00$|for example:? -?R? ?\d/i;

const words = (text: string) => text.replace(/([a-z])([A-Z])/g, '$1 $2').replace(/[-_]/g, ' ');

/** Whether a name is that of a date or an amount box. */
export function entryShaped(name: string): 'date' | 'amount' | null {
  const text = words(name);
  if (notAnEntry.test(text)) return null;
  if (dateName.test(text)) return 'date';
  if (amountName.test(text)) return 'amount';
  return null;
}

function placeholderShaped(text: string): 'date' | 'amount' | null {
  if (datePlaceholder.test(text)) return 'date';
  if (amountPlaceholder.test(text.trim())) return 'amount';
  return null;
}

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
      } else if (/\.tsx$/.test(name) && !/\.(test|bench|test-support)\.tsx$/.test(name)) files.push(path);
    }
  };
  folders.forEach(walk);
  return files;
}

const skippedTypes = new Set(['checkbox', 'radio', 'file', 'hidden', 'button', 'submit', 'reset', 'range', 'color', 'search']);

type Attributes = Map<string, ts.JsxAttribute>;

function attributesOf(node: ts.JsxOpeningLikeElement): Attributes {
  const out: Attributes = new Map();
  for (const a of node.attributes.properties) if (ts.isJsxAttribute(a)) out.set(a.name.getText(), a);
  return out;
}

/** The text an attribute is given, with a template's placeholders dropped; null when it is not written out. */
function attributeText(a: ts.JsxAttribute | undefined): string | null {
  const init = a?.initializer;
  if (!init) return null;
  if (ts.isStringLiteral(init)) return init.text;
  if (ts.isJsxExpression(init) && init.expression) {
    const e = init.expression;
    if (ts.isStringLiteral(e) || ts.isNoSubstitutionTemplateLiteral(e)) return e.text;
    if (ts.isTemplateExpression(e)) return e.head.text + e.templateSpans.map((s) => ` ${s.literal.text}`).join('');
  }
  return null;
}

/** Whether the attribute is present and not written false. */
function isOn(a: ts.JsxAttribute | undefined): boolean {
  if (!a) return false;
  const init = a.initializer;
  if (!init) return true;
  if (ts.isJsxExpression(init) && init.expression) return init.expression.kind === ts.SyntaxKind.TrueKeyword;
  return true;
}

/** The label element the box stands in, if any. */
function enclosingLabel(node: ts.Node): ts.JsxElement | null {
  for (let p: ts.Node | undefined = node.parent, depth = 0; p && depth < 6; p = p.parent, depth++) {
    if (ts.isJsxElement(p) && p.openingElement.tagName.getText() === 'label') return p;
    if (ts.isFunctionLike(p)) return null;
  }
  return null;
}

/** The words written into a label (not the boxes or the problems under it), and whether it shows a `{label}` it is given. */
function labelWords(label: ts.JsxElement): { text: string; givenLabel: boolean } {
  let text = '';
  let givenLabel = false;
  const visit = (n: ts.Node) => {
    if (ts.isJsxText(n)) text += ` ${n.text}`;
    else if (ts.isJsxExpression(n) && n.expression) {
      const e = n.expression;
      if (ts.isStringLiteral(e) || ts.isNoSubstitutionTemplateLiteral(e)) text += ` ${e.text}`;
      else if (ts.isIdentifier(e) && e.text === 'label') givenLabel = true;
      else if (ts.isPropertyAccessExpression(e) && e.name.text === 'label') givenLabel = true;
      else return;
    } else if (ts.isJsxSelfClosingElement(n)) return;
    ts.forEachChild(n, visit);
  };
  label.children.forEach(visit);
  return { text: text.replace(/\s+/g, ' ').trim(), givenLabel };
}

function givenLabelAttribute(a: ts.JsxAttribute | undefined): boolean {
  const init = a?.initializer;
  if (!init || !ts.isJsxExpression(init) || !init.expression) return false;
  const e = init.expression;
  return (ts.isIdentifier(e) && e.text === 'label') || (ts.isPropertyAccessExpression(e) && e.name.text === 'label');
}

/** The name of the component a node is written in. */
function componentOf(node: ts.Node): string | null {
  for (let p: ts.Node | undefined = node.parent; p; p = p.parent) {
    if (ts.isFunctionDeclaration(p) && p.name && /^[A-Z]/.test(p.name.text)) return p.name.text;
    if (ts.isVariableDeclaration(p) && ts.isIdentifier(p.name) && /^[A-Z]/.test(p.name.text)) return p.name.text;
  }
  return null;
}

interface Scanned {
  /** The boxes found outside the checked fields, as "file:line: name". */
  found: string[];
  /** The components that write a plain box under the label they are given. */
  plainFields: Set<string>;
  /** The components used, with the file they come from when it is a page file. */
  uses: { name: string; from: string | null; label: string; line: number }[];
}

function importedFrom(file: string, source: ts.SourceFile): Map<string, string> {
  const out = new Map<string, string>();
  for (const s of source.statements) {
    if (!ts.isImportDeclaration(s) || !ts.isStringLiteral(s.moduleSpecifier) || !s.importClause?.namedBindings) continue;
    const spec = s.moduleSpecifier.text;
    if (!spec.startsWith('.')) continue;
    const base = resolve(dirname(file), spec);
    const path = [`${base}.tsx`, `${base}.ts`, join(base, 'index.tsx'), join(base, 'index.ts')].find((p) => existsSync(p));
    if (!path || !ts.isNamedImports(s.importClause.namedBindings)) continue;
    for (const el of s.importClause.namedBindings.elements) out.set(el.name.text, path);
  }
  return out;
}

export function scanSource(file: string, text: string): Scanned {
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, true, ts.ScriptKind.TSX);
  const checked = relative(root, file) in checkedFields;
  const out: Scanned = { found: [], plainFields: new Set(), uses: [] };
  const imports = importedFrom(file, source);
  const where = (node: ts.Node) => `${relative(root, file)}:${source.getLineAndCharacterOfPosition(node.getStart(source)).line + 1}`;
  const visit = (node: ts.Node) => {
    if (ts.isJsxSelfClosingElement(node) || ts.isJsxOpeningElement(node)) {
      const tag = node.tagName.getText(source);
      const attrs = attributesOf(node);
      if (tag === 'input' && !checked) {
        const type = attributeText(attrs.get('type')) ?? 'text';
        if (!skippedTypes.has(type) && !isOn(attrs.get('readOnly'))) {
          const label = enclosingLabel(node);
          const written = label ? labelWords(label) : { text: '', givenLabel: false };
          const names = [attributeText(attrs.get('aria-label')), written.text, attributeText(attrs.get('id')), attributeText(attrs.get('name'))].filter((n): n is string => !!n);
          const placeholder = attributeText(attrs.get('placeholder'));
          // A box named as something else is not read by its placeholder.
          const named = names.map(entryShaped).find((k) => k !== null) ?? null;
          const otherThing = names.some((n) => notAnEntry.test(words(n)));
          const kind = type === 'date' || type === 'datetime-local' ? 'date' : (named ?? (placeholder && !otherThing ? placeholderShaped(placeholder) : null));
          if (kind !== null) out.found.push(`${where(node)}: ${kind} box "${names[0] ?? placeholder ?? type}"`);
          else if (written.givenLabel || givenLabelAttribute(attrs.get('aria-label'))) {
            const component = componentOf(node);
            if (component) out.plainFields.add(component);
          }
        }
      } else if (/^[A-Z]/.test(tag)) {
        const label = attributeText(attrs.get('label'));
        // A small field given type="date" hands its box to the date field.
        if (label !== null && attributeText(attrs.get('type')) !== 'date') out.uses.push({ name: tag, from: imports.get(tag) ?? null, label, line: source.getLineAndCharacterOfPosition(node.getStart(source)).line + 1 });
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return out;
}

/** Every date or amount box of the pages that is not on the checked fields. */
function boxesOutside(files: readonly string[], read: (file: string) => string): string[] {
  const scanned = new Map(files.map((file) => [file, scanSource(file, read(file))] as const));
  const found: string[] = [];
  for (const [file, s] of scanned) {
    found.push(...s.found);
    for (const use of s.uses) {
      const home = use.from ?? file;
      if (!scanned.get(home)?.plainFields.has(use.name)) continue;
      const kind = entryShaped(use.label);
      if (kind !== null) found.push(`${relative(root, file)}:${use.line}: ${kind} box "${use.label}" (a plain ${use.name})`);
    }
  }
  return found;
}

describe('date and amount boxes', () => {
  const page = join(root, 'apps/example/ui/src/Page.tsx');
  const one = (text: string) => boxesOutside([page], () => text).length;

  it('finds a plain box named as a date or an amount', () => {
    const cases: [string, number][] = [
      ['<label>Purchase date<input value={d} /></label>', 1],
      ['<label><span>Performance materiality</span><input value={m} /></label>', 1],
      ['<input aria-label="Unresolved difference" value={m} />', 1],
      ['<input aria-label={`Row ${n} date`} value={d} />', 1],
      ['<label>Date and time<input type="datetime-local" value={w} /></label>', 1],
      ['<input type="date" value={w} />', 1],
      ['<input placeholder="dd/mm/yyyy" value={w} />', 1],
      ['<input id="financialYearEnd" value={w} />', 1],
      ['<label>Amount counted<input placeholder="0.00" value={a} /></label>', 1],
    ];
    for (const [text, n] of cases) expect(one(text), text).toBe(n);
  });

  it('leaves boxes of other things, read-only boxes and searches', () => {
    const cases = [
      '<label>Supplier<input value={s} /></label>',
      '<label>Litres<input inputMode="decimal" value={l} /></label>',
      '<label>Official rate<input value={r} /></label>',
      '<label>Supporting evidence reference<input value={r} /></label>',
      '<input type="checkbox" aria-label="Amount agreed" checked={t} />',
      '<input type="search" aria-label="Find a date" value={q} />',
      '<input readOnly aria-label="Year end" value={y} />',
      '<label>Prime source<input placeholder="Bank rate history or letter, with its date" value={s} /></label>',
      '<label>Prime %<input placeholder="11.25" value={p} /></label>',
      '<label>Explain the difference<input value={e} /></label>',
    ];
    for (const text of cases) expect(one(text), text).toBe(0);
  });

  it('finds a page’s own plain field used with a date or amount label', () => {
    const text = `
      function Text({ label, value }) { return <label><span>{label}</span><input value={value} /></label>; }
      const a = <Text label="Unresolved difference" value={x} />;
      const b = <Text label="Supplier" value={x} />;
      const c = <Text label="Support date" type="date" value={x} />;`;
    expect(boxesOutside([page], () => text)).toEqual([expect.stringContaining('amount box "Unresolved difference" (a plain Text)')]);
  });

  it('takes the boxes inside the checked fields as on them', () => {
    const field = join(root, 'ui/shared/src/dates/DateField.tsx');
    expect(boxesOutside([field], () => '<label>Date<input value={d} /></label>')).toEqual([]);
  });

  it('every date and amount box of every page is on the checked fields', () => {
    const files = pageSources();
    for (const file of Object.keys(checkedFields)) expect(existsSync(join(root, file)), file).toBe(true);
    const found = boxesOutside(files, (file) => readFileSync(file, 'utf8')).map((line) => line.replace(/:\d+: /, ': '));
    expect(found.filter((line) => !(line in stillOutside))).toEqual([]);
    expect(Object.keys(stillOutside).filter((line) => !found.includes(line))).toEqual([]);
  });
});
