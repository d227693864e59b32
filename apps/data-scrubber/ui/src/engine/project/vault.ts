// Operations on the mapping vault in memory. The caller marks the session
// unsaved; nothing here touches disk.

import { countOf } from '@ledvik/ui-shared/display';
import {
  allocate_placeholder,
  confidence_rank,
  entity_type_words,
  is_placeholder_shape,
  org_base_name,
  value_key,
  type Confidence,
  type EntityType,
} from '../detect';
import { new_entry_id, now_stamp } from './files';
import type { MappingEntry, MappingVault, ValueLocation } from './records';

/** Most distinct places kept per entry; later ones still count as occurrences. */
export const MAX_LOCATIONS = 500;
const DUPLICATE_NOTE = 'Possible duplicate of: ';
const FALSE_POSITIVE_NOTE = 'Confirmed false positive by the reviewer; original value intentionally retained.';
const MANUAL_REASON = 'manually added';

/** One value the scan found, with where it was found. */
export interface LocatedDetection {
  rawValue: string;
  entityType: EntityType;
  confidence: Confidence;
  reason: string;
  location: ValueLocation;
  /** Set when the value was read from a cell that holds it as a number. */
  heldAsNumber?: true;
}

export interface VaultStats {
  total: number;
  pending: number;
  approved: number;
  ignored: number;
  falsePositive: number;
  unresolved: number;
  lowConfidence: number;
  byType: Record<string, number>;
}

export interface ExportGate {
  allowed: boolean;
  unresolved: MappingEntry[];
  categories: { entityType: EntityType; count: number }[];
}

export interface ReplacementRule {
  placeholder: string;
  entityType: EntityType;
  variants: string[];
}

export function new_vault(projectId: string, projectName: string, appVersion: string): MappingVault {
  const stamp = now_stamp();
  return {
    vaultVersion: 1,
    projectId,
    projectName,
    createdAt: stamp,
    updatedAt: stamp,
    appVersion,
    counters: {},
    entries: [],
    runs: [],
    exports: [],
  };
}

export function is_active(entry: MappingEntry): boolean {
  return entry.decision === 'approved' || entry.decision === 'manually_added';
}

function isResolved(entry: MappingEntry): boolean {
  return is_active(entry) || entry.decision === 'false_positive';
}

function sameLocation(a: ValueLocation, b: ValueLocation): boolean {
  return a.file === b.file && a.sheet === b.sheet && a.cell === b.cell && a.kind === b.kind;
}

function newEntry(vault: MappingVault, value: string, key: string, type: EntityType, confidence: Confidence, stamp: string, used?: Set<string>): MappingEntry {
  return {
    id: new_entry_id(),
    originalValue: value,
    variants: [value],
    normalizedKey: key,
    entityType: type,
    placeholder: allocate_placeholder(vault, type, used),
    confidence,
    decision: 'pending',
    occurrences: 0,
    locations: [],
    notes: [],
    reasons: [],
    createdAt: stamp,
    updatedAt: stamp,
  };
}

/** How many detections are merged between two reports of how far the merge has come. */
export const DETECTIONS_PER_REPORT = 5_000;

/** Merges the detections into the vault; `onMerged` hears how many are merged so far. */
export function ingest_detections(
  vault: MappingVault,
  detections: readonly LocatedDetection[],
  fileNames: readonly string[],
  onMerged?: (merged: number, total: number) => void,
): { added: number; updated: number } {
  const byKey = new Map(vault.entries.map((entry) => [entry.normalizedKey, entry]));
  // The placeholders in use, kept as entries are added rather than gathered again for each.
  const used = new Set(vault.entries.map((entry) => entry.placeholder));
  let added = 0;
  let updated = 0;
  for (const detection of detections) {
    if (onMerged && (added + updated) % DETECTIONS_PER_REPORT === 0) onMerged(added + updated, detections.length);
    const key = value_key(detection.entityType, detection.rawValue);
    const stamp = now_stamp();
    const known = byKey.get(key);
    if (known) {
      known.occurrences += 1;
      if (!known.variants.includes(detection.rawValue)) known.variants.push(detection.rawValue);
      if (known.locations.length < MAX_LOCATIONS && !known.locations.some((at) => sameLocation(at, detection.location))) {
        known.locations.push(detection.location);
      }
      if (!known.reasons.includes(detection.reason)) known.reasons.push(detection.reason);
      if (confidence_rank(detection.confidence) > confidence_rank(known.confidence)) known.confidence = detection.confidence;
      if (detection.heldAsNumber) known.heldAsNumber = true;
      if (detection.entityType !== known.entityType) {
        const note = `Also detected as ${entity_type_words(detection.entityType)} (kept as ${entity_type_words(known.entityType)}).`;
        if (!known.notes.includes(note)) known.notes.push(note);
      }
      known.updatedAt = stamp;
      updated += 1;
    } else {
      const entry = newEntry(vault, detection.rawValue, key, detection.entityType, detection.confidence, stamp, used);
      entry.occurrences = 1;
      entry.locations.push(detection.location);
      entry.reasons.push(detection.reason);
      if (detection.heldAsNumber) entry.heldAsNumber = true;
      vault.entries.push(entry);
      byKey.set(key, entry);
      added += 1;
    }
  }
  const started = Date.now();
  vault.runs.push({ runId: `run-${started}`, startedAt: new Date(started).toISOString(), files: [...fileNames], detectionsIngested: detections.length });
  vault.updatedAt = now_stamp();
  mark_possible_duplicates(vault);
  return { added, updated };
}

export function mark_possible_duplicates(vault: MappingVault): void {
  const groups = new Map<string, MappingEntry[]>();
  for (const entry of vault.entries) {
    entry.notes = entry.notes.filter((note) => !note.startsWith(DUPLICATE_NOTE));
    if (!entry.normalizedKey.startsWith('org:')) continue;
    const base = org_base_name(entry.normalizedKey.slice(4));
    if (base === '') continue;
    const group = groups.get(base);
    if (group) group.push(entry);
    else groups.set(base, [entry]);
  }
  for (const group of groups.values()) {
    if (group.length < 2) continue;
    for (const entry of group) {
      const others = group.filter((other) => other !== entry).map((other) => `${other.placeholder} ("${other.originalValue}")`);
      entry.notes.push(`${DUPLICATE_NOTE}${others.join(', ')}. Review before approving - not auto-merged.`);
    }
  }
}

function entryOf(vault: MappingVault, id: string): MappingEntry {
  const entry = vault.entries.find((candidate) => candidate.id === id);
  if (!entry) throw new Error('Mapping entry not found.');
  return entry;
}

function stamp(vault: MappingVault, entry: MappingEntry): void {
  const at = now_stamp();
  entry.updatedAt = at;
  vault.updatedAt = at;
}

export function approve_entry(vault: MappingVault, id: string): void {
  const entry = entryOf(vault, id);
  entry.decision = 'approved';
  stamp(vault, entry);
}

export function confirm_false_positive(vault: MappingVault, id: string): void {
  const entry = entryOf(vault, id);
  entry.decision = 'false_positive';
  entry.notes.push(FALSE_POSITIVE_NOTE);
  stamp(vault, entry);
}

export function reset_entry(vault: MappingVault, id: string): void {
  const entry = entryOf(vault, id);
  entry.decision = entry.reasons.includes(MANUAL_REASON) ? 'manually_added' : 'pending';
  stamp(vault, entry);
}

export function approve_all_high_confidence(vault: MappingVault): void {
  // One pass over the entries in hand: looking each up again by its id would cost the whole vault per entry.
  for (const entry of vault.entries) {
    if (entry.decision === 'pending' && entry.confidence === 'high') {
      entry.decision = 'approved';
      stamp(vault, entry);
    }
  }
}

export function change_entry_type(vault: MappingVault, id: string, type: EntityType): void {
  const entry = entryOf(vault, id);
  if (entry.entityType === type) return;
  const oldType = entry.entityType;
  const oldPlaceholder = entry.placeholder;
  entry.entityType = type;
  entry.placeholder = allocate_placeholder(vault, type);
  entry.notes.push(`Type changed ${oldType} -> ${type}; placeholder ${oldPlaceholder} -> ${entry.placeholder}.`);
  stamp(vault, entry);
}

export function edit_placeholder(vault: MappingVault, id: string, text: string): void {
  const entry = entryOf(vault, id);
  const placeholder = text.trim();
  if (!is_placeholder_shape(placeholder)) throw new Error('Placeholder must look like "Type-0001" (letters, then dash, then digits).');
  if (vault.entries.some((other) => other !== entry && other.placeholder === placeholder)) {
    throw new Error(`Placeholder ${placeholder} is already used for another value.`);
  }
  entry.placeholder = placeholder;
  stamp(vault, entry);
}

export function add_manual_value(vault: MappingVault, value: string, type: EntityType): MappingEntry {
  const trimmed = value.trim();
  if (trimmed.length < 2) throw new Error('Value is too short to map.');
  const key = value_key(type, trimmed);
  const known = vault.entries.find((entry) => entry.normalizedKey === key);
  if (known) {
    if (!known.variants.includes(trimmed)) known.variants.push(trimmed);
    if (known.decision === 'ignored') known.decision = 'manually_added';
    known.updatedAt = now_stamp();
    return known;
  }
  const at = now_stamp();
  const entry = newEntry(vault, trimmed, key, type, 'high', at);
  entry.decision = 'manually_added';
  entry.reasons.push(MANUAL_REASON);
  vault.entries.push(entry);
  vault.updatedAt = at;
  return entry;
}

export function vault_stats(vault: MappingVault): VaultStats {
  const stats: VaultStats = { total: 0, pending: 0, approved: 0, ignored: 0, falsePositive: 0, unresolved: 0, lowConfidence: 0, byType: {} };
  for (const entry of vault.entries) {
    stats.total += 1;
    if (entry.decision === 'pending') stats.pending += 1;
    if (is_active(entry)) stats.approved += 1;
    if (entry.decision === 'ignored') stats.ignored += 1;
    if (entry.decision === 'false_positive') stats.falsePositive += 1;
    if (!isResolved(entry)) stats.unresolved += 1;
    if (entry.confidence === 'low') stats.lowConfidence += 1;
    stats.byType[entry.entityType] = (stats.byType[entry.entityType] ?? 0) + 1;
  }
  return stats;
}

export function export_gate(vault: MappingVault): ExportGate {
  const unresolved = vault.entries.filter((entry) => !isResolved(entry));
  const counts = new Map<EntityType, number>();
  for (const entry of unresolved) counts.set(entry.entityType, (counts.get(entry.entityType) ?? 0) + 1);
  const categories = [...counts]
    .map(([entityType, count]) => ({ entityType, count }))
    .sort((a, b) => b.count - a.count || (a.entityType < b.entityType ? -1 : a.entityType > b.entityType ? 1 : 0));
  return { allowed: unresolved.length === 0, unresolved, categories };
}

export function require_export_allowed(vault: MappingVault): void {
  const gate = export_gate(vault);
  if (gate.allowed) return;
  const categories = gate.categories.map(({ entityType, count }) => `${entity_type_words(entityType)}: ${count}`).join(', ');
  throw new Error(
    `Sanitized export is blocked because ${countOf(gate.unresolved.length, 'detected value')} ${gate.unresolved.length === 1 ? 'is' : 'are'} unresolved (${categories}). ` +
      'Approve a replacement, edit its replacement, or explicitly confirm it as a false positive.',
  );
}

export function replacement_rules(vault: MappingVault): ReplacementRule[] {
  return vault.entries.filter(is_active).map((entry) => ({ placeholder: entry.placeholder, entityType: entry.entityType, variants: [...entry.variants] }));
}

export function verification_canaries(vault: MappingVault): { value: string; entityType: EntityType }[] {
  const canaries: { value: string; entityType: EntityType }[] = [];
  for (const entry of vault.entries.filter(is_active)) {
    for (const variant of entry.variants) {
      const value = variant.trim();
      if (value !== '') canaries.push({ value, entityType: entry.entityType });
    }
  }
  // Array sort is stable: equal lengths keep vault order.
  return canaries.sort((a, b) => b.value.length - a.value.length);
}
