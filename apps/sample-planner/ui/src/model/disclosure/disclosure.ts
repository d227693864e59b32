// What the printable method disclosure shows of the command's answer.

import type { MethodDisclosure } from '../../records';

/** "High <h> · Medium <m> · Low <l> · None 0 (by method) · policy <version>". */
export function riskFactorLine(policy: MethodDisclosure['riskFactorPolicy']): string {
  return `High ${policy.high} · Medium ${policy.medium} · Low ${policy.low} · None 0 (by method) · policy ${policy.policyVersion}`;
}

/** The two module sections, each with its heading, digest and text. */
export function moduleSections(disclosure: MethodDisclosure): { heading: string; sha256: string; text: string }[] {
  return [
    { heading: 'Monetary-unit sampling plan — mus', sha256: disclosure.musSourceSha256, text: disclosure.musSource },
    { heading: 'Selection — sampling', sha256: disclosure.samplingSourceSha256, text: disclosure.samplingSource },
  ];
}
