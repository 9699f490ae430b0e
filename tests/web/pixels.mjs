// Reading what the page shows from screenshots: PNG decoding, colours at a
// point, ink in a box, and digits told apart by their shapes.
import zlib from 'node:zlib';

// Decodes an 8-bit RGB or RGBA, non-interlaced PNG (what the browsers'
// screenshots are) into { width, height, rgba }.
export function decodePng(buffer) {
    let offset = 8;
    let width = 0, height = 0, channels = 0;
    const idat = [];
    while (offset < buffer.length) {
        const length = buffer.readUInt32BE(offset);
        const type = buffer.toString('latin1', offset + 4, offset + 8);
        const data = buffer.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR') {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            const depth = data[8], colourType = data[9], interlace = data[12];
            if (depth !== 8 || interlace !== 0 || (colourType !== 2 && colourType !== 6))
                throw new Error(`unexpected PNG: depth ${depth}, colour type ${colourType}, interlace ${interlace}`);
            channels = colourType === 6 ? 4 : 3;
        } else if (type === 'IDAT') {
            idat.push(data);
        } else if (type === 'IEND') {
            break;
        }
        offset += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const rgba = Buffer.alloc(width * height * 4);
    let previous = Buffer.alloc(stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
        for (let i = 0; i < stride; ++i) {
            const a = i >= channels ? line[i - channels] : 0;
            const b = previous[i];
            const c = i >= channels ? previous[i - channels] : 0;
            let add = 0;
            switch (filter) {
            case 0: add = 0; break;
            case 1: add = a; break;
            case 2: add = b; break;
            case 3: add = (a + b) >> 1; break;
            case 4: {
                const p = a + b - c;
                const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: throw new Error(`unknown PNG filter ${filter}`);
            }
            line[i] = (line[i] + add) & 0xff;
        }
        for (let x = 0; x < width; ++x) {
            const o = (y * width + x) * 4;
            rgba[o] = line[x * channels];
            rgba[o + 1] = line[x * channels + 1];
            rgba[o + 2] = line[x * channels + 2];
            rgba[o + 3] = channels === 4 ? line[x * channels + 3] : 255;
        }
        previous = line;
    }
    return { width, height, rgba };
}

export function pixel(image, x, y) {
    const o = (Math.round(y) * image.width + Math.round(x)) * 4;
    return [image.rgba[o], image.rgba[o + 1], image.rgba[o + 2]];
}

export function hex([r, g, b]) {
    return '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
}

export function near(a, b, tolerance = 3) {
    return a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
}

// The bounding box of the ink inside `box` ({x, y, width, height}, in
// image pixels), or null when there is none. Ink: pixels darker than
// `limit`, or where a background colour is given, pixels far from it.
export function inkBox(image, box, limit = 110, background = null) {
    let left = Infinity, top = Infinity, right = -1, bottom = -1;
    for (let y = Math.ceil(box.y); y < Math.floor(box.y + box.height); ++y) {
        for (let x = Math.ceil(box.x); x < Math.floor(box.x + box.width); ++x) {
            const [r, g, b] = pixel(image, x, y);
            const isInk = background
                ? Math.abs(r - background[0]) + Math.abs(g - background[1]) + Math.abs(b - background[2]) > 96
                : (r * 299 + g * 587 + b * 114) / 1000 < limit;
            if (isInk) {
                left = Math.min(left, x);
                right = Math.max(right, x);
                top = Math.min(top, y);
                bottom = Math.max(bottom, y);
            }
        }
    }
    return right < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

const GRID_W = 8, GRID_H = 12;

// The shape of the ink in `box`: the share of dark pixels in each cell of
// a grid laid over the ink's bounding box, and the box's proportions.
export function shape(image, box, limit = 110) {
    const ink = inkBox(image, box, limit);
    if (!ink)
        return null;
    const cells = new Array(GRID_W * GRID_H).fill(0);
    const counts = new Array(GRID_W * GRID_H).fill(0);
    for (let y = ink.y; y < ink.y + ink.height; ++y) {
        for (let x = ink.x; x < ink.x + ink.width; ++x) {
            const cx = Math.min(GRID_W - 1, Math.floor((x - ink.x) * GRID_W / ink.width));
            const cy = Math.min(GRID_H - 1, Math.floor((y - ink.y) * GRID_H / ink.height));
            const [r, g, b] = pixel(image, x, y);
            counts[cy * GRID_W + cx] += 1;
            if ((r * 299 + g * 587 + b * 114) / 1000 < limit)
                cells[cy * GRID_W + cx] += 1;
        }
    }
    return { cells: cells.map((c, i) => (counts[i] ? c / counts[i] : 0)), aspect: ink.width / ink.height };
}

// The digit whose shape in `templates` (digit -> shape) is nearest.
export function nearestDigit(templates, s) {
    let best = null, bestDistance = Infinity;
    for (const [digit, t] of Object.entries(templates)) {
        let d = 0;
        for (let i = 0; i < t.cells.length; ++i)
            d += (t.cells[i] - s.cells[i]) ** 2;
        d += 8 * (Math.log(t.aspect) - Math.log(s.aspect)) ** 2;
        if (d < bestDistance) {
            bestDistance = d;
            best = Number(digit);
        }
    }
    return best;
}

// The part of `image` in `box` (whole pixels: its corner rounded, its size
// rounded so that its far edge is too), as an image of its own.
export function crop(image, box) {
    const x = Math.round(box.x), y = Math.round(box.y);
    const width = Math.min(Math.round(box.x + box.width) - x, image.width - x);
    const height = Math.min(Math.round(box.y + box.height) - y, image.height - y);
    const rgba = Buffer.alloc(width * height * 4);
    for (let row = 0; row < height; ++row)
        image.rgba.copy(rgba, row * width * 4, ((y + row) * image.width + x) * 4, ((y + row) * image.width + x + width) * 4);
    return { width, height, rgba };
}
