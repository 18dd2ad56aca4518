// Feeds arbitrary calls to the automation surface of three controls on one table: each input is
// a sequence of calls, every call a member by id or by name (in any case, or a name of raw
// bytes), a kind and an argument list, decoded as below. Handlers of ChangePosition take the
// next call from the input while they run, so calls nest. Besides the sanitizers' findings it
// stops on an error number the system does not raise, a table whose counts leave its cells,
// and a written-back MoveTo argument that is no Integer.
//
// A call, byte by byte:
//   head      bit 0: by name (else by id); bits 1-2: the control (modulo 3)
//   by id     one signed byte, the id
//   by name   one byte: below 224 one of the members' names, whose letters the next byte's bits
//             turn to the other case in turn; else a name of (byte - 224) % 8 raw bytes
//   kind      modulo 3: get, put, method
//   count     modulo 6: the number of arguments that follow
//   argument  a type byte, modulo 9: Integer (2 bytes), Long (4), Double (8), Boolean (1),
//             text (a length byte, modulo 17, then that many UTF-16 code units of 2 bytes),
//             Null, Empty, a control (1 byte), a grid
// A handler runs the next call when the next byte has its top bit set.
//
// OpenDB and SaveDB are given one of eight file names in the working folder, whatever their
// argument (one for each kind of value): the fuzzer never names a file elsewhere.
#include "control/Kardo.h"
#include "ground/Text.h"
#include "host/KardoDispatch.h"
#include "host/TypeDescription.h"
#include "store/RecordTable_p.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace kardovia;

constexpr int kControls = 3;
constexpr int kMostDepth = 3;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "dispatch fault: %s\n", what);
    std::abort();
}

const std::set<int>& knownNumbers()
{
    static const std::set<int> numbers = {5, 6, 7, 9, 13, 52, 53, 57, 61, 62, 70, 75, 76, 94, 424, 438, 440, 450, 1004};
    return numbers;
}

class Input {
  public:
    explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] bool empty() const noexcept { return at_ >= bytes_.size(); }
    [[nodiscard]] bool nextHasTopBit() const noexcept { return !empty() && (bytes_[at_] & 0x80) != 0; }

    std::optional<std::uint8_t> byte()
    {
        if (empty()) {
            return std::nullopt;
        }
        return bytes_[at_++];
    }

    template <class T> std::optional<T> value()
    {
        if (bytes_.size() - at_ < sizeof(T)) {
            at_ = bytes_.size();
            return std::nullopt;
        }
        T result;
        std::memcpy(&result, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return result;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// A grid that takes every write the export makes.
class Grid : public AutomationObject {
  public:
    [[nodiscard]] std::optional<DispId> idOfName(std::u16string_view name) const noexcept override
    {
        for (DispId id = 0; id < 5; ++id) {
            if (equalsIgnoringCase(name, kNames[id])) {
                return id;
            }
        }
        return std::nullopt;
    }
    InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept override
    {
        if (id < 0 || id > 4 || kind != InvokeKind::Put || args.empty()) {
            return InvokeResult::failure(ErrorNumber::MemberNotFound);
        }
        ++writes;
        return InvokeResult::success({});
    }
    long long writes = 0;

  private:
    static constexpr const char16_t* kNames[] = {u"Cols", u"Rows", u"col", u"row", u"Text"};
};

class QuietSite : public Site {
  public:
    void propertyChanged(std::u16string_view) override {}
    MessageResult messageBox(std::u16string_view, MessageStyle style, std::u16string_view) override
    {
        yes = !yes;
        return style == MessageStyle::QuestionYesNoDefaultNo ? (yes ? MessageResult::Yes : MessageResult::No)
                                                             : MessageResult::Ok;
    }
    void beep() override {}
    bool yes = false;
};

class Session;

class Sink : public AutomationObject {
  public:
    Sink(Session& session) : session_(session) {}
    [[nodiscard]] std::optional<DispId> idOfName(std::u16string_view) const noexcept override
    {
        return KardoDispId::ChangePosition;
    }
    InvokeResult invoke(DispId, InvokeKind, std::span<Variant>) noexcept override;

  private:
    Session& session_;
};

class Session {
  public:
    explicit Session(std::span<const std::uint8_t> bytes) : input_(bytes)
    {
        for (int c = 0; c < kControls; ++c) {
            controls_[c] = std::make_unique<Kardo>(sites_[c], table_);
            dispatches_[c] = std::make_shared<KardoDispatch>(*controls_[c]);
            dispatches_[c]->advise(std::make_shared<Sink>(*this));
        }
    }

    void run()
    {
        while (!input_.empty()) {
            call();
        }
    }

    // Called by a handler while an event is raised.
    void nested()
    {
        if (depth_ < kMostDepth && input_.nextHasTopBit()) {
            (void)input_.byte();
            call();
        }
    }

  private:
    std::optional<Variant> argument()
    {
        const auto type = input_.byte();
        if (!type) {
            return std::nullopt;
        }
        switch (*type % 9) {
        case 0:
            if (const auto v = input_.value<std::int16_t>()) {
                return Variant(static_cast<Integer>(*v));
            }
            return std::nullopt;
        case 1:
            if (const auto v = input_.value<std::int32_t>()) {
                return Variant(*v);
            }
            return std::nullopt;
        case 2:
            if (const auto v = input_.value<double>()) {
                return Variant(*v);
            }
            return std::nullopt;
        case 3:
            if (const auto v = input_.byte()) {
                return Variant((*v & 1) != 0);
            }
            return std::nullopt;
        case 4: {
            const auto length = input_.byte();
            if (!length) {
                return std::nullopt;
            }
            std::u16string text;
            for (int i = 0; i < *length % 17; ++i) {
                const auto unit = input_.value<std::uint16_t>();
                if (!unit) {
                    return std::nullopt;
                }
                text.push_back(static_cast<char16_t>(*unit));
            }
            return Variant(std::move(text));
        }
        case 5: return Variant::null();
        case 6: return Variant();
        case 7:
            if (const auto v = input_.byte()) {
                return Variant(std::shared_ptr<AutomationObject>(dispatches_[*v % kControls]));
            }
            return std::nullopt;
        default: return Variant(std::shared_ptr<AutomationObject>(std::make_shared<Grid>()));
        }
    }

    void call()
    {
        const auto head = input_.byte();
        if (!head) {
            return;
        }
        const int control = (*head >> 1) % kControls;
        KardoDispatch& dispatch = *dispatches_[control];
        std::optional<DispId> id;
        if ((*head & 1) == 0) {
            const auto value = input_.value<std::int8_t>();
            if (!value) {
                return;
            }
            id = *value;
        } else {
            const auto which = input_.byte();
            if (!which) {
                return;
            }
            std::u16string name;
            if (*which < 224) {
                const auto& members = kardoInterface().members;
                name = members[*which % members.size()].name;
                const std::uint8_t flips = input_.byte().value_or(0);
                for (std::size_t i = 0; i < name.size() && i < 8; ++i) {
                    if ((flips >> i) & 1) {
                        name[i] = static_cast<char16_t>(name[i] ^ 0x20);
                    }
                }
            } else {
                for (int i = 0; i < (*which - 224) % 8; ++i) {
                    name.push_back(static_cast<char16_t>(input_.byte().value_or(0)));
                }
            }
            id = dispatch.idOfName(name);
            if (!id) {
                return; // a name the control lacks ends there, as it does for a host
            }
        }
        const auto kindByte = input_.byte();
        const auto count = input_.byte();
        if (!kindByte || !count) {
            return;
        }
        const auto kind = static_cast<InvokeKind>(*kindByte % 3);
        std::vector<Variant> args;
        for (int i = 0; i < *count % 6; ++i) {
            std::optional<Variant> value = argument();
            if (!value) {
                return;
            }
            args.push_back(std::move(*value));
        }
        // The file commands take a name of the working folder only.
        if ((*id == KardoDispId::OpenDB || *id == KardoDispId::SaveDB) && !args.empty()) {
            args.front() = Variant(u"fuzz-" + decimal(static_cast<Integer>(args.front().type())) + u".txt");
        }

        ++depth_;
        const InvokeResult result = dispatch.invoke(*id, kind, args);
        --depth_;
        if (!result.ok() && knownNumbers().count(result.errorNumber) == 0) {
            std::fprintf(stderr, "error %d\n", result.errorNumber);
            fault("an error number the system does not raise");
        }
        if (result.ok() && *id == KardoDispId::MoveTo && kind == InvokeKind::Method && !args.empty() &&
            args.front().type() != Variant::Type::Integer) {
            fault("MoveTo wrote back something other than an Integer");
        }
        checkTable();
    }

    // The counts within the cells, and every control's current record readable or refused.
    void checkTable()
    {
        const RecordTable& table = table_;
        if (table.fields() < 0 || table.records() < 0) {
            fault("a negative count");
        }
        if (table.fieldExtent() != 0 && table.fieldExtent() != table.fields()) {
            fault("the field count differs from the cells");
        }
        if (table.records() > table.recordExtent()) {
            fault("more records counted than the table holds");
        }
        for (const auto& control : controls_) {
            for (int f = 1; f <= table.fields() && f <= 4; ++f) {
                try {
                    (void)control->Fields(static_cast<Integer>(f));
                } catch (const Error& error) {
                    if (error.number() != int(ErrorNumber::SubscriptOutOfRange)) {
                        fault("a field read failed with another error than 9");
                    }
                }
            }
        }
    }

    Input input_;
    // The one table the controls share, the session's own.
    RecordTable table_;
    std::array<QuietSite, kControls> sites_;
    std::array<std::unique_ptr<Kardo>, kControls> controls_;
    std::array<std::shared_ptr<KardoDispatch>, kControls> dispatches_;
    int depth_ = 0;
};

InvokeResult Sink::invoke(DispId, InvokeKind, std::span<Variant>) noexcept
{
    session_.nested();
    return InvokeResult::success({});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session session({data, size});
    session.run();
    return 0;
}
