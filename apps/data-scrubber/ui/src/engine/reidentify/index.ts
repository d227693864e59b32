export * from './restore';
export * from './reidentify';
