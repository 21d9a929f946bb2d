// Draws the two raster pictures of the page into public/:
//   icon.png    512 x 512, RGBA: the product icon
//   splash.png  1672 x 941, RGB: the picture of the splash window
// Shapes are signed distance functions, so edges come out anti-aliased
// without a graphics library. Run: npm run images
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const publicDir = new URL("../public/", import.meta.url);

// ---------------------------------------------------------------- PNG writer

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const out = Buffer.alloc(body.length + 8);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc32(body), body.length + 4);
  return out;
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Each row takes the filter with the smallest sum of magnitudes, the usual heuristic.
function filterRows(pixels, width, height, channels) {
  const stride = width * channels;
  const out = Buffer.alloc((stride + 1) * height);
  const candidate = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const row = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    let best = null;
    let bestScore = Infinity;
    let bestType = 0;
    for (let type = 0; type < 5; type++) {
      let score = 0;
      for (let i = 0; i < stride; i++) {
        const a = i >= channels ? row[i - channels] : 0;
        const b = prev[i];
        const c = i >= channels ? prev[i - channels] : 0;
        const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][type];
        const v = (row[i] - predictor) & 0xff;
        candidate[i] = v;
        score += v < 128 ? v : 256 - v;
      }
      if (score < bestScore) {
        bestScore = score;
        bestType = type;
        best = Buffer.from(candidate);
      }
    }
    out[y * (stride + 1)] = bestType;
    best.copy(out, y * (stride + 1) + 1);
  }
  return out;
}

function encodePng(pixels, width, height, channels) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = channels === 4 ? 6 : 2; // RGBA or RGB
  header[10] = 0;
  header[11] = 0;
  header[12] = 0;
  const data = deflateSync(filterRows(pixels, width, height, channels), { level: 9 });
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", data),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// ---------------------------------------------------------------- canvas

const hex = (text) => {
  const v = parseInt(text.slice(1), 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255].map((c) => c / 255);
};
const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);
const clamp01 = (v) => Math.min(1, Math.max(0, v));

/** Premultiplied floating-point RGBA canvas with source-over painting. */
class Canvas {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.data = new Float32Array(width * height * 4);
  }

  /**
   * Paints a shape. `distance(x, y)` is the signed distance in pixels (negative
   * inside); `paint(x, y)` gives [r, g, b, a]. `box` limits the work.
   */
  fill(distance, paint, box = [0, 0, this.width, this.height], softness = 0) {
    const [x0, y0, x1, y1] = box.map(Math.round);
    for (let y = Math.max(0, y0); y < Math.min(this.height, y1); y++) {
      for (let x = Math.max(0, x0); x < Math.min(this.width, x1); x++) {
        const px = x + 0.5;
        const py = y + 0.5;
        const d = distance(px, py);
        const coverage = softness > 0 ? clamp01(0.5 - d / softness) : clamp01(0.5 - d);
        if (coverage <= 0) continue;
        const [r, g, b, a] = paint(px, py);
        const alpha = a * coverage;
        const i = (y * this.width + x) * 4;
        const keep = 1 - alpha;
        this.data[i] = r * alpha + this.data[i] * keep;
        this.data[i + 1] = g * alpha + this.data[i + 1] * keep;
        this.data[i + 2] = b * alpha + this.data[i + 2] * keep;
        this.data[i + 3] = alpha + this.data[i + 3] * keep;
      }
    }
  }

  toBytes(channels) {
    const out = Buffer.alloc(this.width * this.height * channels);
    for (let p = 0; p < this.width * this.height; p++) {
      const a = this.data[p * 4 + 3];
      for (let c = 0; c < 3; c++) {
        const premultiplied = this.data[p * 4 + c];
        const straight = channels === 4 ? (a > 0 ? premultiplied / a : 0) : premultiplied;
        out[p * channels + c] = Math.round(clamp01(straight) * 255);
      }
      if (channels === 4) out[p * 4 + 3] = Math.round(clamp01(a) * 255);
    }
    return out;
  }
}

// ---------------------------------------------------------------- shapes

function roundedRect(cx, cy, hw, hh, r) {
  return (x, y) => {
    const qx = Math.abs(x - cx) - hw + r;
    const qy = Math.abs(y - cy) - hh + r;
    return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
  };
}

function circle(cx, cy, r) {
  return (x, y) => Math.hypot(x - cx, y - cy) - r;
}

function segmentDistance(x, y, ax, ay, bx, by) {
  const dx = bx - ax;
  const dy = by - ay;
  const len2 = dx * dx + dy * dy;
  const t = len2 === 0 ? 0 : clamp01(((x - ax) * dx + (y - ay) * dy) / len2);
  return Math.hypot(x - ax - t * dx, y - ay - t * dy);
}

function capsule(ax, ay, bx, by, width) {
  return (x, y) => segmentDistance(x, y, ax, ay, bx, by) - width / 2;
}

/** The side of the line through a and b that holds the point (ix, iy). */
function side(ax, ay, bx, by, ix, iy) {
  const len = Math.hypot(bx - ax, by - ay);
  const signed = (x, y) => ((x - ax) * (by - ay) - (y - ay) * (bx - ax)) / len;
  const inside = Math.sign(signed(ix, iy));
  return (x, y) => -inside * signed(x, y);
}

/** A convex polygon; its corners may come in either order. */
function convex(points) {
  const cx = points.reduce((sum, [x]) => sum + x, 0) / points.length;
  const cy = points.reduce((sum, [, y]) => sum + y, 0) / points.length;
  const edges = points.map(([ax, ay], i) => {
    const [bx, by] = points[(i + 1) % points.length];
    return side(ax, ay, bx, by, cx, cy);
  });
  return (x, y) => Math.max(...edges.map((edge) => edge(x, y)));
}

const intersect =
  (...shapes) =>
  (x, y) =>
    Math.max(...shapes.map((s) => s(x, y)));

/** The shape turned by `degrees` about (cx, cy). */
function rotated(shape, cx, cy, degrees) {
  const a = (-degrees * Math.PI) / 180;
  const cos = Math.cos(a);
  const sin = Math.sin(a);
  return (x, y) => {
    const dx = x - cx;
    const dy = y - cy;
    return shape(cx + dx * cos - dy * sin, cy + dx * sin + dy * cos);
  };
}

/** A shape drawn in the icon's 512-unit space, placed at (left, top) with `size` pixels. */
function placed(shape, left, top, size) {
  const k = 512 / size;
  return (x, y) => shape((x - left) * k, (y - top) * k) / k;
}

const solid = (colour, alpha = 1) => () => [...colour, alpha];

// ---------------------------------------------------------------- the icon

const BLUE_TOP = hex("#4aa8ff");
const BLUE_BOTTOM = hex("#0a5fd1");
const ACCENT = hex("#007aff");
const SHEET_LINE = hex("#b9d5f6");
const FOLD = hex("#cfe3fa");
const WHITE = [1, 1, 1];

/** Two overlapping pages with an equals badge: a pair of identical files. */
function drawIcon(canvas, left, top, size) {
  const at = (shape) => placed(shape, left, top, size);
  const box = [left - 4, top - 4, left + size + 4, top + size + 4];
  const unit = size / 512;

  // A soft shadow under the tile, inside the picture's bounds.
  canvas.fill(at(roundedRect(256, 266, 218, 218, 98)), solid([0, 0.05, 0.2], 0.35), box, 22 * unit);

  const tile = roundedRect(256, 256, 224, 224, 100);
  canvas.fill(
    at(tile),
    (_x, y) => [...mix(BLUE_TOP, BLUE_BOTTOM, clamp01((y - top) / size)), 1],
    box,
  );
  // A light rim along the top half gives the tile some depth.
  canvas.fill(
    at(intersect(tile, (x, y) => -roundedRect(256, 262, 220, 218, 98)(x, y), side(0, 250, 512, 250, 256, 0))),
    (_x, y) => [...WHITE, 0.3 * clamp01(1 - (y - top) / (size * 0.45))],
    box,
  );

  // The back page, turned a little, half transparent.
  const backCx = 214;
  const backCy = 238;
  const backTurn = -9;
  canvas.fill(at(rotated(roundedRect(backCx, backCy, 94, 120, 20), backCx, backCy, backTurn)), solid(WHITE, 0.5), box);
  for (const [y, right] of [
    [-50, 40],
    [-18, 40],
    [14, 10],
  ]) {
    canvas.fill(
      at(rotated(capsule(backCx - 52, backCy + y, backCx + right, backCy + y, 14), backCx, backCy, backTurn)),
      solid(WHITE, 0.55),
      box,
    );
  }

  // The front page with a folded corner.
  const frontL = 200;
  const frontT = 158;
  const frontR = 388;
  const frontB = 398;
  const fold = 52;
  const page = intersect(
    roundedRect((frontL + frontR) / 2, (frontT + frontB) / 2, (frontR - frontL) / 2, (frontB - frontT) / 2, 20),
    side(frontR, frontT + fold, frontR - fold, frontT, frontL, frontB),
  );
  canvas.fill(at(roundedRect(298, 286, 96, 122, 22)), solid([0, 0.1, 0.3], 0.25), box, 14 * unit);
  canvas.fill(at(page), solid(WHITE), box);
  canvas.fill(
    at(
      convex([
        [frontR - fold, frontT],
        [frontR, frontT + fold],
        [frontR - fold, frontT + fold],
      ]),
    ),
    solid(FOLD),
    box,
  );
  for (const [y, right] of [
    [214, 318],
    [248, 352],
    [282, 352],
    [316, 300],
  ]) {
    canvas.fill(at(capsule(236, y, right, y, 16)), solid(SHEET_LINE), box);
  }

  // The badge: two equal bars, the files are the same.
  canvas.fill(at(circle(372, 372, 66)), solid(WHITE), box);
  canvas.fill(at(circle(372, 372, 54)), solid(ACCENT), box);
  canvas.fill(at(capsule(346, 356, 398, 356, 16)), solid(WHITE), box);
  canvas.fill(at(capsule(346, 388, 398, 388, 16)), solid(WHITE), box);
}

// ---------------------------------------------------------------- lettering

// A small stroke alphabet for the word mark, in em units: baseline at y = 0,
// x-height 0.5, y pointing up. Each glyph is a list of strokes and its width.
const seg = (x1, y1, x2, y2) => ({ kind: "segment", x1, y1, x2, y2 });
const arc = (cx, cy, r, from, to) => ({ kind: "arc", cx, cy, r, from, to });

const glyphs = {
  P: { width: 0.4, strokes: [seg(0, 0, 0, 0.72), seg(0, 0.72, 0.22, 0.72), arc(0.22, 0.54, 0.18, -90, 90), seg(0.22, 0.36, 0, 0.36)] },
  a: { width: 0.5, strokes: [arc(0.25, 0.25, 0.25, 0, 360), seg(0.5, 0, 0.5, 0.5)] },
  i: { width: 0, strokes: [seg(0, 0, 0, 0.5), seg(0, 0.68, 0, 0.68)] },
  r: { width: 0.36, strokes: [seg(0, 0, 0, 0.5), arc(0.25, 0.25, 0.25, 55, 180)] },
  l: { width: 0, strokes: [seg(0, 0, 0, 0.76)] },
  o: { width: 0.5, strokes: [arc(0.25, 0.25, 0.25, 0, 360)] },
  m: {
    width: 0.72,
    strokes: [
      seg(0, 0, 0, 0.5),
      arc(0.18, 0.32, 0.18, 0, 180),
      seg(0.36, 0.32, 0.36, 0),
      arc(0.54, 0.32, 0.18, 0, 180),
      seg(0.72, 0.32, 0.72, 0),
    ],
  },
};

function strokeDistance(stroke, x, y) {
  if (stroke.kind === "segment") return segmentDistance(x, y, stroke.x1, stroke.y1, stroke.x2, stroke.y2);
  const dx = x - stroke.cx;
  const dy = y - stroke.cy;
  let angle = (Math.atan2(dy, dx) * 180) / Math.PI;
  if (angle < stroke.from) angle += 360;
  if (angle <= stroke.to) return Math.abs(Math.hypot(dx, dy) - stroke.r);
  const end = (deg) => [stroke.cx + stroke.r * Math.cos((deg * Math.PI) / 180), stroke.cy + stroke.r * Math.sin((deg * Math.PI) / 180)];
  const [ax, ay] = end(stroke.from);
  const [bx, by] = end(stroke.to);
  return Math.min(Math.hypot(x - ax, y - ay), Math.hypot(x - bx, y - by));
}

/** Lays out `text` and returns its width in em and a distance function in pixels. */
function lettering(text, left, baseline, em, weight, spacing) {
  const placedStrokes = [];
  let pen = 0;
  for (const ch of text) {
    const glyph = glyphs[ch];
    for (const stroke of glyph.strokes) placedStrokes.push({ stroke, offset: pen });
    pen += glyph.width + spacing;
  }
  const width = pen - spacing;
  const distance = (px, py) => {
    const x = (px - left) / em;
    const y = (baseline - py) / em;
    let best = Infinity;
    for (const { stroke, offset } of placedStrokes) best = Math.min(best, strokeDistance(stroke, x - offset, y));
    return (best - weight / 2) * em;
  };
  return { width, distance };
}

// ---------------------------------------------------------------- the splash

function drawSplash() {
  const width = 1672;
  const height = 941;
  const canvas = new Canvas(width, height);
  const deep = hex("#081a36");
  const bright = hex("#0d58c0");

  // Background: a diagonal gradient with a faint woven texture, threads
  // crossing over and under like cloth on a loom.
  canvas.fill(
    () => -1,
    (x, y) => {
      const t = clamp01((x / width) * 0.55 + (y / height) * 0.45);
      const base = mix(deep, bright, t);
      const pitch = 34;
      const u = ((x % pitch) + pitch) % pitch;
      const v = ((y % pitch) + pitch) % pitch;
      const over = (Math.floor(x / pitch) + Math.floor(y / pitch)) % 2 === 0;
      const thread = (p) => Math.max(0, 1 - Math.abs(p - pitch / 2) / 9);
      const shade = over ? thread(v) * 0.04 + thread(u) * 0.02 : thread(u) * 0.04 + thread(v) * 0.02;
      return [...mix(base, WHITE, shade), 1];
    },
  );

  // A soft glow behind the icon.
  const glowCx = 560;
  const glowCy = 470;
  canvas.fill(
    () => -1,
    (x, y) => [...hex("#5fb0ff"), 0.22 * Math.exp(-((x - glowCx) ** 2 + (y - glowCy) ** 2) / (2 * 190 ** 2))],
    [glowCx - 600, glowCy - 600, glowCx + 600, glowCy + 600],
  );

  // Icon and word mark side by side, centred in the part that the
  // 650 x 450 window keeps after cropping the sides.
  const iconSize = 270;
  const em = 220;
  const gap = 50;
  const word = lettering("Pairloom", 0, 0, em, 0.085, 0.12);
  const groupWidth = iconSize + gap + word.width * em;
  const left = Math.round((width - groupWidth) / 2);
  console.log(`splash: word mark spans x ${left} to ${left + Math.round(groupWidth)}`);
  const iconTop = Math.round((height - iconSize) / 2) - 10;
  drawIcon(canvas, left, iconTop, iconSize);

  const textLeft = left + iconSize + gap;
  const baseline = iconTop + iconSize / 2 + 0.25 * em;
  const text = lettering("Pairloom", textLeft, baseline, em, 0.085, 0.12);
  const textBox = [textLeft - 40, baseline - em, textLeft + word.width * em + 40, baseline + 40];
  canvas.fill(text.distance, solid(WHITE), textBox);

  // A thin accent rule under the word mark.
  const ruleY = baseline + 52;
  canvas.fill(capsule(textLeft, ruleY, textLeft + 170, ruleY, 8), solid(hex("#5fb0ff")), [textLeft - 10, ruleY - 10, textLeft + 190, ruleY + 10]);

  return canvas;
}

// ---------------------------------------------------------------- main

function write(name, canvas, channels) {
  const file = fileURLToPath(new URL(name, publicDir));
  writeFileSync(file, encodePng(canvas.toBytes(channels), canvas.width, canvas.height, channels));
  console.log(`wrote ${file}`);
}

const icon = new Canvas(512, 512);
drawIcon(icon, 0, 0, 512);
write("icon.png", icon, 4);
write("splash.png", drawSplash(), 3);
