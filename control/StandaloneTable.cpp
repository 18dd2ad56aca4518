/*
 * Each object owns one RecordTable through a unique_ptr, built empty or filled from a file, and
 * hands reading, appending and saving on to it. Work that may allocate runs inside withinMemory,
 * which turns a want of memory into Error 7. Moving an object away leaves its pointer null, so
 * every member that uses the table first allows for that.
 */
#include "control/StandaloneTable.h"

#include "control/WithinMemory_p.h"
#include "ground/Error.h"
#include "store/RecordTable_p.h"
#include "store/TableFile_p.h"

#include <utility>

namespace kardovia {

StandaloneTable::StandaloneTable(std::unique_ptr<RecordTable> table) noexcept : table_(std::move(table)) {}

StandaloneTable::StandaloneTable(int fields)
{
    if (fields > kIntegerMax) {
        throw Error(ErrorNumber::Overflow);
    }
    withinMemory([&] {
        auto table = std::make_unique<RecordTable>();
        table->makeNew(fields); // fewer than 1 field is out of range here
        table_ = std::move(table);
    });
}

StandaloneTable StandaloneTable::read(std::u16string_view path)
{
    // The file is read completely before the object is made, so a failed read throws and leaves no
    // partly filled table.
    return withinMemory([&] { return StandaloneTable(std::make_unique<RecordTable>(readTableFile(path))); });
}

StandaloneTable::StandaloneTable(StandaloneTable&& other) noexcept = default;
StandaloneTable& StandaloneTable::operator=(StandaloneTable&& other) noexcept = default;
StandaloneTable::~StandaloneTable() = default;

int StandaloneTable::fields() const noexcept
{
    return table_ ? table_->fields() : 0;
}

int StandaloneTable::records() const noexcept
{
    return table_ ? table_->records() : 0;
}

std::u16string_view StandaloneTable::cell(int field, int record) const
{
    // The table's extent may reach past its counts; what lies beyond them is no cell.
    if (field < 1 || field > fields() || record < 1 || record > records()) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    // A null table_ counts 0 fields and 0 records, so the range check has already thrown before
    // this dereference.
    return table_->read(field, record);
}

void StandaloneTable::appendRecord(std::span<const std::u16string> texts)
{
    // Unlike cell(), nothing here compares against the counts, so the null pointer needs its own
    // test.
    if (!table_) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    withinMemory([&] { table_->appendRecord(texts); });
}

void StandaloneTable::write(std::u16string_view path) const
{
    if (!table_) {
        throw Error(ErrorNumber::SubscriptOutOfRange); // a table of no fields has no file
    }
    withinMemory([&] { writeTableFile(path, *table_); });
}

} // namespace kardovia
