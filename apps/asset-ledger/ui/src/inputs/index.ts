export { DateInput } from './DateInput';
export { MoneyInput } from './MoneyInput';
export { LeaseholdAttestationDialog } from './LeaseholdAttestationDialog';
export { limitedText, moneyCommitText, moneyDisplayText, textLimit, textWarnAbove } from './moneyEntry';
export { tidyYearText } from './yearField';
