#pragma once

/// \file
/// kardovia::KardoInterface, the control's automation interface _Kardo as C++ members.

#include <kardovia/CoreExport.h>
#include <kardovia/Variant.h>

#include <array>
#include <concepts>
#include <span>
#include <string>

namespace kardovia {

class GridTarget;

/// The control's dual automation interface, published as _Kardo; its members stand in the
/// published order, and the dispatch table refers to them one by one.
///
/// Kardo implements it over the calling thread's shared table, and KardoWidget forwards every
/// member to its Kardo; KardoDispatch reaches the same members by name and id. Records and
/// fields are numbered from 1. A member that fails throws Error and, unless it says otherwise,
/// leaves the table, the cursor, the flags and the label as they were. No memory for what a
/// member needs is Error 7 (ErrorNumber::OutOfMemory) from every member, never std::bad_alloc.
///
/// What the members announce:
/// - the ChangePosition event (Kardo::connectChangePosition(), KardoWidget::ChangePosition()),
///   raised after the position is set and before the label is renumbered, by MoveFirst(),
///   MoveLast(), MoveNext(), MovePrev(), MoveTo(), AddEntries(), EditEntries(),
///   DeleteEntries() and OpenDB(), never by NewDB(), SaveDB(), OperationWithFlexGrid() or a
///   setCurrentPosition();
/// - a property change to the control's Site, by name, from setCurrentPosition()
///   ("CurrentPosition") and setCaption() ("Caption");
/// - a TableChange to every TableObserver of the thread, from each member that changes the
///   table.
///
/// Navigation and the record members act only on a table that is open for the control (opened
/// by OpenDB(), or by the first record added after NewDB(); NewDB() closes it), AddEntries()
/// also on the empty table NewDB() made: otherwise they return at once, silently, with nothing
/// announced.
class KARDOVIA_CORE_EXPORT KardoInterface {
  public:
    virtual ~KardoInterface() = default;

    /// The record the cursor stands on. It is not kept within 1..Count() at all times: opening
    /// a smaller table, a deletion through another control or a restored property may leave it
    /// outside, until the next move clamps it.
    [[nodiscard]] virtual Integer CurrentPosition() const = 0;
    /// Puts the cursor on `position`, raised to 1 when below it and then lowered to
    /// Count() when above it, so that on an empty table it becomes 0. Notifies the site of
    /// "CurrentPosition"; raises no ChangePosition, does not renumber the label and works
    /// whether or not a table is open.
    virtual void setCurrentPosition(Integer position) = 0;
    /// The number of records of the thread's table.
    [[nodiscard]] virtual Integer Count() const = 0;
    /// The number of fields of every record of the thread's table.
    [[nodiscard]] virtual Integer CountFields() const = 0;
    /// The text of field `field` of the current record, as a Text Variant.
    /// \throws Error 9 (ErrorNumber::SubscriptOutOfRange) when `field` is outside
    ///         1..CountFields() or the current position names no record the table has cells
    ///         for (0, or past the end after a smaller table was opened or records were deleted
    ///         through another control). A table NewDB() made has the cells of one empty
    ///         record.
    [[nodiscard]] virtual Variant Fields(Integer field) const = 0;
    /// The caption, which is the record-number label's text: "Запись № 1" on a new control.
    /// While it begins with RecordPrefix, every move renumbers it ("Запись № 5"); a caption
    /// that does not is never overwritten.
    [[nodiscard]] virtual std::u16string Caption() const = 0;
    /// Sets the caption and the label's text, and notifies the site of "Caption".
    virtual void setCaption(const std::u16string& caption) = 0;
    /// Makes the thread's table an empty one of `fieldCount` fields and no records, ready for
    /// AddEntries() (and closed for every other member until the first record is added), and announces
    /// TableChange::Kind::Reset. The cursor and the label stay as they were and no
    /// ChangePosition is raised.
    ///
    /// For 0 it tells the user "База данных не создана" (MessageStyle::Information, title
    /// kErrorTitle) and changes nothing.
    /// \throws Error, before anything has changed: 9 (ErrorNumber::SubscriptOutOfRange) for a
    ///         negative `fieldCount`, 7 no memory for the new table.
    virtual void NewDB(const Integer& fieldCount) = 0;
    /// Reads the table file at `path` (see the README's "The table file") into the thread's
    /// table, all or nothing; announces TableChange::Kind::Reset, raises ChangePosition and
    /// opens the table for this control. The cursor and the label keep what they had, so the
    /// position may lie past the last record until the next move.
    /// \throws Error, with the table, the flags and the cursor unchanged and nothing
    ///         announced: 53 no such file, 76 a folder on the way missing, 75 not a regular
    ///         file (a folder, a FIFO or a device: refused at once), 70 no access, 52 a path
    ///         with a NUL or a lone surrogate, or too long, 57 a device error, 62 the file ends
    ///         before the cells its counts promise (or promises more cells than it has bytes),
    ///         13 a count that is no whole number, 6 a count beyond 16 bits, 9 fewer than 1
    ///         field or fewer than 0 records, 7 no memory for the table.
    virtual void OpenDB(const std::u16string& path) = 0;
    /// Writes the thread's table to the file at `path` in the table file's format: into a new
    /// file beside it that then replaces it, so that the file is always either the old one or
    /// the new one, whole. With `showMessage`, tells the user afterwards "База данных сохранена в
    /// текстовом файле:", a line break and `path` (MessageStyle::Information, title
    /// "Сохранение базы"). Changes nothing of the control and announces nothing.
    ///
    /// Without an open table it writes nothing; with `showMessage` it tells "База данных не открыта!"
    /// (MessageStyle::Information, title "Ошибка сохранения БД").
    /// \throws Error, with the file left as it was: 5 a cell the reader could not read back
    ///         (a character outside code page 1251, or a double quote directly before a comma
    ///         or a line break), its description naming the field, the record and what to
    ///         change; 61 the disk full, 70 no access, 75 the target exists and is not a
    ///         regular file, 76 the folder missing, 52 a path no file can have, 57 a device
    ///         error, 7 no memory for the file's text or the message.
    virtual void SaveDB(const std::u16string& path, const bool& showMessage) = 0;
    /// Appends a record holding `values`, one value per field in order, each converted by
    /// toText(); the cursor stays where it was. Announces TableChange::Kind::RecordsInserted,
    /// raises ChangePosition, renumbers the label, then opens the table for this control.
    ///
    /// Needs a table made by NewDB() or open; otherwise it does nothing. With a number of values
    /// other than CountFields() it tells "Указаны не все поля!", a line break and "Запись не
    /// добавлена!" (MessageStyle::Exclamation, title kErrorTitle) and adds nothing.
    /// \throws Error, before anything has changed: 94 a Null value, 13 an object value, 6 when
    ///         the table already holds 32767 records, 7 (ErrorNumber::OutOfMemory) no memory
    ///         for the record's texts.
    virtual void AddEntries(std::span<const Variant> values) = 0;
    /// Writes `values`, one value per field in order, each converted by toText(), over the
    /// current record. Announces TableChange::Kind::CellsChanged for the whole record, raises
    /// ChangePosition and renumbers the label.
    ///
    /// Needs an open table; otherwise it does nothing. With a number of values other than
    /// CountFields() it tells "Указаны не все поля!", a line break and "Запись не
    /// редактирована!" (MessageStyle::Exclamation, title kErrorTitle) and writes nothing.
    /// \throws Error, before any cell is written: 94 a Null value, 13 an object value, 9 when
    ///         the current position names no record of the table, 7 (ErrorNumber::OutOfMemory)
    ///         no memory for the texts.
    virtual void EditEntries(std::span<const Variant> values) = 0;
    /// Asks the user "Вы хотите удалить текущую запись?" (MessageStyle::QuestionYesNoDefaultNo,
    /// title "Удаление") and, on MessageResult::Yes, removes the current record: the records
    /// after it move up, the cursor goes to 1 (with no property notification),
    /// TableChange::Kind::RecordsRemoved is announced, ChangePosition raised and the label
    /// renumbered. Any other answer changes nothing.
    ///
    /// Needs an open table; otherwise it does nothing and asks nothing.
    /// \throws Error 9 (ErrorNumber::SubscriptOutOfRange), after the user confirmed and with
    ///         nothing changed, when the current position names no record between 1 and
    ///         Count(), or when the record is the table's last one: a table holds at least
    ///         one record.
    virtual void DeleteEntries() = 0;
    /// Moves the cursor to record 1, raises ChangePosition and renumbers the label. Needs an
    /// open table; otherwise it does nothing.
    virtual void MoveFirst() = 0;
    /// Moves the cursor to the last record (0 in an empty table), raises ChangePosition and
    /// renumbers the label. Needs an open table; otherwise it does nothing.
    virtual void MoveLast() = 0;
    /// Moves the cursor one record on, staying on the last one, raises ChangePosition (also when
    /// the cursor stayed) and renumbers the label. Needs an open table; otherwise it does nothing.
    virtual void MoveNext() = 0;
    /// Moves the cursor one record back, staying on the first one, raises ChangePosition (also
    /// when the cursor stayed) and renumbers the label. Needs an open table; otherwise it does
    /// nothing.
    virtual void MovePrev() = 0;
    /// Moves the cursor to record `number`, raised to 1 when below it and then lowered to
    /// Count() when above it, and writes the position reached back into `number`; raises
    /// ChangePosition, renumbers the label and puts the position into the jump box
    /// (the jump box). Needs an open table; otherwise it does nothing and `number` keeps
    /// its value.
    virtual void MoveTo(Integer& number) = 0;
    /// Copies the whole table into the host grid `grid`: CountFields() + 1 columns and
    /// Count() + 1 rows, column 0 emptied, field f of record r in column f of row r, and "»"
    /// in column 0 of the current record's row, which is left the grid's current row.
    ///
    /// It walks the cursor through the records with setCurrentPosition(), so the site hears
    /// "CurrentPosition" for each step, and puts the cursor back where it was; it raises no
    /// ChangePosition and needs no open table.
    /// \throws Error, with the cursor left at 1 or where the walk had put it: 424
    ///         (ErrorNumber::ObjectRequired) when `grid` is null, at the first write; 6 when the
    ///         table has 32767 fields or records, so that the grid would need one more; 7
    ///         (ErrorNumber::OutOfMemory) no memory for a cell's text; and whatever the grid
    ///         raises, which ends the export there.
    virtual void OperationWithFlexGrid(GridTarget* grid) = 0;

    /// The values one after another, as a script writes them: k.AddEntries(u"a", 2, true).
    /// Behaves as AddEntries(std::span<const Variant>) on the values made Variants.
    template <class... Values>
    requires(std::constructible_from<Variant, const Values&>&&...) void AddEntries(const Values&... values)
    {
        const std::array<Variant, sizeof...(Values)> list{Variant(values)...};
        AddEntries(std::span<const Variant>(list));
    }

    /// The values one after another, as EditEntries(std::span<const Variant>) takes them.
    template <class... Values>
    requires(std::constructible_from<Variant, const Values&>&&...) void EditEntries(const Values&... values)
    {
        const std::array<Variant, sizeof...(Values)> list{Variant(values)...};
        EditEntries(std::span<const Variant>(list));
    }
};

} // namespace kardovia
