// Number entry: the entry buffer, digits, point, CHS, EEX, backspace, and TerminateEntry.
#pragma once

// Ends an entry in progress (the keyed number goes into X) and, with evaluate in ALG mode,
// completes a pending operation. False when an error is shown afterwards.
bool TerminateEntry(bool evaluate);
void DigitEntry(int digit);
void PointEntry();
