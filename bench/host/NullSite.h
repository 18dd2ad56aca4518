#pragma once

#include "ground/Ports.h"

namespace kardovia::bench {

// A container that takes every notification and answers every message box with ОК.
class NullSite : public Site {
  public:
    void propertyChanged(std::u16string_view) override {}
    MessageResult messageBox(std::u16string_view, MessageStyle, std::u16string_view) override
    {
        return MessageResult::Ok;
    }
    void beep() override {}
};

} // namespace kardovia::bench
