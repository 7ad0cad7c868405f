// Depreciation: straight line (f %T), sum of the years' digits (f Delta%), declining balance (f %).
#pragma once

void DepreciateSL();
void DepreciateSOYD();
void DepreciateDB();
