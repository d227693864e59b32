import { describe, expect, it } from 'vitest';
import { codeAndNameCandidates, type CodeAndName } from './accountText';

describe('code-and-name candidates of a combined account text', () => {
  it.each<[string, boolean, CodeAndName[]]>([
    ['1000 Cash at bank', false, [{ code: '1000', name: 'Cash at bank' }]],
    [
      '  1000 01   Cash ',
      false,
      [
        { code: '1000', name: '01 Cash' },
        { code: '1000 01', name: 'Cash' },
      ],
    ],
    [
      '1000 B2 Petty cash',
      false,
      [
        { code: '1000', name: 'B2 Petty cash' },
        { code: '1000 B2', name: 'Petty cash' },
      ],
    ],
    [
      '1000/01 /02  Cash   float',
      false,
      [
        { code: '1000/01', name: '/02 Cash float' },
        { code: '1000/01 /02', name: 'Cash float' },
      ],
    ],
    ['4000.10-A Sales', false, [{ code: '4000.10-A', name: 'Sales' }]],
    ['1000 01 02', false, [{ code: '1000', name: '01 02' }]],
    ['Cash at bank', false, []],
    ['1000', false, []],
    ['1000, Cash', false, []],
    ['ABC Fixed assets', false, []],
    ['ABC Fixed assets', true, [{ code: 'ABC', name: 'Fixed assets' }]],
    ['ABCD Fixed assets', true, []],
    ['AB 12', true, []],
  ])('%j (CaseWare layout %s) gives %j', (text, caseware, candidates) => {
    expect(codeAndNameCandidates(text, caseware)).toEqual(candidates);
  });
});
