import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { BlockerCard, HelpContent } from './BlockerCard';
import { holdOutside, nextInCycle } from './focusTrap';
import { helpTopicById, helpTopics, type Blocker } from '../../rules/help/topics';

const blocker = (extra: Partial<Blocker<string>> = {}): Blocker<string> => ({
  severity: 'warning',
  title: 'Sheet not posted',
  summary: 'Two rows need a machine.',
  detail: ['Row 3 has no machine.', 'Row 7 has no machine.'],
  primaryAction: { label: 'Open row 3', target: 'row-3' },
  helpTopic: 'posting',
  ...extra,
});

describe('blocker card', () => {
  const cases: { name: string; card: Blocker<string>; handler: boolean; has: RegExp[]; hasNot: RegExp[] }[] = [
    {
      name: 'a warning is a status, with its details',
      card: blocker(),
      handler: true,
      has: [/role="status"/, /• Row 3 has no machine\./, /• Row 7 has no machine\./],
      hasNot: [/role="alert"/, /disabled/],
    },
    { name: 'an error is an alert', card: blocker({ severity: 'error' }), handler: true, has: [/role="alert"/, /is-error/], hasNot: [/role="status"/] },
    {
      name: 'without a handler the primary button is disabled and Why? is not',
      card: blocker(),
      handler: false,
      has: [/<button type="button" disabled="">Open row 3<\/button><button type="button">Why\?<\/button>/],
      hasNot: [],
    },
    { name: 'an empty detail shows no lines', card: blocker({ detail: [] }), handler: true, has: [/Two rows need a machine\./], hasNot: [/•/] },
  ];
  it.each(cases)('$name', ({ card, handler, has, hasNot }) => {
    const html = renderToStaticMarkup(<BlockerCard blocker={card} onAction={handler ? () => undefined : undefined} />);
    for (const pattern of has) expect(html).toMatch(pattern);
    for (const pattern of hasNot) expect(html).not.toMatch(pattern);
  });

  it('the dialog for a blocker lists its details, and shows no list for an empty detail', () => {
    const topic = helpTopicById('posting');
    const full = renderToStaticMarkup(<HelpContent topic={topic} blocker={blocker()} />);
    expect(full).toMatch(/Why this is blocked.*<blockquote[^>]*>Two rows need a machine\.<\/blockquote><ul><li>Row 3 has no machine\.<\/li>/);
    expect(full).toMatch(/Why the control matters/);
    const empty = renderToStaticMarkup(<HelpContent topic={topic} blocker={blocker({ detail: [] })} />);
    expect(empty).toMatch(/<\/blockquote><\/section>/);
    const plain = renderToStaticMarkup(<HelpContent topic={topic} />);
    expect(plain).toMatch(/Why this matters/);
    expect(plain).toMatch(/Data and control safety/);
    expect(plain).not.toMatch(/blockquote/);
  });

  it('every topic is found by its id', () => {
    for (const topic of helpTopics()) expect(helpTopicById(topic.id)).toBe(topic);
    expect(helpTopics().map((t) => t.id)).toHaveLength(9);
  });
});

describe('the dialog hold', () => {
  it.each([
    { name: 'Tab on the last wraps to the first', current: 'c', backwards: false, expected: 'a' },
    { name: 'Shift+Tab on the first wraps to the last', current: 'a', backwards: true, expected: 'c' },
    { name: 'Tab moves on', current: 'a', backwards: false, expected: 'b' },
    { name: 'Shift+Tab moves back', current: 'c', backwards: true, expected: 'b' },
    { name: 'focus outside the list goes to the first', current: 'z', backwards: false, expected: 'a' },
    { name: 'focus outside the list goes back to the last', current: 'z', backwards: true, expected: 'c' },
  ])('$name', ({ current, backwards, expected }) => {
    expect(nextInCycle(['a', 'b', 'c'], current, backwards)).toBe(expected);
  });

  it('with nothing focusable nothing is chosen', () => expect(nextInCycle([], null, false)).toBeNull());

  it('makes the rest inert and hidden, and puts back what each had', () => {
    const element = (attrs: Record<string, string>) => {
      const map = new Map(Object.entries(attrs));
      return {
        map,
        getAttribute: (n: string) => map.get(n) ?? null,
        setAttribute: (n: string, v: string) => void map.set(n, v),
        removeAttribute: (n: string) => void map.delete(n),
      };
    };
    const plain = element({});
    const hidden = element({ 'aria-hidden': 'false', inert: '' });
    const release = holdOutside([plain, hidden]);
    expect(Object.fromEntries(plain.map)).toEqual({ inert: '', 'aria-hidden': 'true' });
    expect(Object.fromEntries(hidden.map)).toEqual({ inert: '', 'aria-hidden': 'true' });
    release();
    expect(Object.fromEntries(plain.map)).toEqual({});
    expect(Object.fromEntries(hidden.map)).toEqual({ 'aria-hidden': 'false', inert: '' });
  });
});
