import { describe, expect, it, vi } from 'vitest';
import { engagementFactsMoved, reopenedProject, type ReopenSteps } from './reopenSection';

const details = { entityName: 'Kloof Traders', financialYearEnd: '2026-02-28', preparer: 'N. Dube', overallMateriality: '120000.00' };
const engagement = { engagementId: 'e-1', details, accounts: [] };
const project = (status: string, recorded: unknown) => ({ projectId: 'revenue', status, revision: 4, engagement: { details: recorded } });
const movedDetails = { ...details, overallMateriality: '95000.00' };

function steps() {
  const synced = { project: { ...project('draft', details), revision: 5 }, validationIssues: [{ code: 'W', message: 'Materiality moved.' }] };
  const calls = {
    sync: vi.fn<ReopenSteps['syncEngagementFacts']>(async () => synced),
    store: vi.fn<ReopenSteps['storeProject']>(async () => undefined),
  };
  return { calls, synced, given: { syncEngagementFacts: calls.sync, storeProject: calls.store } };
}

describe('reopening a section that has a project', () => {
  it.each([
    ['a draft whose facts match the engagement', project('draft', details)],
    ['a finalised project even when the facts moved', project('finalised', movedDetails)],
  ])('%s comes back as it was left, with nothing synced or stored', async (_, open) => {
    const { calls, given } = steps();
    const reopened = await reopenedProject(open, engagement, 'N. Dube', given);
    expect(reopened).toEqual({ project: open, validationIssues: [] });
    expect(reopened.project).toBe(open);
    expect(calls.sync).not.toHaveBeenCalled();
    expect(calls.store).not.toHaveBeenCalled();
  });

  it.each([
    ['moved details', movedDetails],
    ['no recorded copy', undefined],
  ])('a draft with %s takes the synced project and stores it once', async (_, recorded) => {
    const { calls, synced, given } = steps();
    const open = project('draft', recorded);
    const reopened = await reopenedProject(open, engagement, 'N. Dube', given);
    expect(calls.sync).toHaveBeenCalledTimes(1);
    expect(calls.sync).toHaveBeenCalledWith(open, engagement, 'N. Dube');
    expect(calls.store).toHaveBeenCalledTimes(1);
    expect(calls.store).toHaveBeenCalledWith(synced.project);
    expect(reopened).toBe(synced);
  });

  it('stores nothing when the sync fails', async () => {
    const { calls, given } = steps();
    calls.sync.mockRejectedValueOnce(new Error('The engagement facts could not be synced.'));
    await expect(reopenedProject(project('ready', movedDetails), engagement, '', given)).rejects.toThrow('could not be synced');
    expect(calls.store).not.toHaveBeenCalled();
  });

  it.each([
    [project('draft', details), false],
    [project('draft', movedDetails), true],
    [project('finalised', movedDetails), false],
    [{ projectId: 'revenue', status: 'ready' }, true],
  ])('%j has moved facts: %s', (open, moved) => {
    expect(engagementFactsMoved(open, engagement)).toBe(moved);
  });
});
