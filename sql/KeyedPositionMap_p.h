// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The places in the order of every k-th row of a KeyedTableModel, so that a row anywhere is read
// from a known place at most k rows before or after it.

#include "sql/KeyedStatements_p.h"

#include <QObject>
#include <QSqlDatabase>

#include <cstddef>
#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace kardovia {

// A sparse map from rows to their places in the order (sort value and key, exactly as the
// driver gives them): the place of row 0, k, 2k, ... taken by one read of keys alone on a
// connection of its own in another thread, where the database itself picks every k-th row
// (ROW_NUMBER), so that only those cross the connection. The model keeps it in step with its own
// inserts, deletes and moves, and mends a gap grown past k rows by one read from the place
// before it; a reset drops it and takes it anew.
//
// Its bound: one entry per k rows of the table, and one more per k rows the model inserts or a
// move displaces since it was taken. An entry holds a row (4 bytes) and a key (a QVariant, 32
// bytes, and the heap of a key held as text or bytes), and a sort value of the same size when
// the order is by a column: with k = 128 at a million rows ordered by an integer key, 7 813
// entries, 36 bytes each, about 281 KB.
class PositionMap {
  public:
    // Rows between two places mapped.
    static constexpr int kStep = 128;
    // The rows a jump reads, once mapped: its own alone, as a seek by key would. The rows next to
    // it come a window at a time as they are needed, each read on from the jump's row by key.
    static constexpr int kJumpRows = 1;

    PositionMap() = default;
    PositionMap(const PositionMap&) = delete;
    PositionMap& operator=(const PositionMap&) = delete;
    // Waits for any read under way, whose end is told to the model.
    ~PositionMap();

    void setStep(int rows) { step_ = rows < 2 ? 2 : rows; }
    [[nodiscard]] int step() const { return step_; }
    // Whether a table of `rows` rows is worth a map: below 16 k rows, counting from the nearest
    // window's edge or the table's ends reads a few thousand keys at most.
    [[nodiscard]] bool worthFor(int rows) const { return rows > step_ * 16; }

    // Takes the places with `statement` (KeyedStatements::positionsEvery) on a clone of
    // `database`, and calls `taken` on `model`'s thread once read. A read under way before is
    // dropped unseen.
    void start(const QSqlDatabase& database, const Condition& statement, QObject* model, std::function<void()> taken);
    // Whether a read is under way and not taken yet; ready() once it is done.
    [[nodiscard]] bool reading() const { return reading_; }
    [[nodiscard]] bool ready() const;
    // Waits for the read under way and takes what it read: nothing when it failed.
    [[nodiscard]] std::optional<std::vector<Position>> take();

    // The places of rows 0, k, 2k, ... as the map.
    void adopt(std::vector<Position> places, bool sortsByColumn);
    // Forgets every place, and any read under way.
    void clear();
    // Whether the map holds the places taken.
    [[nodiscard]] bool complete() const { return complete_; }
    [[nodiscard]] std::size_t size() const { return rows_.size(); }
    // The bytes it holds, the heap of keys and sort values held as text or bytes counted.
    [[nodiscard]] std::size_t bytes() const;

    // The entry of the last row mapped at or before `row`, or -1.
    [[nodiscard]] int atOrBefore(int row) const;
    // The entry of the first row mapped at or after `row`, or -1.
    [[nodiscard]] int atOrAfter(int row) const;
    [[nodiscard]] int rowOf(int entry) const { return rows_[static_cast<std::size_t>(entry)]; }
    [[nodiscard]] Position positionOf(int entry) const;

    // Kept in step with the rows the model shows.
    void inserted(int first, int count);
    void removed(int first, int last);
    void moved(int from, int to);
    // The record at `row` stays there but has a new place in the order.
    void forget(int row);
    // A place learnt for `row`.
    void learn(int row, const Position& place);
    // The first gap of more than k rows among `rows`: the row mapped before it (-1 for the
    // table's start) and its entry (-1 for none); nothing when there is none.
    [[nodiscard]] std::optional<std::pair<int, int>> gap(int rows) const;

  private:
    void erase(std::size_t from, std::size_t to);

    int step_ = kStep;
    bool complete_ = false;
    bool sortsByColumn_ = false;
    std::vector<int> rows_;
    std::vector<QVariant> keys_;
    std::vector<QVariant> sortValues_; // empty unless the order is by a column

    bool reading_ = false;
    std::future<std::optional<std::vector<Position>>> result_;
    // Reads dropped unseen, waited for before the map goes.
    std::vector<std::future<std::optional<std::vector<Position>>>> dropped_;
    quint64 generation_ = 0; // which read the one under way is
};

} // namespace kardovia
