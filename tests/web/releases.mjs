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
import { serve } from './server.mjs';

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
        }), s);
    }, timeout, 20);
}

// The load ran one release, `release` (a site: { path, version }), whole:
// its window showed, and every file it fetched from a release folder is
// that release's, the program's three among them.
function expectWhole(load, release, what) {
    expect(load.state === 'running', `${what}: the window did not show`);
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
        const names = (await caches.keys()).filter((n) => n.startsWith('romachika-'));
        const counts = {};
        for (const name of names)
            counts[name] = (await (await caches.open(name)).keys()).length;
        const registration = await navigator.serviceWorker.getRegistration();
        return { counts, settled: Boolean(registration?.active && !registration.installing && !registration.waiting),
                 scope: registration?.scope ?? null,
                 urls: names.length ? (await (await caches.open(names[0])).keys()).map((r) => r.url) : [] };
    });
}
function installed(page, release) {
    return until(`release ${release.path} installed`, async () => {
        const s = await stores(page);
        return s.settled && s.counts[release.store] === release.files ? s : null;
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
        return { site, path: p, store: `romachika-${p.slice(2, -1)}`,
                 version: fs.readFileSync(path.join(site, 'index.html'), 'utf8').match(/data-version="([^"]+)"/)[1],
                 files: (worker.match(/^ {4}\['/gm) || []).length };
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

    await check('releases: a first visit runs the release and installs it whole; offline, the page starts from it', async () => {
        await withPage(async (page, url) => {
            expectWhole(await visit(page, url), A, 'the first visit');
            const s = await installed(page, A);
            expectSame(Object.keys(s.counts), [A.store], 'the stores');
            await server.offline(true);
            try {
                expectWhole(await visit(page, url), A, 'offline');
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
            // A's store goes once B has taken over.
            await until("A's store gone", async () => !((await stores(page)).counts[A.store]), 10000, 50);
            expectWhole(await visit(page, url), B, 'the load after B was installed');
        });
    });

    await check('releases: an interrupted update (B\'s program answers 500, then the connection breaks, then other bytes come): every load runs A whole; B once the server is healthy', async () => {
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
                    expectSame(Object.keys((await stores(page)).counts), [A.store], `the stores after the failed install (${fault})`);
                } finally {
                    server.broken.clear();
                    server.failing.clear();
                }
            }
            if (!healthy)
                return;
            await visitToFind(page, url, server, A, 'the load that installs B');
            await installed(page, B);
            expectWhole(await visit(page, url), B, 'the load after B was installed');
        });
        const last = BROKEN_CONNECTION_LAST[engine.name];
        if (!last)
            return interrupted(['error', 'reset', 'other bytes'], true);
        console.log(`  the broken connection in a context of its own, its last load (${last})`);
        await interrupted(['error', 'other bytes'], true);
        await interrupted(['reset'], false);
    });

    await check('releases: served from a sub-folder: online, offline and after an update', async () => {
        const folder = await serve(A.site, { prefix: '/some/folder/' });
        try {
            const context = await engine.newContext();
            const page = await context.newPage();
            try {
                expectWhole(await visit(page, folder.url), A, 'online');
                const s = await installed(page, A);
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
                await installed(page, B);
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
