/*
 * Keeps a sparse map from row numbers to places in a table's order, read on a pool thread over a
 * cloned connection. start() launches the read, its callback tells the model, and what take()
 * returns can go to adopt(), which lays the places out step_ rows apart. After that, inserted(),
 * removed(), moved(), forget() and learn() keep the map in line with the rows. rows_ and keys_ run
 * in parallel, joined by sortValues_ when the order is by a column, and rows_ stays ascending
 * because the look-ups are binary searches.
 */
#include "sql/KeyedPositionMap_p.h"

#include <QRunnable>
#include <QSqlQuery>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace kardovia {

namespace {

using Places = std::optional<std::vector<Position>>;

// The places read on a connection of the task's own, cloned from the model's connection
// `source`: told on the model's thread, and handed to whoever waits for `result`.
class PlacesTask : public QRunnable {
  public:
    PlacesTask(QString source, QString connection, Condition statement, QObject* model, std::function<void()> taken,
               std::promise<Places> result)
        : source_(std::move(source)), connection_(std::move(connection)), statement_(std::move(statement)),
          model_(model), taken_(std::move(taken)), result_(std::move(result))
    {
    }

    void run() override
    {
        Places places;
        {
            // The query and the handle must be gone before removeDatabase() below, hence the
            // block.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source_, connection_);
            if (db.open()) {
                QSqlQuery query(db);
                query.setForwardOnly(true);
                // Keys as the model reads them: a numeric as its text, a bigint as a qlonglong.
                query.setNumericalPrecisionPolicy(QSql::HighPrecision);
                query.prepare(statement_.sql);
                for (int i = 0; i < statement_.values.size(); ++i) {
                    query.bindValue(i, statement_.values[i]);
                }
                if (query.exec()) {
                    // The sort value and the key, or the key alone, then the row's number.
                    const bool both = query.record().count() > 2;
                    // Made as soon as the statement succeeds, so that a table without rows gives
                    // an empty list, and only a failure gives nothing.
                    places.emplace();
                    while (query.next()) {
                        places->push_back(both ? Position{query.value(0), query.value(1)}
                                               : Position{{}, query.value(0)});
                    }
                    // next() also returns false on an error; a list cut short there would pass for
                    // a complete one.
                    if (query.lastError().isValid()) {
                        places.reset();
                    }
                }
            }
        }
        QSqlDatabase::removeDatabase(connection_);
        // Queued before the result is set, so that the task is done with the model once a waiting
        // thread goes on. The call may therefore arrive a moment before the result, and take()
        // then waits for it.
        QMetaObject::invokeMethod(model_, std::move(taken_), Qt::QueuedConnection);
        result_.set_value(std::move(places));
    }

  private:
    QString source_;
    QString connection_;
    Condition statement_;
    QObject* model_;
    std::function<void()> taken_;
    std::promise<Places> result_;
};

// An estimate of what a value holds outside the QVariant itself: a string with room for 10 code
// units counts as 10 * 2 + 16 = 36 bytes, and a number as none.
std::size_t heapOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return static_cast<std::size_t>(value.toString().capacity()) * 2 + 16;
    case QMetaType::QByteArray: return static_cast<std::size_t>(value.toByteArray().capacity()) + 16;
    default: return 0;
    }
}

} // namespace

PositionMap::~PositionMap()
{
    // Moves a read under way to dropped_, so that the loop waits for that one as well as the
    // earlier ones.
    clear();
    for (auto& read : dropped_) {
        read.wait();
    }
}

void PositionMap::start(const QSqlDatabase& database, const Condition& statement, QObject* model,
                        std::function<void()> taken)
{
    static std::atomic<int> made{0};
    clear();
    std::promise<Places> result;
    result_ = result.get_future();
    reading_ = true;
    const quint64 generation = ++generation_;
    // Silent if the read has been taken, dropped or replaced by the time the call arrives. From
    // generation 0, a first start() makes 1 in clear() and then 2; a second makes 3 and 4, so the
    // first read's call compares 2 with 4 and does nothing.
    auto told = [this, generation, taken = std::move(taken)] {
        if (reading_ && generation == generation_) {
            taken();
        }
    };
    QThreadPool::globalInstance()->start(new PlacesTask(database.connectionName(),
                                                        QStringLiteral("kardovia-places-%1").arg(++made), statement,
                                                        model, std::move(told), std::move(result)));
}

bool PositionMap::ready() const
{
    // reading_ comes first, because a future without a result to wait for may not be asked.
    return reading_ && result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<std::vector<Position>> PositionMap::take()
{
    // get() empties the future, so this works once for each start(); the result is nothing when
    // the read failed.
    reading_ = false;
    return result_.get();
}

void PositionMap::adopt(std::vector<Position> places, bool sortsByColumn)
{
    rows_.clear();
    keys_.clear();
    sortValues_.clear();
    sortsByColumn_ = sortsByColumn;
    rows_.reserve(places.size());
    keys_.reserve(places.size());
    if (sortsByColumn) {
        sortValues_.reserve(places.size());
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        // The row is worked out from the place's index: with a step_ of 100 the third place, index
        // 2, stands at row 200. The statement must therefore return the places in order, one for
        // every step_ rows from row 0.
        rows_.push_back(static_cast<int>(i) * step_);
        keys_.push_back(std::move(places[i].key));
        if (sortsByColumn) {
            sortValues_.push_back(std::move(places[i].sortValue));
        }
    }
    complete_ = true;
}

void PositionMap::clear()
{
    if (reading_) {
        // The read is set aside instead of waited for, which would hold up the caller until the
        // query ended.
        dropped_.push_back(std::move(result_));
        reading_ = false;
    }
    // The reads dropped before that are done are let go.
    dropped_.erase(std::remove_if(dropped_.begin(), dropped_.end(),
                                  [](const auto& read) {
                                      // A wait of zero only asks whether the read is done.
                                      return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                  }),
                   dropped_.end());
    // Makes the call of a read started earlier find another generation.
    ++generation_;
    complete_ = false;
    rows_.clear();
    keys_.clear();
    sortValues_.clear();
    // clear() keeps a vector's capacity, which bytes() counts, so the memory is asked back
    // separately.
    rows_.shrink_to_fit();
    keys_.shrink_to_fit();
    sortValues_.shrink_to_fit();
}

std::size_t PositionMap::bytes() const
{
    std::size_t held = rows_.capacity() * sizeof(int) + (keys_.capacity() + sortValues_.capacity()) * sizeof(QVariant);
    for (const QVariant& key : keys_) {
        held += heapOf(key);
    }
    for (const QVariant& value : sortValues_) {
        held += heapOf(value);
    }
    return held;
}

// Gives the index of an entry, not a row, or -1 if there is none. With entries at rows 0, 100 and
// 200, row 150 gives entry 1.
int PositionMap::atOrBefore(int row) const
{
    const auto after = std::upper_bound(rows_.begin(), rows_.end(), row);
    return after == rows_.begin() ? -1 : static_cast<int>(after - rows_.begin()) - 1;
}

// The counterpart looking forward: with the same rows, 150 gives entry 2 and 250 gives -1.
int PositionMap::atOrAfter(int row) const
{
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), row);
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// `entry` must be an index that exists; the -1 of the two look-ups has to be ruled out first.
Position PositionMap::positionOf(int entry) const
{
    const auto at = static_cast<std::size_t>(entry);
    return {sortsByColumn_ ? sortValues_[at] : QVariant(), keys_[at]};
}

// Takes entries `from` up to but not including `to` out of the parallel vectors, so that they stay
// the same length.
void PositionMap::erase(std::size_t from, std::size_t to)
{
    const auto first = static_cast<std::ptrdiff_t>(from);
    const auto last = static_cast<std::ptrdiff_t>(to);
    rows_.erase(rows_.begin() + first, rows_.begin() + last);
    keys_.erase(keys_.begin() + first, keys_.begin() + last);
    if (sortsByColumn_) {
        sortValues_.erase(sortValues_.begin() + first, sortValues_.begin() + last);
    }
}

// Shifts the entries from `first` on and adds none for the new rows: inserted(100, 2) turns 0,
// 100, 200 into 0, 102, 202.
void PositionMap::inserted(int first, int count)
{
    for (int& row : rows_) {
        if (row >= first) {
            row += count;
        }
    }
}

// Both ends are included. removed(100, 149) on rows 0, 100, 200 drops the entry at 100 and, with a
// count of 50, moves 200 to 150.
void PositionMap::removed(int first, int last)
{
    const auto begin = std::lower_bound(rows_.begin(), rows_.end(), first);
    const auto end = std::upper_bound(rows_.begin(), rows_.end(), last);
    erase(static_cast<std::size_t>(begin - rows_.begin()), static_cast<std::size_t>(end - rows_.begin()));
    const int count = last - first + 1;
    for (int& row : rows_) {
        if (row > last) {
            row -= count;
        }
    }
}

void PositionMap::moved(int from, int to)
{
    // The moved row's own entry goes first, so that the loop shifts only the rows between. With an
    // entry at 100, a move from 50 to 150 makes it 99, and one from 150 to 50 makes it 101.
    forget(from);
    for (int& row : rows_) {
        if (from < to && row > from && row <= to) {
            --row;
        } else if (to < from && row >= to && row < from) {
            ++row;
        }
    }
}

// Drops the entry at exactly this row, if there is one; the other rows keep their numbers.
void PositionMap::forget(int row)
{
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), row);
    if (found != rows_.end() && *found == row) {
        const auto at = static_cast<std::size_t>(found - rows_.begin());
        erase(at, at + 1);
    }
}

void PositionMap::learn(int row, const Position& place)
{
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), row);
    // Taken as an index, since the insert into rows_ below invalidates `found`, and the other
    // vectors need the same spot.
    const auto at = found - rows_.begin();
    if (found != rows_.end() && *found == row) {
        keys_[static_cast<std::size_t>(at)] = place.key;
        if (sortsByColumn_) {
            sortValues_[static_cast<std::size_t>(at)] = place.sortValue;
        }
        return;
    }
    rows_.insert(found, row);
    keys_.insert(keys_.begin() + at, place.key);
    if (sortsByColumn_) {
        sortValues_.insert(sortValues_.begin() + at, place.sortValue);
    }
}

// Finds the first stretch wider than step_, and gives the row it starts from with that row's
// entry, both -1 where no entry comes before it. With a step_ of 100, entries at 0 and 250 and 300
// rows, 250 - 0 is too wide, and the result is {0, 0}.
std::optional<std::pair<int, int>> PositionMap::gap(int rows) const
{
    int before = -1;
    for (std::size_t entry = 0; entry <= rows_.size(); ++entry) {
        // The end of the table closes the last stretch, so a tail without entries is found too.
        const int next = entry < rows_.size() ? rows_[entry] : rows;
        if (next - before > step_) {
            return std::pair{before, static_cast<int>(entry) - 1};
        }
        before = next;
    }
    return std::nullopt;
}

} // namespace kardovia
