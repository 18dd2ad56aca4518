// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "platform/DurableFile_p.h"
#include "store/HelperThreads_p.h"
#include "store/RecordTable_p.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kardovia {

// A run of whole records formatted into bytes of its own, by whichever thread takes it first.
struct FormatRun {
    int firstRecord = 1;
    int lastRecord = 0;
    std::unique_ptr<char[]> bytes; // null where there was no memory for them
    std::size_t size = 0;
    // The first cell of the run that cannot be stored, if any.
    int refusedField = 0;
    int refusedRecord = 0;
    std::size_t refusedAt = 0;
    std::atomic<bool> taken{false};
    std::atomic<bool> done{false};

    // Formats the run unless another thread has taken it; true when this thread did.
    bool take(const RecordTable& table) noexcept;
    // Formats the run here, or waits for the thread that took it.
    void make(const RecordTable& table) noexcept;
};

// The bytes of a table file: the counts, then the cells in runs of records, each run a piece
// of its own. The runs are formatted on the helper threads of every core in the file's order,
// and by the saving thread whenever it comes to a run that no helper has taken yet, so that a
// save writes the first runs while later ones are still being made. The first cell that
// cannot be stored, in the order of the file, is refused, whatever the run that met it or the
// writing meanwhile.
class FormattedFile final : public platform::ByteSource, private SharedWork {
  public:
    explicit FormattedFile(const RecordTable& table);

    // The counts, then one piece for each run.
    [[nodiscard]] std::size_t pieces() const override { return runs_.size() + 1; }
    [[nodiscard]] std::string_view piece(std::size_t k) override;
    [[nodiscard]] bool ready(std::size_t k) const override;

    // Makes every run and raises what keeps the table from being stored, if anything does:
    // the first cell that cannot be, or 7 for the want of memory.
    void settle();
    // The whole file in one block.
    [[nodiscard]] std::string joined();

  private:
    void help() noexcept override;

    const RecordTable& table_;
    std::string counts_;
    std::vector<FormatRun> runs_;
    std::atomic<std::size_t> next_{0};          // the run the next helper looks at
    std::optional<HelperThreads::Offer> offer_; // last, so that the helpers leave before the runs go
};

} // namespace kardovia
