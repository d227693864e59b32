import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { ArchiveDeleteModal } from './ArchiveDeleteModal';
import { editorLeaseDetail, registerLeaseDetail, removalFailureText } from './deletion';

const modal = (running: boolean, error: string | null = null, detail: string | null = 'Acme') =>
  renderToStaticMarkup(<ArchiveDeleteModal detail={detail} error={error} running={running} onCancel={() => undefined} onConfirm={() => undefined} />);

describe('the Archive & Delete modal', () => {
  it('names the record and offers the two actions', () => {
    const html = modal(false);
    expect(html).toContain('Archive &amp; Delete</h2>');
    expect(html).toContain('Deleting this record is permanent. You must save a CSV archive of its history to proceed.');
    expect(html).toContain('<p class="lease-modal__detail">Acme</p>');
    expect(html).toContain('<button type="button">Cancel</button><button type="button">Save Archive &amp; Delete</button>');
    expect(modal(false, null, null)).not.toContain('lease-modal__detail');
  });

  it('disables both actions while the archive is saved', () => {
    expect(modal(true)).toContain('<button type="button" disabled="">Cancel</button><button type="button" disabled="">Saving archive…</button>');
  });

  it('shows the failure', () => {
    expect(modal(false, 'Cannot write archive CSV: full')).toContain('<p role="alert" class="lease-error">Cannot write archive CSV: full</p>');
  });

  it('words the detail and the failure', () => {
    expect(removalFailureText('Error: Deletion aborted: Archive not saved. (x)')).toBe('Deletion aborted: Archive not saved.');
    expect(removalFailureText('Invalid archive save path.')).toBe('Invalid archive save path.');
    expect(registerLeaseDetail('', '')).toBe('Unnamed lease · Unknown provider');
    expect(registerLeaseDetail('L1', 'Bank')).toBe('L1 · Bank');
    expect(editorLeaseDetail('', 'Bank')).toBe('Bank');
    expect(editorLeaseDetail('', '')).toBeNull();
  });
});
