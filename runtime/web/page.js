// The page's side of the form (webform.cpp): the window made of the page's
// own elements, the form's operations on them, and the page's clicks and
// timer events handed back to the program.
//
// The page that loads the program gives it, in the module's settings:
//   screen   the element the window opens in;
//   shown()  called when the window shows;
//   ended()  called when the program has ended and its window is gone.
// It starts the program only once the window's face is there, so that the
// window never shows in a stand-in face.

addToLibrary({
    $Page: {
        frame: null,      // the window, frame and caption included
        client: null,     // its client area, which holds the elements
        elements: [],     // [element][index + 1]: the page's element
        timers: [],       // [element]: { due, handle, frame }, due 0 when disarmed
        pointers: [],     // [scale - 1]: { url, hotX, hotY }
        announcer: null,  // a polite live region
        observer: null,
        logotypeObserver: null,
        onShow: null,
        onPageShow: null,
        scale: 1,         // the window's scale on the page
        ratioWatch: null, // the media query that notices a new pixel ratio
        focusFrom: null,  // the focused element an event's handler hid

        css(rgb) {
            return '#' + rgb.toString(16).padStart(6, '0');
        },
        at(element, index) {
            return Page.elements[element][index + 1];
        },
        // The desktop spaces a label's lines by the face's ascent and descent
        // together (Windows metrics; IPA P Gothic: 1802 and 401 of 2048
        // units), rounded up to whole pixels.
        lineHeight(pixels) {
            return Math.ceil(pixels * (1802 + 401) / 2048);
        },
        // A line box of `pitch` pixels sets its baseline half the difference
        // from the face's ascent and descent below the ascent; the padding
        // that puts the first baseline at the ascent, as on the desktop.
        pitchPadding(pixels, pitch) {
            return (pixels * (1802 + 401) / 2048 - pitch) / 2;
        },
        // An element's place, size and text size. Its lines `pitch` px apart
        // where that is given, else the face's own spacing on labels and keys
        // (text boxes and buttons set their one line themselves).
        setBox(e, left, top, width, height, pixels, pitch) {
            const s = e.style;
            s.left = `${left}px`;
            s.top = `${top}px`;
            s.width = `${width}px`;
            s.height = `${height}px`;
            s.fontSize = `${pixels}px`;
            s.paddingTop = pitch > 0 ? `${Page.pitchPadding(pixels, pitch)}px` : '';
            if (pitch > 0)
                s.lineHeight = `${pitch}px`;
            else if (e.localName !== 'input' && !e.classList.contains('button'))
                s.lineHeight = `${Page.lineHeight(pixels)}px`;
        },
        // Asks the program where the window goes in the screen element, and
        // at what scale, for the room the page has now.
        place() {
            const screen = Module['screen'];
            if (!Page.frame || Page.frame.hidden)
                return;
            _romachika_place(Page.frame.offsetWidth, Page.frame.offsetHeight, screen.clientWidth, screen.clientHeight);
        },
        // The hand over the window's own surface: a picture for each pixel
        // ratio where the browser takes a set (sharp at 1, 2 and 3), else
        // the picture at ratio 1.
        cursor() {
            const p = Page.pointers;
            if (!p[0])
                return 'default';
            const spot = `${p[0].hotX} ${p[0].hotY}`;
            const set = p.map((q, i) => `url("${q.url}") ${i + 1}x`).join(', ');
            for (const value of [`image-set(${set}) ${spot}, default`, `-webkit-image-set(${set}) ${spot}, default`]) {
                if (CSS.supports('cursor', value))
                    return value;
            }
            return `url("${p[0].url}") ${spot}, default`;
        },
        // A logotype: its caption drawn as a picture, one line at the top of
        // its box as a label lays it out, sharp at the window's scale and the
        // screen's pixel ratio. A hidden one has no size to draw at: it is
        // drawn when it shows (its size observed, logotypes()).
        drawLogotype(e) {
            const width = e.clientWidth, height = e.clientHeight;
            if (e.hidden || !width || !height)
                return;
            const canvas = e.firstChild;
            const style = getComputedStyle(e);
            const ratio = (devicePixelRatio || 1) * Page.scale;
            canvas.width = Math.round(width * ratio);
            canvas.height = Math.round(height * ratio);
            const c = canvas.getContext('2d');
            c.scale(canvas.width / width, canvas.height / height);
            c.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
            c.fillStyle = style.color;
            const text = e.getAttribute('aria-label');
            const m = c.measureText(text);
            const ascent = m.fontBoundingBoxAscent, descent = m.fontBoundingBoxDescent;
            const x = style.textAlign === 'center' ? (width - m.width) / 2 : 0;
            c.fillText(text, x, (parseFloat(style.lineHeight) - ascent - descent) / 2 + ascent);
        },
        drawLogotypes() {
            for (const e of Page.client?.querySelectorAll('.logotype') ?? [])
                Page.drawLogotype(e);
        },
        // Each logotype is drawn anew whenever its box gets a size (it shows,
        // or the page lays it out anew) and whenever the screen's pixel ratio
        // changes (a window moved to another screen, a zoom); a change of the
        // window's scale draws them in place().
        logotypes() {
            const sized = new ResizeObserver((entries) => {
                for (const entry of entries)
                    Page.drawLogotype(entry.target);
            });
            for (const e of Page.client.querySelectorAll('.logotype'))
                sized.observe(e);
            const watchRatio = () => {
                Page.ratioWatch = matchMedia(`(resolution: ${devicePixelRatio || 1}dppx)`);
                Page.ratioWatch.addEventListener('change', () => {
                    watchRatio();
                    Page.drawLogotypes();
                }, { once: true });
            };
            watchRatio();
            return sized;
        },
        // The page's timers are timed by the clock (performance.now()): a
        // browser's timer only wakes the page, and may come late (Firefox
        // lets the timers of a page nobody touches slip by most of a
        // second) or not at all while the page is hidden or kept in the
        // back-forward cache. A wake-up waits at most wakeMs; from pollMs
        // before its time the page looks in every animation frame whether
        // the time has come, so that the first frame at or after it makes
        // the change and draws it; backstopMs after its time a timer fires
        // without a frame (a hidden page draws none).
        wakeMs: 1000,
        pollMs: 2000,
        backstopMs: 50,
        disarm(t) {
            clearTimeout(t.handle);
            cancelAnimationFrame(t.frame);
            t.handle = t.frame = 0;
        },
        stopTimers() {
            for (const t of Page.timers) {
                if (t) {
                    Page.disarm(t);
                    t.due = 0;
                }
            }
        },
        // A timer's event, once its time has come: never early.
        fire(element) {
            const t = Page.timers[element];
            Page.disarm(t);
            t.due = 0;
            Page.deliver(() => _romachika_timer(element));
        },
        wait(element) {
            const t = Page.timers[element];
            Page.disarm(t);
            const left = t.due - performance.now();
            if (left > Page.pollMs) {
                t.handle = setTimeout(() => Page.wait(element), Math.min(Page.wakeMs, left - Page.pollMs));
                return;
            }
            // A frame's time is when it began: the change is made in the
            // first frame that began at or after the timer's time.
            const inFrame = (frameTime) => {
                t.frame = 0;
                if (frameTime >= t.due)
                    Page.fire(element);
                else
                    t.frame = requestAnimationFrame(inFrame);
            };
            const backstop = () => {
                t.handle = 0;
                const rest = t.due - performance.now();
                if (rest > 0)
                    t.handle = setTimeout(backstop, Math.ceil(rest) + Page.backstopMs);
                else
                    Page.fire(element);
            };
            t.frame = requestAnimationFrame(inFrame);
            t.handle = setTimeout(backstop, Math.max(0, left) + Page.backstopMs);
        },
        // When the page shows again (its tab brought back, or back from the
        // back-forward cache), before its first frame: the timers whose time
        // passed meanwhile fire, in the order of their times, one event at a
        // time; the others wait anew, by the clock.
        catchUp() {
            for (;;) {
                const now = performance.now();
                let next = -1;
                Page.timers.forEach((t, element) => {
                    if (t?.due && t.due <= now && (next < 0 || t.due < Page.timers[next].due))
                        next = element;
                });
                if (next < 0)
                    break;
                Page.fire(next);
            }
            Page.timers.forEach((t, element) => {
                if (t?.due)
                    Page.wait(element);
            });
        },
        // Hands an event to the program. Where its handler hid the element
        // that had the focus (the key a keyboard user answered with, as the
        // keypad goes at the end of a run), the focus goes to the nearest
        // shown element before it in the focus order (Start), else after it,
        // not to the page.
        deliver(event) {
            Page.focusFrom = null;
            event();
            const from = Page.focusFrom;
            Page.focusFrom = null;
            if (!from || !Page.frame)
                return;
            const order = [...Page.client.querySelectorAll('input, button')];
            const at = order.indexOf(from);
            const shown = (e) => !e.hidden;
            const to = order.slice(0, at).reverse().find(shown) ?? order.slice(at + 1).find(shown);
            to?.focus({ preventScroll: true });
        },
    },

    romachika_page_window__deps: ['$Page'],
    romachika_page_window: (name, caption, width, height, back) => {
        const frame = document.createElement('section');
        frame.className = 'window';
        frame.hidden = true;
        const title = UTF8ToString(caption);
        frame.setAttribute('aria-label', title);
        const bar = document.createElement('div');
        bar.className = 'title-bar';
        const icon = document.createElement('img');
        icon.className = 'icon';
        // The program's icon is the page's.
        icon.src = document.querySelector('link[rel~="icon"]')?.href ?? '';
        icon.alt = '';
        icon.width = icon.height = 16;
        const text = document.createElement('span');
        text.className = 'caption';
        text.textContent = title;
        // Closing the window ends the program as Quit does. Like a desktop's
        // close box it takes no part in the Tab order.
        const close = document.createElement('button');
        close.type = 'button';
        close.className = 'close';
        close.tabIndex = -1;
        close.setAttribute('aria-label', '閉じる');
        close.title = '閉じる';
        close.addEventListener('click', () => _romachika_close());
        bar.append(icon, text, close);
        const client = document.createElement('div');
        client.className = 'client';
        client.id = UTF8ToString(name);
        client.style.width = `${width}px`;
        client.style.height = `${height}px`;
        client.style.background = Page.css(back);
        // A press on anything but a key comes between two presses on a key,
        // which are then two clicks, not a double click.
        client.addEventListener('pointerdown', (event) => {
            if (event.button === 0 && !event.target.closest('.key'))
                _romachika_press(-1, -1, event.timeStamp);
        }, true);
        const announcer = document.createElement('div');
        announcer.className = 'announcer';
        announcer.setAttribute('role', 'status');
        announcer.setAttribute('aria-live', 'polite');
        frame.append(bar, client, announcer);
        Module['screen'].append(frame);
        Page.frame = frame;
        Page.client = client;
        Page.announcer = announcer;
    },

    romachika_page_pointer__deps: ['$Page'],
    romachika_page_pointer: (scale, rgba, width, height, hotX, hotY) => {
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const image = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)), width, height);
        canvas.getContext('2d').putImageData(image, 0, 0);
        // The hot spot in CSS pixels, as a cursor's coordinates are given.
        Page.pointers[scale - 1] = { url: canvas.toDataURL('image/png'), hotX: Math.floor(hotX / scale),
                                     hotY: Math.floor(hotY / scale) };
        Page.client.style.cursor = Page.cursor();
    },

    romachika_page_element__deps: ['$Page'],
    romachika_page_element: (element, index, kind, left, top, width, height, name, text, pixels, pitch, bold, back,
                             fore, centred, visible, accessibleName) => {
        const tags = ['div', 'input', 'button', 'button', 'div'];
        const e = document.createElement(tags[kind]);
        e.className = ['label', 'textbox', 'button', 'key', 'label logotype'][kind];
        const base = UTF8ToString(name);
        e.dataset.name = index < 0 ? base : `${base}(${index})`;
        Page.setBox(e, left, top, width, height, pixels, pitch);
        const s = e.style;
        if (bold)
            s.fontWeight = 'bold';
        s.textAlign = centred ? 'center' : 'left';
        if (back >= 0)
            s.backgroundColor = Page.css(back);
        if (fore >= 0)
            s.color = Page.css(fore);
        const caption = UTF8ToString(text);
        const spoken = UTF8ToString(accessibleName);
        if (kind === 1) {
            e.type = 'text';
            e.value = caption;
            e.setAttribute('aria-label', spoken);
            e.spellcheck = false;
            e.setAttribute('autocapitalize', 'off');
            e.setAttribute('autocorrect', 'off');
        } else if (kind === 4) {
            // The program's name in its own colours, which need not meet
            // the contrast text must: a picture of the name, named by it.
            e.setAttribute('role', 'img');
            e.setAttribute('aria-label', caption);
            e.append(document.createElement('canvas'));
        } else {
            e.textContent = caption;
        }
        if (kind === 2 || kind === 3) {
            e.type = 'button';
            if (spoken && spoken !== caption)
                e.setAttribute('aria-label', spoken);
        }
        if (kind === 3) {
            // A key is a label on the desktop: a press leaves the focus where
            // it was, and a pointer's press may be a double click's second,
            // which is no click. From the keyboard (a click without a
            // pointer, detail 0) every press counts.
            let single = true;
            const noFocus = (event) => event.preventDefault();
            e.addEventListener('mousedown', noFocus);
            e.addEventListener('pointerdown', (event) => {
                if (event.button === 0)
                    single = _romachika_press(element, index, event.timeStamp) !== 0;
            });
            e.addEventListener('click', (event) => {
                const counts = event.detail === 0 || single;
                single = true;
                if (counts)
                    Page.deliver(() => _romachika_click(element, index));
            });
        } else if (kind === 2) {
            e.addEventListener('click', () => Page.deliver(() => _romachika_click(element, -1)));
        }
        e.hidden = !visible;
        (Page.elements[element] ||= [])[index + 1] = e;
        Page.client.append(e);
    },

    romachika_page_set_text__deps: ['$Page'],
    romachika_page_set_text: (element, index, text) => {
        const e = Page.at(element, index);
        const value = UTF8ToString(text);
        if (e.localName === 'input') {
            e.value = value;
        } else if (e.classList.contains('logotype')) {
            e.setAttribute('aria-label', value);
            Page.drawLogotype(e);
        } else {
            e.textContent = value;
        }
    },

    romachika_page_text__deps: ['$Page', '$stringToNewUTF8'],
    romachika_page_text: (element, index) => {
        const e = Page.at(element, index);
        return stringToNewUTF8(e.localName === 'input' ? e.value
                               : e.classList.contains('logotype') ? e.getAttribute('aria-label') : e.textContent);
    },

    romachika_page_set_colours__deps: ['$Page'],
    romachika_page_set_colours: (element, index, back, fore) => {
        const s = Page.at(element, index).style;
        s.backgroundColor = Page.css(back);
        s.color = Page.css(fore);
    },

    romachika_page_set_visible__deps: ['$Page'],
    romachika_page_set_visible: (element, index, visible) => {
        const e = Page.at(element, index);
        if (!visible && e.contains(document.activeElement))
            Page.focusFrom = e;
        e.hidden = !visible;
    },

    // A one-shot delay that never fires early, and whose change is drawn in
    // the first frame at or after its time (Page.wait).
    romachika_page_arm__deps: ['$Page'],
    romachika_page_arm: (element, ms) => {
        const t = Page.timers[element] ||= { due: 0, handle: 0, frame: 0 };
        t.due = performance.now() + ms;
        Page.wait(element);
    },

    romachika_page_disarm__deps: ['$Page'],
    romachika_page_disarm: (element) => {
        const t = Page.timers[element];
        if (t) {
            Page.disarm(t);
            t.due = 0;
        }
    },

    romachika_page_announce__deps: ['$Page'],
    romachika_page_announce: (text) => {
        Page.announcer.textContent = UTF8ToString(text);
    },

    // Shows the window, placed, with the focus on the given element; keeps
    // it placed as the page's room changes, its logotypes drawn, and its
    // timers on time when the page shows again.
    romachika_page_show__deps: ['$Page'],
    romachika_page_show: (element, index) => {
        Page.frame.hidden = false;
        Page.place();
        Page.at(element, index).focus({ preventScroll: true });
        Page.observer = new ResizeObserver(() => Page.place());
        Page.observer.observe(Module['screen']);
        Page.logotypeObserver = Page.logotypes();
        Page.onShow = () => {
            if (document.visibilityState === 'visible')
                Page.catchUp();
        };
        Page.onPageShow = (event) => {
            if (event.persisted)
                Page.catchUp();
        };
        document.addEventListener('visibilitychange', Page.onShow);
        addEventListener('pageshow', Page.onPageShow);
        Module['shown']?.();
    },

    romachika_page_place__deps: ['$Page'],
    romachika_page_place: (x, y, scale) => {
        const s = Page.frame.style;
        s.left = `${x}px`;
        s.top = `${y}px`;
        s.transform = scale < 1 ? `scale(${scale})` : '';
        if (scale !== Page.scale) {
            Page.scale = scale;
            Page.drawLogotypes();
        }
    },

    romachika_page_end__deps: ['$Page'],
    romachika_page_end: () => {
        Page.stopTimers();
        Page.observer?.disconnect();
        Page.logotypeObserver?.disconnect();
        document.removeEventListener('visibilitychange', Page.onShow);
        removeEventListener('pageshow', Page.onPageShow);
        Page.frame?.remove();
        Page.frame = null;
        Module['ended']?.();
    },

    // Whether the page's pointer is a finger: a touch screen's coarse one.
    romachika_page_touch: () => (matchMedia('(pointer: coarse)').matches ? 1 : 0),

    // Another arrangement of the same window (a phone's): the client area's
    // size, then each element's place and text size.
    romachika_page_client__deps: ['$Page'],
    romachika_page_client: (width, height) => {
        Page.client.style.width = `${width}px`;
        Page.client.style.height = `${height}px`;
    },

    romachika_page_arrange__deps: ['$Page'],
    romachika_page_arrange: (element, index, left, top, width, height, pixels, pitch) => {
        const e = Page.at(element, index);
        Page.setBox(e, left, top, width, height, pixels, pitch);
        // At its new text size now where it shows; a hidden one is drawn when
        // it shows (logotypes()).
        if (e.classList.contains('logotype'))
            Page.drawLogotype(e);
    },

    // The switch under the window between its arrangement for this screen
    // and the window as described, where the screen is one that takes an
    // arrangement; it says what it switches to.
    romachika_page_offer__deps: ['$Page'],
    romachika_page_offer: (offered, arranged) => {
        const b = document.getElementById('arrangement');
        if (!b)
            return;
        if (!b.dataset.bound) {
            b.dataset.bound = '1';
            b.addEventListener('click', () => {
                _romachika_switch_arrangement();
                Page.place();
            });
        }
        b.hidden = !offered;
        b.textContent = arranged ? '元の配置' : 'スマホ用配置';
    },
});
