// The page over its releases, against a server that answers as common static
// hosts do (max-age=600, ETags): the service worker's one complete copy of a
// release, a start from it at once whatever the network does, updates that
// never mix two releases, and the page served from a sub-folder. Release A
// is the page as built; release B the same program built with another
// version string (scripts/test-web builds it). Where the network goes away,
// the server does (it refuses connections), so that the page and its
// service worker lose it alike in every engine.
import fs from 'node:fs';
import path from 'node:path';

import { check, expect, expectSame, messageLines, releasePath, sleep, state, until } from './checks.mjs';
import { filesOf, serve } from './server.mjs';

// What a load of the page ran: its state, the version and release its page
// names, the files it fetched from release folders, and when its window
// showed (ms after the navigation began).
function loaded(page, timeout = 30000) {
    return until('the page to start or to say why not', async () => {
        const s = await state(page);
        if (s !== 'running' && s !== 'message')
            return null;
        return page.evaluate((st) => ({
            state: st,
            version: document.documentElement.dataset.version,
            release: document.documentElement.dataset.release,
            fetched: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)
                .filter((p) => p.includes('/r/')),
            shownAt: performance.getEntriesByName('window-shown')[0]?.startTime ?? null,
            manifest: document.querySelector('link[rel=manifest]')?.href ?? null,
        }), s);
    }, timeout, 20);
}

// The load ran one release, `release` (a site: { path, version }), whole:
// its window showed, every file it fetched from a release folder is that
// release's, the program's three among them, and it links that release's
// manifest.
function expectWhole(load, release, what) {
    expect(load.state === 'running', `${what}: the window did not show`);
    expect(new URL(load.manifest ?? 'about:blank').pathname.endsWith(`/${release.path}manifest.webmanifest`),
           `${what}: the manifest linked is ${load.manifest}`);
    expectSame([load.version, `r/${load.release}/`], [release.version, release.path], `${what}: the page's version and release`);
    const others = load.fetched.filter((p) => !p.includes(`/${release.path}`));
    expect(others.length === 0, `${what}: files of another release: ${others.join(', ')}`);
    for (const file of ['romachika.js', 'romachika.wasm', 'romachika-gothic.woff2'])
        expect(load.fetched.some((p) => p.endsWith(`/${release.path}${file}`)), `${what}: ${file} was not fetched`);
}

// The release the page's context keeps: the names of its stores, and
// whether the worker that controls the page is done installing. `release`
// is complete once its store holds every file its worker lists.
async function stores(page) {
    return page.evaluate(async () => {
        // The releases' stores, not the hand-over of a page's downloads to
        // an install, which the worker deletes once installed and again
        // whenever a page shows (seen left over at times in Chromium and
        // Firefox until then).
        const names = (await caches.keys()).filter((n) => n.startsWith('romachika') && !n.endsWith(' hand-over'));
        const counts = {};
        // (Opening a store makes it: one the worker deleted since the
        // listing is not opened.)
        for (const name of names)
            counts[name] = (await caches.has(name)) ? (await (await caches.open(name)).keys()).length : 0;
        const registration = await navigator.serviceWorker.getRegistration();
        return { counts, settled: Boolean(registration?.active && !registration.installing && !registration.waiting),
                 scope: registration?.scope ?? null,
                 urls: names.length ? (await (await caches.open(names[0])).keys()).map((r) => r.url) : [] };
    });
}
// The store of `release` (below) for the copy of the page in `folder`.
const storeOf = (release, folder = '/') => `romachika ${folder} ${release.path.slice(2, -1)}`;
function installed(page, release, folder = '/') {
    return until(`release ${release.path} installed in ${folder}`, async () => {
        const s = await stores(page);
        return s.settled && s.counts[storeOf(release, folder)] === release.files ? s : null;
    }, 30000, 100);
}

// Engines that may make no update check at all for a load, although the page
// asks for one (registration.update() once the window shows): there a load
// meant to find a new release that asked the server nothing is followed by
// one more, which must run the release in use whole too.
const LOADS_WITHOUT_UPDATE_CHECK = {
    webkit: 'WebKitGTK at times fetches no sw.js for the page\'s update()',
};

// Engines that end at the next navigation after a service worker's fetch had
// its connection broken: there the broken connection is put in the way of
// B's install in a context of its own, after the other faults' context, and
// its install's failure is its last load.
const BROKEN_CONNECTION_LAST = {
    webkit: 'WebKitGTK\'s MiniBrowser ends, at times, at the next navigation after a service worker\'s fetch'
        + ' lost its connection, after libsoup\'s "soup_session_feature_request_queued: assertion'
        + ' \'SOUP_IS_SESSION_FEATURE (feature)\' failed", a fault of WebKitGTK\'s network stack',
};

export async function releaseChecks(engine, siteA, siteB) {
    const describe = (site) => {
        const p = releasePath(site);
        const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
        return { site, path: p, store: `romachika / ${p.slice(2, -1)}`,
                 version: fs.readFileSync(path.join(site, 'index.html'), 'utf8').match(/data-version="([^"]+)"/)[1],
                 files: (worker.match(/^ {4}\['/gm) || []).length,
                 // One copy of the release: the page and its release folder
                 // but the PNG icons, which a browser reads when it installs
                 // the page.
                 bytes: filesOf(site).filter((f) => f === 'index.html' || (f.startsWith(p) && !f.endsWith('.png')))
                     .reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0) };
    };
    const A = describe(siteA);
    const B = siteB ? describe(siteB) : null;
    const server = await serve(A.site);

    // A page in a browser context of its own: its own caches, workers and
    // HTTP cache, thrown away after.
    async function withPage(body) {
        server.site = A.site;
        const context = await engine.newContext();
        const page = await context.newPage();
        await page.setViewport({ width: 1280, height: 800 });
        try {
            await body(page, server.url);
        } finally {
            await context.close();
        }
    }
    async function visit(page, url) {
        await page.goto(url);
        return loaded(page);
    }
    // A load meant to find a newer release on `srv`: it runs `release`, the
    // one in use, whole; where the engine may make no update check, a load
    // that asked `srv` nothing is followed by one more.
    async function visitToFind(page, url, srv, release, what) {
        for (let load = 1; ; ++load) {
            const from = srv.served.length;
            const loaded = await visit(page, url).catch((error) => {
                error.message = `${what}, load ${load}: ${error.message}`;
                throw error;
            });
            expectWhole(loaded, release, `${what}, load ${load}`);
            if (load > 1 || !LOADS_WITHOUT_UPDATE_CHECK[engine.name])
                return;
            const asked = await until('the update check', async () =>
                srv.served.slice(from).some((x) => x.name === 'sw.js'), 5000, 50).catch(() => false);
            if (asked)
                return;
            console.log(`  ${what}: the load asked the server nothing; loading once more`
                        + ` (${LOADS_WITHOUT_UPDATE_CHECK[engine.name]})`);
        }
    }

    await check('releases: a first visit runs the release and installs it whole, each file crossing the network about once; offline, the page starts from it, its address with a query too', async () => {
        await withPage(async (page, url) => {
            const from = server.served.length;
            expectWhole(await visit(page, url), A, 'the first visit');
            const s = await installed(page, A);
            expectSame(Object.keys(s.counts), [A.store], 'the stores');
            // The server sends the files as they are; the worker's own
            // script is not counted.
            const bodies = server.served.slice(from).filter((x) => x.name !== 'sw.js');
            const sent = bodies.reduce((sum, x) => sum + x.bytes, 0);
            console.log(`  the first visit: ${(sent / 1000).toFixed(1)} kB of bodies in ${bodies.length} requests, `
                        + `${(sent / A.bytes).toFixed(3)} times one copy (${(A.bytes / 1000).toFixed(1)} kB)`);
            expect(sent <= 1.15 * A.bytes, `the first visit took ${(sent / A.bytes).toFixed(2)} copies: `
                   + bodies.map((x) => `${x.name} ${x.status} ${x.bytes}`).join(', '));
            await server.offline(true);
            try {
                expectWhole(await visit(page, url), A, 'offline');
                expectWhole(await visit(page, url + '?from=mail'), A, 'offline, from an address with a query');
            } finally {
                await server.offline(false);
            }
        });
    });

    await check('releases: a network that connects and never answers (a tunnel): after a visit the window shows within 3 s', async () => {
        await withPage(async (page, url) => {
            await visit(page, url);
            await installed(page, A);
            server.tunnel = true;
            try {
                const started = Date.now();
                const load = await visit(page, url);
                console.log(`  the window showed ${Math.round(load.shownAt)} ms after the navigation began `
                            + `(${Date.now() - started} ms by the test's clock)`);
                expectWhole(load, A, 'in the tunnel');
                expect(load.shownAt < 3000, `the window showed only after ${Math.round(load.shownAt)} ms`);
            } finally {
                server.tunnel = false;
            }
        });
    });

    await check('releases: with nothing installed, a network that stops answering after the page, and no network at all: the page says so in Japanese within seconds', async () => {
        const network = (file) => [`ファイル「${file}」を読み込めませんでした。`,
                                   'ネットワークにつながっているか、サーバーが動いているかを確かめてから、読み込み直してください。'];
        const files = ['romachika.js', 'romachika.wasm', 'romachika-gothic.woff2'];
        await withPage(async (page, url) => {
            for (const f of files)
                server.silent.add(A.path + f);
            try {
                await page.goto(url);
                const load = await loaded(page, 12000);
                const lines = await messageLines(page);
                const said = await page.evaluate(() => performance.now());
                console.log(`  with no answer: said so ${(said / 1000).toFixed(1)} s after the navigation began`);
                expect(load.state === 'message', 'the page does not say why it cannot run');
                const file = files.find((f) => lines[0]?.includes(f));
                expectSame(lines, network(file), 'the message');
            } finally {
                server.silent.clear();
            }
        });
        // The page itself from the browser's HTTP cache (it stays fresh for
        // the server's ten minutes), the program's files nowhere: a visit
        // whose program files were missing, then no network.
        // (The files stay missing throughout, so that no worker installs.)
        await withPage(async (page, url) => {
            for (const f of files)
                server.missing.add(A.path + f);
            try {
                await visit(page, url);
                await server.offline(true);
                // Come to the page from another one: WebKit takes a
                // navigation to the address it shows for a reload, which
                // asks the server again.
                await page.goto('about:blank');
                const load = await visit(page, url);
                const lines = await messageLines(page);
                expect(load.state === 'message', 'offline: the page does not say why it cannot run');
                const file = files.find((f) => lines[0]?.includes(f));
                expectSame(lines, network(file), 'the message offline');
            } finally {
                await server.offline(false);
                server.missing.clear();
            }
        });
    });

    await check('releases: a reload during the first load: the page runs, installs its release and works offline', async () => {
        await withPage(async (page, url) => {
            server.delays.set(A.path + 'romachika.wasm', 1500);
            try {
                await page.navigate(url);
                await until('the first load under way', async () =>
                    server.served.some((s) => s.name === 'index.html' && s.status === 200), 10000, 20);
                await sleep(200);
            } finally {
                server.delays.clear();
            }
            expectWhole(await visit(page, url), A, 'after the reload');
            await installed(page, A);
            await server.offline(true);
            try {
                expectWhole(await visit(page, url), A, 'offline');
            } finally {
                await server.offline(false);
            }
        });
    });

    const NETWORK_LINE = 'ネットワークにつながっているか、サーバーが動いているかを確かめてから、読み込み直してください。';
    // The page's offer to load again, whole: the message and its button.
    async function retryOffer(page, lines, what) {
        expectSame(await messageLines(page), lines, `${what}: the message`);
        const button = await page.evaluate(() => document.querySelector('#message button')?.textContent ?? null);
        expectSame(button, 'もう一度読み込む', `${what}: the button`);
    }

    await check('releases: with nothing installed, a download that stops coming (after its headers, after part of its body) fails: the page says so in Japanese and loads again at its button', async () => {
        const rows = [
            ['the program stops after its headers', 'romachika.js', 0],
            ['the wasm stops after part of its body', 'romachika.wasm', 0.5],
            ['the face stops after part of its body', 'romachika-gothic.woff2', 0.3],
        ];
        for (const [name, file, part] of rows) {
            await withPage(async (page, url) => {
                server.stalled.set(A.path + file, part);
                try {
                    await page.goto(url);
                    const load = await loaded(page, 20000);
                    const said = await page.evaluate(() => performance.now());
                    console.log(`  ${name}: said so ${(said / 1000).toFixed(1)} s after the navigation began`);
                    expect(load.state === 'message', `${name}: the page does not say why it cannot run`);
                    await retryOffer(page, [`ファイル「${file}」を読み込めませんでした。`, NETWORK_LINE], name);
                } finally {
                    server.stalled.clear();
                }
                await page.click('#again');
                await until(`${name}: the load again`, async () => (await state(page)) !== 'message', 10000, 50);
                expectWhole(await loaded(page), A, `${name}: loaded again`);
            });
        }
    });

    await check('releases: a reload while the first install\'s download gets no answer or stops coming: the reload runs the release at once; the release is installed at a later visit', async () => {
        // The file is not kept in the HTTP cache (nor the page, which the
        // server changes), and the page hands the worker nothing (its Cache
        // API opens no store), so that the worker asks the server for the
        // file; only the worker's requests are held.
        const rows = [['the page, no answer', 'index.html', (f) => server.silent.add(f)],
                      ['the program, no answer', A.path + 'romachika.wasm', (f) => server.silent.add(f)],
                      ['the program, stopped coming', A.path + 'romachika.wasm', (f) => server.stalled.set(f, 0.5)]];
        for (const [name, file, hold] of rows) {
            await withPage(async (page, url) => {
                server.uncached.add(file).add('index.html');
                server.inject = 'CacheStorage.prototype.open = () => Promise.reject(new TypeError("no store"));';
                hold(`${file} from sw.js`);
                const from = server.served.length;
                try {
                    expectWhole(await visit(page, url), A, `${name}: the first visit`);
                    await until(`${name}: the install's request`, async () =>
                        server.served.slice(from).some((x) => x.name === file && x.status !== 200), 10000, 50);
                    const started = Date.now();
                    expectWhole(await visit(page, url), A, `${name}: the reload`);
                    console.log(`  ${name}: the reload ran in ${Date.now() - started} ms`);
                    expect(Date.now() - started < 5000, `${name}: the reload took ${Date.now() - started} ms`);
                } finally {
                    server.silent.clear();
                    server.stalled.clear();
                    server.inject = null;
                }
                try {
                    await until(`${name}: the install to end`, async () => !(await page.evaluate(async () =>
                        Boolean((await navigator.serviceWorker.getRegistration())?.installing))), 20000, 100);
                    await visit(page, url);
                    await installed(page, A);
                } finally {
                    server.uncached.clear();
                }
            });
        }
    });

    await check('releases: a store the browser emptied (whole, or of one file): offline the page says so in Japanese; the next visit with a network fills it again', async () => {
        const fallback = ['ロマチカを開けませんでした。',
                          'この端末に保存したロマチカが使えない状態で、ネットワークにもつながっていません。ネットワークにつながってから、読み込み直してください。'];
        // The page is not kept in the HTTP cache, as after days without a
        // visit.
        const rows = [['the whole store', null], ['the program', A.path + 'romachika.wasm']];
        for (const [name, file] of rows) {
            server.uncached.add('index.html');
            await withPage(async (page, url) => {
                await visit(page, url);
                await installed(page, A);
                await page.evaluate(async (store, u) => {
                    if (u)
                        await (await caches.open(store)).delete(new URL(u, location.href).href);
                    else
                        await caches.delete(store);
                }, A.store, file);
                await server.offline(true);
                try {
                    const load = await visit(page, url);
                    expect(load.state === 'message', `${name}: offline, the page does not say why it cannot run`);
                    await retryOffer(page, fallback, `${name}: offline`);
                } finally {
                    await server.offline(false);
                }
                expectWhole(await visit(page, url), A, `${name}: online again`);
                await installed(page, A);
                await server.offline(true);
                try {
                    expectWhole(await visit(page, url), A, `${name}: offline after the visit`);
                } finally {
                    await server.offline(false);
                    server.uncached.clear();
                }
            });
        }
    });

    await check('releases: two copies of the page on one host (/x/ and /y/) keep a store each', async () => {
        const host = await serve(A.site, { prefix: ['/x/', '/y/'] });
        const context = await engine.newContext();
        try {
            const page = await context.newPage();
            const [x, y] = [host.origin + 'x/', host.origin + 'y/'];
            expectWhole(await visit(page, x), A, '/x/');
            await installed(page, A, '/x/');
            expectWhole(await visit(page, y), A, '/y/');
            await installed(page, A, '/y/');
            expectSame(Object.keys((await stores(page)).counts).sort(), [storeOf(A, '/x/'), storeOf(A, '/y/')], 'the stores');
            await host.offline(true);
            expectWhole(await visit(page, x), A, '/x/ offline');
            expectWhole(await visit(page, y), A, '/y/ offline');
        } finally {
            await context.close();
            host.close();
        }
    });

    if (!B) {
        console.log(`SKIP ${engine.name}: releases: updates: no second release was built`);
        return server.close();
    }

    await check('releases: an update from A to B: each load runs one release whole; B from the first load after its install', async () => {
        await withPage(async (page, url) => {
            await visit(page, url);
            await installed(page, A);
            server.site = B.site;
            await visitToFind(page, url, server, A, 'the load that finds B on the server');
            await installed(page, B);
            expectWhole(await visit(page, url), B, 'the load after B was installed');
            // A's store goes once no page runs A.
            await until("A's store gone", async () => !((await stores(page)).counts[A.store]), 10000, 50);
        });
    });

    await check('releases: a tab that runs A after B took over keeps A\'s about page, icon and licences, online and offline; A\'s store goes with the last tab that runs A', async () => {
        const context = await engine.newContext();
        try {
            server.site = A.site;
            const first = await context.newPage();
            await visit(first, server.url);
            await installed(first, A);
            const second = await context.newPage();
            expectWhole(await visit(second, server.url), A, 'the second tab');
            server.site = B.site;
            await visitToFind(second, server.url, server, A, 'the second tab, finding B');
            await installed(second, B);
            expectWhole(await visit(second, server.url), B, 'the second tab after B was installed');
            const files = ['about.html', 'icon.svg', 'licenses/romachika-copyright.txt'];
            const wanted = files.map((f) => fs.readFileSync(path.join(A.site, A.path, f), 'latin1'));
            // What the first tab's page gets for its own links (bytes as
            // latin1 text, to compare with the files).
            const links = () => first.evaluate(async (base, names) => Promise.all(names.map(async (n) => {
                const response = await fetch(base + n);
                return response.ok ? [...new Uint8Array(await response.arrayBuffer())].map((b) => String.fromCharCode(b)).join('')
                                   : `(${response.status})`;
            })), A.path, files);
            expectSame((await links()).map((t, i) => t === wanted[i]), files.map(() => true), `online: ${files.join(', ')} are A's`);
            await server.offline(true);
            try {
                expectSame((await links()).map((t, i) => t === wanted[i]), files.map(() => true), `offline: ${files.join(', ')} are A's`);
            } finally {
                await server.offline(false);
            }
            expect((await stores(second)).counts[A.store], "A's store went while a tab runs A");
            await first.close();
            expectWhole(await visit(second, server.url), B, 'the second tab, with the first one closed');
            await until("A's store gone", async () => !((await stores(second)).counts[A.store]), 10000, 50);
        } finally {
            await context.close();
        }
    }, { needs: ['tabs'] });

    await check('releases: an interrupted update (B\'s program answers 500, then the connection breaks, then other bytes come, then its download stops coming): every load runs A whole; B at the next visit once the server is healthy', async () => {
        const wasm = B.path + 'romachika.wasm';
        // The faults, in turn, each in the way of B's install from a page
        // that runs A; `healthy`: then B from the server as it is.
        const interrupted = (faults, healthy) => withPage(async (page, url) => {
            await visit(page, url);
            await installed(page, A);
            server.site = B.site;
            for (const fault of faults) {
                const seen = server.served.length;
                if (fault === 'reset')
                    server.broken.add(wasm);
                else if (fault === 'stalled')
                    server.stalled.set(wasm, 0.5);
                else
                    server.failing.set(wasm, fault);
                try {
                    await visitToFind(page, url, server, A, `with B's program failing (${fault})`);
                    await until(`B's install to fail (${fault})`, async () => {
                        const tried = server.served.slice(seen).some((s) => s.name === wasm);
                        return tried && (await stores(page)).settled;
                    }, 30000, 100).catch((error) => {
                        const asked = server.served.slice(seen).map((s) => `${s.name} ${s.status}`).join(', ');
                        throw new Error(`${error.message}; the server answered since the visit: ${asked}`);
                    });
                    if (fault === 'stalled') {
                        const at = server.served.slice(seen).find((s) => s.name === wasm).at;
                        console.log(`  the install failed ${((Date.now() - at) / 1000).toFixed(1)} s after B's program`
                                    + ' stopped coming (or sooner: the test looks every 0.1 s)');
                    }
                    expectSame(Object.keys((await stores(page)).counts), [A.store], `the stores after the failed install (${fault})`);
                } finally {
                    server.broken.clear();
                    server.failing.clear();
                    server.stalled.clear();
                }
            }
            if (!healthy)
                return;
            const healed = Date.now();
            await visitToFind(page, url, server, A, 'the load that installs B');
            await installed(page, B);
            console.log(`  B installed ${((Date.now() - healed) / 1000).toFixed(1)} s after the server was healthy`);
            expectWhole(await visit(page, url), B, 'the load after B was installed');
        });
        const last = BROKEN_CONNECTION_LAST[engine.name];
        if (!last)
            return interrupted(['error', 'reset', 'other bytes', 'stalled'], true);
        console.log(`  the broken connection and the stopped download each in a context of its own, its last load (${last})`);
        await interrupted(['error', 'other bytes'], true);
        await interrupted(['reset'], false);
        await interrupted(['stalled'], false);
    });

    await check('releases: served from a sub-folder: online, offline and after an update; its manifest is the folder\'s', async () => {
        const folder = await serve(A.site, { prefix: '/some/folder/' });
        try {
            const context = await engine.newContext();
            const page = await context.newPage();
            try {
                const online = await visit(page, folder.url);
                expectWhole(online, A, 'online');
                // The manifest names the folder as the installed page's
                // start and scope.
                const manifest = await page.evaluate(async (u) => (await fetch(u)).json(), online.manifest);
                expectSame([new URL(manifest.start_url, online.manifest).href, new URL(manifest.scope, online.manifest).href],
                           [folder.url, folder.url], "the manifest's start and scope");
                const s = await installed(page, A, '/some/folder/');
                expect(s.scope === folder.url, `the worker's scope: ${s.scope}`);
                const outside = s.urls.filter((u) => !u.startsWith(folder.url));
                expect(outside.length === 0, `stored outside the folder: ${outside.join(', ')}`);
                await folder.offline(true);
                try {
                    expectWhole(await visit(page, folder.url), A, 'offline');
                } finally {
                    await folder.offline(false);
                }
                folder.site = B.site;
                await visitToFind(page, folder.url, folder, A, 'the load that finds B');
                await installed(page, B, '/some/folder/');
                expectWhole(await visit(page, folder.url), B, 'after the update');
            } finally {
                await context.close();
            }
        } finally {
            folder.close();
        }
    });

    server.close();
}
