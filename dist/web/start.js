// Starts the program in the page: checks that it can run here, fetches its
// files (saying in Japanese which one is missing, if one is), hands the
// face to the program, and shows the program's window in #screen. When the
// program ends, the page says so and offers to start it again.
'use strict';

(() => {
    const screenElement = document.getElementById('screen');
    const message = document.getElementById('message');
    const viewport = document.getElementById('viewport');
    // The face's file, named once in the page (about.html tells how to put
    // the original face in its place).
    const faceFile = document.getElementById('face').getAttribute('href');

    // Shows `lines` (one paragraph each) in the message box, with a button
    // that starts the program again when `again` is set.
    function say(lines, again) {
        message.replaceChildren();
        for (const line of [].concat(lines)) {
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
            button.focus();
        }
        message.hidden = false;
        document.body.dataset.state = again ? 'ended' : 'message';
    }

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

    // Offline use and installation; the page works without them.
    if ('serviceWorker' in navigator)
        navigator.serviceWorker.register('sw.js').catch(() => {});

    async function fetchFile(file) {
        let response;
        try {
            response = await fetch(file);
        } catch {
            throw new Missing(file, 0);
        }
        if (!response.ok)
            throw new Missing(file, response.status);
        return response;
    }

    function loadScript(file) {
        return new Promise((resolve, reject) => {
            const script = document.createElement('script');
            script.src = file;
            script.onload = resolve;
            script.onerror = () => reject(new Missing(file, 0));
            document.head.append(script);
        });
    }

    async function compile(file) {
        const response = await fetchFile(file);
        if (typeof WebAssembly.compileStreaming === 'function'
            && response.headers.get('Content-Type') === 'application/wasm')
            return WebAssembly.compileStreaming(response);
        return WebAssembly.compile(await response.arrayBuffer());
    }

    // The program's window, once the program has opened it.
    function windowElement() {
        const host = screenElement.querySelector('#qt-shadow-container');
        return host && host.shadowRoot ? host.shadowRoot.querySelector('.qt-window') : null;
    }

    // The window's caption is drawn by the page, in the page's face.
    function styleCaption() {
        const host = screenElement.querySelector('#qt-shadow-container');
        if (!host || !host.shadowRoot || host.shadowRoot.getElementById('romachika-caption'))
            return;
        const style = document.createElement('style');
        style.id = 'romachika-caption';
        style.textContent = '.title-bar .window-name { font-family: "Romachika Gothic", sans-serif; }';
        host.shadowRoot.append(style);
    }

    // On a screen narrower than the window (a phone), the page is laid out
    // wide enough to hold the whole window where it stands, and the browser
    // scales it to the screen's width; the screen's height is kept in
    // proportion so that nothing is cut off below. Where the window fits,
    // the page keeps the screen's own width.
    let fitted = '';
    function fitToScreen() {
        const win = windowElement();
        if (!win)
            return;
        const area = screenElement.getBoundingClientRect();
        const box = win.getBoundingClientRect();
        const margin = 8;
        const width = Math.max(box.right - area.left, box.width) + margin;
        const height = box.bottom - area.top + (innerHeight - area.height) + margin;
        const ratio = screen.width / screen.height;
        const needed = Math.ceil(Math.max(width, height * ratio));
        const content = needed > screen.width ? `width=${needed}` : 'width=device-width, initial-scale=1';
        if (content !== fitted) {
            fitted = content;
            viewport.setAttribute('content', content);
        }
    }

    function ended() {
        screenElement.hidden = true;
        say(['ロマチカは終了しました。'], true);
    }
    // The program calls this when Quit or the window's close ends it.
    window.romachikaEnded = ended;

    async function start() {
        try {
            const [face, module] = await Promise.all([
                fetchFile(faceFile).then((r) => r.arrayBuffer()),
                compile('romachika.wasm'),
                loadScript('qtloader.js'),
                loadScript('romachika.js'),
            ]);
            await qtLoad({
                preRun: [(instance) => {
                    instance.FS.mkdir('/page');
                    instance.FS.writeFile('/page/face.ttf', new Uint8Array(face));
                }],
                qt: {
                    entryFunction: window.romachika_entry,
                    module: Promise.resolve(module),
                    containerElements: [screenElement],
                    onLoaded: () => {
                        message.hidden = true;
                        document.body.dataset.state = 'running';
                    },
                    onExit: (status) => {
                        if (status.crashed) {
                            screenElement.hidden = true;
                            say(['ロマチカが思わぬ理由で止まりました。', '読み込み直すと、もう一度始められます。'], true);
                        } else {
                            ended();
                        }
                    },
                },
            });
            // main() has opened the window and handed over to the browser.
            styleCaption();
            fitToScreen();
            new ResizeObserver(fitToScreen).observe(screenElement);
            const host = screenElement.querySelector('#qt-shadow-container');
            if (host && host.shadowRoot) {
                new MutationObserver(fitToScreen).observe(host.shadowRoot,
                    { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
            }
        } catch (error) {
            if (error instanceof Missing) {
                const detail = error.status ? `（サーバーの応答: ${error.status}）` : '';
                say([`ファイル「${error.file}」を読み込めませんでした${detail}。`,
                     error.status
                         ? 'このページのフォルダーの中身を、すべて同じ場所に置いてください。'
                         : 'ネットワークにつながっているか、サーバーが動いているかを確かめてから、読み込み直してください。']);
            } else {
                say(['ロマチカを始められませんでした。', String(error && error.message || error)]);
            }
        }
    }

    start();
})();
