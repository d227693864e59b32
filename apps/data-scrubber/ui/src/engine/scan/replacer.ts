// The replacer: one compiled pattern per spelling of every approved value,
// longest spelling first, each match replaced by the entry's placeholder.

import { KeywordAutomaton, normalize_value, type EntityType } from '../detect';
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
const WORD_CHAR = '[\\p{L}\\p{N}_]';

// A hyphen needs no escape outside a class, and an escaped one is refused by
// Unicode-mode patterns (the whole rule would fall back to its bare literal).
const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\/]/gu, '\\$&');

function digitsPattern(digits: string): string {
  return `(?<![0-9])${[...digits].join(`${SEPARATOR}{0,2}`)}(?![0-9])`;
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

function wordsPattern(variant: string, type: EntityType): string | null {
  const nameType = NAME_TYPES.has(type);
  const prepared = nameType
    ? variant.replace(/\s+/gu, ' ').split(' ').map((word) => word.replace(/^\u00AD+|\u00AD+$/gu, ''))
    : variant.replace(/[\u00AD\u00A0]/gu, ' ').split(/\s+/u);
  const words = prepared.filter((word) => word !== '');
  if (words.length === 0) return null;
  const joiner = nameType ? '[\\s\\u00AD\\u00A0-]+' : '[\\s\\u00AD]+';
  return `(?<!${WORD_CHAR}\\u00AD*)${words.map((word) => wordPart(word, nameType)).join(joiner)}(?!\\u00AD*${WORD_CHAR})`;
}

function patternSource(variant: string, type: EntityType): string | null {
  if (type === 'Email') return `(?<![\\p{L}\\p{N}._%+-])${escape(variant)}(?![\\p{L}\\p{N}._%+-])`;
  if (type === 'Phone') return phonePattern(variant);
  if (NUMBER_TYPES.has(type)) return digitsPattern(variant.replace(/\D/gu, ''));
  return wordsPattern(variant, type);
}

export interface CompiledRule {
  pattern: RegExp | null;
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

function searchForm(text: string): string {
  return text.toLowerCase().replace(/\u00AD/gu, '').replace(/\u212A/gu, 'k').replace(/\u017F/gu, 's');
}

const digitsOf = (text: string) => text.replace(/[^0-9]/gu, '');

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

function compile(variant: string, type: EntityType): RegExp | null {
  const source = patternSource(variant, type);
  if (source === null || source === '(?<![0-9])(?![0-9])') return null;
  try {
    return new RegExp(source, 'giu');
  } catch {
    return new RegExp(escape(variant), 'gi');
  }
}

function matches(pattern: RegExp | null, text: string): boolean {
  if (!pattern) return false;
  pattern.lastIndex = 0;
  return pattern.test(text);
}

/**
 * Which rules may match a text, found in one sweep over each of its search
 * forms: a rule may match when all its anchors occur in the text (or when
 * it has none). A rule whose anchors are not all there cannot match.
 */
class RuleIndex {
  private readonly letters: KeywordAutomaton;
  private readonly digits: KeywordAutomaton;
  /** The rules of each anchor, letters' anchors first, then digits'. */
  private readonly rulesOf: number[][] = [];
  private readonly letterCount: number;
  /** How many distinct anchors each rule needs. */
  private readonly needed: Uint16Array;
  private readonly always: number[] = [];
  private readonly seenAnchor: Uint32Array;
  private readonly counted: Uint32Array;
  private readonly count: Uint16Array;
  private generation = 0;

  constructor(compiled: readonly CompiledRule[]) {
    const letterIds = new Map<string, number>();
    const digitIds = new Map<string, number>();
    const letterRules: number[][] = [];
    const digitRules: number[][] = [];
    this.needed = new Uint16Array(compiled.length);
    compiled.forEach((rule, index) => {
      if (!rule.pattern) return;
      if (rule.anchor === null) {
        this.always.push(index);
        return;
      }
      const [ids, lists] = rule.anchor.digits ? [digitIds, digitRules] : [letterIds, letterRules];
      for (const text of rule.anchor.texts) {
        let id = ids.get(text);
        if (id === undefined) {
          id = lists.length;
          ids.set(text, id);
          lists.push([]);
        }
        lists[id]!.push(index);
      }
      this.needed[index] = rule.anchor.texts.length;
    });
    this.letters = new KeywordAutomaton([...letterIds.keys()]);
    this.digits = new KeywordAutomaton([...digitIds.keys()]);
    this.letterCount = letterRules.length;
    this.rulesOf = [...letterRules, ...digitRules];
    this.seenAnchor = new Uint32Array(this.rulesOf.length);
    this.counted = new Uint32Array(compiled.length);
    this.count = new Uint16Array(compiled.length);
  }

  /** The rules after `after` (an index in the sorted list) that may match the text, in list order. */
  candidates(text: string, after = -1): number[] {
    this.generation += 1;
    if (this.generation === 0xffffffff) {
      this.seenAnchor.fill(0);
      this.counted.fill(0);
      this.generation = 1;
    }
    const generation = this.generation;
    const out: number[] = [];
    for (const index of this.always) if (index > after) out.push(index);
    const found = (anchor: number) => {
      if (this.seenAnchor[anchor] === generation) return;
      this.seenAnchor[anchor] = generation;
      for (const index of this.rulesOf[anchor]!) {
        if (index <= after) continue;
        if (this.counted[index] !== generation) {
          this.counted[index] = generation;
          this.count[index] = 0;
        }
        this.count[index] += 1;
        if (this.count[index] === this.needed[index]) out.push(index);
      }
    };
    if (this.letterCount > 0) this.letters.scan(searchForm(text), (id) => found(id));
    if (this.rulesOf.length > this.letterCount) {
      const digits = digitsOf(text);
      if (digits !== '') this.digits.scan(digits, (id) => found(this.letterCount + id));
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
      const pattern = compile(variant, rule.entityType);
      const literal = pattern !== null && !pattern.unicode;
      compiled.push({
        pattern,
        placeholder: rule.placeholder,
        numberType: NUMBER_TYPES.has(rule.entityType),
        length: variant.length,
        anchor: literal ? null : anchorOf(variant, rule.entityType),
      });
    }
  }
  return compiled.sort((a, b) => b.length - a.length);
}

export function build_replacer(rules: readonly ReplacementRule[]): Replacer {
  const compiled = compiled_rules(rules);
  const index = new RuleIndex(compiled);
  return {
    ruleCount: rules.length,
    apply(text) {
      if (!text) return { text: '', count: 0 };
      let out = text;
      let count = 0;
      // Rules run longest first; a replacement changes the text, so the
      // rules still to run are looked for again in what it left.
      let candidates = index.candidates(out);
      for (let k = 0; k < candidates.length; k += 1) {
        const at = candidates[k]!;
        const rule = compiled[at]!;
        const before = count;
        out = out.replace(rule.pattern!, () => {
          count += 1;
          return rule.placeholder;
        });
        if (count !== before) {
          candidates = index.candidates(out, at);
          k = -1;
        }
      }
      return { text: out, count };
    },
    containsSensitive(text) {
      if (!text) return false;
      return index.candidates(text).some((at) => matches(compiled[at]!.pattern, text));
    },
    matchesNumberType(text) {
      if (!text) return false;
      return index.candidates(text).some((at) => compiled[at]!.numberType && matches(compiled[at]!.pattern, text));
    },
  };
}
