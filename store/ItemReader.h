#pragma once

#include "ground/Error.h"

#include <cstddef>
#include <string_view>

namespace kardovia {

// Takes the items of a file one after another. Every item takes at least one byte, which is
// what lets the counts be checked against the bytes left.
class ItemReader {
  public:
    explicit ItemReader(std::string_view bytes, std::size_t from = 0) : bytes_(bytes), pos_(from) {}

    // Where the next item starts.
    [[nodiscard]] std::size_t position() const noexcept { return pos_; }
    [[nodiscard]] std::size_t bytesLeft() const noexcept { return bytes_.size() - pos_; }

    // An item read as it stands, without the spaces at either end.
    std::string_view nextUnquoted()
    {
        startItem();
        const std::size_t start = pos_;
        while (pos_ < bytes_.size() && !isItemEnd(bytes_[pos_])) {
            ++pos_;
        }
        std::string_view text = bytes_.substr(start, pos_ - start);
        while (!text.empty() && text.back() == ' ') {
            text.remove_suffix(1);
        }
        endItem();
        return text;
    }

    // A text item: quoted, or unquoted as above.
    std::string_view nextText()
    {
        startItem();
        if (pos_ == bytes_.size() || bytes_[pos_] != '"') {
            return nextUnquoted();
        }
        const std::size_t open = pos_;
        std::string_view text;
        if (const std::size_t close = closingQuoteFrom(open + 1); close != std::string_view::npos) {
            text = bytes_.substr(open + 1, close - open - 1);
            pos_ = close + 1;
        } else {
            // No quote closes the item before a separator: the next quote ends the text and
            // the rest of the item is skipped.
            const std::size_t quote = bytes_.find('"', open + 1);
            const std::size_t end = quote == std::string_view::npos ? bytes_.size() : quote;
            text = bytes_.substr(open + 1, end - open - 1);
            pos_ = end;
            while (pos_ < bytes_.size() && !isItemEnd(bytes_[pos_])) {
                ++pos_;
            }
        }
        endItem();
        return text;
    }

  private:
    static bool isItemEnd(char c) { return c == ',' || c == '\r' || c == '\n'; }

    void startItem()
    {
        if (pos_ == bytes_.size()) {
            throw Error(ErrorNumber::InputPastEndOfFile);
        }
        while (pos_ < bytes_.size() && bytes_[pos_] == ' ') {
            ++pos_;
        }
    }

    void endItem()
    {
        if (pos_ < bytes_.size() && bytes_[pos_] == ',') {
            ++pos_;
        } else if (pos_ < bytes_.size() && bytes_[pos_] == '\r') {
            ++pos_;
            if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
                ++pos_;
            }
        } else if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
            ++pos_;
        }
    }

    // The first double quote at or after `from` that a separator or the end of the file
    // follows. Searches only move forward, so the answer is kept: the whole file is scanned
    // at most once however many items fall back to the other rule.
    std::size_t closingQuoteFrom(std::size_t from)
    {
        if (closeKnown_ && (close_ == std::string_view::npos || close_ >= from)) {
            return close_;
        }
        closeKnown_ = true;
        for (std::size_t q = bytes_.find('"', from); q != std::string_view::npos; q = bytes_.find('"', q + 1)) {
            if (q + 1 == bytes_.size() || isItemEnd(bytes_[q + 1])) {
                return close_ = q;
            }
        }
        return close_ = std::string_view::npos;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool closeKnown_ = false;
    std::size_t close_ = 0;
};

} // namespace kardovia
