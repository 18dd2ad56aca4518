#include "sql/PostgresCopy_p.h"

#include "sql/PostgresHandle_p.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef KARDOVIA_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

namespace kardovia::postgres {

namespace {

// Writes `value` at `out` in COPY's text format; `out` has room for three bytes a character.
// Returns the end of what it wrote.
char* writeCopyText(char* out, QStringView value) noexcept
{
    const char16_t* c = value.utf16();
    const char16_t* const end = c + value.size();
    while (c < end) {
        const char16_t unit = *c++;
        if (unit < 0x80) {
            switch (unit) {
            case u'\\':
                *out++ = '\\';
                *out++ = '\\';
                break;
            case u'\t':
                *out++ = '\\';
                *out++ = 't';
                break;
            case u'\n':
                *out++ = '\\';
                *out++ = 'n';
                break;
            case u'\r':
                *out++ = '\\';
                *out++ = 'r';
                break;
            default: *out++ = static_cast<char>(unit);
            }
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (unit >= 0xD800 && unit < 0xDC00 && c < end && *c >= 0xDC00 && *c < 0xE000) {
            // Two units, four bytes: within the room of the pair.
            const char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(*c++) - 0xDC00);
            *out++ = static_cast<char>(0xF0 | (code >> 18));
            *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            const char16_t code = unit >= 0xD800 && unit < 0xE000 ? char16_t(0xFFFD) : unit;
            *out++ = static_cast<char>(0xE0 | (code >> 12));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

} // namespace

void appendCopyText(QByteArray& out, QStringView value)
{
    const qsizetype start = out.size();
    out.resize(start + 3 * value.size());
    char* const end = writeCopyText(out.data() + start, value);
    out.resize(end - out.constData());
}

#ifdef KARDOVIA_HAVE_LIBPQ

namespace {

// Bytes gathered before they go to the server: large enough that a call costs little against
// its bytes, small enough that the server parses one while the next is written.
constexpr qsizetype kBufferBytes = 256 * 1024;

// "COPY contacts, line 3500, column name: ..." names the row the server refused.
qint64 rowNamedBy(const char* context)
{
    if (context == nullptr) {
        return 0;
    }
    static const QRegularExpression line(QStringLiteral("\\bline (\\d+)"));
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(context));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// What the server said in `result`, or libpq of the connection where there is none: the text as
// QPSQL gives it, the SQLSTATE after it, and a connection error where the connection broke.
QSqlError errorOf(PGconn* connection, const PGresult* result)
{
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result != nullptr ? PQresultErrorMessage(result) : "";
    if (message == nullptr || *message == '\0') {
        message = PQerrorMessage(connection);
    }
    const QString code = state != nullptr ? QString::fromLatin1(state) : QString();
    QString text = QString::fromUtf8(message).trimmed();
    if (!code.isEmpty()) {
        text += QStringLiteral("(%1)").arg(code);
    }
    const bool broken = PQstatus(connection) == CONNECTION_BAD || code.startsWith(QLatin1String("57P0")) ||
                        code.startsWith(QLatin1String("08"));
    return QSqlError(QString(), text, broken ? QSqlError::ConnectionError : QSqlError::StatementError, code);
}

// The texts go as UTF-8, which QPSQL sets for every connection it opens.
bool speaksUtf8(const PGconn* connection)
{
    return qstrcmp(pg_encoding_to_char(PQclientEncoding(connection)), "UTF8") == 0;
}

// The copy on one connection, from the COPY statement to its last result. Ended with an
// error whenever it is left before its end was sent, an exception from the source included.
class Copy {
  public:
    explicit Copy(PGconn* connection) : connection_(connection) {}
    ~Copy()
    {
        if (inCopy_) {
            abort("the copy was left unfinished");
        }
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    bool begin(const QString& statement)
    {
        PGresult* result = PQexec(connection_, statement.toUtf8().constData());
        const bool started = result != nullptr && PQresultStatus(result) == PGRES_COPY_IN;
        if (started) {
            inCopy_ = true;
            PQclear(result);
        } else {
            fail(result);
            PQclear(result);
            drain();
        }
        return started;
    }

    // Room for `bytes` more bytes at the buffer's end.
    char* room(qsizetype bytes)
    {
        if (used_ + bytes > capacity_) {
            const qsizetype capacity = std::max(kBufferBytes + kBufferBytes / 4, used_ + bytes);
            auto grown = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity));
            if (used_ > 0) {
                std::memcpy(grown.get(), buffer_.get(), static_cast<std::size_t>(used_));
            }
            buffer_ = std::move(grown);
            capacity_ = capacity;
        }
        return buffer_.get() + used_;
    }
    void wrote(char* end) { used_ = end - buffer_.get(); }
    [[nodiscard]] bool full() const noexcept { return used_ >= kBufferBytes; }
    [[nodiscard]] bool pending() const noexcept { return used_ > 0; }

    bool flush()
    {
        if (used_ == 0) {
            return true;
        }
        if (PQputCopyData(connection_, buffer_.get(), static_cast<int>(used_)) != 1) {
            lost();
            return false;
        }
        used_ = 0;
        return true;
    }

    // The end sent and the server's answer read: whether it stored the rows.
    bool finish()
    {
        inCopy_ = false;
        if (PQputCopyEnd(connection_, nullptr) != 1) {
            lost();
            return false;
        }
        return drain();
    }

    // The copy ended with an error: the server stores none of its rows.
    void abort(const char* why)
    {
        inCopy_ = false;
        (void)PQputCopyEnd(connection_, why);
        const QSqlError kept = error_;
        drain();
        if (kept.isValid()) {
            error_ = kept; // what failed first, not the end it brought
        }
    }

    [[nodiscard]] const QSqlError& error() const noexcept { return error_; }
    [[nodiscard]] qint64 failedRow() const noexcept { return failedRow_; }
    [[nodiscard]] bool connectionLost() const { return PQstatus(connection_) == CONNECTION_BAD; }

  private:
    // Reads every result up to the last; true where none of them failed.
    bool drain()
    {
        bool ok = true;
        while (PGresult* result = PQgetResult(connection_)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_COPY_IN) {
                // Still copying after an end that could not be sent: nothing more can be said.
                PQclear(result);
                inCopy_ = false;
                (void)PQputCopyEnd(connection_, "the copy was left unfinished");
                ok = false;
                if (PQstatus(connection_) == CONNECTION_BAD) {
                    break;
                }
                continue;
            }
            if (status != PGRES_COMMAND_OK) {
                if (ok) {
                    fail(result);
                }
                ok = false;
            }
            PQclear(result);
        }
        if (!ok && !error_.isValid()) {
            lost();
        }
        return ok;
    }

    void fail(const PGresult* result)
    {
        error_ = errorOf(connection_, result);
        if (result != nullptr) {
            failedRow_ = rowNamedBy(PQresultErrorField(result, PG_DIAG_CONTEXT));
        }
    }

    // A call libpq refused: its connection's own words, unless the server's answer says more.
    void lost()
    {
        if (!error_.isValid()) {
            PGresult* result = PQgetResult(connection_);
            if (result != nullptr && PQresultStatus(result) == PGRES_FATAL_ERROR) {
                fail(result);
            } else {
                fail(nullptr);
            }
            PQclear(result);
        }
    }

    PGconn* connection_;
    std::unique_ptr<char[]> buffer_;
    qsizetype used_ = 0;
    qsizetype capacity_ = 0;
    bool inCopy_ = false;
    QSqlError error_;
    qint64 failedRow_ = 0;
};

} // namespace

PGconn* connectionOf(const QSqlDatabase& database)
{
    if (!database.isOpen() || database.driver() == nullptr || database.driver()->dbmsType() != QSqlDriver::PostgreSQL) {
        return nullptr;
    }
    // The driver's handle holds a PGconn*, which Qt names by the structure it stands for.
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)) {
        return nullptr;
    }
    return *static_cast<PGconn* const*>(handle.constData());
}

bool canCopyInto(const QSqlDatabase& database)
{
    return connectionOf(database) != nullptr;
}

CopyOutcome copyInto(const QSqlDatabase& database, const QString& quotedTable, const QStringList& quotedColumns,
                     const CopyRowSource& source, const CopyProgress& progress)
{
    CopyOutcome outcome;
    PGconn* const connection = connectionOf(database);
    if (connection == nullptr || quotedColumns.isEmpty()) {
        outcome.error = QSqlError(QString(), QStringLiteral("no PostgreSQL connection to copy through"),
                                  QSqlError::ConnectionError);
        outcome.connectionLost = !database.isOpen();
        return outcome;
    }
    if (!speaksUtf8(connection)) {
        outcome.error = QSqlError(QString(), QStringLiteral("the connection's client encoding is not UTF8"),
                                  QSqlError::StatementError);
        return outcome;
    }
    Copy copy(connection);
    const auto failed = [&] {
        outcome.status = CopyOutcome::Status::Failed;
        outcome.error = copy.error();
        outcome.failedRow = copy.failedRow();
        outcome.connectionLost = copy.connectionLost() || outcome.error.type() == QSqlError::ConnectionError;
        return outcome;
    };
    if (!copy.begin(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quotedTable, quotedColumns.join(u',')))) {
        return failed();
    }

    qint64 rows = 0;
    // The buffer handed to the server and its progress heard; false where the copy ended there.
    const auto sent = [&] {
        outcome.rows = rows;
        if (!copy.flush()) {
            copy.abort("the connection refused the rows");
            failed();
            return false;
        }
        if (progress && !progress(rows)) {
            copy.abort("the copy was stopped");
            outcome.status = CopyOutcome::Status::Stopped;
            outcome.connectionLost = copy.connectionLost();
            return false;
        }
        return true;
    };
    std::vector<QStringView> fields(static_cast<std::size_t>(quotedColumns.size()));
    for (;;) {
        std::fill(fields.begin(), fields.end(), QStringView());
        if (!source(fields)) {
            break;
        }
        qsizetype bytes = 1;
        for (const QStringView field : fields) {
            bytes += 3 * field.size() + 1;
        }
        char* out = copy.room(bytes);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (f > 0) {
                *out++ = '\t';
            }
            out = writeCopyText(out, fields[f]);
        }
        *out++ = '\n';
        copy.wrote(out);
        ++rows;
        if (copy.full() && !sent()) {
            return outcome;
        }
    }
    // The last rows heard of too, before the end lets the server store them.
    if (copy.pending() && !sent()) {
        return outcome;
    }
    if (!copy.finish()) {
        return failed();
    }
    outcome.status = CopyOutcome::Status::Copied;
    return outcome;
}

namespace {

// Reads `row`, one line of COPY's text format without its line feed, into `fields`: each value
// decoded from UTF-8 into `text`, "\\N" alone a null view. `text` has room for every byte.
void readRow(std::string_view row, std::vector<QStringView>& fields, char16_t* text)
{
    fields.clear();
    const char* c = row.data();
    const char* const end = c + row.size();
    for (;;) {
        const char* stop = static_cast<const char*>(std::memchr(c, '\t', static_cast<std::size_t>(end - c)));
        if (stop == nullptr) {
            stop = end;
        }
        if (stop - c == 2 && c[0] == '\\' && c[1] == 'N') {
            fields.emplace_back();
        } else {
            char16_t* const start = text;
            while (c < stop) {
                const auto byte = static_cast<unsigned char>(*c++);
                if (byte < 0x80) {
                    if (byte != '\\' || c == stop) {
                        *text++ = byte;
                        continue;
                    }
                    // The server writes these escapes alone; a byte written by its number is
                    // taken as the character of that number.
                    const char escaped = *c++;
                    switch (escaped) {
                    case 'b': *text++ = u'\b'; break;
                    case 'f': *text++ = u'\f'; break;
                    case 'n': *text++ = u'\n'; break;
                    case 'r': *text++ = u'\r'; break;
                    case 't': *text++ = u'\t'; break;
                    case 'v': *text++ = u'\v'; break;
                    default:
                        if (escaped >= '0' && escaped <= '7') {
                            int value = escaped - '0';
                            for (int more = 0; more < 2 && c < stop && *c >= '0' && *c <= '7'; ++more) {
                                value = value * 8 + (*c++ - '0');
                            }
                            *text++ = char16_t(value & 0xFF);
                        } else if (escaped == 'x' && c < stop && std::isxdigit(static_cast<unsigned char>(*c))) {
                            int value = 0;
                            for (int more = 0; more < 2 && c < stop && std::isxdigit(static_cast<unsigned char>(*c));
                                 ++more) {
                                const char digit = *c++;
                                value = value * 16 + (digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10);
                            }
                            *text++ = char16_t(value);
                        } else {
                            *text++ = static_cast<unsigned char>(escaped);
                        }
                    }
                    continue;
                }
                // A character of two, three or four bytes; what is not one stands as U+FFFD.
                const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
                char32_t code = length == 4 ? byte & 0x07 : length == 3 ? byte & 0x0F : byte & 0x1F;
                bool whole = length > 0 && stop - c >= length - 1;
                for (int i = 1; whole && i < length; ++i) {
                    const auto next = static_cast<unsigned char>(c[i - 1]);
                    whole = (next & 0xC0) == 0x80;
                    code = (code << 6) | (next & 0x3F);
                }
                if (!whole) {
                    *text++ = 0xFFFD;
                    continue;
                }
                c += length - 1;
                if (code >= 0x10000) {
                    code -= 0x10000;
                    *text++ = char16_t(0xD800 + (code >> 10));
                    *text++ = char16_t(0xDC00 + (code & 0x3FF));
                } else {
                    *text++ = char16_t(code);
                }
            }
            fields.emplace_back(start, text - start);
        }
        if (stop == end) {
            return;
        }
        c = stop + 1;
    }
}

// Asks the server to stop the statement it runs on `connection`.
void cancel(PGconn* connection)
{
    if (PGcancel* request = PQgetCancel(connection)) {
        char reason[256];
        (void)PQcancel(request, reason, sizeof reason);
        PQfreeCancel(request);
    }
}

// Reads the rest of a copy out and drops it.
void discardCopyOut(PGconn* connection)
{
    char* row = nullptr;
    while (PQgetCopyData(connection, &row, 0) >= 0) {
        PQfreemem(row);
        row = nullptr;
    }
}

} // namespace

CopyOutcome copyOutOf(const QSqlDatabase& database, const QString& query, const CopyRowSink& sink)
{
    CopyOutcome outcome;
    PGconn* const connection = connectionOf(database);
    if (connection == nullptr) {
        outcome.error = QSqlError(QString(), QStringLiteral("no PostgreSQL connection to copy through"),
                                  QSqlError::ConnectionError);
        outcome.connectionLost = !database.isOpen();
        return outcome;
    }
    if (!speaksUtf8(connection)) {
        outcome.error = QSqlError(QString(), QStringLiteral("the connection's client encoding is not UTF8"),
                                  QSqlError::StatementError);
        return outcome;
    }
    // Every result read, the first failure kept.
    const auto drain = [&](bool ok) {
        while (PGresult* result = PQgetResult(connection)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && ok) {
                outcome.error = errorOf(connection, result);
                ok = false;
            }
            PQclear(result);
        }
        outcome.connectionLost = PQstatus(connection) == CONNECTION_BAD;
        if (!ok && !outcome.error.isValid()) {
            outcome.error = errorOf(connection, nullptr);
        }
        if (outcome.connectionLost) {
            outcome.error = QSqlError(QString(), outcome.error.databaseText(), QSqlError::ConnectionError,
                                      outcome.error.nativeErrorCode());
        }
        return ok;
    };

    PGresult* started = PQexec(connection, (QStringLiteral("COPY (") + query + QStringLiteral(") TO STDOUT")).toUtf8());
    if (started == nullptr || PQresultStatus(started) != PGRES_COPY_OUT) {
        outcome.error = errorOf(connection, started);
        PQclear(started);
        drain(false);
        return outcome;
    }
    PQclear(started);

    std::vector<QStringView> fields;
    std::u16string text(1024, u'\0');
    bool stopped = false;
    bool failed = false;
    for (;;) {
        char* row = nullptr;
        const int bytes = PQgetCopyData(connection, &row, 0);
        if (bytes < 0) {
            failed = bytes == -2;
            break;
        }
        if (!stopped) {
            if (text.size() < static_cast<std::size_t>(bytes)) {
                text.resize(static_cast<std::size_t>(bytes));
            }
            std::string_view line(row, static_cast<std::size_t>(bytes));
            if (!line.empty() && line.back() == '\n') {
                line.remove_suffix(1);
            }
            readRow(line, fields, text.data());
            bool heard = false;
            try {
                heard = sink(fields);
            } catch (...) {
                // The connection left as after a stop, for the caller to go on with.
                PQfreemem(row);
                cancel(connection);
                discardCopyOut(connection);
                drain(false);
                throw;
            }
            if (heard) {
                ++outcome.rows;
            } else {
                // The rest read and dropped while the server stops.
                stopped = true;
                cancel(connection);
            }
        }
        PQfreemem(row);
    }
    const bool ok = drain(!failed);
    if (stopped && !outcome.connectionLost) {
        outcome.status = CopyOutcome::Status::Stopped;
        outcome.error = QSqlError();
    } else if (ok) {
        outcome.status = CopyOutcome::Status::Copied;
    } else {
        outcome.status = CopyOutcome::Status::Failed;
    }
    return outcome;
}

#else

bool canCopyInto(const QSqlDatabase&)
{
    return false;
}

CopyOutcome copyInto(const QSqlDatabase&, const QString&, const QStringList&, const CopyRowSource&, const CopyProgress&)
{
    CopyOutcome outcome;
    outcome.error = QSqlError(QString(), QStringLiteral("built without libpq: no copy into PostgreSQL"),
                              QSqlError::ConnectionError);
    return outcome;
}

CopyOutcome copyOutOf(const QSqlDatabase&, const QString&, const CopyRowSink&)
{
    CopyOutcome outcome;
    outcome.error = QSqlError(QString(), QStringLiteral("built without libpq: no copy out of PostgreSQL"),
                              QSqlError::ConnectionError);
    return outcome;
}

#endif

bool copyOutReadsAsTheDriver(const QSqlRecord& record, const QStringList& columns)
{
    const auto same = [&](int index) {
        if (index < 0) {
            return false;
        }
        const int type = record.field(index).metaType().id();
        return type == QMetaType::QString || type == QMetaType::Int || type == QMetaType::LongLong;
    };
    if (columns.isEmpty()) {
        for (int c = 0; c < record.count(); ++c) {
            if (!same(c)) {
                return false;
            }
        }
        return record.count() > 0;
    }
    return std::all_of(columns.begin(), columns.end(), [&](const QString& name) { return same(record.indexOf(name)); });
}

} // namespace kardovia::postgres
