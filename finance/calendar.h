// Calendar: DATE (g CHS), days between dates (g EEX), D.MY and M.DY.
#pragma once

void DateKey();
void DeltaDays();
void SetDmyDates();  // g 4
void SetMdyDates();  // g 5
