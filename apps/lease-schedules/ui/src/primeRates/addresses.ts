// The two banks' published prime pages, as the program's build settings
// name them (apps/lease-schedules/CMakeLists.txt); a native test checks that
// the two agree.

export const primePageAddresses = {
  fnb: 'https://www.fnb.co.za/rates/LendingRates.html',
  absa: 'https://www.absa.co.za/indices/',
} as const;
