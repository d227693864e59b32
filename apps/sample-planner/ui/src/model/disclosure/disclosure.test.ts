import { describe, expect, it } from 'vitest';
import { moduleSections, riskFactorLine } from './disclosure';

describe('the method disclosure sheet', () => {
  it('shows the factor table with the none grade and the policy, and the two modules in order', () => {
    const disclosure = {
      crateVersion: '1.1.1',
      selectionAlgorithmVersion: 'sha256-counter-fisher-yates-v3',
      sampleRunSchemaVersion: 'audit-sample-run-v2',
      riskFactorPolicy: { policyVersion: 'qrm-2.78-1.74-0.96-v1', high: '2.78', medium: '1.74', low: '0.96' },
      disclaimer: 'd',
      musSource: 'm\r\n',
      musSourceSha256: 'a'.repeat(64),
      samplingSource: 's',
      samplingSourceSha256: 'b'.repeat(64),
    };
    expect(riskFactorLine(disclosure.riskFactorPolicy)).toBe('High 2.78 · Medium 1.74 · Low 0.96 · None 0 (by method) · policy qrm-2.78-1.74-0.96-v1');
    expect(moduleSections(disclosure)).toEqual([
      { heading: 'Monetary-unit sampling plan — mus', sha256: 'a'.repeat(64), text: 'm\r\n' },
      { heading: 'Selection — sampling', sha256: 'b'.repeat(64), text: 's' },
    ]);
  });
});
