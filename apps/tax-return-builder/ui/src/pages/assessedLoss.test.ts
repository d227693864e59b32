import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import type { TaxWorkbookDocument } from '../document/document';
import { compileOutput } from '../review/compiledOutput';
import { advancedFigure, electionDue, recognitionChoice, showsLimitBase } from './assessedLoss';

describe('the assessed loss worksheet', () => {
  it('"partial" over a nil recognised amount stores the whole loss carried forward; other choices the option alone', () => {
    const inputs = createDefaultDocument().currentTax.assessedLossDeferredTax;
    expect(recognitionChoice(inputs, 'partial', 400000)).toEqual({ recognitionOption: 'partial', recognisedAssessedLossAmount: 400000 });
    expect(recognitionChoice({ ...inputs, recognisedAssessedLossAmount: 1000 }, 'partial', 400000)).toEqual({ recognitionOption: 'partial' });
    expect(recognitionChoice(inputs, 'full', 400000)).toEqual({ recognitionOption: 'full' });
  });

  it('the election is due while the two limits differ and nothing is chosen, until chosen or dismissed this visit', () => {
    const d = createDefaultDocument();
    const withDonation: TaxWorkbookDocument = {
      ...d,
      currentTax: {
        ...d.currentTax,
        accountingProfit: 3000000,
        assessedLossBroughtForward: 5000000,
        donations: { currentYearDonations: 200000, addBackChoice: 'expensed' },
      },
    };
    const compiled = compileOutput(withDonation).currentTax;
    if (!compiled.assessedLossLimitNeedsElection) throw new Error('the fixture must need an election');
    expect(electionDue(compiled, false)).toBe(true);
    expect(electionDue(compiled, true)).toBe(false);
    expect(showsLimitBase(withDonation, compiled)).toBe(true);
    const chosen = { ...withDonation, currentTax: { ...withDonation.currentTax, assessedLossLimitBase: 'pre_donation' as const } };
    expect(electionDue(compileOutput(chosen).currentTax, false)).toBe(false);
    expect(showsLimitBase(d, compileOutput(d).currentTax)).toBe(false);
  });

  it('advanced figures store null for 0, the AFS balance at least 0', () => {
    expect(advancedFigure(0, true)).toBeNull();
    expect(advancedFigure(-5, true)).toBe(0);
    expect(advancedFigure(28, false)).toBe(28);
  });
});
