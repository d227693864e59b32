import { describe, expect, it } from 'vitest';
import { evaluateMapping, isMappingCurrent, percentEncode, proposeExactMapping, sourceBinding, type MappingSource, type MappingSourceRow } from './mapping';

type Row = [code: string | null, amount: string, disposition?: string];

function source(role: string, rows: Row[], nameOnly: number[] = [], revision = 1): MappingSource {
  const tag = role === 'priorAuditedClosing' ? 'a' : 'b';
  return {
    role,
    byteFingerprint: tag.repeat(64),
    selectionFingerprint: 'c'.repeat(64),
    sourceRevision: revision,
    selection: nameOnly.length ? { nameOnlyIdentity: { rows: nameOnly.map((n) => ({ sourceRowNumber: n })) } } : {},
    rows: rows.map(([code, amount, disposition = 'accepted'], i): MappingSourceRow => ({
      id: `${tag.repeat(64)}:TB:${i + 2}`,
      sourceRowNumber: i + 2,
      accountCode: code,
      amount,
      disposition,
    })),
  };
}
const prior = (rows: Row[], nameOnly: number[] = []) => source('priorAuditedClosing', rows, nameOnly);
const client = (rows: Row[], nameOnly: number[] = []) => source('clientOpeningComparative', rows, nameOnly);
const codes = (p: MappingSource, c: MappingSource) => proposeExactMapping(p, c).groups.map((g) => g.id);

describe('the exact proposal', () => {
  it.each<[string, Row[], Row[], string[]]>([
    ['no shared unique code gives no groups', [['1000', '5']], [['2000', '5']], []],
    ['a code twice on the prior side', [['1000', '5'], ['1000', '1'], ['2000', '3']], [['1000', '6'], ['2000', '3']], ['exact:2000']],
    ['a code twice on the client side', [['1000', '5']], [['1000', '2'], ['1000', '3']], []],
    ['a trailing space is another code', [['1000', '5'], ['2000', '1']], [['1000 ', '5'], ['2000', '1']], ['exact:2000']],
    ['a row without a code never pairs', [[null, '5'], ['', '2']], [[null, '5'], ['', '2']], []],
    ['an excluded row does not count as a second row', [['1000', '5'], ['1000', '9', 'excluded']], [['1000', '5']], ['exact:1000']],
    ['escaped codes', [['1000/01', '1'], ['A B', '2'], ['é', '3'], ["x-_.!~*'()", '4']], [["x-_.!~*'()", '4'], ['é', '3'], ['A B', '2'], ['1000/01', '1']], ['exact:1000%2F01', 'exact:A%20B', 'exact:%C3%A9', "exact:x-_.!~*'()"]],
  ])('%s', (_name, p, c, expected) => {
    expect(codes(prior(p), client(c))).toEqual(expected);
  });

  it('leaves out a name-only identity row even when its code matches, and keeps the prior order', () => {
    const p = prior([['3000', '1'], ['1000', '5'], ['2000', '4']], [3]);
    const c = client([['1000', '5'], ['2000', '4'], ['3000', '1']]);
    const mapping = proposeExactMapping(p, c);
    expect(mapping).toEqual({
      revision: 0,
      priorBinding: sourceBinding(p),
      clientBinding: sourceBinding(c),
      groups: [
        { id: 'exact:3000', priorRowIds: [p.rows[0].id], clientRowIds: [c.rows[2].id], origin: 'exact', note: 'Exact unique account code' },
        { id: 'exact:2000', priorRowIds: [p.rows[2].id], clientRowIds: [c.rows[1].id], origin: 'exact', note: 'Exact unique account code' },
      ],
      events: [],
    });
    expect(sourceBinding(p)).toBe(`priorAuditedClosing:${'a'.repeat(64)}:${'c'.repeat(64)}:1`);
    expect(isMappingCurrent(mapping, p, c)).toBe(true);
    expect(isMappingCurrent(mapping, p, { ...c, sourceRevision: 2 })).toBe(false);
    expect(isMappingCurrent(mapping, p, null)).toBe(false);
  });

  it('refuses sources in the wrong roles', () => {
    const p = prior([['1', '1']]);
    expect(() => proposeExactMapping(client([['1', '1']]), client([['1', '1']]))).toThrow('MAPPING_SOURCE_ROLE');
    expect(() => proposeExactMapping(p, p)).toThrow('MAPPING_SOURCE_ROLE');
  });

  it('percent-encodes characters outside the unreserved set by their UTF-8 bytes', () => {
    expect(percentEncode('a/b c%')).toBe('a%2Fb%20c%25');
    expect(percentEncode('€')).toBe('%E2%82%AC');
    expect(percentEncode('😀')).toBe('%F0%9F%98%80');
  });
});

describe('the evaluation', () => {
  it('reports every row unmatched and the control difference when nothing is grouped', () => {
    const p = prior([['1000', '100.125'], ['1100', '-20']]);
    const c = client([['2000', '50.5'], ['2100', '0.005', 'excluded']]);
    const result = evaluateMapping(p, c, proposeExactMapping(p, c));
    expect(result.groups).toEqual([]);
    expect(result.unmatchedPrior.map((r) => r.accountCode)).toEqual(['1000', '1100']);
    expect(result.unmatchedClient.map((r) => r.accountCode)).toEqual(['2000']);
    expect([result.priorControl, result.clientControl, result.differenceControl]).toEqual(['80.125', '50.50', '-29.625']);
  });

  it('gives each group its kind, totals and client-less-prior difference', () => {
    const p = prior([['1000', '100'], ['1100', '30'], ['1200', '7.25']]);
    const c = client([['1000', '90'], ['1300', '12']]);
    const mapping = proposeExactMapping(p, c);
    mapping.groups.push(
      { id: 'manual:1', priorRowIds: [p.rows[1].id], clientRowIds: [], origin: 'manual', note: 'Closed' },
      { id: 'manual:2', priorRowIds: [], clientRowIds: [c.rows[1].id], origin: 'manual', note: 'New' },
    );
    const result = evaluateMapping(p, c, mapping);
    expect(result.groups.map((g) => [g.id, g.kind, g.priorTotal, g.clientTotal, g.difference])).toEqual([
      ['exact:1000', 'paired', '100', '90', '-10'],
      ['manual:1', 'closed', '30', '0', '-30'],
      ['manual:2', 'new', '0', '12', '12'],
    ]);
    expect(result.unmatchedPrior.map((r) => r.accountCode)).toEqual(['1200']);
    expect(result.differenceControl).toBe('-35.25');
  });

  it.each<[string, (m: ReturnType<typeof proposeExactMapping>, p: MappingSource, c: MappingSource) => void, string]>([
    ['a stale mapping', (m) => void (m.priorBinding = 'old'), 'MAPPING_STALE'],
    ['a group without rows', (m) => void m.groups.push({ id: 'manual:1', priorRowIds: [], clientRowIds: [], origin: 'manual', note: 'x' }), 'MAPPING_EMPTY'],
    ['a row in two groups', (m, p) => void m.groups.push({ id: 'manual:1', priorRowIds: [p.rows[0].id], clientRowIds: [], origin: 'manual', note: 'x' }), 'MAPPING_OVERLAP'],
    ['a row twice in one group', (m, _p, c) => void m.groups.push({ id: 'manual:1', priorRowIds: [], clientRowIds: [c.rows[1].id, c.rows[1].id], origin: 'manual', note: 'x' }), 'MAPPING_OVERLAP'],
    ['an excluded row', (m, _p, c) => void m.groups.push({ id: 'manual:1', priorRowIds: [], clientRowIds: [c.rows[2].id], origin: 'manual', note: 'x' }), 'MAPPING_OVERLAP'],
    ['an unknown row', (m) => void m.groups.push({ id: 'manual:1', priorRowIds: ['nope'], clientRowIds: [], origin: 'manual', note: 'x' }), 'MAPPING_OVERLAP'],
  ])('refuses %s', (_name, spoil, code) => {
    const p = prior([['1000', '5']]);
    const c = client([['1000', '5'], ['2000', '1'], ['3000', '1', 'excluded']]);
    const mapping = proposeExactMapping(p, c);
    spoil(mapping, p, c);
    expect(() => evaluateMapping(p, c, mapping)).toThrow(code);
  });

  it('checks the roles before the staleness, and refuses a bad amount', () => {
    const p = prior([['1000', '5']]);
    const c = client([['1000', '5']]);
    const mapping = { ...proposeExactMapping(p, c), priorBinding: 'old' };
    expect(() => evaluateMapping(c, c, mapping)).toThrow('MAPPING_SOURCE_ROLE');
    const bad = client([['1000', '1,000']]);
    expect(() => evaluateMapping(p, bad, proposeExactMapping(p, bad))).toThrow('SOURCE_AMOUNT_INVALID');
  });

  it('refuses totals that do not add back to the control total', () => {
    // Two accepted rows under one id: the group holds one amount, the control both.
    const p = prior([['1000', '5']]);
    const c = client([['1000', '5'], ['2000', '7']]);
    const twin = { ...c, rows: [c.rows[0], { ...c.rows[1], id: c.rows[0].id }] };
    const mapping = { ...proposeExactMapping(p, c), clientBinding: sourceBinding(twin) };
    expect(() => evaluateMapping(p, twin, mapping)).toThrow('MAPPING_CONSERVATION');
  });
});
