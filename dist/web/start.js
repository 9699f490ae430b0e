// Starts the program in the page (index.html holds this script): checks
// that it can run here, fetches its three files side by side from the
// release folder the page names (saying in Japanese which one could not be
// had, and why), and hands the program the face and its screen. The program
// shows its window once the face is there. When the program ends, the page
// says so and offers to start it again.
'use strict';

(() => {
    const screenElement = document.getElementById('screen');
    const message = document.getElementById('message');
    const release = `r/${document.documentElement.dataset.release}/`;
    const FACE = 'romachika-gothic.woff2';
    const FAMILY = 'Romachika Gothic';
    // A file whose server has not begun to answer by then is taken for one
    // that cannot be had (a network that connects but never answers), so
    // that the page says so instead of waiting for the browser's own limit.
    const ANSWER_MS = 6000;

    // Shows `lines` (one paragraph each) in the message box, with a button
    // that starts the program again when `again` is set.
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
            button.textContent = 'もう一度始める';
            button.addEventListener('click', () => location.reload());
            message.append(button);
        }
        message.hidden = false;
        message.querySelector('button')?.focus();
        document.body.dataset.state = again ? 'ended' : 'message';
    }

    // A file that could not be had: `status` is the server's answer, 0
    // where no answer came (no network, or no server).
    class Missing extends Error {
        constructor(file, status) {
            super(`${file}: ${status}`);
            this.file = file;
            this.status = status;
        }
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

    // Offline use and installation: the service worker keeps one whole
    // release and starts the page from it; the page works without it. Once
    // the window shows (so that it never competes with the window's files),
    // each visit asks for a newer release, which the worker installs whole
    // in the background for the next visit.
    function keepForOffline() {
        if ('serviceWorker' in navigator) {
            navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })
                .then((registration) => registration.update()).catch(() => {});
        }
    }

    // The page's head asked for these files already (preload); the same
    // requests take those answers.
    async function fetchFile(file) {
        const abandon = new AbortController();
        const timer = setTimeout(() => abandon.abort(), ANSWER_MS);
        let response;
        try {
            response = await fetch(release + file, { credentials: 'same-origin', signal: abandon.signal });
        } catch {
            throw new Missing(file, 0);
        } finally {
            clearTimeout(timer);
        }
        if (!response.ok)
            throw new Missing(file, response.status);
        return response;
    }

    async function compile(response) {
        if (typeof WebAssembly.compileStreaming === 'function'
            && response.headers.get('Content-Type') === 'application/wasm')
            return WebAssembly.compileStreaming(response);
        return WebAssembly.compile(await response.arrayBuffer());
    }

    async function loadFace() {
        const data = await (await fetchFile(FACE)).arrayBuffer();
        const face = new FontFace(FAMILY, data, { display: 'block' });
        await face.load();
        document.fonts.add(face);
    }

    async function start() {
        try {
            const [program, module] = await Promise.all([
                fetchFile('romachika.js').then((r) => r.text()),
                fetchFile('romachika.wasm').then(compile),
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
                    say(['ロマチカは終了しました。'], true);
                },
                onAbort() {
                    screenElement.hidden = true;
                    say(['ロマチカが思わぬ理由で止まりました。', '読み込み直すと、もう一度始められます。'], true);
                },
            });
        } catch (error) {
            if (error instanceof Missing && error.status) {
                say([`ファイル「${error.file}」を読み込めませんでした（サーバーの応答: ${error.status}）。`,
                     'このページのフォルダーの中身を、すべて同じ場所に置いてください。']);
            } else if (error instanceof Missing) {
                say([`ファイル「${error.file}」を読み込めませんでした。`,
                     'ネットワークにつながっているか、サーバーが動いているかを確かめてから、読み込み直してください。']);
            } else {
                say(['ロマチカを始められませんでした。', String(error && error.message || error)]);
            }
        }
    }

    start();
})();
