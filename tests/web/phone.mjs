// The window on a phone's touch screen, in Chromium's phone emulation: the
// arrangement for a phone upright and turned, measured on the page's own
// elements (a finger's keys, an eye's digits and texts, nothing overlapping
// or out of view), the switch to the window as described and back, a whole
// run by taps with the phone turned half-way, and the screens that keep the
// window as described.
import { check, expect, expectSame, state, until } from './checks.mjs';

// What a finger and an eye need: keys of 48 px, 8 px apart, Start and Quit
// 48 px high, the strip's and the answer row's digits 32 px, no text under
// 12 px.
const KEY_PX = 48;
const KEY_GAP_PX = 8;
const BUTTON_PX = 48;
const DIGITS_PX = 32;
const TEXT_PX = 12;
const DIGIT_BOXES = ['Text4', 'Text1', 'Text2', 'Text5', 'Text6', 'Text8', 'Text7', 'Text3'];
const KEY_NAMES = [7, 8, 9, 4, 5, 6, 1, 2, 3, 0].map((k) => `Label1(${k})`);
// Neighbouring keys, across and down: [left or upper, right or lower].
const NEIGHBOURS = [[7, 8], [8, 9], [4, 5], [5, 6], [1, 2], [2, 3], [7, 4], [4, 1], [1, 0], [8, 5], [5, 2], [2, 0],
                    [9, 6], [6, 3]].map(([a, b]) => [`Label1(${a})`, `Label1(${b})`]);
const RUN_MS = 60000;
// The notice's parts that begin a line of their own: the date, the contact
// line and the mail address.
const NOTICE_LINES = ['2026年', '連絡先：', 'gallery@'];
const DOUBLE_CLICK_MS = 500;

// Everything the page shows of the window and around it, as the browser
// lays it out: each shown element's box and text size, the window's frame,
// the viewport, whether the page scrolls, and the switch under the window.
function layout(page) {
    return page.evaluate((NOTICE_LINES) => {
        const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
        const frame = document.querySelector('#screen .window');
        const shown = {};
        for (const e of document.querySelectorAll('#screen .client [data-name]')) {
            if (!e.hidden)
                shown[e.dataset.name] = { ...rect(e), font: parseFloat(getComputedStyle(e).fontSize) };
        }
        const link = document.getElementById('arrangement');
        const root = document.scrollingElement;
        // Where the notice's date, contact line and mail address begin, from
        // where its text begins: each should begin a line of its own.
        const notice = document.querySelector('#screen [data-name="Label5"]');
        const texts = [];
        for (const w = document.createTreeWalker(notice, NodeFilter.SHOW_TEXT); w.nextNode();)
            texts.push(w.currentNode);
        const charAt = (node, i) => {
            const r = document.createRange();
            r.setStart(node, i);
            r.setEnd(node, i + 1);
            return r.getClientRects()[0];
        };
        const start = texts.length ? charAt(texts[0], 0) : null;
        const foot = notice.getBoundingClientRect().bottom;
        const noticeLines = NOTICE_LINES.map((word) => {
            const node = texts.find((n) => n.data.includes(word));
            const r = node && start ? charAt(node, node.data.indexOf(word)) : null;
            return { word, left: r ? r.left - start.left : null, top: r ? r.top - start.top : null,
                     below: r ? r.bottom - foot : null };
        });
        return {
            frame: frame && !frame.hidden ? rect(frame) : null,
            client: frame ? rect(frame.querySelector('.client')) : null,
            // The client area's own width, before any scaling: the described
            // window's is 491 px.
            ownWidth: frame ? frame.querySelector('.client').offsetWidth : 0,
            caption: frame ? parseFloat(getComputedStyle(frame.querySelector('.title-bar')).fontSize) : 0,
            shown,
            viewport: { width: visualViewport.width, height: visualViewport.height, scale: visualViewport.scale },
            scrolls: root.scrollWidth > innerWidth || root.scrollHeight > innerHeight,
            link: link && !link.hidden ? { ...rect(link), text: link.textContent, font: parseFloat(getComputedStyle(link).fontSize) }
                : null,
            footer: rect(document.querySelector('footer')),
            noticeLines,
        };
    }, NOTICE_LINES);
}

const right = (b) => b.x + b.width;
const bottom = (b) => b.y + b.height;
const overlap = (a, b) => a.x < right(b) - 0.5 && b.x < right(a) - 0.5 && a.y < bottom(b) - 0.5 && b.y < bottom(a) - 0.5;
const inside = (b, area) => b.x >= area.x - 0.5 && b.y >= area.y - 0.5 && right(b) <= right(area) + 0.5
    && bottom(b) <= bottom(area) + 0.5;
const px = (v) => v.toFixed(1);

// What falls short of a finger's and an eye's needs in a layout, and what
// overlaps or lies out of view: one line each.
function faults(l) {
    const wrong = [];
    const s = l.shown;
    for (const k of KEY_NAMES.filter((n) => s[n])) {
        if (s[k].width < KEY_PX || s[k].height < KEY_PX)
            wrong.push(`${k} ${px(s[k].width)} x ${px(s[k].height)} px`);
    }
    for (const [a, b] of NEIGHBOURS.filter(([a, b]) => s[a] && s[b])) {
        const gap = s[b].y >= bottom(s[a]) ? s[b].y - bottom(s[a]) : s[b].x - right(s[a]);
        if (gap < KEY_GAP_PX)
            wrong.push(`${a} and ${b} ${px(gap)} px apart`);
    }
    if (s['Label1(0)'] && s.Label4 && s.Label4.x - right(s['Label1(0)']) < KEY_GAP_PX)
        wrong.push(`Label1(0) and Label4 ${px(s.Label4.x - right(s['Label1(0)']))} px apart`);
    for (const b of ['Command1', 'Command2']) {
        if (s[b].height < BUTTON_PX)
            wrong.push(`${b} ${px(s[b].height)} px high`);
    }
    for (const d of DIGIT_BOXES) {
        if (s[d].font < DIGITS_PX)
            wrong.push(`${d}'s digits ${px(s[d].font)} px`);
    }
    for (const [name, b] of Object.entries(s)) {
        if (b.font < TEXT_PX)
            wrong.push(`${name}'s text ${px(b.font)} px`);
    }
    wrong.push(...noticeFaults(l));
    if (l.caption < TEXT_PX)
        wrong.push(`the caption's text ${px(l.caption)} px`);
    if (l.link && l.link.font < TEXT_PX)
        wrong.push(`the switch's text ${px(l.link.font)} px`);
    const names = Object.keys(s);
    for (let i = 0; i < names.length; ++i) {
        if (!inside(s[names[i]], l.client))
            wrong.push(`${names[i]} outside the client area`);
        for (let j = i + 1; j < names.length; ++j) {
            if (overlap(s[names[i]], s[names[j]]))
                wrong.push(`${names[i]} overlaps ${names[j]}`);
        }
    }
    const view = { x: 0, y: 0, width: l.viewport.width, height: l.viewport.height };
    if (!inside(l.frame, view))
        wrong.push(`the window ${JSON.stringify(l.frame)} outside the viewport ${l.viewport.width} x ${l.viewport.height}`);
    if (l.link && (!inside(l.link, view) || l.link.y < bottom(l.frame) - 0.5))
        wrong.push(`the switch ${JSON.stringify(l.link)} not under the window or out of view`);
    if (l.scrolls || l.viewport.scale !== 1)
        wrong.push(`the page scrolls or is zoomed (scale ${l.viewport.scale})`);
    return wrong;
}

// The notice's date, contact line and mail address each beginning a line of
// their own, all within the notice's box.
function noticeFaults(l) {
    const wrong = [];
    let above = 0;
    for (const { word, left, top, below } of l.noticeLines) {
        if (left === null || Math.abs(left) > 1 || top <= above)
            wrong.push(`the notice's "${word}" does not begin a line of its own (${left === null ? 'not found' : `at ${px(left)}, ${px(top)} px from the notice's first character`})`);
        else if (below > 0.5)
            wrong.push(`the notice's "${word}" ends ${px(below)} px below its box`);
        above = top ?? above;
    }
    return wrong;
}

function sizes(l) {
    const s = l.shown;
    const keys = KEY_NAMES.filter((n) => s[n]).map((n) => Math.min(s[n].width, s[n].height));
    const gaps = NEIGHBOURS.map(([a, b]) => (s[b].y >= bottom(s[a]) ? s[b].y - bottom(s[a]) : s[b].x - right(s[a])));
    const digits = DIGIT_BOXES.map((d) => s[d].font);
    const texts = Object.values(s).map((b) => b.font);
    return `keys ${px(Math.min(...keys))} px (0: ${px(s['Label1(0)'].width)} x ${px(s['Label1(0)'].height)}), `
        + `${px(Math.min(...gaps))} px apart, Start ${px(s.Command1.height)} px high, Quit ${px(s.Command2.height)}, `
        + `digits ${px(Math.min(...digits))}-${px(Math.max(...digits))} px, smallest text in the window `
        + `${px(Math.min(...texts))} px (caption ${px(l.caption)}, switch ${px(l.link?.font ?? 0)})`;
}

// The page on a phone's screen in phone emulation (ratio 3, touch, a
// phone's user agent), its window shown and laid out for the screen.
async function onPhone(context, width, height, openPage) {
    const page = await context.newPage();
    await page.emulatePhone({ width, height, landscape: width > height });
    await openPage(page);
    return page;
}

// Waits until the window is laid out for a screen of `width` px, in an
// arrangement or as described.
function laidOut(page, width, arranged) {
    return until(`the window laid out for ${width} px ${arranged ? 'in an arrangement' : 'as described'}`, async () => {
        const l = await layout(page);
        if (!l.frame || l.viewport.width !== width)
            return null;
        // An arrangement for the screen's shape: turned from upright, the
        // upright arrangement stays until the page has placed the window
        // anew.
        const shaped = !arranged || (l.client.width > l.client.height) === (width > l.viewport.height);
        return (l.ownWidth !== 491) === arranged && shaped ? l : null;
    }, 10000, 100);
}

const tapOn = (page, b) => page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);

export async function phoneChecks(engine, { openPage, keep }) {
    const arrangements = [
        ['upright', 390, 844],
        ['turned', 844, 390],
    ];
    for (const [name, width, height] of arrangements) {
        await check(`phone ${name} (${width} x ${height}, touch): the window arranged for a thumb, keys ${KEY_PX} px, `
                    + `digits ${DIGITS_PX} px, no text under ${TEXT_PX} px, nothing overlapping or out of view`, async () => {
            const context = await engine.newContext();
            try {
                const page = await onPhone(context, width, height, openPage);
                const l = await laidOut(page, width, true);
                await keep(page, `phone-arranged-${name}`);
                console.log(`  ${name}: ${sizes(l)}`);
                const wrong = faults(l);
                expect(wrong.length === 0, wrong.join('\n    '));
                // The same elements as the window: captions and the keypad's
                // order, which the arrangement keeps.
                const s = l.shown;
                expectSame(KEY_NAMES.filter((k) => s[k]).length, 10, 'keys shown');
                expect(s['Label1(7)'].x < s['Label1(8)'].x && s['Label1(8)'].x < s['Label1(9)'].x
                       && s['Label1(7)'].y < s['Label1(4)'].y && s['Label1(4)'].y < s['Label1(1)'].y
                       && s['Label1(1)'].y < s['Label1(0)'].y, "the keys are not in a numeric keypad's order");
                // Within a thumb's reach: the lower half of an upright screen,
                // the right half of a turned one.
                if (name === 'upright')
                    expect(s['Label1(7)'].y >= height / 2, `the keypad's top at ${px(s['Label1(7)'].y)} px of ${height}`);
                else
                    expect(s['Label1(7)'].x >= width / 2, `the keypad's left at ${px(s['Label1(7)'].x)} px of ${width}`);
                expect(l.link && l.link.text === '元の配置', `the switch under the window: ${JSON.stringify(l.link)}`);
                // The switch: the window as described, scaled to fit, then
                // the arrangement again.
                await tapOn(page, l.link);
                const described = await laidOut(page, width, false);
                expectSame([Math.round(described.client.width / (described.client.height || 1) * 1000)],
                           [Math.round(491 / 565 * 1000)], "the described window's shape");
                expect(described.link?.text === 'スマホ用配置', `the switch: ${JSON.stringify(described.link)}`);
                expect(described.shown['Label1(7)'].width < 44, 'the described window has keys of 44 px here');
                const notice = noticeFaults(described);
                expect(notice.length === 0, `the described window: ${notice.join('; ')}`);
                await keep(page, `phone-described-${name}`);
                await tapOn(page, described.link);
                const again = await laidOut(page, width, true);
                expectSame(again.shown['Label1(5)'], l.shown['Label1(5)'], 'key 5 after switching back');
            } finally {
                await context.close();
            }
        }, { needs: ['phone'] });
    }

    // A notch and a home indicator: the page keeps its window and its line
    // below clear of them (the safe areas, as Chromium emulates them).
    await check('phone with a notch and a home indicator, upright and turned: the window and the switch clear of them, '
                + 'still keys of 48 px', async () => {
        const cases = [
            ['upright', 390, 844, { top: 47, right: 0, bottom: 34, left: 0 }],
            ['turned', 844, 390, { top: 0, right: 47, bottom: 21, left: 47 }],
        ];
        for (const [name, width, height, insets] of cases) {
            const context = await engine.newContext();
            try {
                const page = await context.newPage();
                await page.emulatePhone({ width, height, landscape: width > height });
                await page.cdp('Emulation.setSafeAreaInsetsOverride', { insets });
                await openPage(page);
                const l = await laidOut(page, width, true);
                await keep(page, `phone-safe-areas-${name}`);
                console.log(`  ${name}, safe areas ${JSON.stringify(insets)}: ${sizes(l)}`);
                const wrong = faults(l);
                const safe = { x: insets.left, y: insets.top, width: width - insets.left - insets.right,
                               height: height - insets.top - insets.bottom };
                for (const [what, b] of [['the window', l.frame], ['the line below it', l.footer]]) {
                    if (!inside(b, safe))
                        wrong.push(`${what} ${JSON.stringify(b)} outside the safe area ${JSON.stringify(safe)}`);
                }
                expect(wrong.length === 0, `${name}:\n    ${wrong.join('\n    ')}`);
            } finally {
                await context.close();
            }
        }
    }, { needs: ['phone'] });

    await check('phone: a whole run by taps, the phone turned after a few answers and back for the rest: the right counts', async () => {
        const context = await engine.newContext();
        try {
            const page = await onPhone(context, 390, 844, openPage);
            let l = await laidOut(page, 390, true);
            const texts = (names) => page.evaluate((list) => Object.fromEntries(list.map((n) => {
                const e = document.querySelector(`#screen [data-name="${n}"]`);
                return [n, { text: e.localName === 'input' ? e.value : e.textContent, shown: !e.hidden }];
            })), names);
            await tapOn(page, l.shown.Command1);
            const started = Date.now();
            await until('digits after a tap on Start', async () => (await texts(['Text1'])).Text1.text !== '', 5000, 50);
            let rightCount = 0, wrongCount = 0, lastKey = null, lastAt = 0;
            // Taps the right answer, or a wrong one, and waits for the advance.
            const answer = async (correct) => {
                const t = await texts(['Text1', 'Text2']);
                const sum = (Number(t.Text1.text) + Number(t.Text2.text)) % 10;
                const key = correct ? sum : (sum + 5) % 10;
                const k = `Label1(${key})`;
                if (k === lastKey && Date.now() - lastAt < DOUBLE_CLICK_MS + 100)
                    await new Promise((resolve) => setTimeout(resolve, DOUBLE_CLICK_MS + 100 - (Date.now() - lastAt)));
                l = await layout(page);
                await tapOn(page, l.shown[k]);
                lastKey = k;
                lastAt = Date.now();
                await until('the advance', async () => {
                    const a = await texts(['Text3', 'Text7']);
                    return a.Text3.text === '' && a.Text7.text === String(key);
                }, 5000, 20);
                if (correct)
                    ++rightCount;
                else
                    ++wrongCount;
            };
            for (const correct of [true, true, false, true])
                await answer(correct);
            // Turned during the run: the turned arrangement, the run going on.
            const before = await texts(['Text1', 'Text2', 'Text7', 'Label2']);
            await page.emulatePhone({ width: 844, height: 390, landscape: true });
            l = await laidOut(page, 844, true);
            const wrong = faults(l);
            expect(wrong.length === 0, `turned during the run:\n    ${wrong.join('\n    ')}`);
            expectSame(await texts(['Text1', 'Text2', 'Text7', 'Label2']), before, 'the window turned during the run');
            await keep(page, 'phone-turned-during-a-run');
            for (const correct of [true, false, true])
                await answer(correct);
            await page.emulatePhone({ width: 390, height: 844, landscape: false });
            await laidOut(page, 390, true);
            for (const correct of [true, true])
                await answer(correct);
            expect(Date.now() - started < RUN_MS - 5000, 'the taps took too long on this machine');
            await until('the end of the run', async () => (await texts(['Label3'])).Label3.shown, RUN_MS + 15000, 500);
            const presses = rightCount + wrongCount;
            const t = await texts(['Text9', 'Text10', 'Text11', 'Label2', 'Label1(5)', 'Label4']);
            expectSame([t.Text9.text, t.Text10.text, t.Text11.text], [`計算回数 ${presses}回／分`, `エラー回数 ${wrongCount}回`,
                                                                     `正解回数 ${rightCount}回`], 'the results');
            expect(t.Label2.shown && !t['Label1(5)'].shown && !t.Label4.shown, 'the title shows and the keys do not');
            l = await layout(page);
            const after = faults(l);
            expect(after.length === 0, `after the run:\n    ${after.join('\n    ')}`);
            expect(l.shown.Label3 && inside(l.shown.Label3, l.client), 'the rating is not in the window');
            await keep(page, 'phone-after-a-run');
        } finally {
            await context.close();
        }
    }, { needs: ['phone'] });

    await check('screens that keep the window as described: a computer with a mouse, large or small, a tablet by touch', async () => {
        const context = await engine.newContext();
        try {
            const desk = await context.newPage();
            await desk.setViewport({ width: 1280, height: 800 });
            await openPage(desk);
            const d = await layout(desk);
            expectSame([d.client.width, d.client.height, d.shown['Label1(7)'].width, d.link], [491, 565, 41, null],
                       'a computer: client area, key 7, switch');
            // A computer's window as small as a phone, with a mouse: the
            // window as described, scaled down to fit, as ever.
            await desk.setViewport({ width: 390, height: 844 });
            const small = await laidOut(desk, 390, false);
            expectSame([small.ownWidth, small.link], [491, null], 'a small window on a computer: client area, switch');
            const tablet = await onPhone(context, 820, 1180, openPage);
            const t = await laidOut(tablet, 820, false);
            expectSame([t.client.width, t.client.height, t.link], [491, 565, null], 'a tablet: client area, switch');
        } finally {
            await context.close();
        }
    }, { needs: ['phone'] });
}
