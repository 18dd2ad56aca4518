#include "control/GridExport_p.h"

namespace kardovia {

namespace {
// The grid is looked at only when a write is made, so a missing one fails at the first write,
// after the cursor was already put to 1.
GridTarget& present(GridTarget* grid)
{
    if (grid == nullptr) {
        throw Error(ErrorNumber::ObjectRequired);
    }
    return *grid;
}
} // namespace

void exportToGrid(KardoInterface& control, GridTarget* grid)
{
    const Integer saved = control.CurrentPosition();
    control.setCurrentPosition(1);
    const Integer cols = checkedAdd(control.CountFields(), 1);
    present(grid).setCols(cols);
    const Integer rows = checkedAdd(control.Count(), 1);
    present(grid).setRows(rows);

    const Integer records = control.Count();
    for (int row = 0; row <= records; ++row) {
        present(grid).setCol(0);
        present(grid).setRow(static_cast<Integer>(row));
        present(grid).setText(std::u16string());
    }

    // Field by field, walking the control's own cursor down the records: the cell in row r,
    // column f is field f of the record the cursor stands on.
    const Integer fields = control.CountFields();
    for (int field = 1; field <= fields; ++field) {
        const Integer passRecords = control.Count();
        for (int row = 1; row <= passRecords; ++row) {
            present(grid).setCol(static_cast<Integer>(field));
            present(grid).setRow(static_cast<Integer>(row));
            present(grid).setText(toText(control.Fields(static_cast<Integer>(field))));
            control.setCurrentPosition(checkedAdd(control.CurrentPosition(), 1));
        }
        control.setCurrentPosition(1);
    }

    control.setCurrentPosition(saved);
    present(grid).setRow(control.CurrentPosition());
    present(grid).setCol(0);
    present(grid).setText(u"»");
}

} // namespace kardovia
