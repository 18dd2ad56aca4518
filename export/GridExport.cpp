/*
 * Raises Error 5 on each call to the export, before touching the grid.
 */
#include "control/Kardo.h"
#include "export/GridTarget.h"

namespace kardovia {

void Kardo::OperationWithFlexGrid(GridTarget* /*Dest*/)
{
    throw Error(int(ErrorNumber::InvalidProcedureCall), u"OperationWithFlexGrid is not built yet");
}

} // namespace kardovia
