// Downloads for the page and its service worker (both carry this file).
//
// A download that goes quiet has failed: no answer within STALL_MS, or a
// body that then stops coming for as long (a network that connects and says
// nothing, a reply cut off without the connection closing). Browsers wait
// for such a download for minutes, or for ever; a user should not.
'use strict';

const STALL_MS = 6000;

// A download that failed: `status` is the server's answer, 0 where none
// came or the body stopped coming.
class DownloadFailed extends Error {
    constructor(url, status) {
        super(`${url}: ${status || 'no answer'}`);
        this.url = url;
        this.status = status;
    }
}

// Fetches `url` (fetch's `init` beside it) whole, reading its body as it
// comes: { response, bytes } (the response's body is read).
async function download(url, init = {}) {
    const abandon = new AbortController();
    let timer = 0;
    const watch = () => {
        clearTimeout(timer);
        timer = setTimeout(() => abandon.abort(), STALL_MS);
    };
    watch();
    try {
        const response = await fetch(url, { ...init, signal: abandon.signal });
        if (!response.ok) {
            abandon.abort();
            throw new DownloadFailed(url, response.status);
        }
        const parts = [];
        let length = 0;
        const reader = response.body.getReader();
        for (;;) {
            watch();
            const { done, value } = await reader.read();
            if (done)
                break;
            parts.push(value);
            length += value.length;
        }
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const part of parts) {
            bytes.set(part, at);
            at += part.length;
        }
        return { response, bytes };
    } catch (error) {
        throw error instanceof DownloadFailed ? error : new DownloadFailed(url, 0);
    } finally {
        clearTimeout(timer);
    }
}
