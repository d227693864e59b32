import { describe, expect, it } from 'vitest';
import { EMPTY_FORM, cloud_service, create_form_error, open_form_error, type ProjectForm } from './projectForm';

const good: ProjectForm = { folder: '/clients/acme', name: 'ACME-2027', passphrase: '12345678', confirmation: '12345678', cloudAcknowledged: false };

describe('the create form', () => {
  it.each<[string, Partial<ProjectForm>, string | null]>([
    ['8 characters', {}, null],
    ['7 characters', { passphrase: '1234567', confirmation: '1234567' }, 'Passphrase must be at least 8 characters.'],
    // Four characters outside the basic plane are eight UTF-16 code units.
    ['four astral characters', { passphrase: '😀😀😀😀', confirmation: '😀😀😀😀' }, null],
    ['no folder', { folder: '' }, 'Choose a project folder first.'],
    ['a name of spaces', { name: '   ' }, 'Give the project a name.'],
    ['a different confirmation', { confirmation: '12345679' }, 'Passphrases do not match.'],
    ['a OneDrive folder not acknowledged', { folder: 'C:\\Users\\ann\\OneDrive\\Clients\\Acme' }, 'Acknowledge the cloud-synchronised folder warning before continuing.'],
    ['a OneDrive folder acknowledged', { folder: 'C:\\Users\\ann\\OneDrive\\Clients\\Acme', cloudAcknowledged: true }, null],
  ])('%s', (_name, change, error) => {
    expect(create_form_error({ ...good, ...change })).toBe(error);
  });

  it('checks in order: a blank form asks for the folder first', () => {
    expect(create_form_error(EMPTY_FORM)).toBe('Choose a project folder first.');
  });
});

describe('the open form', () => {
  it.each<[Partial<ProjectForm>, string | null]>([
    [{ folder: '' }, 'Choose the project folder first.'],
    [{ passphrase: '' }, 'Enter the project passphrase.'],
    [{ passphrase: 'x' }, null],
  ])('%j', (change, error) => {
    expect(open_form_error({ ...good, ...change })).toBe(error);
  });
});

describe('cloud-synchronised folders', () => {
  it.each<[string, string | null]>([
    ['C:\\Users\\ann\\OneDrive\\Clients\\Acme', 'OneDrive'],
    ['/home/ann/onedrive/clients', 'onedrive'],
    ['C:\\Users\\ann\\OneDriveBackup\\Clients', null],
    ['/Users/ann/Library/Mobile Documents/iCloud Drive/x', 'iCloud Drive'],
    ['G:/Google Drive', 'Google Drive'],
    ['/home/ann/Dropbox', 'Dropbox'],
    ['/home/ann/MyDropbox/Acme', null],
    ['/home/ann/Google Drive Old/x', null],
    ['/home/ann/clients', null],
  ])('%s → %s', (path, service) => {
    expect(cloud_service(path)).toBe(service);
  });
});
