// The page's changes to the mapping: a manual group, an unmapped group, and
// the fresh exact proposal a newly accepted source brings. Each takes the
// mapping and the sources as values and returns a new mapping (or paper); a
// refusal is an error whose message is its code.

import {
  acceptedRows,
  isMappingCurrent,
  proposeExactMapping,
  type MappingGroup,
  type MappingPaper,
  type MappingSource,
} from '@ledvik/ui-shared/opening-balance';
import type { SetupPaper } from '../records';
import { appendCapped, HISTORY_CAP } from './history';
import { mappingOf, sourceOf } from './paperParts';

/** The mapping with one more manual group and the event that added it. */
export function addManualGroup(
  mapping: MappingPaper,
  prior: MappingSource,
  client: MappingSource,
  priorRowIds: readonly string[],
  clientRowIds: readonly string[],
  note: string,
): MappingPaper {
  if (!isMappingCurrent(mapping, prior, client)) throw new Error('MAPPING_STALE');
  if (priorRowIds.length === 0 && clientRowIds.length === 0) throw new Error('MAPPING_EMPTY');
  const trimmed = note.trim();
  if (trimmed === '') throw new Error('MAPPING_NOTE_REQUIRED');
  const grouped = new Set<string>();
  for (const group of mapping.groups) for (const id of [...group.priorRowIds, ...group.clientRowIds]) grouped.add(id);
  const checkSide = (ids: readonly string[], source: MappingSource) => {
    const accepted = new Set(acceptedRows(source).map((row) => row.id));
    const seen = new Set<string>();
    for (const id of ids) {
      if (seen.has(id) || !accepted.has(id) || grouped.has(id)) throw new Error('MAPPING_OVERLAP');
      seen.add(id);
    }
  };
  checkSide(priorRowIds, prior);
  checkSide(clientRowIds, client);
  const revision = mapping.revision + 1;
  const group: MappingGroup = { id: `manual:${revision}`, priorRowIds: [...priorRowIds], clientRowIds: [...clientRowIds], origin: 'manual', note: trimmed };
  return {
    ...mapping,
    revision,
    groups: [...mapping.groups, group],
    events: [...mapping.events, { revision, action: 'group', group }],
  };
}

/** The mapping without the group, and the event that removed it as it was. */
export function unmapGroup(mapping: MappingPaper, groupId: string): MappingPaper {
  const removed = mapping.groups.find((group) => group.id === groupId);
  if (!removed) throw new Error('MAPPING_GROUP_MISSING');
  const revision = mapping.revision + 1;
  return {
    ...mapping,
    revision,
    groups: mapping.groups.filter((group) => group !== removed),
    events: [...mapping.events, { revision, action: 'unmap', group: removed }],
  };
}

/** The paper with a current mapping whenever it holds both sources; a retired mapping joins the history. */
export function refreshMappingForSources(paper: SetupPaper): SetupPaper {
  const prior = sourceOf(paper, 'prior');
  const client = sourceOf(paper, 'client');
  const mapping = mappingOf(paper);
  if (!prior || !client || isMappingCurrent(mapping, prior, client)) return paper;
  const next: SetupPaper = { ...paper, mapping: proposeExactMapping(prior, client) };
  if (mapping) next.mappingHistory = appendCapped(paper.mappingHistory, mapping, HISTORY_CAP.mappingHistory);
  return next;
}
