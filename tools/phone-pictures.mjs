// Makes the pictures of the page on a phone that docs/web.md shows, from the
// real page in Chromium's phone emulation (touch, a phone's user agent), at
// a pixel ratio of 2: the window arranged for a phone held upright, during a
// run (three pairs answered by taps), and turned, after a run of those
// three.
//   node tools/phone-pictures.mjs SITE OUT_DIR
// SITE: the page's folder (build-web/romachika-1.00-web); WEB_TOOLS: the
// node_modules folder with puppeteer-core (scripts/web-tools). Run it in the
// Debian 13 root, as the page's checks run:
//   scripts/in-debian13 sh -c 'WEB_TOOLS=$(scripts/web-tools) node tools/phone-pictures.mjs build-web/romachika-1.00-web docs'
// Writes OUT_DIR/phone-upright.png and OUT_DIR/phone-turned.png.
import path from 'node:path';

import { until } from '../tests/web/checks.mjs';
import { launch } from '../tests/web/engines.mjs';
import { serve } from '../tests/web/server.mjs';

const [site, out] = process.argv.slice(2).map((a) => path.resolve(a));
if (!site || !out) {
    console.error('usage: node tools/phone-pictures.mjs SITE OUT_DIR');
    process.exit(2);
}
const server = await serve(site);
const engine = await launch('chromium', { tools: process.env.WEB_TOOLS });

const box = (page, name) => page.evaluate((n) => {
    const r = document.querySelector(`#screen [data-name="${n}"]`).getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}, name);
const text = (page, name) => page.evaluate((n) => document.querySelector(`#screen [data-name="${n}"]`).value, name);

async function phone(width, height) {
    const context = await engine.newContext();
    const page = await context.newPage();
    await page.raw.emulate({
        userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Mobile Safari/537.36',
        viewport: { width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: width > height },
    });
    await page.goto(server.origin);
    await until('the window', () => page.evaluate(() => document.body.dataset.state === 'running'
        && document.querySelector('#screen .client').offsetWidth !== 491), 60000, 100);
    return { context, page };
}

// Start, then three pairs answered right.
async function answerThree(page) {
    const tap = async (name) => { const c = await box(page, name); await page.touchscreen.tap(c.x, c.y); };
    await tap('Command1');
    await until('digits', async () => (await text(page, 'Text1')) !== '', 5000, 50);
    for (let i = 0; i < 3; ++i) {
        const sum = (Number(await text(page, 'Text1')) + Number(await text(page, 'Text2'))) % 10;
        await tap(`Label1(${sum})`);
        await until('the advance', async () => (await text(page, 'Text7')) === String(sum)
            && (await text(page, 'Text3')) === '', 5000, 20);
        await new Promise((resolve) => setTimeout(resolve, 600));
    }
}

{
    const { context, page } = await phone(390, 844);
    await answerThree(page);
    await page.evaluate(() => document.activeElement?.blur());
    await page.screenshot({ path: path.join(out, 'phone-upright.png') });
    await context.close();
}
{
    const { context, page } = await phone(844, 390);
    await answerThree(page);
    await until('the end of the run', () => page.evaluate(() =>
        !document.querySelector('#screen [data-name="Label3"]').hidden), 75000, 500);
    await page.evaluate(() => document.activeElement?.blur());
    await page.screenshot({ path: path.join(out, 'phone-turned.png') });
    await context.close();
}
await engine.close();
server.close();
