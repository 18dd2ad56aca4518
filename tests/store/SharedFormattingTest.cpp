// The helper threads that format table files are shared by every thread that saves and outlive
// each save: what one save gets must not depend on the others, nor on the helpers being there.
#include "store/TableFile_p.h"

#include "TableFileSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kardovia::testing {
namespace {

// A table large enough for many runs, whose cells name their place and its tag, with the
// bytes of its file made here cell by cell.
struct Tagged {
    RecordTable table;
    std::string bytes;
};

Tagged taggedTable(int fields, int records, char tag)
{
    std::vector<std::u16string> texts;
    Tagged made;
    made.bytes = std::to_string(fields) + "\r\n" + std::to_string(records) + "\r\n";
    for (int r = 1; r <= records; ++r) {
        for (int f = 1; f <= fields; ++f) {
            const std::string cell = std::string(1, tag) + std::to_string(f) + "." + std::to_string(r);
            texts.emplace_back(cell.begin(), cell.end());
            made.bytes += '"' + cell + "\"\r\n";
        }
    }
    made.table = makeTable(static_cast<Integer>(fields), static_cast<Integer>(records), texts);
    return made;
}

TEST(SharedFormatting, threadsSavingAtOnceEachGetTheirOwnBytesOrRefusal)
{
    struct Case {
        int fields;
        int records;
        char tag;
        std::optional<int> refusedRecord; // a cell of field 2 that cannot be stored
    };
    const Case cases[] = {{3, 9000, 'a', {}}, {11, 4000, 'b', {}}, {1, 30000, 'c', {}}, {7, 6000, 'd', 5900}};
    std::vector<Tagged> tables;
    for (const Case& c : cases) {
        tables.push_back(taggedTable(c.fields, c.records, c.tag));
        if (c.refusedRecord) {
            tables.back().table.write(2, *c.refusedRecord, u"中");
        }
    }

    std::vector<std::string> faults(std::size(cases));
    {
        std::vector<std::jthread> savers;
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            savers.emplace_back([&, k] {
                for (int round = 0; round < 20 && faults[k].empty(); ++round) {
                    try {
                        const std::string bytes = formatTableFile(tables[k].table);
                        if (cases[k].refusedRecord || bytes != tables[k].bytes) {
                            faults[k] = "round " + std::to_string(round) + ": other bytes than its own";
                        }
                    } catch (const Error& error) {
                        const std::u16string expected =
                            u"Поле 2 записи " + decimal(cases[k].refusedRecord.value_or(0)) + u" ";
                        if (!cases[k].refusedRecord || error.number() != 5 ||
                            !error.description().starts_with(expected)) {
                            faults[k] = "round " + std::to_string(round) + ": " + toUtf8(error.description());
                        }
                    }
                }
            });
        }
    }
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(faults[k], "") << "table " << cases[k].tag;
    }
}

// A child of fork has none of its parent's threads; its saves do all the formatting themselves.
TEST(SharedFormatting, aForkedChildFormatsWithoutItsParentsHelpers)
{
    const Tagged made = taggedTable(6, 20000, 'f');
    ASSERT_EQ(formatTableFile(made.table), made.bytes); // the helpers are running from here on

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(60); // a save that waited for a helper would wait for ever
        ::_exit(formatTableFile(made.table) == made.bytes ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child was stopped by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the child's file differs";
}

} // namespace
} // namespace kardovia::testing
