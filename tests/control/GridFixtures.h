/*
 * Test doubles for both sides of the grid export. RecordingGrid and RecordingControl append to one
 * CallLog owned by the test, which shows how writes and cursor puts alternate; StoredGrid keeps
 * the resulting cells for tests that care only about the outcome. The log and the wrapped control
 * are held by reference and must outlive the doubles.
 */
#pragma once

#include "ground/GridTarget.h"
#include "ground/KardoInterface.h"
#include "ground/Text.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kardovia::testing {

// One log for grid writes and cursor puts, so their interleaving is visible.
using CallLog = std::vector<std::string>;

// Logs each write as "Cols 2", "Text 1.1"; optionally fails at the write numbered failAt (1-based).
class RecordingGrid : public GridTarget {
  public:
    explicit RecordingGrid(CallLog& log) : log_(log) {}

    void setCols(Integer value) override { record("Cols " + std::to_string(value)); }
    void setRows(Integer value) override { record("Rows " + std::to_string(value)); }
    void setCol(Integer value) override { record("col " + std::to_string(value)); }
    void setRow(Integer value) override { record("row " + std::to_string(value)); }
    void setText(const std::u16string& value) override { record("Text " + toUtf8(value)); }

    // Zero never matches, because the count is already 1 at the first write.
    int failAt = 0;

  private:
    void record(std::string entry)
    {
        // The count goes up before the comparison and the entry is added after it, so a refused
        // write is counted but not logged. With failAt at 20 the log ends with 19 entries, and a
        // later write would pass again.
        if (++writes_ == failAt) {
            throw Error(int(ErrorNumber::InvalidProcedureCall), u"the grid refused the value");
        }
        log_.push_back(std::move(entry));
    }

    CallLog& log_;
    int writes_ = 0;
};

// A grid that keeps what it was given: its size, its current cell and the text of each cell.
class StoredGrid : public GridTarget {
  public:
    void setCols(Integer value) override { cols = value; }
    void setRows(Integer value) override { rows = value; }
    void setCol(Integer value) override { col = value; }
    void setRow(Integer value) override { row = value; }
    void setText(const std::u16string& value) override
    {
        // The text goes to the cell chosen by the latest setRow and setCol, in either order. The
        // key is row first, then column.
        cells[{row, col}] = value;
        ++textWrites;
    }

    [[nodiscard]] std::u16string at(int r, int c) const
    {
        // Looks up without inserting, so a read leaves the map as it is. The placeholder tells a
        // cell that was never written from one that was blanked with an empty text.
        const auto found = cells.find({r, c});
        return found == cells.end() ? u"<unset>" : found->second;
    }

    // The -1 marks a size or coordinate that was never set, since the export itself writes 0 as a
    // valid row and column.
    Integer cols = -1;
    Integer rows = -1;
    Integer col = -1;
    Integer row = -1;
    int textWrites = 0;
    // Public so that a test can place headings before an export. Cells outside a reduced row count
    // are kept, which lets a test see what an export left untouched.
    std::map<std::pair<int, int>, std::u16string> cells;
};

// The control as the export sees it, with every put of CurrentPosition logged as
// "put value=stored" into the shared log.
class RecordingControl : public KardoInterface {
  public:
    RecordingControl(KardoInterface& control, CallLog& log) : control_(control), log_(log) {}

    Integer CurrentPosition() const override { return control_.CurrentPosition(); }
    void setCurrentPosition(Integer value) override
    {
        // Forwards first and reads back afterwards, so the entry shows the clamped value: a put of
        // 2 on a table with one record is logged as "put 2=1".
        control_.setCurrentPosition(value);
        log_.push_back("put " + std::to_string(value) + "=" + std::to_string(control_.CurrentPosition()));
    }
    Integer Count() const override { return control_.Count(); }
    Integer CountFields() const override { return control_.CountFields(); }
    Variant Fields(Integer index) const override { return control_.Fields(index); }
    std::u16string Caption() const override { return control_.Caption(); }
    void setCaption(const std::u16string& value) override { control_.setCaption(value); }
    void NewDB(const Integer& fieldCount) override { control_.NewDB(fieldCount); }
    void OpenDB(const std::u16string& path) override { control_.OpenDB(path); }
    void SaveDB(const std::u16string& path, const bool& showMessage) override { control_.SaveDB(path, showMessage); }
    void AddEntries(std::span<const Variant> values) override { control_.AddEntries(values); }
    void EditEntries(std::span<const Variant> values) override { control_.EditEntries(values); }
    void DeleteEntries() override { control_.DeleteEntries(); }
    void MoveFirst() override { control_.MoveFirst(); }
    void MoveLast() override { control_.MoveLast(); }
    void MoveNext() override { control_.MoveNext(); }
    void MovePrev() override { control_.MovePrev(); }
    void MoveTo(Integer& number) override { control_.MoveTo(number); }
    // The wrapped control exports through itself here, so its puts bypass this log. To record
    // them, pass this object to exportToGrid instead.
    void OperationWithFlexGrid(GridTarget* grid) override { control_.OperationWithFlexGrid(grid); }

  private:
    KardoInterface& control_;
    CallLog& log_;
};

} // namespace kardovia::testing
