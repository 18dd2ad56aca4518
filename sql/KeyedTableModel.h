#pragma once

/// \file
/// kardovia::KeyedTableModel, a database table of any size as an editable Qt table model, read a
/// window of rows at a time by its key.

#include <kardovia/ModelFilter.h>
#include <kardovia/ModelFind.h>
#include <kardovia/SqlExport.h>

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <memory>

namespace kardovia {

class KeyedTableModelPrivate;

/// One table of a database with a key (a column unique and never NULL, its primary key say) as
/// an editable table model of every row, however many, with the memory of a few windows of rows.
///
/// Its rows are the table's rows in the order of the key, or of a column and then the key
/// (setSort()), those a condition admits (setFilter()). It reads windows of consecutive rows:
/// a row next to a window read before costs one query that continues from that window's last
/// (or first) key; any other row one query that counts its way from the nearest known key to
/// the window's start, reading keys alone, and one that reads the window from there.
///
/// Over more than 2048 rows, select() also takes the places in the order (sort value and key) of
/// every 128th row, in the background on a connection of its own (a database a second connection
/// reaches: a file or a server) once the rows are counted, never before the first record
/// shows; with them, a jump anywhere is one query that reads
/// the 16 rows around its row, passing over at most 128 rows from the nearest place. The map
/// holds a row number and a key (36 bytes, and the key's text where it is one) per 128 rows, and
/// a sort value more when ordered by a column: about 280 KB at a million rows ordered by an
/// integer key. The model's own inserts, deletes and moves keep it in step; a reset or select()
/// takes it anew. While it is taken from an SQLite file, that read holds the file's read lock,
/// which another connection's writes meet (a few hundred milliseconds at a million rows).
///
/// It keeps a bounded number of windows, and of bytes (32 MiB of cells, but for the window read last),
/// dropping the one used longest ago; in them a long cell but the key's and the sort column's
/// is held cut short. Its row count comes from a
/// counted query, so it never fetches more (canFetchMore() is false but while it counts in the
/// background) and the last row costs no more than the first. The table's key and sort columns want an index (a primary
/// key has one).
///
/// Changes go to the database at once, each in a transaction of its own: setData() and
/// updateRecord() change a record, insertRows() and insertRecord() add records, which take the
/// row their key gives them (the end of the table, for a growing key), removeRows() deletes
/// them. Every view of the model hears them through dataChanged, rowsInserted, rowsMoved and
/// rowsRemoved. When the database refuses, the transaction is rolled back, the model stays as
/// it was and lastError() tells why.
///
/// Several desks on one table: an update (setData(), updateRecord()) is stored only where the
/// record still holds what the model read of the fields it writes, and a delete (removeRows())
/// only where it still holds every field as read, compared NULL-safely and exactly (a bigint,
/// a numeric's text, a time's every digit); a long cell an editor did not read whole is
/// compared by the part a view is shown. Where another connection changed or deleted the
/// record, nothing is written and lastError() says so (KeyedTableAdapter tells each field).
///
/// Queries are prepared once and reused, and read forward only. The model belongs to the
/// thread of its database connection. It sees its own changes; after others change the table,
/// select() reads it anew. After the connection was opened again, select() prepares its
/// queries anew too.
class KARDOVIA_SQL_EXPORT KeyedTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    /// A model over `database`'s tables (the default connection when none is given).
    explicit KeyedTableModel(QObject* parent = nullptr, const QSqlDatabase& database = QSqlDatabase());
    ~KeyedTableModel() override;

    /// The connection the model reads and writes.
    [[nodiscard]] QSqlDatabase database() const;

    /// Shows `table`, ordered by `keyColumn`, or by the table's primary key when `keyColumn` is
    /// empty; the filter, the sort order and the headers given are cleared. False, with
    /// lastError() saying why and the model empty, when there is no such table, the table has
    /// no such column or no primary key of one column, or the name is one the database cannot
    /// hold. The rows are read with select().
    ///
    /// Names are taken exactly as written, found through the catalog by bound values, and put
    /// into statements quoted whole: quotes, dots, spaces and any letters are part of a name,
    /// never SQL. A name with a dot is a table of that whole name first, SCHEMA.TABLE otherwise;
    /// `keyColumn` matches a column exactly, or in another case where only one column does.
    bool setTable(const QString& table, const QString& keyColumn = QString());
    /// The table shown, as given to setTable().
    [[nodiscard]] QString tableName() const;
    /// The index of the key column, or -1 without a table.
    [[nodiscard]] int keyColumn() const;
    /// The table's fields, without values: names and types.
    [[nodiscard]] QSqlRecord record() const;

    /// Shows only the rows for which `condition`, an SQL expression over the table's columns
    /// with a `?` for each of `values` in turn, holds; an empty condition shows every row.
    /// Takes effect with select().
    void setFilter(const QString& condition, const QVariantList& values = QVariantList());
    /// The condition set with setFilter().
    [[nodiscard]] QString filter() const;
    /// The values bound to the filter's placeholders.
    [[nodiscard]] QVariantList filterValues() const;

    /// Orders the rows by `column` and then by the key, in `order`; -1 orders by the key alone.
    /// An index on the column keeps every window's query quick. Takes effect with select().
    void setSort(int column, Qt::SortOrder order);
    /// The column set with setSort(), or -1.
    [[nodiscard]] int sortColumn() const;
    /// The order set with setSort().
    [[nodiscard]] Qt::SortOrder sortOrder() const;
    /// setSort() and select(), as a view asks for when its header is clicked.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /// Counts the rows anew and forgets every row read, with a reset of the model. False, with
    /// lastError() saying why and no rows, when the database refuses.
    ///
    /// Counting in the background, it reads the first window and shows its rows at once, and
    /// counts the rest on a connection of its own in another thread; once they are counted
    /// (or when fetchMore() waits for them, or a change or rowOf() needs them), they come in as
    /// rows inserted.
    bool select();

    /// Whether select() counts in the background (off unless set). It takes a database that a
    /// second connection reaches, cloned from the model's: a file or a server, not SQLite's
    /// ":memory:". Takes effect with the next select().
    void setCountInBackground(bool background);
    /// Whether select() counts in the background.
    [[nodiscard]] bool countsInBackground() const;
    /// True while the rows are counted in the background.
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    /// Waits for the rows counted in the background and shows them.
    void fetchMore(const QModelIndex& parent) override;

    /// Sets the rows of one window, 128 unless set; takes effect with the next select().
    void setWindowSize(int rows);
    /// The rows of one window.
    [[nodiscard]] int windowSize() const;
    /// Sets the number of windows kept, 8 unless set.
    void setWindowLimit(int windows);
    /// The number of windows kept.
    [[nodiscard]] int windowLimit() const;

    /// The key of the record at `row` exactly as stored (a numeric's text, a bigint's
    /// qlonglong, and on PostgreSQL a time's text), or an invalid value when there is no such
    /// row.
    [[nodiscard]] QVariant keyOf(int row) const;
    /// The row of the record `key` names, or -1 when the table has none the filter admits.
    [[nodiscard]] int rowOf(const QVariant& key) const;

    /// Adds a record with `values` (column index to value; the columns not given take their
    /// defaults) in a transaction of its own. True when stored; the record's key is then
    /// lastInsertedKey() and its row rowOf() that key (-1 when the filter does not admit it).
    bool insertRecord(const QMap<int, QVariant>& values);
    /// Writes `changes` (column index to value) into the record at `row` in one statement and
    /// transaction: all of them or, when the database refuses, none.
    bool updateRecord(int row, const QMap<int, QVariant>& changes);
    /// The key of the record the last successful insertion stored, or an invalid value.
    [[nodiscard]] QVariant lastInsertedKey() const;

    // Find.
    /// The first row past `from` (after it, or before it for a backward request) whose cells
    /// contain the request's text, case-insensitively, or -1; without wrapping round. `from` may
    /// be -1 (forward from the first row) or at least rowCount() (backward from the last). One
    /// query from `from`'s place in the order finds the match's key, and one count of the keys
    /// before it its row: no row between is read. The text's wildcards are taken as themselves
    /// and it is bound, never spliced. -1 with lastError() set when the database refuses.
    [[nodiscard]] int findRow(int from, const FindRequest& request);

    // Filter.
    /// Sets the filter to the rows where every one of `conditions` holds (none: every row): each
    /// column quoted as a name, each value bound to a placeholder, a Contains as the find's
    /// case-insensitive match. Takes effect with select(); filter() and filterValues() then show
    /// the statement's condition and values.
    void setFieldFilter(const QList<FieldCondition>& conditions);

    /// Reads again the record `key` names where a window holds it, as another connection changed
    /// it in place, and tells the views with dataChanged(); a record no window holds costs no
    /// statement (it is read when a view asks for it). False, with nothing changed, where only
    /// select() can show the change: the record is gone, the filter no longer admits it, it
    /// moved in the order, or the database cannot read it.
    bool rereadRecord(const QVariant& key);

    /// Why the last operation that failed did; cleared by none.
    [[nodiscard]] QSqlError lastError() const;

    /// The rows the filter admits, counted at the last select() and after each change the model
    /// made; 0 under a valid parent.
    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The table's columns; 0 under a valid parent.
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The value stored in the cell, for Qt::DisplayRole and Qt::EditRole (a NULL is a null
    /// value); reads the cell's window when it is not at hand. A value the driver gives with
    /// less than is stored (PostgreSQL's times, to the millisecond) is shown (Qt::DisplayRole)
    /// as the database's text; a numeric is the database's text for both roles. A text of more
    /// than 1000 characters, or bytes of more than 1000, is shown cut short (a text with an
    /// ellipsis), and whole for Qt::EditRole, read apart.
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Horizontal: what setHeaderData() gave, or the column's name; vertical: the row counted
    /// from 1.
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    /// Any horizontal header's value for any role.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    /// Every cell is selectable and enabled, and editable but for the key's.
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Writes the cell's value (Qt::EditRole) into the database at once, as updateRecord().
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    /// Adds `count` records of default values in one transaction. They take the rows their keys
    /// give them, whatever `row` is: the end of the table, for a growing key.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    /// Deletes the records at rows `row` to `row + count - 1` in one transaction.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

  signals:
    /// A read of rows a view asked for failed (the connection was lost, say): their cells are
    /// invalid meanwhile and lastError() says why. Told once the views are done asking, once for
    /// the reads that fail together.
    void readFailed(const QSqlError& error);

  private:
    // Where a count made in the background comes in, on the model's thread.
    Q_INVOKABLE void takeBackgroundCount(quint64 selection);

    friend class KeyedTableModelPrivate;
    std::unique_ptr<KeyedTableModelPrivate> const d;
};

} // namespace kardovia
