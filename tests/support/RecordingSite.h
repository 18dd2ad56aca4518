#pragma once

#include "ground/Ports.h"

#include <deque>
#include <string>
#include <vector>

namespace kardovia::testing {

// A site that records everything the control asks of its container and answers message
// boxes from a queue (empty queue: ОК for 64 and 48, No for 292).
class RecordingSite : public Site {
  public:
    struct Message {
        std::u16string text;
        int style = 0;
        std::u16string title;
        bool operator==(const Message&) const = default;
    };

    void propertyChanged(std::u16string_view name) override { notifications.emplace_back(name); }

    MessageResult messageBox(std::u16string_view text, MessageStyle style, std::u16string_view title) override
    {
        messages.push_back({std::u16string(text), static_cast<int>(style), std::u16string(title)});
        if (!answers.empty()) {
            const MessageResult answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return style == MessageStyle::QuestionYesNoDefaultNo ? MessageResult::No : MessageResult::Ok;
    }

    void beep() override { ++beeps; }

    std::vector<std::u16string> notifications;
    std::vector<Message> messages;
    std::deque<MessageResult> answers;
    int beeps = 0;
};

} // namespace kardovia::testing
