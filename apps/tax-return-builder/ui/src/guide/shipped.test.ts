// The manifest and pictures shipped under public/guide/tax, checked against the registry they
// were captured for: every screenshot once, the sizes and digests of the files as they stand, and
// every callout's target measured on its picture.

import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { DEFAULT_TAX_GUIDE_CONTENT as content, guideContentVersion } from './content';
import { isUsableTarget, readManifestText } from './manifest';

const folder = fileURLToPath(new URL('../../public/guide/tax/', import.meta.url));
const text = readFileSync(join(folder, 'manifest.json'), 'utf8');
const manifest = JSON.parse(text) as {
  contentVersion: string;
  totalAssetBytes: number;
  screenshots: { id: string; appFilename: string; appWidth: number; appHeight: number; appSha256: string; byteSize: number; targets: { targetId: string }[] }[];
};
const sha256 = (bytes: Buffer) => createHash('sha256').update(bytes).digest('hex');

describe('the shipped guide pictures', () => {
  it('read as a well-formed manifest of the 33 screenshots the registry names, each once, for this content', () => {
    const reading = readManifestText(text);
    expect(reading.ok).toBe(true);
    expect(manifest.screenshots.map((s) => s.id).sort()).toEqual(content.screenshots.map((s) => s.id).sort());
    expect(new Set(manifest.screenshots.map((s) => s.id)).size).toBe(33);
    expect(manifest.contentVersion).toBe(guideContentVersion);
    expect(Object.keys(manifest)).toEqual([...Object.keys(manifest)].sort());
  });

  it('are the files the manifest describes, 2560 × 1440 each, and nothing else', () => {
    expect(readdirSync(folder).sort()).toEqual(['manifest.json', ...manifest.screenshots.map((s) => s.appFilename)].sort());
    for (const shot of manifest.screenshots) {
      const bytes = readFileSync(join(folder, shot.appFilename));
      expect([shot.appFilename, shot.appWidth, shot.appHeight, bytes.length, sha256(bytes)]).toEqual([`${shot.id}.webp`, 2560, 1440, shot.byteSize, shot.appSha256]);
    }
    expect(manifest.totalAssetBytes).toBe(manifest.screenshots.reduce((sum, s) => sum + s.byteSize, 0));
  });

  it('carry a usable rectangle for every callout target of every slide', () => {
    const reading = readManifestText(text);
    if (!reading.ok) throw new Error(reading.message);
    const missing: string[] = [];
    for (const slide of content.slides) {
      const shot = reading.manifest.screenshots.get(slide.screenshotId);
      for (const callout of slide.callouts) {
        const target = shot?.targets.find((t) => t.targetId === callout.targetId);
        if (!isUsableTarget(target)) missing.push(`${slide.id}:${callout.targetId}`);
      }
    }
    expect(missing).toEqual([]);
  });
});
