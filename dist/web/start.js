// Starts the program in the page (index.html holds this script, after
// download.js): checks that it can run here, downloads its three files side
// by side from the release folder the page names (saying in Japanese which
// one could not be had, and why), and hands the program the face and its
// screen. The program shows its window once the face is there. When the
// program ends, the page says so and offers to start it again.
'use strict';

(() => {
    const screenElement = document.getElementById('screen');
    const message = document.getElementById('message');
    const release = `r/${document.documentElement.dataset.release}/`;
    const FACE = 'romachika-gothic.woff2';
    const FAMILY = 'Romachika Gothic';
    const TYPES = { js: 'text/javascript', wasm: 'application/wasm', woff2: 'font/woff2' };

    // Shows `lines` (one paragraph each) in the message box, with a button
    // that loads the page again when `again` names it: 'ended' (the program
    // ended) or 'retry' (a download failed).
    function say(lines, again) {
        message.replaceChildren();
        for (const line of lines) {
            const p = document.createElement('p');
            p.textContent = line;
            message.append(p);
        }
        if (again) {
            const button = document.createElement('button');
            button.id = 'again';
            button.type = 'button';
            button.textContent = again === 'ended' ? 'もう一度始める' : 'もう一度読み込む';
            button.addEventListener('click', () => location.reload());
            message.append(button);
        }
        message.hidden = false;
        message.querySelector('button')?.focus();
        document.body.dataset.state = again === 'ended' ? 'ended' : 'message';
    }

    if (location.protocol === 'file:') {
        say(['このページは、ファイルを直接開いても動きません。',
             'フォルダーをWebサーバーに置いて、そのアドレスを開いてください。手元で試すには、フォルダーの中で「python3 -m http.server」を実行し、http://127.0.0.1:8000/ を開きます。']);
        return;
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
        say(['このブラウザーはWebAssemblyに対応していないため、ロマチカを動かせません。',
             'Chrome、Edge、Firefox、Safariなどの新しい版で開いてください。']);
        return;
    }

    // The files this load downloaded, as the service worker's install can
    // take them instead of downloading them again: a store of the page's
    // folder that the worker empties once installed. The worker checks each
    // against its release's digest before it keeps it.
    const HAND_OVER = `romachika ${new URL('./', location.href).pathname} hand-over`;
    const downloaded = [];

    // Offline use and installation: the service worker keeps one whole
    // release and starts the page from it; the page works without it. Once
    // the window shows (so that it never competes with the window's files),
    // the page hands its files over and asks for a newer release, which the
    // worker installs whole in the background for the next visit; a worker
    // that runs the page hears that it showed (it then makes its store whole
    // again if the browser took files from it).
    async function keepForOffline() {
        if (!('serviceWorker' in navigator))
            return;
        const worker = navigator.serviceWorker.controller;
        if (worker) {
            worker.postMessage('shown');
        } else if (typeof caches === 'object') {
            try {
                const store = await caches.open(HAND_OVER);
                await Promise.all(downloaded.map(([url, response]) => store.put(url, response)));
            } catch {
                // The worker downloads them itself.
            }
        }
        navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })
            .then((registration) => registration.update()).catch(() => {});
    }

    async function fetchFile(file) {
        const url = new URL(release + file, location.href).href;
        const { bytes } = await download(url, { credentials: 'same-origin' });
        const type = TYPES[file.slice(file.lastIndexOf('.') + 1)];
        downloaded.push([url, new Response(bytes.slice(), { headers: { 'Content-Type': type } })]);
        return bytes;
    }

    async function loadFace() {
        const face = new FontFace(FAMILY, await fetchFile(FACE), { display: 'block' });
        await face.load();
        document.fonts.add(face);
    }

    async function start() {
        try {
            const [program, module] = await Promise.all([
                fetchFile('romachika.js').then((bytes) => new TextDecoder().decode(bytes)),
                fetchFile('romachika.wasm').then((bytes) => WebAssembly.compile(bytes)),
                loadFace(),
            ]);
            const script = document.createElement('script');
            script.textContent = program;
            document.head.append(script);
            await globalThis.Romachika({
                screen: screenElement,
                instantiateWasm(imports, done) {
                    WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
                    return {};
                },
                shown() {
                    message.hidden = true;
                    document.body.dataset.state = 'running';
                    performance.mark('window-shown');
                    keepForOffline();
                },
                ended() {
                    screenElement.hidden = true;
                    say(['ロマチカは終了しました。'], 'ended');
                },
                onAbort() {
                    screenElement.hidden = true;
                    say(['ロマチカが思わぬ理由で止まりました。', '読み込み直すと、もう一度始められます。'], 'ended');
                },
            });
        } catch (error) {
            const file = error instanceof DownloadFailed && error.url.slice(error.url.lastIndexOf('/') + 1);
            if (file && error.status) {
                say([`ファイル「${file}」を読み込めませんでした（サーバーの応答: ${error.status}）。`,
                     'このページのフォルダーの中身を、すべて同じ場所に置いてください。']);
            } else if (file) {
                say([`ファイル「${file}」を読み込めませんでした。`,
                     'ネットワークにつながっているか、サーバーが動いているかを確かめてから、読み込み直してください。'],
                    'retry');
            } else {
                say(['ロマチカを始められませんでした。', String(error && error.message || error)]);
            }
        }
    }

    start();
})();
