// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Error.h"
#include "store/TextScan_p.h"

#include <cstddef>
#include <string_view>

namespace kardovia {

// Takes the items of a file, decoded, one after another. Every item takes at least one
// character, which is what lets the counts be checked against the characters left. Only
// spaces, commas, line ends and double quotes mean anything to it, and each of them is one
// byte of the file and the same character in its text.
class ItemReader {
  public:
    explicit ItemReader(std::u16string_view text, std::size_t from = 0) : text_(text), pos_(from), quotes_(text) {}

    // Where the next item starts.
    [[nodiscard]] std::size_t position() const noexcept { return pos_; }

    // An item read as it stands, without the spaces at either end.
    std::u16string_view nextUnquoted()
    {
        startItem();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isItemEnd(text_[pos_])) {
            ++pos_;
        }
        std::u16string_view text = text_.substr(start, pos_ - start);
        while (!text.empty() && text.back() == u' ') {
            text.remove_suffix(1);
        }
        endItem();
        return text;
    }

    // A text item: quoted, or unquoted as above.
    std::u16string_view nextText()
    {
        startItem();
        if (pos_ == text_.size() || text_[pos_] != u'"') {
            return nextUnquoted();
        }
        const std::size_t open = pos_;
        std::u16string_view text;
        if (const std::size_t close = closingQuoteFrom(open + 1); close != std::u16string_view::npos) {
            text = text_.substr(open + 1, close - open - 1);
            pos_ = close + 1;
        } else {
            // An item no quote closes before a separator: its text ends at the next quote, and
            // what stands between that quote and the separator belongs to no cell.
            fellBack_ = true;
            const std::size_t quote = text_.find(u'"', open + 1);
            const std::size_t end = quote == std::u16string_view::npos ? text_.size() : quote;
            text = text_.substr(open + 1, end - open - 1);
            pos_ = end;
            while (pos_ < text_.size() && !isItemEnd(text_[pos_])) {
                ++pos_;
            }
        }
        endItem();
        return text;
    }

    // The next text item, where the text so far is enough to tell it: of a text whose end is
    // not its file's, the item must end before the text's last character, and a quoted one
    // must be closed within it (the rule for an item no quote closes looks to the end of the
    // file). False, and nothing taken, where the rest of the file could change the item.
    bool nextCompleteText(std::u16string_view& text) noexcept
    {
        const std::size_t start = pos_;
        fellBack_ = false;
        try {
            text = nextText();
        } catch (const Error&) {
            pos_ = start;
            return false;
        }
        if (fellBack_ || pos_ + 1 >= text_.size()) {
            pos_ = start;
            return false;
        }
        return true;
    }

  private:
    void startItem()
    {
        if (pos_ == text_.size()) {
            throw Error(ErrorNumber::InputPastEndOfFile);
        }
        while (pos_ < text_.size() && text_[pos_] == u' ') {
            ++pos_;
        }
    }

    void endItem()
    {
        if (pos_ < text_.size() && text_[pos_] == u',') {
            ++pos_;
        } else if (pos_ < text_.size() && text_[pos_] == u'\r') {
            ++pos_;
            if (pos_ < text_.size() && text_[pos_] == u'\n') {
                ++pos_;
            }
        } else if (pos_ < text_.size() && text_[pos_] == u'\n') {
            ++pos_;
        }
    }

    // The first double quote at or after `from` that a separator or the end of the file
    // follows. Searches only move forward, so the answer is kept: the whole file is scanned
    // at most once however many items fall back to the other rule.
    std::size_t closingQuoteFrom(std::size_t from)
    {
        if (closeKnown_ && (close_ == std::u16string_view::npos || close_ >= from)) {
            return close_;
        }
        closeKnown_ = true;
        return close_ = quotes_.firstFrom(from);
    }

    std::u16string_view text_;
    std::size_t pos_ = 0;
    ClosingQuotes quotes_;
    bool fellBack_ = false; // the last item was one that no quote closes
    bool closeKnown_ = false;
    std::size_t close_ = 0;
};

} // namespace kardovia
