import { describe, expect, it } from 'vitest';
import { splitConfirmed } from './computations';
import { demoOpening, demoPaper } from './demo';
import { normalisePaper } from './paper';
import { handoffPacket, reviewPaper } from './review';

describe('the demonstration paper', () => {
  it('holds a confirmed bank term loan and a group loan that read back unchanged', () => {
    const paper = demoPaper();
    expect(normalisePaper(JSON.parse(JSON.stringify(paper)))).toEqual(paper);
    expect(paper.loans.map((l) => [l.name, l.relatedPartyKind, splitConfirmed(l)])).toEqual([
      ['Bank term loan', 'not-related', true],
      ['Loan from holding company', 'group-company', true],
    ]);
    const review = reviewPaper(paper, demoOpening.performance);
    expect(review.register.unreconciledNote).toBe('The register total agrees to the selected trial-balance accounts, to the cent. That tie does not prove unrecorded loans are absent.');
    expect(review.groups.map((g) => g.id)).toEqual(['procedures', 'conclusion']);
    expect(handoffPacket(paper).relatedPartyLoans.map((l) => l.name)).toEqual(['Loan from holding company']);
  });
});
