// The section and its accounts: the working paper, the ticked accounts and, for PPE, the treatment and roles.

export function SectionScope() {
  return null;
}
