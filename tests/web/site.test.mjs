// The site as a web host serves it: every file but the page itself named
// after its content, so a new deployment never mixes with cached old files;
// the page naming exactly those; gzip and Brotli copies that are the same
// files; and the local server's answers (the coding the browser takes,
// cached for good only what is named by its content).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { describe, test } from 'node:test';
import { sharedByTests, site, siteFiles } from './support.mjs';

const names = readdirSync(site).sort();
const content = names.filter((f) => !f.endsWith('.gz') && !f.endsWith('.br') && f !== 'index.html');
const html = readFileSync(path.join(site, 'index.html'), 'utf8');

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

describe('the site\'s files', () => {
  test('are named with the start of their content\'s SHA-256, all but index.html', () => {
    assert.ok(content.length >= 6, names.join(' '));
    for (const f of content) {
      const m = f.match(/^[a-z]+\.([0-9a-f]{12})\.[a-z]+$/);
      assert.ok(m, f + ' carries no content hash');
      const hash = createHash('sha256').update(readFileSync(path.join(site, f))).digest('hex');
      assert.equal(m[1], hash.slice(0, 12), f + ' is not named after its content');
    }
  });

  test('are the ones the page names, with their sizes, and no others', () => {
    const named = new Set([...html.matchAll(/(?:href|src)="([^"]+)"/g)].map((m) => m[1]));
    const files = siteFiles();
    for (const key of ['program', 'wasm', 'data', 'music']) {
      named.add(files[key].name);
      assert.equal(files[key].size, readFileSync(path.join(site, files[key].name)).length, key);
    }
    assert.deepEqual([...named].sort(), content);
  });

  test('have gzip and Brotli copies that hold the same bytes', () => {
    for (const [suffix, unpack] of [['.gz', gunzipSync], ['.br', brotliDecompressSync]]) {
      const packed = names.filter((f) => f.endsWith(suffix));
      assert.ok(packed.length >= 7, packed.join(' '));
      for (const p of packed) {
        const plain = p.slice(0, -suffix.length);
        assert.ok(names.includes(plain), p + ' has no plain file beside it');
        assert.ok(unpack(readFileSync(path.join(site, p))).equals(readFileSync(path.join(site, plain))), p);
      }
    }
  });
});

describe('the local server', () => {
  const shared = sharedByTests({ browser: false });

  test('sends the copy in the coding the browser takes, Brotli first, else the file itself', async () => {
    const { wasm } = siteFiles();
    const bytes = readFileSync(path.join(site, wasm.name));
    const cases = [
      ['gzip, deflate, br, zstd', 'br', brotliDecompressSync],
      ['gzip;q=1.0, deflate', 'gzip', gunzipSync],
      ['br;q=0, gzip', 'gzip', gunzipSync],
      ['deflate', undefined, (b) => b],
      [undefined, undefined, (b) => b],
    ];
    for (const [accepts, coding, unpack] of cases) {
      const answer = await get(shared.server.url + wasm.name, accepts ? { 'Accept-Encoding': accepts } : {});
      assert.equal(answer.status, 200, accepts);
      assert.equal(answer.headers['content-encoding'], coding, accepts);
      assert.equal(answer.headers['content-type'], 'application/wasm', accepts);
      assert.ok(unpack(answer.body).equals(bytes), accepts);
    }
  });

  test('lets browsers keep the hashed files for good and check the page at every visit', async () => {
    const cases = [
      ['', 'no-cache'],
      ['index.html', 'no-cache'],
      [siteFiles().data.name, 'public, max-age=31536000, immutable'],
      [content.find((f) => f.startsWith('page.') && f.endsWith('.js')), 'public, max-age=31536000, immutable'],
    ];
    for (const [name, cache] of cases) {
      const answer = await get(shared.server.url + name, { 'Accept-Encoding': 'gzip' });
      assert.equal(answer.status, 200, name);
      assert.equal(answer.headers['cache-control'], cache, name);
    }
  });
});
