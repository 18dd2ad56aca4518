// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The rows of a KeyedTableModel counted in the background, on a connection of the count's own
// in another thread, while the model shows its first rows.

#include "sql/KeyedStatements_p.h"

#include <QObject>
#include <QSqlDatabase>

#include <future>
#include <optional>

namespace kardovia {

// One count under way at a time, or none.
class BackgroundCount {
  public:
    // Counts with `statement` on a clone of `database`, and calls `model`'s
    // takeBackgroundCount(selection) on its thread once counted. The model waits for the count
    // (take() or drop()) before it goes, so it is there when the count comes.
    void start(const QSqlDatabase& database, const Condition& statement, QObject* model, quint64 selection);
    // Whether a count is under way and not taken yet.
    [[nodiscard]] bool counting() const { return counting_; }
    // Waits for the count under way and takes it: nothing when the other connection could not
    // count. Only while counting().
    [[nodiscard]] std::optional<int> take();
    // Drops a count under way, once it is done.
    void drop();

  private:
    bool counting_ = false;
    std::future<std::optional<int>> result_;
};

} // namespace kardovia
