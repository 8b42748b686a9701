// Small PNG pictures drawn on the fly (dungeon maps, news banners), so the site serves pictures
// of a realistic shape without any outside image service or stored binary.
import { deflateSync } from "node:zlib";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function seedOf(text) {
  let h = 2166136261;
  for (const ch of text) h = Math.imul(h ^ ch.charCodeAt(0), 16777619) >>> 0;
  return h;
}

// A landscape-like picture: a sky gradient over rolling hills, its colours picked by the name.
export function landscapePng(name, width = 480, height = 192) {
  const seed = seedOf(name);
  const hue = [seed & 0xff, (seed >>> 8) & 0xff, (seed >>> 16) & 0xff];
  const phase = (seed % 628) / 100;
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) {
      const ridge = height * (0.55 + 0.12 * Math.sin(x / 47 + phase) + 0.06 * Math.sin(x / 13 + phase * 2));
      const ground = y > ridge;
      const t = y / height;
      for (let c = 0; c < 3; c++) {
        const base = hue[c] * 0.6 + 40;
        const v = ground ? base * (0.35 + 0.25 * (1 - t)) : base * (0.5 + 0.5 * (1 - t)) + 30 * t;
        row[1 + x * 3 + c] = Math.max(0, Math.min(255, Math.round(v)));
      }
    }
    rows.push(row);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const cache = new Map();

export function sendLandscape(res, name) {
  if (!cache.has(name)) cache.set(name, landscapePng(name));
  const bytes = cache.get(name);
  res.writeHead(200, { "Content-Type": "image/png", "Content-Length": bytes.length });
  res.end(bytes);
}
