// The site as a web host serves it: every file but the page itself named
// after its content, so a new deployment never mixes with cached old files;
// the page naming exactly those; gzip copies that are the same files; and the
// local server's answers (gzip where the browser takes it, cached for good
// only what is named by its content).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { gunzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { site, siteFiles, startServer } from './support.mjs';

const names = readdirSync(site).sort();
const content = names.filter((f) => !f.endsWith('.gz') && f !== 'index.html');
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

  test('have gzip copies that hold the same bytes', () => {
    const zipped = names.filter((f) => f.endsWith('.gz'));
    assert.ok(zipped.length >= 6, zipped.join(' '));
    for (const gz of zipped) {
      const plain = gz.slice(0, -3);
      assert.ok(names.includes(plain), gz + ' has no plain file beside it');
      assert.ok(gunzipSync(readFileSync(path.join(site, gz))).equals(readFileSync(path.join(site, plain))), gz);
    }
  });
});

describe('the local server', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(() => server?.stop());

  test('sends the gzip copy to a browser that takes gzip, the file itself to one that does not', async () => {
    const { wasm } = siteFiles();
    const zipped = await get(server.url + wasm.name, { 'Accept-Encoding': 'gzip, deflate' });
    assert.equal(zipped.status, 200);
    assert.equal(zipped.headers['content-encoding'], 'gzip');
    assert.equal(zipped.headers['content-type'], 'application/wasm');
    assert.ok(gunzipSync(zipped.body).equals(readFileSync(path.join(site, wasm.name))));
    const plain = await get(server.url + wasm.name);
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.equal(Number(plain.headers['content-length']), wasm.size);
  });

  test('lets browsers keep the hashed files for good and check the page at every visit', async () => {
    const cases = [
      ['', 'no-cache'],
      ['index.html', 'no-cache'],
      [siteFiles().data.name, 'public, max-age=31536000, immutable'],
      [content.find((f) => f.startsWith('page.') && f.endsWith('.js')), 'public, max-age=31536000, immutable'],
    ];
    for (const [name, cache] of cases) {
      const answer = await get(server.url + name, { 'Accept-Encoding': 'gzip' });
      assert.equal(answer.status, 200, name);
      assert.equal(answer.headers['cache-control'], cache, name);
    }
  });
});
