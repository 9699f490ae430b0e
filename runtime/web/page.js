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
        timers: [],       // [element]: { handle }
        pointers: [],     // [scale - 1]: { url, hotX, hotY }
        announcer: null,  // a polite live region
        observer: null,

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
        // Asks the program where the window goes in the screen element, and
        // at what scale, for the room the page has now.
        place() {
            const screen = Module['screen'];
            if (!Page.frame || Page.frame.hidden)
                return;
            for (const e of Page.client.querySelectorAll('.logotype'))
                Page.drawLogotype(e);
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
        // its box as a label lays it out, sharp at the screen's pixel ratio.
        drawLogotype(e) {
            const canvas = e.firstChild;
            const style = getComputedStyle(e);
            const ratio = devicePixelRatio || 1;
            const width = e.clientWidth, height = e.clientHeight;
            canvas.width = Math.round(width * ratio);
            canvas.height = Math.round(height * ratio);
            const c = canvas.getContext('2d');
            c.scale(ratio, ratio);
            c.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
            c.fillStyle = style.color;
            const text = e.getAttribute('aria-label');
            const m = c.measureText(text);
            const ascent = m.fontBoundingBoxAscent, descent = m.fontBoundingBoxDescent;
            const x = style.textAlign === 'center' ? (width - m.width) / 2 : 0;
            c.fillText(text, x, (parseFloat(style.lineHeight) - ascent - descent) / 2 + ascent);
        },
        // A frame's time at 60 Hz, and how long after its time a timer
        // waits for a frame before it fires without one.
        frameMs: 17,
        backstopMs: 50,
        disarm(t) {
            clearTimeout(t.handle);
            cancelAnimationFrame(t.frame);
            t.handle = t.frame = 0;
        },
        stopTimers() {
            for (const t of Page.timers) {
                if (t)
                    Page.disarm(t);
            }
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
        const s = e.style;
        s.left = `${left}px`;
        s.top = `${top}px`;
        s.width = `${width}px`;
        s.height = `${height}px`;
        s.fontSize = `${pixels}px`;
        if (pitch > 0) {
            s.lineHeight = `${pitch}px`;
            s.paddingTop = `${Page.pitchPadding(pixels, pitch)}px`;
        } else if (kind === 0 || kind === 3 || kind === 4) {
            s.lineHeight = `${Page.lineHeight(pixels)}px`;
        }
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
            e.autocomplete = 'off';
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
                    _romachika_click(element, index);
            });
        } else if (kind === 2) {
            e.addEventListener('click', () => _romachika_click(element, -1));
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
        Page.at(element, index).hidden = !visible;
    },

    // A one-shot delay that never fires early, and whose change is drawn as
    // soon as it may be: from a frame before the time on, each animation
    // frame looks whether the time has come, and the first that finds it
    // has makes the change, which that very frame then draws. The browser's
    // timer, a few frames after the time, stands in where no frame comes (a
    // hidden page draws none); it, too, waits for what remains if it comes
    // early.
    romachika_page_arm__deps: ['$Page'],
    romachika_page_arm: (element, ms) => {
        const t = Page.timers[element] ||= { handle: 0, frame: 0 };
        Page.disarm(t);
        const due = performance.now() + ms;
        const fire = () => {
            Page.disarm(t);
            _romachika_timer(element);
        };
        const inFrame = () => {
            t.frame = 0;
            if (performance.now() >= due)
                fire();
            else
                t.frame = requestAnimationFrame(inFrame);
        };
        const backstop = () => {
            const left = due - performance.now();
            if (left > 0)
                t.handle = setTimeout(backstop, Math.ceil(left));
            else
                fire();
        };
        t.handle = setTimeout(() => {
            t.frame = requestAnimationFrame(inFrame);
            t.handle = setTimeout(backstop, Math.max(0, due - performance.now()) + Page.backstopMs);
        }, Math.max(0, ms - Page.frameMs));
    },

    romachika_page_disarm__deps: ['$Page'],
    romachika_page_disarm: (element) => {
        const t = Page.timers[element];
        if (t)
            Page.disarm(t);
    },

    romachika_page_announce__deps: ['$Page'],
    romachika_page_announce: (text) => {
        Page.announcer.textContent = UTF8ToString(text);
    },

    // Shows the window, placed, with the focus on the given element, and
    // keeps it placed as the page's room changes.
    romachika_page_show__deps: ['$Page'],
    romachika_page_show: (element, index) => {
        Page.frame.hidden = false;
        Page.place();
        Page.at(element, index).focus({ preventScroll: true });
        Page.observer = new ResizeObserver(() => Page.place());
        Page.observer.observe(Module['screen']);
        Module['shown']?.();
    },

    romachika_page_place__deps: ['$Page'],
    romachika_page_place: (x, y, scale) => {
        const s = Page.frame.style;
        s.left = `${x}px`;
        s.top = `${y}px`;
        s.transform = scale < 1 ? `scale(${scale})` : '';
    },

    romachika_page_end__deps: ['$Page'],
    romachika_page_end: () => {
        Page.stopTimers();
        Page.observer?.disconnect();
        Page.frame?.remove();
        Page.frame = null;
        Module['ended']?.();
    },
});
