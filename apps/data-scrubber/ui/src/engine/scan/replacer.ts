// The replacer: one compiled pattern per spelling of every approved value,
// longest spelling first, each match replaced by the entry's placeholder.

import { iban_form, KeywordAutomaton, normalize_value, type EntityType } from '../detect';
import type { ReplacementRule } from '../project';

export interface Replacer {
  ruleCount: number;
  apply(text: string | null | undefined): { text: string; count: number };
  containsSensitive(text: string | null | undefined): boolean;
  matchesNumberType(text: string | null | undefined): boolean;
}

const NUMBER_TYPES: ReadonlySet<EntityType> = new Set(['BankAccount', 'VATNumber', 'TaxNumber', 'IDNumber']);
const NAME_TYPES: ReadonlySet<EntityType> = new Set(['Client', 'Company', 'Supplier', 'Customer', 'Person', 'Director', 'Employee']);
const SEPARATOR = '[\\s\\u00AD\\-.()]';

/**
 * The letters and digits a pattern's edges look at, as the inside of a
 * character class: every letter and digit, or only ASCII's. Over a text of
 * ASCII alone the two give the same matches, and the second costs a small
 * part of the first to compile: a workbook's texts are mostly ASCII.
 */
type Letters = '\\p{L}\\p{N}' | 'A-Za-z0-9';
const ALL_LETTERS: Letters = '\\p{L}\\p{N}';
const ASCII_LETTERS: Letters = 'A-Za-z0-9';
const ASCII_TEXT = /^[\x00-\x7F]*$/u;

// A hyphen needs no escape outside a class, and an escaped one is refused by
// Unicode-mode patterns (the whole rule would fall back to its bare literal).
const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\/]/gu, '\\$&');

function digitsPattern(digits: string): string {
  return `(?<![0-9])${[...digits].join(`${SEPARATOR}{0,2}`)}(?![0-9])`;
}

/** An IBAN's letters and digits in order, with the same separators between them as an account's digits. */
function ibanPattern(compact: string, letters: Letters): string {
  return `(?<![${letters}])${[...compact].join(`${SEPARATOR}{0,2}`)}(?![${letters}])`;
}

function phonePattern(variant: string): string {
  const normalised = normalize_value('Phone', variant);
  if (!normalised.startsWith('0') || normalised.length < 9) return digitsPattern(variant.replace(/\D/gu, ''));
  const rest = [...normalised.slice(1)].join(`${SEPARATOR}{0,2}`);
  return `(?<![0-9])(?:\\+[ \\u00AD]?27|0027|0)${SEPARATOR}{0,3}${rest}(?![0-9])`;
}

function wordPart(word: string, nameType: boolean): string {
  const bare = word.toLowerCase().replace(/[,;:\u00AD]+$/u, '');
  if (/^\(?pty\)?\.?$/u.test(bare)) return '\\(?pty\\)?\\.?';
  if (bare === 'ltd' || bare === 'ltd.') return 'ltd\\.?';
  if (bare === 'inc' || bare === 'inc.') return 'inc\\.?';
  if (!nameType) return escape(word);
  return [...word].map(escape).join('\\u00AD?');
}

function wordsPattern(variant: string, type: EntityType, letters: Letters): string | null {
  const nameType = NAME_TYPES.has(type);
  const prepared = nameType
    ? variant.replace(/\s+/gu, ' ').split(' ').map((word) => word.replace(/^\u00AD+|\u00AD+$/gu, ''))
    : variant.replace(/[\u00AD\u00A0]/gu, ' ').split(/\s+/u);
  const words = prepared.filter((word) => word !== '');
  if (words.length === 0) return null;
  const joiner = nameType ? '[\\s\\u00AD\\u00A0-]+' : '[\\s\\u00AD]+';
  const wordChar = `[${letters}_]`;
  return `(?<!${wordChar}\\u00AD*)${words.map((word) => wordPart(word, nameType)).join(joiner)}(?!\\u00AD*${wordChar})`;
}

function patternSource(variant: string, type: EntityType, letters: Letters = ALL_LETTERS): string | null {
  if (type === 'Email') return `(?<![${letters}._%+-])${escape(variant)}(?![${letters}._%+-])`;
  if (type === 'Phone') return phonePattern(variant);
  if (type === 'BankAccount') {
    const compact = iban_form(variant);
    if (compact !== null) return ibanPattern(compact, letters);
  }
  if (NUMBER_TYPES.has(type)) return digitsPattern(variant.replace(/\D/gu, ''));
  return wordsPattern(variant, type, letters);
}

export interface CompiledRule {
  pattern: RegExp | null;
  /** The same rule for a text of ASCII alone. */
  asciiPattern: RegExp | null;
  placeholder: string;
  numberType: boolean;
  length: number;
  /** Texts every match must leave in the text's search form, or null when none is known. */
  anchor: Anchor | null;
}

// A cheap test before each pattern: a match is only possible when the text,
// lower-cased without soft hyphens (or reduced to its digits), holds every
// one of the rule's anchors (the words of its spelling, or its digits).
// Anchors are plain ASCII so that lower-casing agrees with the patterns'
// case-insensitive matching; the two characters outside ASCII that fold
// onto ASCII letters are mapped in the search form.
interface Anchor {
  digits: boolean;
  texts: string[];
}

const ASCII_ANCHOR = /^[a-z0-9@._%+'&-]+$/u;

const SEARCH_MARKS = /[\u00AD\u212A\u017F]/u;

function searchForm(text: string): string {
  const lower = text.toLowerCase();
  // Most texts hold none of the three marks: they are looked for once.
  return SEARCH_MARKS.test(lower) ? lower.replace(/\u00AD/gu, '').replace(/\u212A/gu, 'k').replace(/\u017F/gu, 's') : lower;
}

const digitsOf = (text: string) => text.replace(/[^0-9]/gu, '');

/** How many digits the text holds. */
function digitCount(text: string): number {
  let count = 0;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code >= 48 && code <= 57) count += 1;
  }
  return count;
}

function anchorOf(variant: string, type: EntityType): Anchor | null {
  if (type === 'Phone') {
    const normalised = normalize_value('Phone', variant);
    const digits = !normalised.startsWith('0') || normalised.length < 9 ? digitsOf(variant) : normalised.slice(1);
    return digits === '' ? null : { digits: true, texts: [digits] };
  }
  if (NUMBER_TYPES.has(type)) {
    const digits = digitsOf(variant);
    return digits === '' ? null : { digits: true, texts: [digits] };
  }
  const words = (type === 'Email' ? [variant] : variant.replace(/\u00A0/gu, ' ').split(/\s+/u))
    .map((word) => word.toLowerCase().replace(/\u00AD/gu, '').replace(/[,;:]+$/u, ''))
    .filter((word) => word !== '' && !/^\(?pty\)?\.?$/u.test(word) && !/^(?:ltd|inc)\.?$/u.test(word) && ASCII_ANCHOR.test(word));
  return words.length === 0 ? null : { digits: false, texts: [...new Set(words)] };
}

/** A rule's patterns; `literal` when its pattern could not be compiled and its spelling is looked for as it is. */
interface RulePatterns {
  pattern: RegExp | null;
  asciiPattern: RegExp | null;
  literal: boolean;
}

/** Whether the rule's pattern is of digits and separators alone (an IBAN has letters too). */
const digitsOnly = (variant: string, type: EntityType) =>
  type === 'Phone' || (NUMBER_TYPES.has(type) && !(type === 'BankAccount' && iban_form(variant) !== null));

function compile(variant: string, type: EntityType): RulePatterns {
  const source = patternSource(variant, type);
  if (source === null || source === '(?<![0-9])(?![0-9])') return { pattern: null, asciiPattern: null, literal: false };
  // A pattern of digits and separators matches the same without ignoring
  // case or reading code points, and compiles in a small part of the time.
  const flags = digitsOnly(variant, type) ? 'g' : 'giu';
  let pattern: RegExp;
  try {
    pattern = new RegExp(source, flags);
  } catch {
    const literal = new RegExp(escape(variant), 'gi');
    return { pattern: literal, asciiPattern: literal, literal: true };
  }
  const asciiSource = patternSource(variant, type, ASCII_LETTERS)!;
  return { pattern, asciiPattern: asciiSource === source ? pattern : new RegExp(asciiSource, flags), literal: false };
}

const patternFor = (rule: CompiledRule, ascii: boolean) => (ascii ? rule.asciiPattern : rule.pattern);

function matches(pattern: RegExp | null, text: string): boolean {
  if (!pattern) return false;
  pattern.lastIndex = 0;
  return pattern.test(text);
}

/**
 * Which rules may match a text, found in one sweep over each of its search
 * forms: a rule may match when all its anchors occur in the text (or when
 * it has none). A rule whose anchors are not all there cannot match. Each
 * rule waits on its rarest anchor; once that is found, its others are
 * looked for in the same search form.
 */
class RuleIndex {
  private readonly letters: KeywordAutomaton;
  private readonly digits: KeywordAutomaton;
  /** The rules each anchor is the rarest anchor of, letters' anchors then digits'. */
  private readonly waiting: number[][];
  private readonly letterCount: number;
  /** Each rule's other anchors. */
  private readonly others: string[][];
  private readonly always: number[] = [];
  private readonly seenLetters: Uint32Array;
  private readonly seenDigits: Uint32Array;
  private readonly found: number[] = [];
  /** The fewest digits a digits' anchor has: a text with fewer holds none. */
  private readonly fewestDigits: number;
  private generation = 0;

  constructor(compiled: readonly CompiledRule[]) {
    const letterIds = new Map<string, number>();
    const digitIds = new Map<string, number>();
    const uses = new Map<string, number>();
    const key = (digits: boolean, text: string) => `${digits ? 'd' : 'l'}${text}`;
    for (const rule of compiled) {
      if (!rule.pattern || rule.anchor === null) continue;
      for (const text of rule.anchor.texts) uses.set(key(rule.anchor.digits, text), (uses.get(key(rule.anchor.digits, text)) ?? 0) + 1);
    }
    const letterWaiting: number[][] = [];
    const digitWaiting: number[][] = [];
    this.others = compiled.map(() => []);
    compiled.forEach((rule, index) => {
      if (!rule.pattern) return;
      if (rule.anchor === null) {
        this.always.push(index);
        return;
      }
      const { digits, texts } = rule.anchor;
      // The rarest anchor, the longest of equally rare ones.
      let rarest = texts[0]!;
      for (const text of texts) {
        const [a, b] = [uses.get(key(digits, text))!, uses.get(key(digits, rarest))!];
        if (a < b || (a === b && text.length > rarest.length)) rarest = text;
      }
      this.others[index] = texts.filter((text) => text !== rarest);
      const [ids, lists] = digits ? [digitIds, digitWaiting] : [letterIds, letterWaiting];
      let id = ids.get(rarest);
      if (id === undefined) {
        id = lists.length;
        ids.set(rarest, id);
        lists.push([]);
      }
      lists[id]!.push(index);
    });
    this.letters = new KeywordAutomaton([...letterIds.keys()]);
    this.digits = new KeywordAutomaton([...digitIds.keys()]);
    this.fewestDigits = [...digitIds.keys()].reduce((fewest, text) => Math.min(fewest, text.length), Infinity);
    this.letterCount = letterWaiting.length;
    this.waiting = [...letterWaiting, ...digitWaiting];
    this.seenLetters = new Uint32Array(letterWaiting.length);
    this.seenDigits = new Uint32Array(digitWaiting.length);
  }

  private take(form: string, offset: number, after: number, out: number[]): void {
    for (const anchor of this.found) {
      for (const index of this.waiting[offset + anchor]!) {
        if (index <= after) continue;
        const others = this.others[index]!;
        let all = true;
        for (let k = 0; k < others.length && all; k += 1) all = form.includes(others[k]!);
        if (all) out.push(index);
      }
    }
  }

  /** The rules after `after` (an index in the sorted list) that may match the text, in list order. */
  candidates(text: string, after = -1): number[] {
    this.generation += 1;
    if (this.generation === 0xffffffff) {
      this.seenLetters.fill(0);
      this.seenDigits.fill(0);
      this.generation = 1;
    }
    const out: number[] = [];
    for (const index of this.always) if (index > after) out.push(index);
    if (this.letterCount > 0) {
      const form = searchForm(text);
      this.found.length = 0;
      this.letters.distinct(form, this.seenLetters, this.generation, this.found);
      if (this.found.length > 0) this.take(form, 0, after, out);
    }
    if (this.waiting.length > this.letterCount && digitCount(text) >= this.fewestDigits) {
      const digits = digitsOf(text);
      if (digits !== '') {
        this.found.length = 0;
        this.digits.distinct(digits, this.seenDigits, this.generation, this.found);
        if (this.found.length > 0) this.take(digits, this.letterCount, after, out);
      }
    }
    return out.length > 1 ? out.sort((a, b) => a - b) : out;
  }
}

/** Every spelling of every rule compiled, in the order they run: longest spelling first. */
export function compiled_rules(rules: readonly ReplacementRule[]): CompiledRule[] {
  const compiled: CompiledRule[] = [];
  for (const rule of rules) {
    for (const raw of rule.variants) {
      const variant = raw.trim();
      if (variant === '') continue;
      const { pattern, asciiPattern, literal } = compile(variant, rule.entityType);
      compiled.push({
        pattern,
        asciiPattern,
        placeholder: rule.placeholder,
        numberType: NUMBER_TYPES.has(rule.entityType),
        length: variant.length,
        anchor: literal ? null : anchorOf(variant, rule.entityType),
      });
    }
  }
  return compiled.sort((a, b) => b.length - a.length);
}

/** How many texts' outcomes a replacer keeps at most. */
const KEPT_OUTCOMES = 100_000;

export function build_replacer(rules: readonly ReplacementRule[]): Replacer {
  const compiled = compiled_rules(rules);
  const index = new RuleIndex(compiled);
  // A workbook repeats its texts (a creditor's name on every line of the
  // creditor): each text's outcome is kept, up to a bound, and given again.
  const outcomes = new Map<string, { text: string; count: number }>();
  const replaced = (text: string): { text: string; count: number } => {
    let out = text;
    let count = 0;
    // Rules run longest first; a replacement changes the text, so the
    // rules still to run are looked for again in what it left.
    let candidates = index.candidates(out);
    let ascii = candidates.length > 0 && ASCII_TEXT.test(out);
    for (let k = 0; k < candidates.length; k += 1) {
      const at = candidates[k]!;
      const rule = compiled[at]!;
      const before = count;
      out = out.replace(patternFor(rule, ascii)!, () => {
        count += 1;
        return rule.placeholder;
      });
      if (count !== before) {
        candidates = index.candidates(out, at);
        ascii = ASCII_TEXT.test(out);
        k = -1;
      }
    }
    return { text: out, count };
  };
  return {
    ruleCount: rules.length,
    apply(text) {
      if (!text) return { text: '', count: 0 };
      let outcome = outcomes.get(text);
      if (outcome === undefined) {
        outcome = replaced(text);
        if (outcomes.size >= KEPT_OUTCOMES) outcomes.clear();
        outcomes.set(text, outcome);
      }
      return { text: outcome.text, count: outcome.count };
    },
    containsSensitive(text) {
      if (!text) return false;
      const candidates = index.candidates(text);
      const ascii = candidates.length > 0 && ASCII_TEXT.test(text);
      return candidates.some((at) => matches(patternFor(compiled[at]!, ascii), text));
    },
    matchesNumberType(text) {
      if (!text) return false;
      const candidates = index.candidates(text);
      const ascii = candidates.length > 0 && ASCII_TEXT.test(text);
      return candidates.some((at) => compiled[at]!.numberType && matches(patternFor(compiled[at]!, ascii), text));
    },
  };
}
