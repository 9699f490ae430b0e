#include "webform.h"

#include "runtime/contrast.h"
#include "runtime/placement.h"
#include "runtime/pointerpicture.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The page's side (page.js). Colours are 0xRRGGBB, -1 for the platform's
// standard; texts are UTF-8.
extern "C" {
void romachika_page_window(const char *name, const char *caption, int clientWidth, int clientHeight, int back);
void romachika_page_pointer(int scale, const std::uint8_t *rgba, int width, int height, int hotX, int hotY);
void romachika_page_element(int element, int index, int kind, int left, int top, int width, int height,
                            const char *name, const char *text, int fontPixels, int linePixels, int bold, int back,
                            int fore, int centred, int visible, const char *accessibleName);
void romachika_page_set_text(int element, int index, const char *text);
char *romachika_page_text(int element, int index);
void romachika_page_set_colours(int element, int index, int back, int fore);
void romachika_page_set_visible(int element, int index, int visible);
void romachika_page_arm(int element, int ms);
void romachika_page_disarm(int element);
void romachika_page_announce(const char *text);
void romachika_page_show(int element, int index);
void romachika_page_place(int x, int y, double scale);
void romachika_page_end();
int romachika_page_touch();
void romachika_page_client(int width, int height);
void romachika_page_arrange(int element, int index, int left, int top, int width, int height, double textPixels,
                            double linePixels);
void romachika_page_offer(int offered, int arranged);
}

namespace {

// What the page makes of an element.
enum PageKind { PageLabel, PageTextBox, PageButton, PageKey, PageLogotype };

// The one form in the page, which the page's events reach.
WebForm *pageForm = nullptr;

int toRgb(Bgr c)
{
    return int((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
}

// The pointer's size in CSS pixels, as on a desktop that names none.
constexpr int kPointerSize = 32;

// The double-click time, where the page cannot ask the platform for it:
// Windows' standard.
constexpr double kDoubleClickMs = 500;

} // namespace

WebForm::WebForm(const FormDesc &desc)
    : desc_(desc), handlers_(desc.elements.size()), visible_(desc.elements.size())
{
    pageForm = this;
    clientWidth_ = twipsToPixels(desc.clientWidth);
    clientHeight_ = twipsToPixels(desc.clientHeight);
    romachika_page_window(desc.name, desc.caption, twipsToPixels(desc.clientWidth), twipsToPixels(desc.clientHeight),
                          toRgb(desc.back));

    // The pointer picture at a pointer size for screens of pixel ratio 1, 2
    // and 3, drawn from the picture itself so that it is sharp on each.
    const RgbaPicture picture = readXpmPicture(desc.pointerPicture);
    for (int scale = 1; scale <= 3; ++scale) {
        const PointerPicture p = drawPointerPicture(picture, desc.pointerHotX, desc.pointerHotY, kPointerSize * scale);
        if (p.picture.width > 0)
            romachika_page_pointer(scale, p.picture.rgba.data(), p.picture.width, p.picture.height, p.hotX, p.hotY);
    }

    // The page's elements go in focus order, which is also the order in which
    // a screen reader reads them; elements that take no focus follow.
    std::vector<int> order = focusOrder(desc);
    for (int e = 0; e < int(desc.elements.size()); ++e) {
        if (desc.elements[e].tabIndex < 0)
            order.push_back(e);
    }
    for (int e : order) {
        const ElementDesc &row = desc.elements[e];
        if (row.kind == Kind::Timer)
            continue;
        const int back = row.back ? toRgb(*row.back) : -1;
        // A text in the platform's colour on a background of the element's
        // own is black or white, whichever reads better there.
        const int fore = row.fore ? toRgb(*row.fore) : row.back ? toRgb(readableTextOn(*row.back)) : -1;
        auto make = [&](int index, PageKind kind, const char *text, int left, int top, int width, const char *name) {
            romachika_page_element(e, index, kind, twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                                   twipsToPixels(row.height), row.name, text, pointsToPixels(row.font.points),
                                   twipsToPixels(row.font.lineTwips), row.font.bold, back, fore, row.align == Align::Center, row.visible, name);
        };
        if (row.members.empty()) {
            const bool logotype = std::ranges::find(desc.logotypes, e) != desc.logotypes.end();
            const PageKind kind = row.kind == Kind::TextBox ? PageTextBox
                : row.kind == Kind::Button                  ? PageButton
                : logotype                                  ? PageLogotype
                                                            : PageLabel;
            make(-1, kind, row.text, row.left, row.top, row.width, row.accessibleName);
            visible_[e] = {row.visible};
        } else {
            for (const MemberDesc &m : row.members) {
                make(m.index, PageKey, m.caption, m.left, m.top, m.width, m.accessibleName);
                visible_[e].resize(std::max<std::size_t>(visible_[e].size(), m.index + 1));
                visible_[e][m.index] = row.visible;
            }
        }
    }
}

WebForm::~WebForm()
{
    if (pageForm == this)
        pageForm = nullptr;
}

void WebForm::show()
{
    romachika_page_show(focusOrder(desc_).front(), -1);
}

void WebForm::place(int frameWidth, int frameHeight, int areaWidth, int areaHeight)
{
    // The frame's own share (caption, borders) stays whatever the client
    // area's size.
    const int frameX = frameWidth - clientWidth_, frameY = frameHeight - clientHeight_;
    const Room room{double(areaWidth - frameX), double(areaHeight - frameY)};
    const bool offered = romachika_page_touch() && wantsArrangement(desc_, room);
    romachika_page_offer(offered, offered && !describedChosen_);
    if (offered && !describedChosen_) {
        const Arrangement a = arrangeFor(desc_, room);
        arrange(a);
        const int width = a.clientWidth + frameX, height = a.clientHeight + frameY;
        romachika_page_place(std::max(0, (areaWidth - width) / 2), std::max(0, areaHeight - height), 1.0);
        return;
    }
    if (arrangement_)
        arrange(describedArrangement(desc_));
    frameWidth = clientWidth_ + frameX;
    frameHeight = clientHeight_ + frameY;
    // Where the page is smaller than the window (a phone), the whole window
    // is scaled down to fit, so that nothing needs scrolling or zooming.
    const double scale = std::min({1.0, double(areaWidth) / frameWidth, double(areaHeight) / frameHeight});
    const int width = int(std::floor(frameWidth * scale)), height = int(std::floor(frameHeight * scale));
    const PixelPoint at = fitWithin({int(std::lround(twipsToPixels(desc_.left) * scale)),
                                     int(std::lround(twipsToPixels(desc_.top) * scale)), width, height},
                                    {0, 0, areaWidth, areaHeight});
    romachika_page_place(at.x, at.y, scale);
}

void WebForm::arrange(const Arrangement &a)
{
    if (a.desc == arrangement_ && a.scale == arrangementScale_)
        return;
    arrangement_ = a.desc;
    arrangementScale_ = a.scale;
    clientWidth_ = a.clientWidth;
    clientHeight_ = a.clientHeight;
    romachika_page_client(a.clientWidth, a.clientHeight);
    for (const PlacedElement &p : a.places)
        romachika_page_arrange(p.element, p.index, p.left, p.top, p.width, p.height, p.textPixels, p.linePixels);
}

void WebForm::switchArrangement()
{
    describedChosen_ = !describedChosen_;
}

void WebForm::setText(Ctl element, const std::string &text)
{
    romachika_page_set_text(element.element, element.index, text.c_str());
}

std::string WebForm::text(Ctl element) const
{
    char *text = romachika_page_text(element.element, element.index);
    std::string copy(text ? text : "");
    std::free(text);
    return copy;
}

void WebForm::setBackColor(Ctl element, Bgr colour)
{
    const ElementDesc &row = desc_.elements[element.element];
    const int fore = row.fore ? toRgb(*row.fore) : toRgb(readableTextOn(colour));
    romachika_page_set_colours(element.element, element.index, toRgb(colour), fore);
}

void WebForm::setVisible(Ctl element, bool visible)
{
    std::vector<bool> &members = visible_[element.element];
    const std::size_t member = element.index < 0 ? 0 : std::size_t(element.index);
    if (member < members.size() && members[member] == visible)
        return;
    if (member < members.size())
        members[member] = visible;
    romachika_page_set_visible(element.element, element.index, visible);
    if (visible && std::ranges::find(desc_.announced, element.element) != desc_.announced.end())
        shownAnnounced_ = true;
}

void WebForm::armTimer(Ctl timer, int ms)
{
    romachika_page_arm(timer.element, ms);
}

void WebForm::disarmTimer(Ctl timer)
{
    romachika_page_disarm(timer.element);
}

void WebForm::bind(Ctl element, Handler handler)
{
    handlers_.at(element.element) = std::move(handler);
}

bool WebForm::pressed(Ctl key, double atMs)
{
    if (key.element < 0) {
        doubleClicks_.elsewhere();
        return true;
    }
    return !doubleClicks_.isSecond(key.element << 8 | (key.index & 0xFF), std::uint64_t(std::max(0.0, atMs)),
                                   std::uint64_t(kDoubleClickMs));
}

void WebForm::clicked(Ctl element)
{
    dispatch(element);
}

void WebForm::timedOut(Ctl timer)
{
    dispatch(timer);
}

void WebForm::dispatch(Ctl element)
{
    if (ended_)
        return;
    if (const Handler &handler = handlers_[element.element])
        handler(element.index);
    announceShown();
}

// A screen reader hears what a handler showed of the announced elements (a
// run's results and rating), in the description's order, once the handler
// has finished.
void WebForm::announceShown()
{
    if (!shownAnnounced_ || ended_)
        return;
    shownAnnounced_ = false;
    std::string spoken;
    for (int e : desc_.announced) {
        if (visible_[e].empty() || !visible_[e][0])
            continue;
        const std::string t = text(e);
        if (t.empty())
            continue;
        if (!spoken.empty())
            spoken += '\n';
        spoken += t;
    }
    if (!spoken.empty())
        romachika_page_announce(spoken.c_str());
}

void WebForm::end()
{
    // No handler runs from here on, whatever timer the page still has due.
    ended_ = true;
    for (int e = 0; e < int(desc_.elements.size()); ++e) {
        if (desc_.elements[e].kind == Kind::Timer)
            romachika_page_disarm(e);
    }
    romachika_page_end();
}

// The page's events.
extern "C" {

EMSCRIPTEN_KEEPALIVE int romachika_press(int element, int index, double atMs)
{
    return pageForm && pageForm->pressed({element, index}, atMs);
}

EMSCRIPTEN_KEEPALIVE void romachika_click(int element, int index)
{
    if (pageForm)
        pageForm->clicked({element, index});
}

// The window's close box: the program ends as Quit ends it.
EMSCRIPTEN_KEEPALIVE void romachika_close()
{
    if (pageForm)
        pageForm->end();
}

EMSCRIPTEN_KEEPALIVE void romachika_timer(int element)
{
    if (pageForm)
        pageForm->timedOut({element});
}

EMSCRIPTEN_KEEPALIVE void romachika_switch_arrangement()
{
    if (pageForm)
        pageForm->switchArrangement();
}

EMSCRIPTEN_KEEPALIVE void romachika_place(int frameWidth, int frameHeight, int areaWidth, int areaHeight)
{
    if (pageForm)
        pageForm->place(frameWidth, frameHeight, areaWidth, areaHeight);
}

} // extern "C"
