#pragma once

// An in-memory form for driving the handlers without widgets: it starts in the
// state a description gives, and its timers run on a simulated clock, so a
// test can say "press, wait 50 ms, press Start" and see the events in the
// order a real window delivers them.

#include "runtime/formdesc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FakeForm final : public Forms {
public:
    struct Element {
        std::string text;
        bool visible = false;
        std::optional<Bgr> back;
        bool armed = false;
        int interval = 0;
        std::int64_t due = 0;
        std::int64_t armedSeq = 0;
        Handler handler;
    };

    explicit FakeForm(const FormDesc &desc)
    {
        for (const ElementDesc &row : desc.elements) {
            auto &members = elements_.emplace_back();
            auto make = [&row](const char *text) {
                Element e;
                e.text = text;
                e.visible = row.visible;
                e.back = row.back;
                e.interval = row.interval;
                return e;
            };
            if (row.members.empty()) {
                members.push_back(make(row.text));
            } else {
                members.resize(row.members.size());
                for (const MemberDesc &m : row.members)
                    members.at(m.index) = make(m.caption);
            }
        }
    }

    Element &at(Ctl c) { return elements_.at(c.element).at(c.index < 0 ? 0 : c.index); }
    const Element &at(Ctl c) const { return elements_.at(c.element).at(c.index < 0 ? 0 : c.index); }

    void setText(Ctl c, const std::string &text) override { at(c).text = text; }
    std::string text(Ctl c) const override { return at(c).text; }
    void setBackColor(Ctl c, Bgr colour) override { at(c).back = colour; }
    void setVisible(Ctl c, bool visible) override { at(c).visible = visible; }
    void armTimer(Ctl c, int ms) override
    {
        Element &t = at(c);
        t.interval = ms;
        t.armed = true;
        t.due = now_ + ms;
        t.armedSeq = ++seq_;
    }
    void disarmTimer(Ctl c) override { at(c).armed = false; }
    void bind(Ctl c, Handler handler) override { elements_.at(c.element).front().handler = std::move(handler); }
    void end() override { ended_ = true; }

    bool ended() const { return ended_; }
    std::int64_t now() const { return now_; }

    // A single click, as the window delivers it: hidden elements get none.
    void click(Ctl c)
    {
        if (ended_ || !at(c).visible)
            return;
        if (const Handler &h = elements_.at(c.element).front().handler)
            h(c.index);
    }

    // Lets `ms` pass, running every timer that falls due on the way, earliest
    // first (equal times in the order they were armed). A timer is one-shot:
    // it is disarmed as it fires.
    void wait(std::int64_t ms)
    {
        const std::int64_t until = now_ + ms;
        for (;;) {
            Element *next = nullptr;
            for (auto &members : elements_) {
                Element &t = members.front();
                if (t.armed && t.due <= until && (!next || t.due < next->due
                                                  || (t.due == next->due && t.armedSeq < next->armedSeq)))
                    next = &t;
            }
            if (!next || ended_)
                break;
            now_ = next->due;
            next->armed = false;
            if (next->handler)
                next->handler(-1);
        }
        now_ = until;
    }

private:
    std::vector<std::vector<Element>> elements_;
    std::int64_t now_ = 0;
    std::int64_t seq_ = 0;
    bool ended_ = false;
};
