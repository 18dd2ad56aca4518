// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/GridTarget.h"
#include "ground/KardoInterface.h"

namespace kardovia {

// Copies the thread's table into the grid through the control's public members only: one
// field per column from column 1, one record per row from row 1, column 0 blanked and the
// current record's row marked "»". A null grid is the missing-object error at the first write.
void exportToGrid(KardoInterface& control, GridTarget* grid);

} // namespace kardovia
