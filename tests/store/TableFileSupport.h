/*
 * Helpers for tests that build record tables, look at their cells and handle the files they are
 * stored in. Texts go in and come out as one flat list, record after record, so what makeTable was
 * given can be compared directly with what cellsOf returns. The fixture gives each test a folder
 * of its own to save into.
 */
#pragma once

#include "ground/Text.h"
#include "store/RecordTable_p.h"
#include "support/ExpectError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kardovia::testing {

// A table of the given shape whose cells are `texts`, record after record.
inline RecordTable makeTable(Integer fields, Integer records, const std::vector<std::u16string>& texts)
{
    RecordTable table;
    // An empty table still gets room for one record; the counts set next say 0.
    table.allocate(fields, std::max<int>(records, 1));
    table.setCounts(fields, records);
    for (int r = 1; r <= records; ++r) {
        for (int f = 1; f <= fields; ++f) {
            // With 2 fields, field 1 of record 2 is texts[2]. Too few texts make at() throw.
            table.write(f, r, texts.at(static_cast<std::size_t>((r - 1) * fields + (f - 1))));
        }
    }
    return table;
}

// The cells within the counts, record after record.
inline std::vector<std::u16string> cellsOf(const RecordTable& table)
{
    std::vector<std::u16string> texts;
    for (int r = 1; r <= table.records(); ++r) {
        for (int f = 1; f <= table.fields(); ++f) {
            texts.emplace_back(table.read(f, r));
        }
    }
    return texts;
}

inline std::string readBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::u16string pathText(const std::filesystem::path& path)
{
    return fromUtf8(path.string());
}

// A fresh folder per test, removed afterwards.
class TemporaryFolderTest : public ::testing::Test {
  protected:
    // A fixture that overrides this must call it first, or folder stays empty.
    void SetUp() override
    {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() /
                 ("kardovia-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The error code overload keeps a failed clean-up from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Every name in the folder, to show that a failure left no new file behind.
    [[nodiscard]] std::vector<std::string> namesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified; sorting lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
};

} // namespace kardovia::testing
