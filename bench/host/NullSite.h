#pragma once

#include "control/Ports.h"

namespace kardovia::bench {

// A container that takes every notification and answers every message box with ОК.
class NullSite : public Site {
  public:
    void propertyChanged(std::u16string_view) override {}
    int messageBox(std::u16string_view, int, std::u16string_view) override { return MessageResult::Ok; }
    void beep() override {}
};

} // namespace kardovia::bench
