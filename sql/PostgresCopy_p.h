// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// Rows into a PostgreSQL table through COPY on the connection's own libpq handle: the rows'
// texts written in COPY's text format into large buffers and sent as they fill, instead of a
// statement whose text the server parses value by value.
//
// Rows out of a query the other way, through COPY ... TO STDOUT, the texts un-escaped.
//
// Built where libpq's header was found (KARDOVIA_HAVE_LIBPQ); elsewhere canCopyInto() is false
// and the copies fail without touching the database.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <span>

namespace kardovia::postgres {

/// Fills `fields`, one value for each column in order, with the next row and returns true; or
/// returns false once there is no row left. A value is stored as the text it holds, an empty
/// one as an empty text, never as NULL. The views must stay valid until the source is called
/// again.
using CopyRowSource = std::function<bool(std::span<QStringView> fields)>;

/// Heard each time a buffer of rows has been handed to the server: `sent` rows in all so far,
/// not yet stored. Returning false stops the copy.
using CopyProgress = std::function<bool(qint64 sent)>;

struct CopyOutcome {
    enum class Status {
        Copied,  ///< every row stored (within the caller's transaction)
        Stopped, ///< the progress (a copy out's sink) stopped it; a copy in stores none of its rows
        Failed,  ///< the server or the connection refused it; `error` says what
    };
    Status status = Status::Failed;
    /// Rows the server stored (Copied), or rows handed to it before the copy ended.
    qint64 rows = 0;
    /// Failed: what libpq or the server said, its native code the SQLSTATE where the server gave
    /// one (23514 for a CHECK, 57P01 for a backend ended by an administrator), a
    /// ConnectionError where the connection is lost, a StatementError otherwise.
    QSqlError error;
    /// The 1-based row the server refused, where its words name one; 0 where they do not.
    qint64 failedRow = 0;
    /// Whether the connection to the server broke: nothing more can be done on it until it is
    /// opened again.
    bool connectionLost = false;
};

/// Whether `database` is an open QPSQL connection whose libpq handle this build can copy through.
[[nodiscard]] bool canCopyInto(const QSqlDatabase& database);

/// Sends every row `source` gives into `quotedTable` (`quotedColumns`), both already quoted as
/// the driver quotes them, through `COPY quotedTable (quotedColumns) FROM STDIN`.
///
/// Runs on the connection as it is: inside the caller's transaction, which it neither begins
/// nor ends. No forward-only query of the connection may be unfinished. Where the copy is
/// stopped or fails, it is ended with an error, so that the server stores none of its rows and
/// the caller's transaction is left failed, for the caller to roll back; so too where the source
/// or the progress throws, and the exception goes on. A text the server cannot hold (U+0000)
/// fails the copy with the server's code for it, 22021.
[[nodiscard]] CopyOutcome copyInto(const QSqlDatabase& database, const QString& quotedTable,
                                   const QStringList& quotedColumns, const CopyRowSource& source,
                                   const CopyProgress& progress = {});

/// Hears each row a copy out reads: its values in the order of the query's columns, a NULL as a
/// null view, an empty text as an empty one that is not null. The views hold until the next row.
/// Returning false stops the copy.
using CopyRowSink = std::function<bool(std::span<const QStringView> fields)>;

/// Reads every row of `query`, a SELECT, through `COPY (query) TO STDOUT`, in COPY's text format:
/// the texts the server writes for the values, which are what QPSQL gives for text, varchar,
/// char and integer columns (it turns the others into values of their own, a double, a date,
/// whose text can differ). Stopped, the statement is cancelled on the server, which fails a
/// transaction it runs in; so too where the sink throws, the rest read and dropped before the
/// exception goes on, so that the connection can be used again. Status Copied tells that the
/// sink heard every row (`rows` of them).
[[nodiscard]] CopyOutcome copyOutOf(const QSqlDatabase& database, const QString& query, const CopyRowSink& sink);

/// Whether a copy out reads for each of `columns` of `record` (all of them where `columns` is
/// empty) the text that the driver's own value of it turns into: text, integer columns.
[[nodiscard]] bool copyOutReadsAsTheDriver(const QSqlRecord& record, const QStringList& columns = {});

/// Appends `value` to `out` in COPY's text format, as UTF-8: a backslash, a tab, a line feed and a
/// carriage return written as their backslash escapes, an unpaired surrogate as U+FFFD.
void appendCopyText(QByteArray& out, QStringView value);

} // namespace kardovia::postgres
