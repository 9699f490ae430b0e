// The advance's timing as the page draws it, the same way in every browser:
// presses on the keypad with the driver's real pointer events, and the
// page's state read in each animation frame.
//
// "On screen" is judged per frame: a frame runs every animation frame
// callback (the page may make a change in one), then style and layout, then
// delivers resize observations, then paints, with no task in between; so a
// resize observation, which the recorder makes come in every frame, reads
// what that frame draws. Its time is performance.now() at the start of that
// observation. The press is the click event (the release of the button,
// when the program takes the key), at its event.timeStamp: the time the
// browser gives the input, before the page handles it.
//
// Shared by the drivers: each gives { evaluate(fn, ...args), move(x, y),
// press() }: press() is the button down and up again where the pointer is.

import { sleep } from './checks.mjs';

// Installed in the page once the drill runs: records every frame's reading of
// the answer box and the strip, and every press.
export function installRecorder() {
    const box = (name) => document.querySelector(`#Form1 [data-name="${name}"]`);
    const answer = box('Text3');
    const first = box('Text1');
    const second = box('Text2');
    const r = { presses: [], frames: 0, interval: [] };
    window.__advance = r;
    let pending = null;
    let lastFrame = null;
    // Capturing on the window runs before the key's own handlers.
    addEventListener('pointerdown', (event) => {
        r.down = event.timeStamp;
    }, true);
    addEventListener('click', (event) => {
        const key = event.target.closest('[data-name^="Label1("]');
        if (!key)
            return;
        pending = {
            key: key.dataset.name, down: r.down, press: event.timeStamp, handled: performance.now(),
            before: { first: first.value, second: second.value }, answer: null, advance: null, framesBetween: 0,
        };
        r.presses.push(pending);
    }, true);
    // The time the advance is made: the page's timers run through
    // setTimeout and requestAnimationFrame, and the first callback after the
    // answer that leaves the answer box empty is the advance's.
    const ownFrame = window.requestAnimationFrame.bind(window);
    const watch = (own) => function (callback, ...rest) {
        if (typeof callback !== 'function')
            return own.call(this, callback, ...rest);
        return own.call(this, function (...args) {
            const result = callback.apply(this, args);
            const p = pending;
            if (p && p.made === undefined && p.answer !== null && answer.value === '')
                p.made = performance.now();
            return result;
        }, ...rest);
    };
    window.setTimeout = watch(window.setTimeout);
    window.requestAnimationFrame = watch(window.requestAnimationFrame);
    const read = () => {
        const now = performance.now();
        ++r.frames;
        if (lastFrame !== null && r.interval.length < 2000)
            r.interval.push(now - lastFrame);
        lastFrame = now;
        const p = pending;
        if (p && p.answer === null) {
            if (answer.value !== '')
                p.answer = { now, shown: answer.value };
            else if (now > p.handled)
                ++p.framesBetween;
        } else if (p && p.advance === null && answer.value === '') {
            p.advance = { now, first: first.value, second: second.value };
            pending = null;
        }
    };
    // A probe resized in every frame, so that every frame delivers it a
    // resize observation.
    const probe = document.createElement('div');
    probe.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; visibility: hidden;'
        + ' pointer-events: none';
    document.body.append(probe);
    new ResizeObserver(read).observe(probe);
    let wide = false;
    const frame = () => {
        wide = !wide;
        probe.style.width = wide ? '2px' : '1px';
        ownFrame(frame);
    };
    ownFrame(frame);
    return true;
}

// Waits in the page until `count` presses have shown their advance (or
// `limit` ms pass), and returns the presses recorded so far.
export function awaitAdvances(count, limit) {
    return new Promise((resolve) => {
        const end = performance.now() + limit;
        const look = () => {
            const r = window.__advance;
            if (r.presses.filter((p) => p.advance).length >= count || performance.now() > end)
                return resolve(r.presses);
            setTimeout(look, 5);
        };
        look();
    });
}

// The page's drill started, and where each key is (CSS pixels of the
// viewport), with the strip's pair.
export function keypad() {
    const keys = {};
    for (let d = 0; d <= 9; ++d) {
        const r = document.querySelector(`#Form1 [data-name="Label1(${d})"]`).getBoundingClientRect();
        keys[d] = { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    }
    return keys;
}

export function strip() {
    const box = (name) => document.querySelector(`#Form1 [data-name="${name}"]`).value;
    return { first: box('Text1'), second: box('Text2'), answer: box('Text3') };
}

export const PRESSES = 40;

// Presses `PRESSES` keys in the running drill, each once the last one's
// advance is drawn: the pointer moved onto the key, and the button pressed a
// random 20 to 70 ms later, so that the presses fall at every point of the
// frame (a browser hands pointer moves to the page with its frames: a press
// right after the move, or right after the driver hears of the advance,
// falls just after a frame's start). Each key is the
// right answer, unless that is the key pressed just before: a second press
// on the same key within the double-click time is no click, so another key
// is pressed then.
export async function measureAdvance(driver) {
    await driver.evaluate(installRecorder);
    const keys = await driver.evaluate(keypad);
    let last = -1;
    for (let i = 1; i <= PRESSES; ++i) {
        const { first, second } = await driver.evaluate(strip);
        let key = (Number(first) + Number(second)) % 10;
        if (key === last)
            key = (key + 1) % 10;
        last = key;
        await driver.move(keys[key].x, keys[key].y);
        await sleep(20 + Math.random() * 50);
        await driver.press();
        const presses = await driver.evaluate(awaitAdvances, i, 5000);
        if (presses.length !== i || !presses[i - 1].advance)
            throw new Error(`press ${i} (key ${key}): no advance drawn within 5 s`
                            + ` (${presses.length} presses seen: ${JSON.stringify(presses.at(-1))})`);
    }
    const presses = await driver.evaluate(() => window.__advance.presses);
    const interval = await driver.evaluate(() => window.__advance.interval);
    return summarise(presses, interval);
}

function stats(values) {
    const v = values.filter(Number.isFinite).sort((a, b) => a - b);
    return { min: v[0], median: v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2,
             max: v.at(-1), n: v.length };
}

// Checks what each press did (the answer shown was the key's digit; the
// advance moved the strip by one) and gives the figures.
export function summarise(presses, interval) {
    const wrong = [];
    for (const [i, p] of presses.entries()) {
        const digit = p.key.match(/\((\d)\)/)[1];
        if (p.answer.shown !== digit)
            wrong.push(`press ${i + 1}: key ${digit}, the answer box showed "${p.answer.shown}"`);
        if (p.advance.first !== p.before.second)
            wrong.push(`press ${i + 1}: after the advance the strip's first digit is "${p.advance.first}",`
                       + ` the second before was "${p.before.second}"`);
    }
    return {
        answer: stats(presses.map((p) => p.answer.now - p.press)),
        advance: stats(presses.map((p) => p.advance.now - p.press)),
        framesBetween: stats(presses.map((p) => p.framesBetween)),
        handling: stats(presses.map((p) => p.handled - p.press)),
        made: stats(presses.map((p) => p.made - p.press)),
        madeToFrame: stats(presses.map((p) => p.advance.now - p.made)),
        late: presses.filter((p) => p.advance.now - p.press > 117).length,
        downToClick: stats(presses.filter((p) => p.down !== undefined).map((p) => p.press - p.down)),
        frame: stats(interval),
        early: presses.filter((p) => p.advance.now - p.press < 100).length,
        wrong,
    };
}

const ms = (x) => x.toFixed(1);

// The lines printed for one browser.
export function report(name, s) {
    const line = (what, t) => `  ${what.padEnd(44)} min ${ms(t.min)}  median ${ms(t.median)}  max ${ms(t.max)} ms`;
    const out = [
        `${name}: ${s.answer.n} presses`,
        line('press to the frame showing the answer', s.answer),
        line('press to the frame showing the advance', s.advance),
        `  frames begun between the press's handling and the answer's frame: max ${s.framesBetween.max}`
            + ` (0: the next frame)`,
        `  advances drawn earlier than 100 ms: ${s.early}; later than 117 ms: ${s.late}`,
        line('press to the page\'s click handler', s.handling),
        line('press to the advance made (the timer\'s callback)', s.made),
        line('advance made to the frame showing it', s.madeToFrame),
        line('frame interval', s.frame),
    ];
    if (s.downToClick.n)
        out.push(line('button down to release (the driver)', s.downToClick));
    for (const w of s.wrong)
        out.push(`  WRONG ${w}`);
    return out.join('\n');
}
