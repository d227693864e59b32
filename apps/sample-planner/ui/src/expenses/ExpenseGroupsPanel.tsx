// Operating Expenses as one population or as expense groups, and the saving of the complete selection.

export function ExpenseGroupsPanel() {
  return null;
}
